// Runs split across machines, through the real executable: the partitions of the suite's own
// variable and the shards of an outside runner's test protocol, with that protocol's files and
// filter. golden_zib is built over the scratch suite root, whose tool is fake_zib.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "platform/process.hpp"
#include "selftest/support/fake_suite.hpp"
#include "selftest/support/process_probe.hpp"
#include "selftest/support/suite_run.hpp"
#include "selftest/support/target_system.hpp"
#include "tests/golden_fixture.hpp"

namespace gz::golden {
namespace {

namespace fs = std::filesystem;
using selftest::read_bytes;
using selftest::run_scratch_suite;
using selftest::SuiteRun;
using selftest::write_bytes;

// The tests that a listing names ("NAME: test" lines) or that a run reports ("test NAME ... "
// lines), in the order written.
std::vector<std::string> names_in(std::string_view out, bool listing) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    const std::string_view line = out.substr(at, end - at);
    at = end + 1;
    if (listing) {
      if (line.ends_with(": test")) names.emplace_back(line.substr(0, line.size() - 6));
    } else if (line.starts_with("test ")) {
      const std::size_t dots = line.find(" ... ");
      if (dots != std::string_view::npos) names.emplace_back(line.substr(5, dots - 5));
    }
  }
  return names;
}

// The names of the testcase elements of a JUnit document, in document order.
std::vector<std::string> junit_names(const std::string& document) {
  std::vector<std::string> names;
  const std::string key = "<testcase classname=\"integration\" name=\"";
  for (std::size_t at = document.find(key); at != std::string::npos; at = document.find(key, at)) {
    at += key.size();
    names.push_back(document.substr(at, document.find('"', at) - at));
  }
  return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class SplitRunsTest : public selftest::FakeSuiteTest {
 protected:
  void SetUp() override {
    FakeSuiteTest::SetUp();
    selftest::fresh_fake_golden_files();
  }

  // The filters of every run here: a skip, so that the parts split what the filters kept.
  static std::vector<std::string> filtered(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.end(), {"--test-threads", "1", "--skip", "golden_stop_all"});
    return arguments;
  }

  static std::vector<std::string> listed(const Environment& variables) {
    const SuiteRun run = run_scratch_suite(filtered({"--list"}), variables);
    EXPECT_EQ(run.status, 0) << run.err;
    return names_in(run.out, true);
  }

  static std::vector<std::string> ran(const Environment& variables) {
    const SuiteRun run = run_scratch_suite(filtered(), variables);
    EXPECT_TRUE(run.status == 0 || run.status == 101) << run.status << run.err;
    return names_in(run.out, false);
  }
};

// The variables that ask for part K (from 1) of three, each way.
struct PartWay {
  const char* name;
  Environment (*variables)(int part);
};

const PartWay kPartWays[] = {
    {"slice",
     [](int part) {
       return Environment{{"GOLDEN_TEST_PARTITION", "slice:" + std::to_string(part) + "/3"}};
     }},
    {"hash",
     [](int part) {
       return Environment{{"GOLDEN_TEST_PARTITION", "hash:" + std::to_string(part) + "/3"}};
     }},
    {"outside runner's shard",
     [](int part) {
       return Environment{{"TEST_TOTAL_SHARDS", "3"},
                          {"TEST_SHARD_INDEX", std::to_string(part - 1)}};
     }},
};

TEST_F(SplitRunsTest, ThreePartsTogetherRunTheWholeSelectionEachTestOnceAsTheirListingsSay) {
  const std::vector<std::string> whole = listed({});
  ASSERT_EQ(whole.size(), 8U) << "the nine shipped tests but the one skipped";
  ASSERT_EQ(ran({}), whole);
  for (const PartWay& way : kPartWays) {
    SCOPED_TRACE(way.name);
    std::map<std::string, int> times_run;
    for (int part = 1; part <= 3; ++part) {
      SCOPED_TRACE(part);
      const std::vector<std::string> part_listed = listed(way.variables(part));
      const std::vector<std::string> part_ran = ran(way.variables(part));
      EXPECT_EQ(part_ran, part_listed);
      EXPECT_FALSE(part_ran.empty());
      if (std::string_view(way.name) != "hash") {
        // Every third test by name order, from the part's own place.
        std::vector<std::string> every_third;
        for (std::size_t i = static_cast<std::size_t>(part - 1); i < whole.size(); i += 3) {
          every_third.push_back(whole[i]);
        }
        EXPECT_EQ(part_listed, every_third);
      }
      for (const std::string& name : part_ran) ++times_run[name];
    }
    std::vector<std::string> every_name;
    for (const auto& [name, times] : times_run) {
      EXPECT_EQ(times, 1) << name;
      every_name.push_back(name);
    }
    EXPECT_EQ(every_name, sorted(whole));
  }
}

