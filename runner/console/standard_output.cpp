// Standard output as a ByteOutput.
#include "runner/console/standard_output.hpp"

#include "platform/standard_stream.hpp"
#include "runner/execution/capture.hpp"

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

ByteOutput& standard_output() {
  static StandardOutput output;
  return output;
}

}  // namespace gz
