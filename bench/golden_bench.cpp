// Benchmarks of the runner and of the fixture's child runner. Each compares against a floor
// measured in the same run on the same machine and prints the ratio.
//
//   golden_bench [--quick] [--flood-mib N] [overhead|child|capture|golden]...
//
// Every figure is the median of several rounds; in each round the measured code and its floor
// run back to back, so that both see the same load. --quick runs one round of smaller sizes, to
// prove that the benchmarks still work. Naming benchmarks runs only those; --flood-mib sets the
// bytes per stream of the capture benchmark (default 256).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bench/bench_programs.hpp"
#include "common/error.hpp"
#include "platform/system.hpp"
#include "runner/entry/run_entry.hpp"
#include "runner/execution/test_worker.hpp"
#include "tests/golden_fixture.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct Sizes {
  int rounds = 5;
  std::size_t tests = 10000;
  int child_starts = 200;
  std::uint64_t flood_bytes = std::uint64_t{256} << 20U;
  int golden_runs = 5;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double seconds_of(const std::function<void()>& body) {
  const auto started = Clock::now();
  body();
  return Seconds(Clock::now() - started).count();
}

// One line of the table; an empty `goal` gives no verdict.
void row(const char* name, const std::string& measured, const std::string& floor, double ratio,
         const char* goal, bool met) {
  std::printf("%-44s %14s %14s %8.2fx  %-8s %s\n", name, measured.c_str(), floor.c_str(), ratio,
              goal,
              goal[0] == '\0' ? ""
              : met           ? "met"
                              : "MISSED");
  std::fflush(stdout);
}

std::string with_unit(double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %s", value, unit);
  return text;
}

// ---- 1. Runner overhead per test --------------------------------------------------------------

void trivial_test() {}

// Runs `body` with the process's standard output on /dev/null.
void with_stdout_discarded(const std::function<void()>& body) {
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::close(null);
  body();
  ::dup2(saved, 1);
  ::close(saved);
}

double driver_run(const std::vector<gz::TestEntry>& table, std::size_t threads) {
  const std::vector<std::string> args{"golden_bench", "--test-threads", std::to_string(threads)};
  double seconds = 0;
  with_stdout_discarded([&] {
    seconds = seconds_of([&] {
      if (gz::run_entry(args, table) != 0) throw std::runtime_error("the trivial run failed");
    });
  });
  return seconds;
}

void* empty_thread(void*) {
  return nullptr;
}

// Creates and joins `count` threads with the workers' stack size, `in_flight` at a time.
double thread_floor(std::size_t count, std::size_t in_flight) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, gz::kWorkerStackBytes);
  std::deque<pthread_t> running;
  const double seconds = seconds_of([&] {
    for (std::size_t started = 0; started < count; ++started) {
      if (running.size() == in_flight) {
        pthread_join(running.front(), nullptr);
        running.pop_front();
      }
      pthread_t thread;
      if (pthread_create(&thread, &attributes, empty_thread, nullptr) != 0) {
        throw std::runtime_error("pthread_create failed");
      }
      running.push_back(thread);
    }
    for (const pthread_t thread : running) pthread_join(thread, nullptr);
  });
  pthread_attr_destroy(&attributes);
  return seconds;
}

void runner_overhead(const Sizes& sizes) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < sizes.tests; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bench_%05zu", i);
    names.emplace_back(name);
  }
  std::vector<gz::TestEntry> table(sizes.tests);
  for (std::size_t i = 0; i < sizes.tests; ++i) {
    table[i].name = names[i];
    table[i].function = trivial_test;
  }
  for (const std::size_t threads : {std::size_t{1}, std::size_t{2}}) {
    std::vector<double> measured;
    std::vector<double> floor;
    for (int round = 0; round < sizes.rounds; ++round) {
      measured.push_back(driver_run(table, threads));
      floor.push_back(thread_floor(sizes.tests, threads));
    }
    const double per_test = median(measured) / static_cast<double>(sizes.tests) * 1e6;
    const double per_thread = median(floor) / static_cast<double>(sizes.tests) * 1e6;
    const std::string name = "1. runner overhead per test, " + std::to_string(threads) +
                             (threads == 1 ? " thread" : " threads");
    row(name.c_str(), with_unit(per_test, "us"), with_unit(per_thread, "us"), per_test / per_thread,
        "<= 1.5x", per_test / per_thread <= 1.5);
  }
}

// ---- 2. Child start and capture -----------------------------------------------------------------

pid_t spawn_plain(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("posix_spawn failed");
  }
  return pid;
}

int wait_plain(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
}

