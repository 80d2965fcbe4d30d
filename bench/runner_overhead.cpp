// Benchmark 1: empty in-process tests through run_entry (worker threads, capture, tally, the pretty
// report to /dev/null), per test, against creating and joining as many threads.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/benchmarks.hpp"
#include "runner/entry/run_entry.hpp"
#include "runner/execution/worker_thread.hpp"

namespace gz::bench {
namespace {

// Does nothing, so the time measured for a test is what the runner itself spends on it.
void trivial_test(const void* /*context*/) {}

// Runs `body` with the process's standard output on /dev/null.
void with_stdout_discarded(const std::function<void()>& body) {
  // Text still in the stdio buffer has to go out first; flushed after the swap of descriptor 1, it
  // would end up in /dev/null.
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::close(null);
  body();
  ::dup2(saved, 1);
  ::close(saved);
}

double driver_run(const std::vector<TestEntry>& table, std::size_t threads) {
  const std::vector<std::string> args{"golden_bench", "--test-threads", std::to_string(threads)};
  double seconds = 0;
  // The redirection wraps the timer, so opening /dev/null and switching descriptors are not
  // counted.
  with_stdout_discarded([&] {
    seconds = seconds_of([&] {
      // A nonzero result stops the benchmark, as the time of a failed run would say nothing about
      // overhead.
      if (run_entry(args, table) != 0) throw std::runtime_error("the trivial run failed");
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
  // The stack size is part of a thread's creation cost, so the floor has to use the workers' own.
  pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  std::deque<pthread_t> running;
  const double seconds = seconds_of([&] {
    for (std::size_t started = 0; started < count; ++started) {
      // A sliding window, so `in_flight` must be at least 1. At the limit the oldest thread is
      // joined before the next starts: with 5 threads, 2 at a time, three are joined here and the
      // last two after the loop.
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

}  // namespace

void runner_overhead(const Sizes& sizes) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < sizes.tests; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bench_%05zu", i);
    names.emplace_back(name);
  }
  std::vector<TestEntry> table(sizes.tests);
  for (std::size_t i = 0; i < sizes.tests; ++i) {
    // `names` is complete by now, so no growth of the vector moves a string after an entry was set
    // from it.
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
    // Seconds for the whole run become microseconds per test: a median of 0.05 s over 10000 tests
    // gives 5 us.
    const double per_test = median(measured) / static_cast<double>(sizes.tests) * 1e6;
    const double per_thread = median(floor) / static_cast<double>(sizes.tests) * 1e6;
    const std::string name = "1. runner overhead per test, " + std::to_string(threads) +
                             (threads == 1 ? " thread" : " threads");
    row(name, with_unit(per_test, "us"), with_unit(per_thread, "us"), per_test / per_thread,
        "<= 1.5x", per_test / per_thread <= 1.5);
  }
}

}  // namespace gz::bench
