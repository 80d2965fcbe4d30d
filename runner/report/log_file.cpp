// The log file of --logfile: created or emptied before a run, then one line per result.
#include "runner/report/log_file.hpp"

#include "runner/vocabulary/seconds_text.hpp"

namespace gz {

Result<LogFile, Error> LogFile::create(const std::filesystem::path& path) {
  auto file = platform::OutputFile::create(path, platform::OutputFile::Creation::CreateOrEmpty);
  if (!file) return Err{file.error()};
  return LogFile(std::move(*file));
}

Result<Unit, Error> LogFile::write(std::string_view bytes) {
  // Each line goes to the system at once, so a run that stops early leaves every line it logged.
  return file_.write_all(bytes);
}

namespace {

std::string log_line(std::string line, const TestEntry& entry, std::optional<Duration> duration) {
  line += ' ';
  line += entry.name;
  if (duration) line += " <" + seconds_fixed(*duration, 3) + "s>";
  line += '\n';
  return line;
}

}  // namespace

Result<Unit, Error> LogFile::log_result(const TestEntry& entry, const TestOutcome& outcome,
                                        std::optional<Duration> duration) {
  return write(log_line(log_word(entry, outcome), entry, duration));
}

Result<Unit, Error> LogFile::log_flaky(const TestEntry& entry, std::optional<Duration> duration) {
  return write(log_line("flaky", entry, duration));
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
