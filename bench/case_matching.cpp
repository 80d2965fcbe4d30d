// Case files against hostile input: the comparison of a block of "..." and 1,000 "[..]a[..]" lines
// with 100,000 output lines, the report of a 500-line block that matches none of its 500 output
// lines, and `golden_zib --list` over a case of 100,000 %env lines. Each has a goal of its own.
//   case_matching [ROUNDS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_programs.hpp"
#include "bench/timed_program.hpp"
#include "common/line_diff.hpp"
#include "tests/case_files/case_file.hpp"
#include "tests/case_files/case_matcher.hpp"
#include "tests/case_files/case_syntax.hpp"

namespace {

namespace fs = std::filesystem;
using gz::bench::median;
using namespace gz::golden::case_files;

// The redactions of a POSIX run: one form of each path.
const Redactions kRedact{{"/tmp/.tmpAb3xYz"}, {"/p"}, {"/p/target/debug/zib"}, {""}};

WholeOutput block_of(const std::vector<std::string>& written) {
  WholeOutput block;
  block.line = 1;
  for (const std::string& text : written) {
    auto line = read_expected_line(text);
    if (!line) throw std::runtime_error("cannot read " + text);
    line->line = block.lines.size() + 2;
    block.lines.push_back(std::move(*line));
  }
  return block;
}

// Seconds of one call, the median of `rounds`.
double timed(int rounds, const std::function<void()>& work) {
  std::vector<double> seconds;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return median(seconds);
}

void report(const char* what, double seconds, const char* how, bool goal = true) {
  std::printf("%-62s %9.1f ms  %s  (%s)\n", what, seconds * 1e3, how,
              !goal           ? "no goal"
              : seconds < 1.0 ? "goal < 1 s: met"
                              : "goal < 1 s: MISSED");
}

// One block against one output: the comparison's time.
void compare_one(const WholeOutput& block, const std::string& output, const char* name, int rounds,
                 bool goal) {
  const std::vector<OutputLine> lines = output_lines(output);
  bool matches = false;
  bool aligned = true;
  const double seconds = timed(rounds, [&] {
    const BlockComparison comparison = compare_block(block, lines, kRedact);
    matches = comparison.matches;
    aligned = comparison.aligned;
  });
  const std::string what =
      std::string("\"...\" and 1,000 [..]a[..] lines, 100,000 lines (") + name + ")";
  report(what.c_str(), seconds,
         matches ? "matched" : (aligned ? "differs, aligned" : "differs, first mismatch"), goal);
}

// The hostile block against 100,000 lines that it matches, and against as many that it does not
// (the last line fails, so every place the block reaches is tried to the end).
void hostile_block(int rounds) {
  std::vector<std::string> written{"..."};
  written.insert(written.end(), 1000, "[..]a[..]");
  const WholeOutput block = block_of(written);
  std::string matching;
  std::string failing;
  for (int j = 0; j < 100000; ++j) {
    matching += "a line\n";
    failing += j + 1 < 100000 ? "xay\n" : "b\n";
  }
  for (const auto& [output, name] : {std::pair{&matching, "matches"}, {&failing, "fails"}}) {
    compare_one(block, *output, name, rounds, true);
  }
  // The same with 1,000 lines of as many classes (none equal to another as written, all matching
  // the same lines): each output line is compared with every place reached, the bound itself.
  written.resize(1);
  for (int i = 0; i < 1000; ++i) {
    std::string line;
    for (int k = 0; k <= i; ++k) line += "[..]";
    written.push_back(line + "a[..]");
  }
  compare_one(block_of(written), matching, "matches, 1,000 classes", rounds, false);
}

// A 500-line block against 500 output lines, none of which matches any expected line: the
// comparison, its alignment and the diff of the report, with lines of 200 and of 2,000 bytes.
void mismatch_report(int rounds) {
  for (const std::size_t width : {std::size_t{200}, std::size_t{2000}}) {
    std::vector<std::string> written;
    std::string output;
    for (int i = 0; i < 500; ++i) {
      written.push_back("entry " + std::to_string(i) + ": [..] done [..]ok");
      output += "entry " + std::to_string(i) + ": " + std::string(width, 'x') + " failed\n";
    }
    const WholeOutput block = block_of(written);
    const std::vector<OutputLine> lines = output_lines(output);
    bool aligned = true;
    std::size_t diff_size = 0;
    const double seconds = timed(rounds, [&] {
      const BlockComparison comparison = compare_block(block, lines, kRedact);
      aligned = comparison.aligned;
      // Past the bound, the report diffs only the lines around the first mismatch.
      diff_size = aligned ? gz::unified_diff(comparison.expected_shown, comparison.blessed_shown,
                                             "expected", "actual")
                                .size()
                          : 0;
    });
    const std::string what =
        "report of 500 lines against 500 of " + std::to_string(width) + " bytes, none matching";
    const std::string how = aligned
                                ? "aligned, diff of " + std::to_string(diff_size / 1024) + " KiB"
                                : std::string("past the bound: first mismatch");
    report(what.c_str(), seconds, how.c_str());
  }
}

// `golden_zib --list` over a folder whose one case has 100,000 %env lines.
void many_variables(int rounds) {
  const fs::path base =
      fs::temp_directory_path() / ("case_matching_bench." + std::to_string(getpid()));
  fs::create_directories(base);
  {
    std::ofstream file(base / "many_env.case", std::ios::binary);
    for (int i = 0; i < 100000; ++i) file << "  %env V" << i << "=value " << i << "\n";
    file << "  $ zib list\n  exit 0\n";
  }
  const std::vector<std::string> env{"GOLDEN_CASES=" + base.string()};
  std::vector<double> seconds;
  try {
    for (int round = 0; round < rounds; ++round) {
      seconds.push_back(
          gz::bench::timed_program_run_with({gz::bench::kGoldenZibProgram, "--list"}, env, true));
    }
  } catch (...) {
    fs::remove_all(base);
    throw;
  }
  fs::remove_all(base);
  report("golden_zib --list over a case of 100,000 %env lines", median(seconds), "listed");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  try {
    std::printf("case files against hostile input (median of %d rounds)\n", rounds);
    hostile_block(rounds);
    mismatch_report(rounds);
    many_variables(rounds);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "case_matching: %s\n", failure.what());
    return 1;
  }
  return 0;
}
