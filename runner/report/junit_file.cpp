// The JUnit file: a temporary file beside the target, renamed over it when the run is done.
#include "runner/report/junit_file.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "platform/file_removal.hpp"
#include "platform/output_file.hpp"
#include "platform/system.hpp"

namespace gz {

// A file as an output sink without colours. Its errors name the target, not the temporary file.
class FileSink final : public ConsoleSink {
 public:
  FileSink(platform::OutputFile file, std::string target_text)
      : file_(std::move(file)), target_text_(std::move(target_text)) {}

  Result<Unit, Error> write_all(std::string_view bytes) override {
    return naming_target(file_.write_all(bytes));
  }
  Result<Unit, Error> flush() override { return Unit{}; }  // nothing waits in a buffer
  Result<bool, Error> set_foreground(std::uint32_t /*color*/) override { return false; }
  Result<bool, Error> reset_color() override { return false; }

  Result<Unit, Error> close() { return naming_target(file_.close()); }

 private:
  Result<Unit, Error> naming_target(Result<Unit, Error> result) const {
    if (result) return result;
    Error error = std::move(result.error());
    error.path = target_text_;
    return Err{std::move(error)};
  }

  platform::OutputFile file_;
  std::string target_text_;
};

namespace {

std::string hex(std::uint64_t value) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text(16, '0');
  for (char& c : text) {
    c = kDigits[value >> 60U];
    value <<= 4U;
  }
  return text;
}

}  // namespace

JunitFile::JunitFile(std::filesystem::path target, std::filesystem::path temporary,
                     std::unique_ptr<FileSink> sink)
    : target_(std::move(target)), temporary_(std::move(temporary)), sink_(std::move(sink)) {}

ConsoleSink& JunitFile::sink() {
  return *sink_;
}

JunitFile::~JunitFile() {
  if (committed_) return;
  sink_.reset();
  if (auto removed = platform::remove_file(temporary_); !removed) {
    (void)platform::write_standard(
        platform::StandardStream::Error,
        "could not remove temporary file: " + detailed(removed.error()) + "\n");
  }
}

Result<std::unique_ptr<JunitFile>, Error> JunitFile::create(const std::filesystem::path& target) {
  const std::string target_text = platform::path_text(target);
  if (auto place = platform::refuse_folder(target); !place) return Err{place.error()};
  // A name of its own in the target's folder, so that the rename never crosses file systems.
  // Made new: whatever someone planted under that name in a shared folder stays untouched.
  const std::uint64_t tag = platform::os_random_u64().value_or(0);
  std::filesystem::path temporary = target;
  temporary += "." + hex(tag) + ".tmp";
  auto file = platform::OutputFile::create(temporary, platform::OutputFile::Creation::New);
  if (!file) {
    Error error = file.error();
    error.path = target_text;
    return Err{std::move(error)};
  }
  auto sink = std::make_unique<FileSink>(std::move(*file), target_text);
  return std::unique_ptr<JunitFile>(new JunitFile(target, std::move(temporary), std::move(sink)));
}

Result<Unit, Error> JunitFile::commit() {
  if (auto closed = sink_->close(); !closed) return closed;
  if (auto replaced = platform::replace_file(temporary_, target_); !replaced) return replaced;
  committed_ = true;
  return Unit{};
}

}  // namespace gz
