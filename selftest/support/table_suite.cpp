// A suite executable with a table of generated in-process tests, run by the real runner entry.
// The runner's command line is its own; the table's shape comes from the environment:
//
//   TABLE_SUITE_TESTS       how many tests (default 10), named table_00000, table_00001, ...
//   TABLE_SUITE_FAIL_EVERY  every Nth test (the N-1th, 2N-1th, ...) fails; 0 or unset: none
//   TABLE_SUITE_SLEEP_MS    how long each test sleeps before it ends
//   TABLE_SUITE_RAN_FILE    after the run, the number of test bodies that ran is written here
//
// Each test prints "output of <name>" through std::cout, so that capture has something to keep.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ending_signals.hpp"
#include "platform/environment.hpp"
#include "platform/system.hpp"
#include "runner/entry/run_entry.hpp"
#include "runner/execution/failure.hpp"
#include "runner/execution/thread_label.hpp"

namespace {

std::atomic<unsigned long> g_ran{0};
unsigned long g_fail_every = 0;
unsigned long g_sleep_ms = 0;

unsigned long env_number(const char* name, unsigned long fallback) {
  const auto text = gz::platform::env_text(name);
  return text && !text->empty() ? std::stoul(*text) : fallback;
}

void table_test(const void* /*context*/) {
  g_ran.fetch_add(1, std::memory_order_relaxed);
  const std::string name(gz::current_thread_label());
  std::cout << "output of " << name << '\n';
  if (g_sleep_ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_sleep_ms));
  const unsigned long index = std::stoul(name.substr(name.find('_') + 1));
  if (g_fail_every != 0 && (index + 1) % g_fail_every == 0) gz::fail("planned failure");
}

}  // namespace

int main(int argc, char** argv) {
  // As the golden suite does: the ending signals reach the run through a thread of their own.
  gz::platform::receive_ending_signals();
  const unsigned long count = env_number("TABLE_SUITE_TESTS", 10);
  g_fail_every = env_number("TABLE_SUITE_FAIL_EVERY", 0);
  g_sleep_ms = env_number("TABLE_SUITE_SLEEP_MS", 0);

  std::vector<std::string> names;
  names.reserve(count);
  for (unsigned long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "table_%05lu", i);
    names.emplace_back(name);
  }
  std::vector<gz::TestEntry> table(count);
  for (unsigned long i = 0; i < count; ++i) {
    table[i].name = names[i];
    table[i].source_file = "selftest/support/table_suite.cpp";
    table[i].start_line = 1;
    table[i].start_column = 1;
    table[i].function = table_test;
  }

  const int status = gz::run_entry(gz::platform::process_arguments(argc, argv), table);
  if (const auto ran_file = gz::platform::env_text("TABLE_SUITE_RAN_FILE")) {
    if (std::FILE* file = std::fopen(ran_file->c_str(), "w")) {
      std::fprintf(file, "%lu", g_ran.load());
      std::fclose(file);
    }
  }
  return status;
}
