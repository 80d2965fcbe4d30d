// Benchmark 3: a child writing to both outputs at once, captured by ZibCommand::run, against the
// same child read by floors that keep and that discard the bytes; and the peak memory it takes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_programs.hpp"
#include "bench/benchmarks.hpp"
#include "bench/floor_spawn.hpp"
#include "bench/proc_status.hpp"
#include "common/error.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::bench {
namespace {

// The flood child with both outputs read by `read` until they end, timed.
double flood_floor(std::uint64_t bytes, const FloorRead& read) {
  const FloorChild flood{{kChildProgram, "flood", std::to_string(bytes)}, {}, false};
  std::uint64_t totals[2] = {0, 0};
  const double seconds = seconds_of([&] { reap(run_floor_child(flood, read, totals)); });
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

}  // namespace

void capture_throughput(const Sizes& sizes) {
  golden::ZibCommand command(kChildProgram);
  command.arg("flood").arg(std::to_string(sizes.flood_bytes));
  std::vector<double> measured;
  std::vector<double> keeping;
  std::vector<double> discarding;
  std::vector<double> peaks;
  bool peak_known = true;
  // Round -1 only warms up: a first touch of this much memory costs more than any later one,
  // whichever side makes it. On a virtual machine, fresh memory can stay dear: the rounds take
  // turns at going first, so that neither side always gets the memory the other just gave back.
  for (int round = sizes.rounds > 1 ? -1 : 0; round < sizes.rounds; ++round) {
    double seconds = 0;
    double peak = 0;
    const auto capture = [&] {
      const std::uint64_t before_kib = status_kib("/proc/self/status", "VmRSS");
      peak_known = reset_peak_rss() && peak_known;
      std::uint64_t peak_kib = 0;
      // The capture is given back after the timing, as the floors give theirs back.
      Result<golden::CapturedRun, Error> run = Err{Error{}};
      seconds = seconds_of([&] {
        run = command.run();
        if (!run) throw std::runtime_error("the child runner failed: " + detailed(run.error()));
        if (run->stdout_bytes.size() != sizes.flood_bytes ||
            run->stderr_bytes.size() != sizes.flood_bytes) {
          throw std::runtime_error("the child runner lost bytes");
        }
        peak_kib = status_kib("/proc/self/status", "VmHWM");
      });
      peak = static_cast<double>(peak_kib - std::min(peak_kib, before_kib)) * 1024.0;
    };
    const bool capture_first = round % 2 == 0;
    if (capture_first) capture();
    const double kept = keeping_flood(sizes.flood_bytes);
    const double discarded = discarding_flood(sizes.flood_bytes);
    if (!capture_first) capture();
    if (round < 0) continue;
    measured.push_back(seconds);
    peaks.push_back(peak);
    keeping.push_back(kept);
    discarding.push_back(discarded);
  }
  const double total = 2.0 * static_cast<double>(sizes.flood_bytes);
  const double rate = total / median(measured) / (1 << 20);
  const double keeping_rate = total / median(keeping) / (1 << 20);
  const double discarding_rate = total / median(discarding) / (1 << 20);
  row("3. capture, " + std::to_string(sizes.flood_bytes >> 20U) + " MiB each stream, floor keeps",
      with_unit(rate, "MiB/s"), with_unit(keeping_rate, "MiB/s"), rate / keeping_rate, ">= 0.9x",
      rate / keeping_rate >= 0.9);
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

}  // namespace gz::bench
