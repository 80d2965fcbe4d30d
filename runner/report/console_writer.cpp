// ConsoleWriter and the text shared by the console reports.
#include "runner/report/console_writer.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "common/visible_text.hpp"
#include "runner/vocabulary/seconds_text.hpp"

namespace gz {
namespace {

std::string count_phrase(std::size_t count, std::string_view word) {
  std::string phrase = std::to_string(count) + ' ' + std::string(word);
  // Only a count of 1 is singular: "0 tests", "1 test", "2 tests".
  if (count != 1) phrase += 's';
  return phrase;
}

// The order of the tests decides when several marks are set: ignored entries get no label even if
// they should panic, and an expected panic wins over compile_fail, which wins over no_run.
std::string_view label_of(const TestEntry& entry) {
  if (entry.ignored) return {};
  if (entry.should_panic.kind != PanicExpectation::Kind::NotExpected) return "should panic";
  if (entry.compile_fail) return "compile fail";
  if (entry.no_run) return "compile";
  return {};
}

}  // namespace

const Written& ConsoleWriter::text(std::string_view bytes) {
  // Each step runs only while status_ is a success, so the first error is kept and later calls
  // leave the sink alone.
  if (status_) status_ = sink_.write_all(bytes);
  if (status_) status_ = sink_.flush();
  return status_;
}

const Written& ConsoleWriter::colored(std::string_view bytes, std::uint32_t color) {
  if (!use_color_) return text(bytes);
  // Whether the sink could show the colour does not matter here; only its failures do.
  if (status_) {
    if (auto set = sink_.set_foreground(color); !set) status_ = Err{set.error()};
  }
  // A failed write also skips the colour reset and the flush below, since status_ then holds the
  // error.
  if (status_) status_ = sink_.write_all(bytes);
  if (status_) {
    if (auto reset = sink_.reset_color(); !reset) status_ = Err{reset.error()};
  }
  if (status_) status_ = sink_.flush();
  return status_;
}

std::string start_line(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  std::string line = "\nrunning " + count_phrase(test_count, "test");
  if (shuffle_seed) line += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  line += '\n';
  return line;
}

std::string long_running_line(const TestEntry& entry, std::chrono::seconds after) {
  return "test " + std::string(entry.name) + " has been running for over " +
         std::to_string(after.count()) + " seconds\n";
}

std::string test_label(const TestEntry& entry, std::size_t bench_name_width) {
  std::string label = "test " + std::string(entry.name);
  // The size test keeps the unsigned subtraction below from wrapping when a name is longer than
  // the width. With width 10, a benchmark name of 7 bytes gets 3 spaces.
  if (entry.kind == TestKind::Benchmark && entry.name.size() < bench_name_width) {
    label.append(bench_name_width - entry.name.size(), ' ');
  }
  if (const std::string_view how = label_of(entry); !how.empty()) {
    label += " - ";
    label += how;
  }
  label += " ... ";
  return label;
}

void write_results_section(ConsoleWriter& out, std::string_view kind,
                           const std::vector<TestRecord>& records) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string heading = "\n";
  heading += kind;
  heading += ":\n";
  out.text(heading);

  // The views point into the records' entries, so sorting them later leaves the records, and the
  // order of the output blocks, as they were.
  std::vector<std::string_view> names;
  std::string blocks;
  for (const TestRecord& record : records) {
    names.push_back(record.entry.name);
    // The name is already noted above, so a test without output gets no block but still appears in
    // the list at the end.
    if (record.output.empty()) continue;
    blocks += "---- ";
    blocks += record.entry.name;
    blocks += " stdout ----\n";
    // What the tool wrote reaches the console through the messages that quote it: a byte that
    // would act on the terminal (clear it, move the cursor, forge a line) is shown instead.
    blocks += terminal_controls_shown(decode_lossy(record.output));
    blocks += '\n';
  }
  // With no output at all, the two headings follow each other directly.
  if (!blocks.empty()) {
    out.text("\n");
    out.text(blocks);
  }

  out.text(heading);
  // The order is by byte value, so upper-case ASCII letters come before lower-case ones.
  std::sort(names.begin(), names.end());
  for (const std::string_view name : names) out.text("    " + std::string(name) + "\n");
}

void write_summary(ConsoleWriter& out, const RunTally& tally, Duration run_duration) {
  // The statuses returned by these calls can be dropped: the writer keeps the first error, and the
  // caller reads it from status(). The line goes out in pieces so that only the verdict is
  // coloured.
  out.text("\ntest result: ");
  if (tally.run_passed()) {
    out.colored("ok", kGreen);
  } else {
    out.colored("FAILED", kRed);
  }
  // A tally with 3 passed, 1 flaky and 0 failed begins ". 3 passed; 1 flaky; 0 failed; "; with no
  // flaky test the second part is missing.
  const std::string counts =
      ". " + std::to_string(tally.passed) + " passed; " +
      (tally.flaky != 0 ? std::to_string(tally.flaky) + " flaky; " : std::string()) +
      std::to_string(tally.failed) + " failed; " + std::to_string(tally.ignored) + " ignored; " +
      std::to_string(tally.measured) + " measured; " + std::to_string(tally.filtered_out) +
      " filtered out";
  out.text(counts);
  out.text("; finished in " + seconds_fixed(run_duration, 2) + "s");
  out.text("\n\n");
}

std::string retry_note(const TestTry& failed_try) {
  return " (try " + std::to_string(failed_try.number) + " of " + std::to_string(failed_try.of) +
         ", retrying)";
}

std::string flaky_note(const FlakyResult& result) {
  return " (flaky: passed on try " + std::to_string(result.passed_on) + " of " +
         std::to_string(result.of) + ")";
}

std::string slowest_text(const std::vector<SlowTest>& slowest) {
  if (slowest.empty()) return {};
  std::string text = "slowest " + count_phrase(slowest.size(), "test") + ":\n";
  // The tests are written in the order given; nothing is sorted or cut here, so the caller decides
  // both.
  for (const SlowTest& test : slowest) {
    text += "    " + seconds_fixed(test.duration, 3) + "s ";
    text += test.entry.name;
    text += '\n';
  }
  text += '\n';
  return text;
}

std::string discovered_line(const TestEntry& entry, std::string_view kind_word) {
  return std::string(entry.name) + ": " + std::string(kind_word) + "\n";
}

std::string discovery_count_line(const DiscoveryTotals& totals) {
  return count_phrase(totals.tests, "test") + ", " + count_phrase(totals.benchmarks, "benchmark") +
         "\n";
}

}  // namespace gz