TEST_F(SplitRunsTest, AHashPartKeepsItsTestsWhenOtherTestsJoinTheSelection) {
  for (int part = 1; part <= 3; ++part) {
    SCOPED_TRACE(part);
    const Environment variables{{"GOLDEN_TEST_PARTITION", "hash:" + std::to_string(part) + "/3"}};
    const SuiteRun narrow = run_scratch_suite({"--list", "deliver"}, variables);
    const SuiteRun wide = run_scratch_suite({"--list"}, variables);
    std::vector<std::string> wide_delivery;
    for (const std::string& name : names_in(wide.out, true)) {
      if (name.find("deliver") != std::string::npos) wide_delivery.push_back(name);
    }
    EXPECT_EQ(names_in(narrow.out, true), wide_delivery);
  }
}

TEST_F(SplitRunsTest, AnEmptyPartIsNoEmptySelectionUnlessEveryPartIsEmpty) {
  const Environment empty_part{{"GOLDEN_TEST_PARTITION", "slice:2/3"},
                               {"GOLDEN_TEST_NO_TESTS", "fail"}};
  const SuiteRun one_test = run_scratch_suite({"--exact", "golden_setup"}, empty_part);
  EXPECT_EQ(one_test.status, 0);
  EXPECT_EQ(one_test.err, "");
  // The time of an empty run, which a busy machine may stretch, is the only text left open.
  EXPECT_EQ(std::regex_replace(one_test.out, std::regex("finished in [0-9]+\\.[0-9]{2}s"),
                               "finished in T"),
            "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 "
            "filtered out; finished in T\n\n");
  const SuiteRun no_test = run_scratch_suite({"--exact", "golden_nothing"}, empty_part);
  EXPECT_EQ(no_test.status, 101);
  EXPECT_EQ(no_test.err,
            "error: no test was selected (GOLDEN_TEST_NO_TESTS=fail): filters \"golden_nothing\"; "
            "skips none; exact names\n");
}

TEST_F(SplitRunsTest, AMalformedPartitionStopsTheRunAndTheListingBeforeAnyTest) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
    for (const Environment& variables :
         {Environment{{"GOLDEN_TEST_PARTITION", "slice:4/3"}},
          Environment{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
          Environment{{"TEST_TOTAL_SHARDS", "3"}}}) {
      SCOPED_TRACE(variables.front().first + "=" + variables.front().second);
      const SuiteRun run = run_scratch_suite(arguments, variables);
      EXPECT_EQ(run.status, 101);
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with("\nthread 'main' (")) << run.err;
      EXPECT_NE(run.err.find(variables.front().first + " is "), std::string::npos) << run.err;
    }
  }
}

