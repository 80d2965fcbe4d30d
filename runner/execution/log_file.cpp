// The log file of --logfile: created or emptied before a run, then one line per result.
#include "runner/execution/log_file.hpp"

#include <cerrno>

#include "platform/system.hpp"
#include "runner/execution/seconds_text.hpp"

namespace gz {
namespace {

// File streams need not set errno on failure; an I/O error still names the failure.
int failure_code() {
  return errno != 0 ? errno : EIO;
}

}  // namespace

Result<LogFile, Error> LogFile::create(const std::filesystem::path& path) {
  std::ofstream file;
  errno = 0;
  file.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
  std::string text = platform::path_text(path);
  if (!file.is_open()) return Err{system_error(failure_code(), text)};
  return LogFile(std::move(file), std::move(text));
}

Result<Unit, Error> LogFile::write(std::string_view bytes) {
  if (bytes.empty()) return Unit{};
  errno = 0;
  // Flushing each piece hands it to the system in one write, whatever the library's buffering,
  // so a run that stops early leaves every line it logged.
  file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file_.flush();
  if (!file_) {
    // A stream in error stays in error; later lines are refused with the same kind of failure.
    return Err{system_error(failure_code(), path_text_)};
  }
  return Unit{};
}

Result<Unit, Error> LogFile::log_result(const TestEntry& entry, const TestOutcome& outcome,
                                        std::optional<Duration> duration) {
  std::string head = log_word(entry, outcome);
  head += ' ';
  head += entry.name;
  if (auto written = write(head); !written) return written;
  if (duration) {
    if (auto written = write(" <" + seconds_fixed(*duration, 3) + "s>"); !written) return written;
  }
  return write("\n");
}

std::string log_word(const TestEntry& entry, const TestOutcome& outcome) {
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
      return "ok";
    case TestOutcome::Kind::Failed:
      return "failed";
    case TestOutcome::Kind::FailedWithMessage:
      return "failed: " + outcome.message;
    case TestOutcome::Kind::Ignored:
      return entry.ignore_message ? "ignored: " + std::string(*entry.ignore_message) : "ignored";
    case TestOutcome::Kind::Benchmarked:
      return outcome.message.empty() ? "measured" : "measured: " + outcome.message;
    case TestOutcome::Kind::TimeLimitExceeded:
      return "failed (time limit exceeded)";
  }
  return "failed";
}

}  // namespace gz
