// Case files at scale: golden_zib running 90, 900 and 9,000 case files (the nine written as files,
// copied under distinct names) against a floor that does the same cases' work without the runner
// (the same reading of the files, homes, children and comparisons, on as many threads); and
// `golden_zib --list` over 900 case files against the listing over none.
//   case_files [ROUNDS]
//   case_files --floor DIR THREADS     (the floor, a program of its own)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_programs.hpp"
#include "bench/timed_program.hpp"
#include "platform/descendants.hpp"
#include "runner/execution/user_lines.hpp"
#include "runner/vocabulary/test_failure.hpp"
#include "tests/case_files/case_run.hpp"
#include "tests/case_files/case_table.hpp"
#include "tests/golden_zib.hpp"

namespace {

namespace fs = std::filesystem;
using gz::bench::median;

// Seconds one run of the program takes, to its end, with both outputs on /dev/null.
double one_run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  return gz::bench::timed_program_run_with(args, extra_env, true);
}

// A folder with `copies` copies of each of the nine written as case files in `from` (file_*.case,
// not the other cases there), under distinct names.
fs::path make_cases(const fs::path& base, const fs::path& from, int copies) {
  const fs::path folder = base / ("cases_" + std::to_string(copies));
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.path().extension() != ".case") continue;
    if (!entry.path().filename().string().starts_with("file_")) continue;
    for (int copy = 0; copy < copies; ++copy) {
      std::string name = "c";
      name += std::to_string(copy);
      name += '_';
      name += entry.path().filename().string();
      fs::copy_file(entry.path(), folder / name, fs::copy_options::overwrite_existing);
    }
  }
  return folder;
}

// The floor: read the folder, then run every case on THREADS threads, each taking the next case.
// It adopts orphans as golden_zib does from its start: a contained child's end then looks only at
// the program's own descendants for a process still in its group; without it, that look reads
// every process of the system, at every child's end, which no run of golden_zib pays. Like
// golden_zib, it stops at its end what the tools left running.
int floor_run(const std::string& folder, const std::string& threads_text) {
  (void)gz::platform::adopt_orphans();
  const auto table = gz::golden::case_files::load_cases_from(folder, {}, false);
  if (!table) {
    for (const std::string& error : table.error()) gz::write_error_line(error);
    return 1;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  const int count = std::max(1, std::atoi(threads_text.c_str()));
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&] {
      for (std::size_t i = next++; i < table->size(); i = next++) {
        try {
          gz::golden::case_files::run_case(*gz::golden::case_files::case_of((*table)[i]));
        } catch (const gz::TestFailure&) {
          ++failed;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  (void)gz::platform::stop_descendants();
  return failed == 0 ? 0 : 1;
}

// The floor of a listing: a program that reads every file of the folder once, and nothing else.
int read_floor(const std::string& folder) {
  std::size_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const int file = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;
    char buffer[65536];
    for (ssize_t n = 0; (n = ::read(file, buffer, sizeof buffer)) > 0;) {
      total += static_cast<std::size_t>(n);
    }
    ::close(file);
  }
  return total == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--floor") return floor_run(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--read-floor") return read_floor(argv[2]);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
  const std::string threads_text = std::to_string(threads);
  const fs::path base =
      fs::temp_directory_path() / ("case_files_bench." + std::to_string(getpid()));
  const fs::path nine = fs::path(gz::bench::kSourceRoot) / "selftest/sample_cases/reference";
  std::vector<std::string> skip_nine = {gz::bench::kGoldenZibProgram, "--exact", "--test-threads",
                                        threads_text};
  for (const gz::TestEntry& entry : gz::golden::golden_tests()) {
    skip_nine.emplace_back("--skip");
    skip_nine.emplace_back(entry.name);
  }
  try {
    std::printf("case files on %u threads: golden_zib against the floor (median of %d rounds)\n",
                threads, rounds);
    std::vector<double> per_case;
    for (const int copies : {10, 100, 1000}) {
      const fs::path folder = make_cases(base, nine, copies);
      const std::size_t cases = static_cast<std::size_t>(copies) * 9;
      const std::vector<std::string> env{"GOLDEN_CASES=" + folder.string()};
      const std::vector<std::string> floor_args{argv[0], "--floor", folder.string(), threads_text};
      std::vector<double> measured;
      std::vector<double> floor;
      const int these_rounds = copies == 1000 ? std::max(1, rounds / 2) : rounds;
      for (int round = 0; round < these_rounds; ++round) {
        // Turns at going first, so that neither always runs on what the other just left.
        if (round % 2 == 0) {
          measured.push_back(one_run(skip_nine, env));
          floor.push_back(one_run(floor_args, {}));
        } else {
          floor.push_back(one_run(floor_args, {}));
          measured.push_back(one_run(skip_nine, env));
        }
      }
      const double m = median(measured);
      const double f = median(floor);
      per_case.push_back(m / static_cast<double>(cases));
      std::printf(
          "%5zu case files  golden_zib %9.1f ms  floor %9.1f ms  %5.2fx%s  %7.1f us a case\n",
          cases, m * 1e3, f * 1e3, m / f, cases == 900 ? " (goal <= 1.05x)" : "",
          per_case.back() * 1e6);
    }
    std::printf(
        "cost a case, 900 against 90: %5.2fx, 9,000 against 900: %5.2fx (goal: within 10%%)\n",
        per_case[1] / per_case[0], per_case[2] / per_case[1]);

    const fs::path none = base / "none";
    fs::create_directories(none);
    std::vector<double> listed;
    std::vector<double> bare;
    std::vector<double> reading;
    const std::vector<std::string> list{gz::bench::kGoldenZibProgram, "--list"};
    for (int round = 0; round < rounds * 20; ++round) {
      listed.push_back(one_run(list, {"GOLDEN_CASES=" + (base / "cases_100").string()}));
      bare.push_back(one_run(list, {"GOLDEN_CASES=" + none.string()}));
      reading.push_back(one_run({argv[0], "--read-floor", (base / "cases_100").string()}, {}));
    }
    std::printf("--list over 900 case files %7.3f ms, over none %7.3f ms  %5.2fx  (goal <= 1.5x)\n",
                median(listed) * 1e3, median(bare) * 1e3, median(listed) / median(bare));
    std::printf(
        "   a program that only reads the 900 files %7.3f ms; golden_zib's listing over them "
        "%5.2fx of that\n",
        median(reading) * 1e3, median(listed) / median(reading));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "case_files: %s\n", failure.what());
    fs::remove_all(base);
    return 1;
  }
  fs::remove_all(base);
  return 0;
}
