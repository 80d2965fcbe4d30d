// LogFile: the file of --logfile, one line per result (or per listed entry) and nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/file.hpp"
#include "runner/vocabulary/run_events.hpp"

namespace gz {

class LogFile {
 public:
  /// Creates the file at `path`, or empties the one already there. Fails with the system's error
  /// (its path set to `path`) when the file cannot be opened for writing.
  static Result<LogFile, Error> create(const std::filesystem::path& path);

  /// Writes "{word} {name}", then " <{seconds}s>" when `duration` is given, then a line feed;
  /// the whole line handed to the system at once, with one write. The word is "ok", "failed",
  /// "failed: {message}", "ignored", "ignored: {ignore message}" or "failed (time limit exceeded)".
  Result<Unit, Error> log_result(const TestEntry& entry, const TestOutcome& outcome,
                                 std::optional<Duration> duration);

  /// The same line for a test that passed on a later try, with the word "flaky".
  Result<Unit, Error> log_flaky(const TestEntry& entry, std::optional<Duration> duration);

  /// Writes `bytes` as they are, at once, with one write (a listing's "test {name}\n" lines).
  Result<Unit, Error> write(std::string_view bytes);

 private:
  explicit LogFile(platform::OutputFile file) : file_(std::move(file)) {}

  platform::OutputFile file_;
};

/// The word that starts the log line of `outcome` for `entry` (see LogFile::log_result).
std::string log_word(const TestEntry& entry, const TestOutcome& outcome);

}  // namespace gz