// A value that is not text never counts as unset: a shard would run the whole suite, a filter
// would be lost, a file would not be made.
TEST_F(SplitRunsTest, SplitRunValuesThatAreNotTextStopTheRunAndTheListingBeforeAnyTest) {
  if constexpr (selftest::kWindows) {
    GTEST_SKIP() << "a Windows environment holds UTF-16, which a test cannot fill with bad bytes";
  }
  const fs::path log = scratch() / "calls.log";
  set("FAKE_ZIB_LOG", log.string());
  const std::string file = (scratch() / "f").string();
  struct Case {
    const char* variable;
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {"GOLDEN_TEST_PARTITION", "hash:1/3\xff",
       "GOLDEN_TEST_PARTITION is not valid text (`hash:1/3\\xff`), should be `slice:K/N` or "
       "`hash:K/N`."},
      {"TEST_TOTAL_SHARDS", "3\xc3",
       "TEST_TOTAL_SHARDS is not valid text (`3\\xc3`), should be a positive integer."},
      {"TEST_SHARD_INDEX", "\x80",
       "TEST_SHARD_INDEX is not valid text (`\\x80`), should be a number below "
       "TEST_TOTAL_SHARDS."},
      {"TESTBRIDGE_TEST_ONLY", "setup\xff",
       "TESTBRIDGE_TEST_ONLY is not valid text (`setup\\xff`), should be a filter of test names."},
      {"TEST_SHARD_STATUS_FILE", file + "\xfe",
       "TEST_SHARD_STATUS_FILE is not valid text (`" + file +
           "\\xfe`), should be the path of the file to make."},
      {"TEST_PREMATURE_EXIT_FILE", file + "\xfe",
       "TEST_PREMATURE_EXIT_FILE is not valid text (`" + file +
           "\\xfe`), should be the path of the file to make."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
      const SuiteRun run = run_scratch_suite(arguments, {{c.variable, c.value}});
      EXPECT_EQ(run.status, 101);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("thread 'main'"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("\n" + c.message + "\n"), std::string::npos) << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(log));  // no tool ran
  EXPECT_EQ(homes_left(), 0);
  for (const auto& entry : fs::directory_iterator(scratch())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("f")) << entry.path();
  }
  // The protocol's XML file, like the JUnit variable, is a path as the system holds it: bytes
  // that are not text name the file to write, never count as unset.
  const fs::path xml_file = file + "\xfe";
  (void)run_scratch_suite({}, {{"XML_OUTPUT_FILE", xml_file.string()}});
  std::ifstream written(xml_file, std::ios::binary);
  std::string head(5, '\0');
  written.read(head.data(), 5);
  EXPECT_EQ(head, "<?xml");
}

// A run under the protocol of an outside runner that shards it: the status file is touched, the
// JUnit document goes to the protocol's XML file, and the marker of an early end is gone at the
// end, whether the run passed or failed.
TEST_F(SplitRunsTest, AShardTouchesTheStatusFileWritesTheXmlFileAndRemovesTheEarlyEndMarker) {
  const fs::path status = scratch() / "shard.status";
  const fs::path xml = scratch() / "test.xml";
  const fs::path marker = scratch() / "premature.exit";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* shard_index;
    Environment tool;
    int status;
    std::vector<std::string> shard;
  };
  Environment passing;
  for (const auto& [name, value] : selftest::passing_settings("setup")) {
    passing.emplace_back(name, value);
  }
  const Case cases[] = {
      {"a passing run", {"--exact", "golden_setup"}, "0", passing, 0, {"golden_setup"}},
      {"a failing run",
       {},
       "1",
       {{"FAKE_ZIB_EXIT", "1"}},
       101,
       {"golden_deliver", "golden_session_resume_empty", "golden_stop_nonexistent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(status);
    fs::remove(xml);
    // What a run killed before left behind goes with this run's ordinary end.
    write_bytes(marker, "");
    Environment variables = c.tool;
    variables.insert(variables.end(), {{"TEST_TOTAL_SHARDS", "3"},
                                       {"TEST_SHARD_INDEX", c.shard_index},
                                       {"TEST_SHARD_STATUS_FILE", status.string()},
                                       {"XML_OUTPUT_FILE", xml.string()},
                                       {"TEST_PREMATURE_EXIT_FILE", marker.string()}});
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), {"--test-threads", "1"});
    const SuiteRun run = run_scratch_suite(arguments, variables);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_TRUE(fs::exists(status));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(names_in(run.out, false), c.shard);
    EXPECT_EQ(junit_names(read_bytes(xml)), c.shard);
  }
}

