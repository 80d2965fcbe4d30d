// The JUnit file: a temporary file beside the target, renamed over it when the run is done.
#include "runner/report/junit_file.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/system.hpp"

namespace gz {
namespace {

// File streams need not set errno on failure; an I/O error still names the failure.
int failure_code() {
  return errno != 0 ? errno : EIO;
}

}  // namespace

// A file as an output sink without colours.
class FileSink final : public ConsoleSink {
 public:
  FileSink(std::ofstream file, std::string path_text)
      : file_(std::move(file)), path_text_(std::move(path_text)) {}

  Result<Unit, Error> write_all(std::string_view bytes) override {
    errno = 0;
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file_) return Err{system_error(failure_code(), path_text_)};
    return Unit{};
  }
  Result<Unit, Error> flush() override {
    errno = 0;
    file_.flush();
    if (!file_) return Err{system_error(failure_code(), path_text_)};
    return Unit{};
  }
  Result<bool, Error> set_foreground(std::uint32_t /*color*/) override { return false; }
  Result<bool, Error> reset_color() override { return false; }

  Result<Unit, Error> close() {
    errno = 0;
    file_.close();
    if (!file_) return Err{system_error(failure_code(), path_text_)};
    return Unit{};
  }

 private:
  std::ofstream file_;
  std::string path_text_;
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
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

Result<std::unique_ptr<JunitFile>, Error> JunitFile::create(const std::filesystem::path& target) {
  const std::string target_text = platform::path_text(target);
  std::error_code status_error;
  if (std::filesystem::is_directory(target, status_error)) {
    return Err{Error{std::make_error_code(std::errc::is_a_directory), {}, target_text}};
  }
  // A name of its own in the target's folder, so that the rename never crosses file systems.
  const std::uint64_t tag = platform::os_random_u64().value_or(0);
  std::filesystem::path temporary = target;
  temporary += "." + hex(tag) + ".tmp";
  std::ofstream file;
  errno = 0;
  file.open(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file.is_open()) return Err{system_error(failure_code(), target_text)};
  auto sink = std::make_unique<FileSink>(std::move(file), target_text);
  return std::unique_ptr<JunitFile>(new JunitFile(target, std::move(temporary), std::move(sink)));
}

Result<Unit, Error> JunitFile::commit() {
  if (auto closed = sink_->close(); !closed) return closed;
  std::error_code renamed;
  std::filesystem::rename(temporary_, target_, renamed);
  if (renamed) return Err{Error{renamed, {}, platform::path_text(target_)}};
  committed_ = true;
  return Unit{};
}

}  // namespace gz
