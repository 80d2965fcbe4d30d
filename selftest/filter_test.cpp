// Tests of choosing a run's tests: filters, skips, expected-failure exclusion, ignored mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/execution/filter.hpp"

namespace gz {
namespace {

// Runs filter_tests over one small table of made-up entries, once for each row of options. The
// entries it keeps are flattened into a single string, so one comparison covers which names
// stayed, their order and their ignored flags. The entries are not run here, which is why they can
// all share an empty function.
void nothing(const void* /*context*/) {}

// One name is the start of another (golden_deliver and golden_deliver_no_target), so substring and
// exact matching give different results on this table.
std::vector<TestEntry> sample_table() {
  std::vector<TestEntry> table;
  for (const char* name :
       {"golden_deliver", "golden_deliver_no_target", "golden_list_empty", "golden_setup"}) {
    TestEntry entry;
    entry.name = name;
    entry.function = nothing;
    table.push_back(entry);
  }
  // The indexes follow the order of the names above: 2 is golden_list_empty, 3 is golden_setup.
  table[2].ignored = true;
  table[3].should_panic = PanicExpectation::expected();
  return table;
}

// A space follows each name, the last one too, so a non-empty expected text must end with a space.
std::string kept_names(const std::vector<TestEntry>& kept) {
  std::string names;
  for (const TestEntry& entry : kept) {
    names += std::string(entry.name) + (entry.ignored ? "(ignored)" : "") + " ";
  }
  return names;
}

struct FilterCase {
  const char* label;
  RunOptions options;
  const char* expected;
};

RunOptions with(std::vector<std::string> filters, std::vector<std::string> skip, bool exact) {
  RunOptions options;
  options.filters = std::move(filters);
  options.skip = std::move(skip);
  options.exact = exact;
  return options;
}

TEST(Filter, KeepsMatchingEntriesInTableOrder) {
  RunOptions include_ignored;
  include_ignored.ignored_mode = IgnoredMode::Include;
  RunOptions only_ignored;
  only_ignored.ignored_mode = IgnoredMode::Only;
  RunOptions no_should_panic;
  no_should_panic.exclude_should_panic = true;
  // Including ignored tests is expected to clear the flag as well: golden_list_empty loses its
  // "(ignored)" mark there, while a run without options keeps the entry and its mark.
  const FilterCase cases[] = {
      {"no filters", RunOptions{},
       "golden_deliver golden_deliver_no_target golden_list_empty(ignored) golden_setup "},
      {"substring", with({"deliver"}, {}, false), "golden_deliver golden_deliver_no_target "},
      {"exact", with({"golden_deliver"}, {}, true), "golden_deliver "},
      {"exact needs the whole name", with({"deliver"}, {}, true), ""},
      {"any of several, order kept", with({"setup", "deliver_no"}, {}, false),
       "golden_deliver_no_target golden_setup "},
      {"case counts", with({"DELIVER"}, {}, false), ""},
      {"empty filter matches all", with({""}, {"golden"}, false), ""},
      {"skip substring", with({}, {"deliver"}, false), "golden_list_empty(ignored) golden_setup "},
      {"skip exact drops nothing", with({}, {"deliver"}, true),
       "golden_deliver golden_deliver_no_target golden_list_empty(ignored) golden_setup "},
      {"skip exact name", with({}, {"golden_deliver"}, true),
       "golden_deliver_no_target golden_list_empty(ignored) golden_setup "},
      {"filter then skip", with({"deliver"}, {"target"}, false), "golden_deliver "},
      {"exclude should panic", no_should_panic,
       "golden_deliver golden_deliver_no_target golden_list_empty(ignored) "},
      {"include ignored", include_ignored,
       "golden_deliver golden_deliver_no_target golden_list_empty golden_setup "},
      {"only ignored", only_ignored, "golden_list_empty "},
  };
  const auto table = sample_table();
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(kept_names(filter_tests(c.options, table)), c.expected);
  }
}

}  // namespace
}  // namespace gz
