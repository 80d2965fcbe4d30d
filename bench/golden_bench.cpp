// Benchmarks of the runner and of the platform's child runner on the fixture's path. Each compares
// against a floor measured in the same run on the same machine and prints the ratio.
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
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include <string_view>
#include <thread>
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
  int golden_runs = 15;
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
      each / bare, "<= 1.05x", each / bare <= 1.05);
}

// ---- 3. Capture throughput --------------------------------------------------------------------

// The flood child with its outputs on two pipes, read by `read` on one poll loop until both end.
template <class Read>
double flood_floor(std::uint64_t bytes, Read read) {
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
  std::uint64_t totals[2] = {0, 0};
  const double seconds = seconds_of([&] {
    const pid_t pid =
        spawn_plain({gz::bench::kChildProgram, "flood", std::to_string(bytes)}, &actions);
    ::close(out[1]);
    ::close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error("poll failed");
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t n = read(i, fds[i].fd, totals[i]);
        if (n > 0) {
          totals[i] += static_cast<std::uint64_t>(n);
        } else if (n == 0 || errno != EINTR) {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    wait_plain(pid);
  });
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[0]);
  ::close(err[0]);
  if (totals[0] != bytes || totals[1] != bytes) throw std::runtime_error("a floor lost bytes");
  return seconds;
}

// The physical upper bound: both pipes read into one buffer that is overwritten every time, so
// that no fresh memory is ever touched.
double discarding_flood(std::uint64_t bytes) {
  static char buffer[65536];
  return flood_floor(bytes,
                     [](int, int fd, std::uint64_t) { return ::read(fd, buffer, sizeof buffer); });
}

// What a capture cannot do without: both pipes read straight into memory that is kept and
// touched once, sized in advance (which a capture cannot know) and with the same huge-page advice.
double keeping_flood(std::uint64_t bytes) {
  const std::size_t size = std::max<std::size_t>(bytes, 1);
  char* kept[2];
  for (char*& memory : kept) {
    void* mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::runtime_error("no memory for the floor");
    (void)::madvise(mapped, size, MADV_HUGEPAGE);
    memory = static_cast<char*>(mapped);
  }
  const double seconds = flood_floor(bytes, [&](int stream, int fd, std::uint64_t at) {
    return ::read(fd, kept[stream] + at, std::max<std::uint64_t>(bytes - at, 1));
  });
  for (char* memory : kept) ::munmap(memory, size);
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
  std::vector<double> keeping;
  std::vector<double> discarding;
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
    keeping.push_back(keeping_flood(sizes.flood_bytes));
    discarding.push_back(discarding_flood(sizes.flood_bytes));
  }
  const double total = 2.0 * static_cast<double>(sizes.flood_bytes);
  const double rate = total / median(measured) / (1 << 20);
  const double keeping_rate = total / median(keeping) / (1 << 20);
  const double discarding_rate = total / median(discarding) / (1 << 20);
  const std::string name =
      "3. capture, " + std::to_string(sizes.flood_bytes >> 20U) + " MiB each stream, floor keeps";
  row(name.c_str(), with_unit(rate, "MiB/s"), with_unit(keeping_rate, "MiB/s"), rate / keeping_rate,
      ">= 0.9x", rate / keeping_rate >= 0.9);
  row("   the same, floor discards the bytes", with_unit(rate, "MiB/s"),
      with_unit(discarding_rate, "MiB/s"), rate / discarding_rate, "", true);
  const double peak = median(peaks);
  if (peak_known) {
    row("   peak memory against captured bytes", with_unit(peak / (1 << 20), "MiB"),
        with_unit(total / (1 << 20), "MiB"), peak / total, "<= 1.05x", peak / total <= 1.05);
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

// With `sample_memory`, golden_zib's peak is sampled while it runs; that costs the run time of
// its own, so the wall time is taken from runs without it.
GoldenRun golden_run(bool sample_memory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  GoldenRun result;
  const auto started = Clock::now();
  const pid_t pid = spawn_plain({gz::bench::kGoldenZibProgram}, &actions);
  posix_spawn_file_actions_destroy(&actions);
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
  const int status = wait_plain(pid);
  result.seconds = Seconds(Clock::now() - started).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the golden run failed");
  }
  return result;
}

// One child of a golden test: its arguments and the variables set over the bench's environment.
struct FloorChild {
  std::vector<std::string> args;
  std::vector<std::string> env;
};