gz::golden::CapturedRun run_fixture(const gz::golden::ZibCommand& command) {
  auto run = command.run();
  if (!run) throw std::runtime_error("the child runner failed: " + gz::detailed(run.error()));
  return std::move(*run);
}

void child_start(const Sizes& sizes) {
  const std::string child = gz::bench::kChildProgram;
  gz::golden::ZibCommand command(child);
  command.arg("exit");
  std::vector<double> measured;
  std::vector<double> floor;
  for (int round = 0; round < sizes.rounds; ++round) {
    measured.push_back(seconds_of([&] {
      for (int i = 0; i < sizes.child_starts; ++i) (void)run_fixture(command);
    }));
    floor.push_back(seconds_of([&] {
      for (int i = 0; i < sizes.child_starts; ++i) {
        wait_plain(spawn_plain({child, "exit"}, nullptr));
      }
    }));
  }
  const double each = median(measured) / sizes.child_starts * 1e6;
  const double bare = median(floor) / sizes.child_starts * 1e6;
  row("2. child start and capture, per child", with_unit(each, "us"), with_unit(bare, "us"),
      each / bare, "<= 1.1x", each / bare <= 1.1);
}

// ---- 3. Capture throughput --------------------------------------------------------------------

// The same child read with no bookkeeping: two threads, each reading its pipe into one buffer
// that is overwritten every time.
double bare_flood(std::uint64_t bytes) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::uint64_t read_out = 0;
  std::uint64_t read_err = 0;
  const double seconds = seconds_of([&] {
    const pid_t pid =
        spawn_plain({gz::bench::kChildProgram, "flood", std::to_string(bytes)}, &actions);
    ::close(out[1]);
    ::close(err[1]);
    auto drain = [](int fd, std::uint64_t* total) {
      static thread_local char buffer[65536];
      static_assert(std::is_trivially_destructible_v<decltype(buffer)>);
      for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
          *total += static_cast<std::uint64_t>(n);
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
    };
    std::thread out_reader(drain, out[0], &read_out);
    std::thread err_reader(drain, err[0], &read_err);
    wait_plain(pid);
    out_reader.join();
    err_reader.join();
  });
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[0]);
  ::close(err[0]);
  if (read_out != bytes || read_err != bytes) throw std::runtime_error("bare flood lost bytes");
  return seconds;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
std::uint64_t status_kib(const std::string& path, const char* field) {
  std::ifstream status(path);
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.starts_with(prefix)) return std::stoull(line.substr(prefix.size()));
  }
  return 0;
}

// Resets the process's peak resident size to its current size; false when the system refuses.
bool reset_peak_rss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

void capture_throughput(const Sizes& sizes) {
  gz::golden::ZibCommand command(gz::bench::kChildProgram);
  command.arg("flood").arg(std::to_string(sizes.flood_bytes));
  std::vector<double> measured;
  std::vector<double> floor;
  std::vector<double> peaks;
  bool peak_known = true;
  for (int round = 0; round < sizes.rounds; ++round) {
    const std::uint64_t before_kib = status_kib("/proc/self/status", "VmRSS");
    peak_known = reset_peak_rss() && peak_known;
    std::uint64_t peak_kib = 0;
    measured.push_back(seconds_of([&] {
      const gz::golden::CapturedRun run = run_fixture(command);
      if (run.stdout_bytes.size() != sizes.flood_bytes ||
          run.stderr_bytes.size() != sizes.flood_bytes) {
        throw std::runtime_error("the child runner lost bytes");
      }
      peak_kib = status_kib("/proc/self/status", "VmHWM");
    }));
    peaks.push_back(static_cast<double>(peak_kib - std::min(peak_kib, before_kib)) * 1024.0);
    floor.push_back(bare_flood(sizes.flood_bytes));
  }
  const double total = 2.0 * static_cast<double>(sizes.flood_bytes);
  const double rate = total / median(measured) / (1 << 20);
  const double bare_rate = total / median(floor) / (1 << 20);
  const std::string name =
      "3. capture throughput, " + std::to_string(sizes.flood_bytes >> 20U) + " MiB on each stream";
  row(name.c_str(), with_unit(rate, "MiB/s"), with_unit(bare_rate, "MiB/s"), rate / bare_rate,
      ">= 0.9x", rate / bare_rate >= 0.9);
  const double peak = median(peaks);
  if (peak_known) {
    row("   peak memory against captured bytes", with_unit(peak / (1 << 20), "MiB"),
        with_unit(total / (1 << 20), "MiB"), peak / total, "<= 1.1x", peak / total <= 1.1);
  } else {
    std::printf("   peak memory: the system does not let the peak be reset\n");
  }
}