TEST_F(SplitRunsTest, TheJunitVariableWinsOverTheProtocolsXmlFile) {
  const fs::path xml = scratch() / "test.xml";
  const fs::path junit = scratch() / "junit.xml";
  const SuiteRun run = run_scratch_suite(
      {"--exact", "golden_setup"},
      {{"XML_OUTPUT_FILE", xml.string()}, {"GOLDEN_TEST_JUNIT_PATH", junit.string()}});
  EXPECT_EQ(junit_names(read_bytes(junit)), std::vector<std::string>{"golden_setup"});
  EXPECT_FALSE(fs::exists(xml));
  // An empty JUnit variable counts as unset.
  const SuiteRun again =
      run_scratch_suite({"--exact", "golden_setup"},
                        {{"XML_OUTPUT_FILE", xml.string()}, {"GOLDEN_TEST_JUNIT_PATH", ""}});
  EXPECT_EQ(junit_names(read_bytes(xml)), std::vector<std::string>{"golden_setup"});
}

TEST_F(SplitRunsTest, AStatusFileThatCannotBeMadeStopsTheRunBeforeAnyTest) {
  const fs::path marker = scratch() / "premature.exit";
  const SuiteRun run = run_scratch_suite(
      {}, {{"TEST_SHARD_STATUS_FILE", (scratch() / "missing" / "shard.status").string()},
           {"TEST_PREMATURE_EXIT_FILE", marker.string()}});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("error: io error when listing tests: ")) << run.err;
  EXPECT_NE(run.err.find("shard.status"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SplitRunsTest, TheProtocolsFilterIsOneMoreFilterOfTheRunAndTheListing) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, {"golden_deliver", "golden_deliver_no_target"}},
      {{"golden_setup"}, {"golden_deliver", "golden_deliver_no_target", "golden_setup"}},
      {{"--exact"}, {}},
      {{"--exact", "golden_setup"}, {"golden_setup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(no arguments)" : c.arguments.back());
    const Environment only{{"TESTBRIDGE_TEST_ONLY", "deliver"}};
    std::vector<std::string> list_arguments = c.arguments;
    list_arguments.insert(list_arguments.begin(), "--list");
    EXPECT_EQ(names_in(run_scratch_suite(list_arguments, only).out, true), c.expected);
    std::vector<std::string> run_arguments = c.arguments;
    run_arguments.insert(run_arguments.begin(), {"--test-threads", "1"});
    EXPECT_EQ(names_in(run_scratch_suite(run_arguments, only).out, false), c.expected);
  }
}

#ifndef _WIN32
// A run killed while its test runs ends before it can remove the marker: an outside runner that
// finds it knows the run did not end on its own.
TEST_F(SplitRunsTest, ARunKilledWithSigkillLeavesTheEarlyEndMarkerBehind) {
  const fs::path marker = scratch() / "premature.exit";
  const fs::path tool_id = scratch() / "tool.id";
  set("TEST_PREMATURE_EXIT_FILE", marker.string());
  set("FAKE_ZIB_PID", tool_id.string());
  set("FAKE_ZIB_SLEEP", "forever");
  platform::ChildSpec spec;
  spec.program = "bash";
  // Kill the suite once its tool runs; give up after ten seconds.
  spec.args = {"-c",
               "\"$0\" --exact golden_setup >/dev/null 2>&1 & suite=$!\n"
               "for _ in $(seq 500); do [ -s \"$1\" ] && break; sleep 0.02; done\n"
               "[ -e \"$2\" ] && echo 'marker made'\n"
               "kill -KILL $suite; wait $suite; echo \"status $?\"\n",
               GOLDEN_ZIB_SCRATCH, tool_id.string(), marker.string()};
  const auto ending =
      platform::run_child(spec, std::chrono::steady_clock::now() + std::chrono::minutes(1));
  // The tool, left in its group by the killed suite, and its home go before anything is checked.
  selftest::kill_with_group(selftest::read_id(tool_id));
  EXPECT_TRUE(selftest::ends_within(selftest::read_id(tool_id), std::chrono::seconds(5)));
  for (const auto& entry : fs::directory_iterator(temp())) fs::remove_all(entry.path());
  ASSERT_TRUE(ending) << detailed(ending.error().error);
  EXPECT_EQ(ending->out, "marker made\nstatus 137\n");
  EXPECT_TRUE(fs::exists(marker));
}
#endif

}  // namespace
}  // namespace gz::golden