// The children of the nine golden tests, test by test, as the tests start them in `home`.
std::vector<std::vector<FloorChild>> golden_children(const std::vector<std::string>& homes) {
  namespace golden = gz::golden;
  const std::string tool = golden::zib_binary().string();
  const std::string default_tool = golden::default_zib_binary().string();
  std::string quoted = "'";
  quoted += golden::slash_text(golden::default_zib_binary());
  quoted += '\'';
  std::size_t next_home = 0;
  auto in_home = [&](std::vector<std::vector<std::string>> commands) {
    const std::string& home = homes.at(next_home++);
    std::vector<std::string> env;
    for (auto& [name, value] : golden::home_environment(home, default_tool)) {
      env.push_back(name + "=" + value);
    }
    std::vector<FloorChild> test;
    for (auto& args : commands) test.push_back({std::move(args), env});
    return test;
  };
  const std::string bash = "/bin/bash";
  return {
      in_home({{tool, "cleanup-session"}}),
      in_home({{tool, "setup", "recvr"},
               {bash, "-c", "echo 'hello world' | " + quoted + " deliver recvr senderid"},
               {tool, "stop", "recvr"}}),
      in_home({{bash, "-c", "echo 'msg' | " + quoted + " deliver nosuchid fromid"}}),
      in_home({{tool, "list"}}),
      in_home({{tool, "session-resume"}}),
      in_home({{tool, "setup", "testid"}}),
      in_home({{tool, "stop", "--all"}}),
      in_home({{tool, "stop", "nosuchid"}}),
      in_home({{tool, "foobar"}}),
  };
}

// Starts a child in a process group of its own and reads both its outputs on one poll loop until
// they end; gives the child, ended but left unreaped so that its group's number stays its own.
pid_t run_floor_child(const FloorChild& child) {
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
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('=') + 1);
    const bool overridden = std::any_of(child.env.begin(), child.env.end(),
                                        [&](const std::string& e) { return e.starts_with(name); });
    if (!overridden) env_strings.emplace_back(text);
  }
  env_strings.insert(env_strings.end(), child.env.begin(), child.env.end());
  std::vector<char*> envp;
  for (std::string& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& arg : child.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) throw std::runtime_error("posix_spawn failed");
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string kept[2];
  char buffer[65536];
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        kept[i].append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) throw std::runtime_error("waitid failed");
  }
  return pid;
}

// The floor of a golden run: the same children in the same tests, a test's children one after
// another, the tests shared by as many threads as the run has. The homes are plain folders made
// before and removed after the timing.
double golden_floor(unsigned threads) {
  std::vector<std::string> homes;
  for (int i = 0; i < 9; ++i) {
    homes.push_back((std::filesystem::temp_directory_path() /
                     ("golden_bench_floor_" + std::to_string(::getpid()) + "_" + std::to_string(i)))
                        .string());
    std::filesystem::create_directory(homes.back());
  }
  const auto tests = golden_children(homes);
  std::atomic<std::size_t> next{0};
  const double seconds = seconds_of([&] {
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < tests.size(); i = next++) {
          std::vector<pid_t> groups;
          for (const FloorChild& child : tests[i]) groups.push_back(run_floor_child(child));
          // The test's end: what its children left running goes.
          for (const pid_t group : groups) {
            ::kill(-group, SIGKILL);
            wait_plain(group);
          }
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  });
  for (const std::string& home : homes) std::filesystem::remove_all(home);
  return seconds;
}

void whole_golden_run(const Sizes& sizes) {
  const unsigned threads = std::max(1U, gz::platform::logical_processor_count());
  std::vector<double> walls;
  std::vector<double> floors;
  std::uint64_t own_peak = 0;
  for (int round = 0; round < sizes.golden_runs; ++round) {
    walls.push_back(golden_run(false).seconds);
    floors.push_back(golden_floor(threads));
    own_peak = std::max(own_peak, golden_run(true).own_peak_kib);
  }
  const double wall = median(walls) * 1e3;
  const double floor = median(floors) * 1e3;
  const std::string name = "4. golden run, " + std::to_string(threads) + " threads, wall time";
  row(name.c_str(), with_unit(wall, "ms"), with_unit(floor, "ms"), wall / floor, "<= 1.10x",
      wall / floor <= 1.10);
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
