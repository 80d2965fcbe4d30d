// The checks against the golden files, and the blessing that rewrites them first when asked to.
#include "tests/golden_checks.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/line_diff.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/execution/failure.hpp"
#include "tests/golden_bless.hpp"
#include "tests/golden_files.hpp"
#include "tests/run_transcript.hpp"
#include "tests/suite_paths.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden {
namespace {

// Does nothing unless blessing() holds a true value. It calls the bless_file overload that reads
// the file itself, so a change is noticed only from that read onwards, not from the start of the
// test.
void bless(const std::filesystem::path& path, std::string_view content, GoldenForm form,
           std::source_location where) {
  const auto on = blessing();
  if (!on || !*on) return;
  if (auto blessed = bless_file(path, content, form); !blessed) {
    fail("failed to bless " + platform::path_text(path) + ": " + detailed(blessed.error()), where);
  }
}

// The line diff of a golden file's bytes against a run's standard output, over at most as many
// bytes of each as a transcript block shows.
std::string stdout_diff(std::string_view golden_name, std::string_view expected,
                        std::string_view actual) {
  const std::string file = std::string(golden_name) + ".stdout";
  std::string text = "==== stdout against " + file + "\n";
  // Set when either side is longer than the limit. A difference that lies wholly past it does not
  // show in the diff, and the closing note tells the reader that the rest was not compared.
  const bool cut =
      expected.size() > kTranscriptOutputLimit || actual.size() > kTranscriptOutputLimit;
  text +=
      unified_diff(expected.substr(0, kTranscriptOutputLimit),
                   actual.substr(0, kTranscriptOutputLimit), "expected: " + file, "actual: stdout");
  if (cut) {
    text += "(the diff compares the first " + std::to_string(kTranscriptOutputLimit) +
            " bytes of each)\n";
  }
  return text;
}

}  // namespace

void bless_exit_code(std::string_view golden_name, std::int32_t code, std::source_location where) {
  // The line feed does no harm to the comparison: -1 is written as "-1\n", and parse_exit_code
  // trims white space before it reads the number.
  bless(golden_file(golden_name, ".exitcode"), std::to_string(code) + "\n", GoldenForm::Number,
        where);
}

void bless_stdout(std::string_view golden_name, std::string_view bytes,
                  std::source_location where) {
  // Nothing is added to the bytes, not even a final line feed, because check_stdout compares them
  // exactly.
  bless(golden_file(golden_name, ".stdout"), bytes, GoldenForm::Bytes, where);
}

std::optional<std::string> unblessable_golden_file() {
  const auto on = blessing();
  if (!on || !*on) return std::nullopt;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // The overloads with an error code do not throw: an error ends the loop, and only the files
  // gathered until then are looked at.
  for (std::filesystem::directory_iterator entry(golden_dir(), ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const std::filesystem::path& path = entry->path();
    if (path.extension() == ".exitcode" || path.extension() == ".stdout") files.push_back(path);
  }
  // Directory iteration has no fixed order; sorting makes the file named in the message the same
  // each time.
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& path : files) {
    if (auto refused = platform::refuse_all_but_file(path); !refused) {
      return std::string(kBlessVariable) + "=1 cannot bless " + platform::path_text(path) + ": " +
             detailed(refused.error());
    }
  }
  return std::nullopt;
}

void check_exit_code(std::string_view golden_name, const CapturedRun& run,
                     std::source_location where) {
  // Blessing must come before expected_exit_code reads the file. In the other order a blessing run
  // would compare with the old code, or fail on a file that does not exist yet.
  bless_exit_code(golden_name, run.exit_code, where);
  check_eq(run.exit_code, expected_exit_code(golden_name, where),
           "exit code mismatch for " + std::string(golden_name), where);
}

void check_stdout(std::string_view golden_name, const CapturedRun& run,
                  std::source_location where) {
  bless_stdout(golden_name, run.stdout_bytes, where);
  const std::string expected = expected_stdout(golden_name, where);
  // The note is added before check_eq_bytes, since a failed check ends the test and nothing after
  // it would run. When blessing has just written the file, the bytes read back are normally equal
  // and no note is made.
  if (run.stdout_bytes != expected && transcript_recording()) {
    add_transcript_note(stdout_diff(golden_name, expected, run.stdout_bytes));
  }
  check_eq_bytes(run.stdout_bytes, expected, {}, where);
}

}  // namespace gz::golden
