// Standard output as a ByteOutput, and the lock of the standard streams.
#include "runner/console/standard_output.hpp"

#include "platform/standard_stream.hpp"

namespace gz {
namespace {

class StandardOutput final : public ByteOutput {
 public:
  Result<Unit, Error> write_all(std::string_view bytes) override {
    // Held back while the capture guard writes a dying test's output, so that no report text
    // lands inside or after it.
    const auto lock = lock_standard_streams();
    return platform::write_standard(platform::StandardStream::Output, bytes);
  }
  // The platform's standard output is unbuffered: every byte is already out.
  Result<Unit, Error> flush() override { return Unit{}; }
};

}  // namespace

std::unique_lock<std::recursive_mutex> lock_standard_streams() {
  // Never destroyed: threads may print while the process runs its exit code.
  static auto* mutex = new std::recursive_mutex;
  return std::unique_lock(*mutex);
}

ByteOutput& standard_output() {
  static StandardOutput output;
  return output;
}

}  // namespace gz