// ---- 4. A whole golden run --------------------------------------------------------------------

struct GoldenRun {
  double seconds = 0;
  // golden_zib alone, sampled while it runs: what wait4 reports also counts the children, and
  // posix_spawn's children start out sharing the parent's pages.
  std::uint64_t own_peak_kib = 0;
};

GoldenRun golden_run() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  GoldenRun result;
  const auto started = Clock::now();
  const pid_t pid = spawn_plain({gz::bench::kGoldenZibProgram}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  const std::string status_path = "/proc/" + std::to_string(pid) + "/status";
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      break;
    }
    result.own_peak_kib = std::max(result.own_peak_kib, status_kib(status_path, "VmHWM"));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const int status = wait_plain(pid);
  result.seconds = Seconds(Clock::now() - started).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the golden run failed");
  }
  return result;
}

// The children of the nine golden tests, each run alone through the fixture in a home of its own,
// as the tests run them; gives the sum of their wall times.
double golden_children_seconds() {
  namespace golden = gz::golden;
  double total = 0;
  auto timed = [&total](const golden::ZibCommand& command) {
    total += seconds_of([&] { (void)run_fixture(command); });
  };
  const std::vector<std::vector<std::string>> direct = {
      {"list"},           {"foobar"},          {"stop", "nosuchid"}, {"cleanup-session"},
      {"session-resume"}, {"setup", "testid"}, {"stop", "--all"}};
  for (const auto& args : direct) {
    auto home = golden::try_make_isolated_home();
    if (!home) throw std::runtime_error("no home: " + gz::detailed(home.error()));
    golden::ZibCommand command = golden::zib_command(home->path());
    for (const auto& arg : args) command.arg(arg);
    timed(command);
  }
  {
    auto home = golden::try_make_isolated_home();
    if (!home) throw std::runtime_error("no home: " + gz::detailed(home.error()));
    timed(golden::zib_command(home->path()).arg("setup").arg("recvr"));
    timed(golden::delivery_shell(home->path(), "hello world", "recvr", "senderid"));
    timed(golden::zib_command(home->path()).arg("stop").arg("recvr"));
  }
  {
    auto home = golden::try_make_isolated_home();
    if (!home) throw std::runtime_error("no home: " + gz::detailed(home.error()));
    timed(golden::delivery_shell(home->path(), "msg", "nosuchid", "fromid"));
  }
  return total;
}

void whole_golden_run(const Sizes& sizes) {
  const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  std::vector<double> walls;
  std::vector<double> children;
  std::uint64_t own_peak = 0;
  for (int round = 0; round < sizes.golden_runs; ++round) {
    const GoldenRun run = golden_run();
    walls.push_back(run.seconds);
    own_peak = std::max(own_peak, run.own_peak_kib);
    children.push_back(golden_children_seconds());
  }
  const double wall = median(walls) * 1e3;
  const double spread = median(children) * 1e3 / processors;
  const std::string name = "4. golden run, " + std::to_string(processors) + " threads, wall time";
  row(name.c_str(), with_unit(wall, "ms"), with_unit(spread, "ms"), wall / spread, "", true);
  const double peak_mib = static_cast<double>(own_peak) / 1024.0;
  row("   peak resident memory of golden_zib", with_unit(peak_mib, "MiB"), "6.00 MiB",
      peak_mib / 6.0, "< 6 MiB", peak_mib < 6.0);
}

}  // namespace

int main(int argc, char** argv) {
  Sizes sizes;
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      sizes = Sizes{1, 1000, 20, std::uint64_t{16} << 20U, 1};
    } else if (arg == "--flood-mib" && i + 1 < argc) {
      sizes.flood_bytes = std::stoull(argv[++i]) << 20U;
    } else if (arg == "overhead" || arg == "child" || arg == "capture" || arg == "golden") {
      chosen.push_back(arg);
    } else {
      std::fprintf(stderr,
                   "usage: golden_bench [--quick] [--flood-mib N] "
                   "[overhead|child|capture|golden]...\n");
      return 2;
    }
  }
  auto wanted = [&chosen](const char* name) {
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
  };
  try {
    std::printf("%-44s %14s %14s %9s  %-8s\n", "benchmark", "measured", "floor", "ratio", "goal");
    if (wanted("overhead")) runner_overhead(sizes);
    if (wanted("child")) child_start(sizes);
    if (wanted("capture")) capture_throughput(sizes);
    if (wanted("golden")) whole_golden_run(sizes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "golden_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
