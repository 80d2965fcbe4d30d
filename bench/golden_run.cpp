// Benchmark 4: a whole golden_zib run against two floors that start the cases' very children, test
// by test as the tests start them (a test's children one after another, each in a process group
// of its own that is killed at the test's end), the tests shared by as many threads as the run
// has. The first floor does nothing else: no homes, no runner, no program started, the physical
// bound. The second is a program of its own that does the suite's whole work without the runner:
// each test's home made with its settings file and removed, its golden files read. Also
// golden_zib's own peak memory.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_programs.hpp"
#include "bench/benchmarks.hpp"
#include "bench/floor_spawn.hpp"
#include "bench/golden_children.hpp"
#include "bench/proc_status.hpp"
#include "platform/system.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::bench {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  double seconds = 0;
  // The program alone, sampled while it runs: what wait4 reports also counts the children, and
  // posix_spawn's children start out sharing the parent's pages.
  std::uint64_t own_peak_kib = 0;
};

// Starts `args` with standard input and output on /dev/null and waits for it: the wall time from
// its start to its end, as golden_zib and the floor program are timed alike. With
// `sample_memory`, its peak is sampled while it runs; that costs the run time of its own, so the
// wall time is taken from runs without it. Throws naming `what` when it fails.
ProgramRun run_program(std::vector<std::string> args, bool sample_memory, const char* what) {
  ProgramRun result;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = start_floor_child({std::move(args), {}, false}, true);
  const std::string status_path = "/proc/" + std::to_string(pid) + "/status";
  while (sample_memory) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      break;
    }
    result.own_peak_kib = std::max(result.own_peak_kib, status_kib(status_path, "VmHWM"));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const int status = reap(pid);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(std::string(what) + " failed");
  }
  return result;
}

ProgramRun golden_run(bool sample_memory) {
  return run_program({kGoldenZibProgram}, sample_memory, "the golden run");
}

// Runs `test(i)` for every i below `count`, shared by `threads` threads as the runner shares them.
void on_threads(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& test) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < count; i = next++) test(i);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

// A test's children one after another, each read to its end and its exit; then what their groups
// left running goes, as at the test's end.
void run_children(const std::vector<FloorChild>& children) {
  std::string kept[2];
  const FloorRead keep = [&kept](int stream, int fd, std::uint64_t) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) kept[stream].append(buffer, static_cast<std::size_t>(n));
    return n;
  };
  std::vector<pid_t> groups;
  std::uint64_t totals[2];
  for (const FloorChild& child : children) {
    const pid_t pid = run_floor_child(child, keep, totals);
    wait_exited(pid);
    groups.push_back(pid);
  }
  for (const pid_t group : groups) {
    ::kill(-group, SIGKILL);
    reap(group);
  }
}

// The floor without homes: plain folders made before and removed after the timing.
double children_floor(const std::vector<GoldenTestWork>& work, unsigned threads) {
  std::vector<std::vector<FloorChild>> tests;
  std::vector<fs::path> homes;
  for (std::size_t i = 0; i < work.size(); ++i) {
    homes.push_back(fs::temp_directory_path() /
                    ("golden_bench_floor_" + std::to_string(::getpid()) + "_" + std::to_string(i)));
    fs::create_directory(homes.back());
    tests.push_back(children_in(work[i], homes.back().string()));
  }
  const double seconds = seconds_of(
      [&] { on_threads(threads, tests.size(), [&](std::size_t i) { run_children(tests[i]); }); });
  for (const fs::path& home : homes) fs::remove_all(home);
  return seconds;
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The suite's whole work without the runner: each test makes its home (private, with the
// settings file naming the tool), reads its golden files, runs its children and removes its home.
void whole_work(const std::vector<GoldenTestWork>& work, unsigned threads) {
  const std::string settings =
      golden::settings_json(golden::slash_text(golden::default_zib_binary()));
  const std::string folder_pattern = (fs::temp_directory_path() / ".tmpXXXXXX").string();
  std::vector<std::vector<fs::path>> golden_files(work.size());
  for (const auto& file : fs::directory_iterator(golden::golden_dir())) {
    for (std::size_t i = 0; i < work.size(); ++i) {
      if (file.path().stem() == work[i].golden_name) golden_files[i].push_back(file.path());
    }
  }
  on_threads(threads, work.size(), [&](std::size_t i) {
    std::string home = folder_pattern;
    if (::mkdtemp(home.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    fs::create_directory(fs::path(home) / ".claude");
    std::ofstream(fs::path(home) / ".claude" / "settings.json", std::ios::binary) << settings;
    std::size_t golden_bytes = 0;
    for (const fs::path& file : golden_files[i]) golden_bytes += read_whole(file).size();
    (void)golden_bytes;
    run_children(children_in(work[i], home));
    fs::remove_all(home);
  });
}

// The floor with homes, timed as golden_zib is: a program started, doing the work saved in
// `work_file`, and waited for. A program that does the suite's work has to start and end too.
double whole_work_program(const std::string& work_file, unsigned threads) {
  return run_program(
             {"/proc/self/exe", std::string(kFloorWithHomes), work_file, std::to_string(threads)},
             false, "the floor with homes")
      .seconds;
}

}  // namespace

int floor_with_homes(const std::string& work_file, const std::string& threads) {
  whole_work(load_golden_work(work_file), static_cast<unsigned>(std::stoul(threads)));
  return 0;
}

void whole_golden_run(const Sizes& sizes) {
  const unsigned threads = std::max(1U, platform::logical_processor_count());
  const std::vector<GoldenTestWork> work = record_golden_work();
  std::size_t children = 0;
  for (const GoldenTestWork& test : work) children += test.children.size();
  const std::string work_file =
      (fs::temp_directory_path() / ("golden_bench_work_" + std::to_string(::getpid()))).string();
  save_golden_work(work_file, work);
  std::vector<double> walls;
  std::vector<double> bare_floors;
  std::vector<double> whole_floors;
  std::uint64_t own_peak = 0;
  try {
    // The rounds take turns at going first, so that neither side always runs on what the other
    // just left (files in the cache, freed memory).
    for (int round = 0; round < sizes.golden_runs; ++round) {
      if (round % 2 == 0) walls.push_back(golden_run(false).seconds);
      whole_floors.push_back(whole_work_program(work_file, threads));
      if (round % 2 != 0) walls.push_back(golden_run(false).seconds);
      bare_floors.push_back(children_floor(work, threads));
      own_peak = std::max(own_peak, golden_run(true).own_peak_kib);
    }
  } catch (...) {
    fs::remove(work_file);
    throw;
  }
  fs::remove(work_file);
  const double wall = median(walls) * 1e3;
  const double whole = median(whole_floors) * 1e3;
  const double bare = median(bare_floors) * 1e3;
  row("4. golden run, " + std::to_string(threads) + " threads, floor with homes",
      with_unit(wall, "ms"), with_unit(whole, "ms"), wall / whole, "<= 1.05x",
      wall / whole <= 1.05);
  row("   the same, floor of the " + std::to_string(children) + " children alone",
      with_unit(wall, "ms"), with_unit(bare, "ms"), wall / bare, "", true);
  const double peak_mib = static_cast<double>(own_peak) / 1024.0;
  row("   peak resident memory of golden_zib", with_unit(peak_mib, "MiB"), "6.00 MiB",
      peak_mib / 6.0, "< 6 MiB", peak_mib < 6.0);
}

}  // namespace gz::bench
