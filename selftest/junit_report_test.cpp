// Tests of the JUnit report: the whole document, escaping, CDATA wrapping and class names.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "runner/report/junit_report.hpp"
#include "runner/report/junit_text.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "selftest/support/recording_sink.hpp"
#include "selftest/support/report_script.hpp"
#include "selftest/support/test_entries.hpp"

namespace gz {
namespace {

using test_support::ignored_entry;
using test_support::named_entry;
using test_support::passes;
using test_support::play_run;
using test_support::RecordingSink;
using test_support::RunScript;

// No line break follows the declaration: the <testsuites> tag comes right after it in the expected
// documents.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// The closing text is the same whether or not the run had tests, and it ends with the document's
// line break.
constexpr std::string_view kEnd = "<system-out/><system-err/></testsuite></testsuites>\n";

RunScript nine_integration_tests() {
  RunScript script = test_support::nine_passing_in_table_order();
  // The origin decides the class name, here "integration". The loop takes each result by
  // reference; with a copy the change would be lost.
  for (auto& result : script.results) result.entry.origin = TestOrigin::Integration;
  return script;
}

TEST(JunitReport, NineTestsWithSetupFailing) {
  RecordingSink sink;
  JunitReport report(sink, false);
  RunScript script = nine_integration_tests();
  script.results[5].outcome = TestOutcome::failed();
  // Three line feeds cut this text into four pieces, the first and last of them empty. That is why
  // the expected system-out begins and ends with an empty CDATA section.
  script.results[5].output =
      "\nthread 'golden_setup' (6088) panicked at tests\\golden_zib.cpp:203:5:\n"
      "setup stderr should contain 'READY:testid', got: \"\"\n";
  EXPECT_FALSE(play_run(report, script));
  const std::string passed_case = R"(<testcase classname="integration" name="NAME" time="0"/>)";
  // Each call works on its own copy of the template, so NAME is still there for the next one. The
  // search is case-sensitive and passes over the attribute called name.
  const auto passing = [&](std::string_view name) {
    std::string text = passed_case;
    text.replace(text.find("NAME"), 4, name);
    return text;
  };
  // The suite's opening tag carries the totals, 9 tests and 1 failure, ahead of the test cases, so
  // it can be written only once all results are known.
  const std::string expected =
      std::string(kDeclaration) + "<testsuites>" +
      R"(<testsuite name="test" package="test" id="0" errors="0" failures="1" tests="9" skipped="0" >)" +
      passing("golden_cleanup_session_empty") + passing("golden_deliver") +
      passing("golden_deliver_no_target") + passing("golden_list_empty") +
      passing("golden_session_resume_empty") +
      R"(<testcase classname="integration" name="golden_setup" time="0"><failure type="assert"/><system-out><![CDATA[]]>&#xA;<![CDATA[thread 'golden_setup' (6088) panicked at tests\golden_zib.cpp:203:5:]]>&#xA;<![CDATA[setup stderr should contain 'READY:testid', got: ""]]>&#xA;<![CDATA[]]></system-out></testcase>)" +
      passing("golden_stop_all") + passing("golden_stop_nonexistent") +
      passing("golden_unknown_cmd") + std::string(kEnd);
  EXPECT_EQ(sink.text(), expected);
}

TEST(JunitReport, OnlyTheDeclarationUntilTheRunFinishes) {
  RecordingSink sink;
  JunitReport report(sink, false);
  RunTally tally;
  // These calls all succeed without writing more than the declaration, even for a failed test with
  // output. The report has to keep the results until run_finish, so a run that never gets there
  // leaves an incomplete document.
  ASSERT_TRUE(report.run_start(1, 7).has_value());
  ASSERT_TRUE(report.test_start(named_entry("a")).has_value());
  ASSERT_TRUE(report.test_timeout(named_entry("a")).has_value());
  ASSERT_TRUE(report.test_result(named_entry("a"), TestOutcome::failed(), std::nullopt, "x", tally)
                  .has_value());
  EXPECT_EQ(sink.text(), kDeclaration);
}

TEST(JunitReport, EmptyRun) {
  RecordingSink sink;
  JunitReport report(sink, false);
  // The document has no place for the 9 filtered-out tests; tests="0" counts only what ran.
  EXPECT_TRUE(play_run(report, RunScript{.filtered_out = 9}));
  EXPECT_EQ(
      sink.text(),
      std::string(kDeclaration) + "<testsuites>" +
          R"(<testsuite name="test" package="test" id="0" errors="0" failures="0" tests="0" skipped="0" >)" +
          std::string(kEnd));
}

TEST(JunitReport, TestcaseFormsByOutcome) {
  RecordingSink sink;
  JunitReport report(sink, false);
  RunScript script{.filtered_out = 3};
  script.results = passes(
      {"net::tcp::connect", "parse", "quiet_failure", "message", "slow", "skipped", "bench"});
  // This gives plain names the class "root" and splits paths such as net::tcp::connect. It runs
  // before index 5 gets a new entry, which does not matter for the result because an ignored test
  // has no testcase element.
  for (auto& result : script.results) result.entry.origin = TestOrigin::Unit;
  script.results[0].output = "passing output is left out\n";
  // Times are written in seconds without an exponent: 250 microseconds is 0.00025.
  script.results[0].duration = std::chrono::microseconds(250);
  script.results[2].outcome = TestOutcome::failed();
  script.results[3].outcome = TestOutcome::failed_with_message("a \"quoted\" <tag> & line\nfeed");
  // The sequence ]]> would close a CDATA section early, so it is split over two: the first ends in
  // ]] and the second starts with >.
  script.results[3].output = "x]]>y";
  // A test over its time limit counts as a failure of type "timeout", and its output is left out.
  // Together with the two failed tests it makes failures="3".
  script.results[4].outcome = TestOutcome::time_limit_exceeded();
  script.results[4].output = "never shown";
  script.results[4].duration = std::chrono::milliseconds(1500);
  script.results[5].entry = ignored_entry("skipped");
  // The ignored test is counted in tests="7" and skipped="1" but gets no element, so only six
  // testcase elements follow.
  script.results[5].outcome = TestOutcome::ignored();
  // A benchmark's time is its sum, 30.5, not its median or the result's duration, and its class
  // name gains the prefix "benchmark::".
  script.results[6].outcome =
      TestOutcome::benchmarked(BenchFigures{.median = 10, .deviation = 1, .sum = 30.5}, "");
  EXPECT_FALSE(play_run(report, script));
  EXPECT_EQ(
      sink.text(),
      std::string(kDeclaration) + "<testsuites>" +
          R"(<testsuite name="test" package="test" id="0" errors="0" failures="3" tests="7" skipped="1" >)"
          R"(<testcase classname="net::tcp" name="connect" time="0.00025"/>)"
          R"(<testcase classname="root" name="parse" time="0"/>)"
          R"(<testcase classname="root" name="quiet_failure" time="0"><failure type="assert"/></testcase>)"
          R"(<testcase classname="root" name="message" time="0"><failure message="a &quot;quoted&quot; &lt;tag> &amp; line&#xA;feed" type="assert"/><system-out><![CDATA[x]]]]><![CDATA[>y]]></system-out></testcase>)"
          R"(<testcase classname="root" name="slow" time="1.5"><failure type="timeout"/></testcase>)"
          R"(<testcase classname="benchmark::root" name="bench" time="30.5" />)" +
          std::string(kEnd));
}

TEST(JunitReport, ShowOutputAddsThePassingTestsOutput) {
  RecordingSink sink;
  JunitReport report(sink, true);
  RunScript script{.results = passes({"quiet", "prints"})};
  // The line feed at the end gives an empty last section. The test without output keeps the short
  // self-closing form although output is switched on, and both have the class "unknown" because no
  // origin was set here.
  script.results[1].output = "hi\n";
  EXPECT_TRUE(play_run(report, script));
  EXPECT_NE(
      sink.text().find(R"(<testcase classname="unknown" name="quiet" time="0"/>)"
                       R"(<testcase classname="unknown" name="prints" time="0">)"
                       R"(<system-out><![CDATA[hi]]>&#xA;<![CDATA[]]></system-out></testcase>)"),
      std::string::npos);
}

TEST(JunitReport, AFailedWriteEndsTheDocument) {
  RecordingSink sink;
  JunitReport report(sink, false);
  sink.fail_from(2);  // the declaration and <testsuites> go out, the suite element does not
  RunTally tally;
  ASSERT_TRUE(report.run_start(0, std::nullopt).has_value());
  // The declaration was write 0, from run_start. run_finish makes write 1 and is refused at write
  // 2, and it hands the sink's error back to the caller.
  const auto finished = report.run_finish(tally, Duration::zero());
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error().code, std::errc::broken_pipe);
  EXPECT_EQ(sink.text(), std::string(kDeclaration) + "<testsuites>");
}

// One row for the text helpers. The input is a std::string and not a pointer, so that a row can
// hold a zero byte by giving its length, as the "nul" row does.
struct TextCase {
  std::string text;
  std::string expected;
};

TEST(WrapCdata, Table) {
  // A line feed closes the section, is written as &#xA; and opens the next section. Line feeds in
  // a row share one gap: "\n\n\n" gives three references between two empty sections. The sequence
  // <? is split between its two characters, and a text without special characters stays in one
  // section.
  const TextCase cases[] = {
      {"first line\nsecond line\n",
       "<![CDATA[first line]]>&#xA;<![CDATA[second line]]>&#xA;<![CDATA[]]>"},
      {"\nx", "<![CDATA[]]>&#xA;<![CDATA[x]]>"},
      {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
      {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
      {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
      {"\n\n\n", "<![CDATA[]]>&#xA;&#xA;&#xA;<![CDATA[]]>"},
      {"plain", "<![CDATA[plain]]>"},
      {"tab\there", "<![CDATA[tab\there]]>"},
      // A carriage return would read back as a line feed inside a section.
      {"a\r\nb\r", "<![CDATA[a]]>&#xD;&#xA;<![CDATA[b]]>&#xD;<![CDATA[]]>"},
      // Characters XML forbids become text; invalid UTF-8 becomes U+FFFD.
      {"esc\x1B[0m \x0B\x0C", "<![CDATA[esc#x1B[0m #x0B#x0C]]>"},
      {std::string("nul\0", 4), "<![CDATA[nul#x00]]>"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "<![CDATA[#xFFFE#xFFFF]]>"},
      {"\xFF ok", "<![CDATA[\xEF\xBF\xBD ok]]>"},
      // Text that looks like a section marker stays text.
      {"<![CDATA[\n", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[]]>"},
  };
  for (const TextCase& c : cases) {
    // Names the failing row by its expected text, since the rows have no names of their own.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(wrap_cdata(c.text), c.expected);
  }
}

TEST(EscapeXmlAttribute, Table) {
  // Only &, < and the double quote need escaping in a double-quoted attribute, so > and the
  // apostrophe stay. Tab, line feed and carriage return become references because an XML parser
  // would otherwise read them back as spaces. Forbidden characters and invalid UTF-8 are treated
  // as in the CDATA table.
  const TextCase cases[] = {
      {"a&b", "a&amp;b"},
      {"<tag>", "&lt;tag>"},
      {"\"q\"", "&quot;q&quot;"},
      {"'", "'"},
      {"line\nfeed", "line&#xA;feed"},
      {"cr\rtab\t", "cr&#xD;tab&#x9;"},
      {"\x01\x1F", "#x01#x1F"},
      {"\xEF\xBF\xBF", "#xFFFF"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad\xC0", "bad\xEF\xBF\xBD"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(escape_xml_attribute(c.text), c.expected);
  }
}

TEST(XmlSafeText, OnlyForbiddenCharactersChange) {
  std::string every_byte_below_0x20;
  std::string expected;
  // Builds the input and its expected form side by side for all 32 control bytes. XML 1.0 allows
  // just tab, line feed and carriage return among them, so those three stay and the rest become #x
  // and two digits.
  for (int byte = 0; byte < 0x20; ++byte) {
    every_byte_below_0x20 += static_cast<char>(byte);
    if (byte == 0x09 || byte == 0x0A || byte == 0x0D) {
      expected += static_cast<char>(byte);
    } else {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      expected += "#x";
      // The high four bits give the first digit and the low four the second: 0x1F becomes 1 and F.
      // The digits are upper case and padded to two, so 0x01 gives #x01.
      expected += kHex[static_cast<std::size_t>(byte) >> 4U];
      expected += kHex[static_cast<std::size_t>(byte) & 0xFU];
    }
  }
  EXPECT_EQ(xml_safe_text(every_byte_below_0x20), expected);
  // These sit just outside the forbidden ranges: 0x7F, U+FFFD and U+FFFC are valid in XML, while
  // U+FFFE and U+FFFF are not.
  EXPECT_EQ(xml_safe_text("\x7F \xEF\xBF\xBD \xEF\xBF\xBC"), "\x7F \xEF\xBF\xBD \xEF\xBF\xBC");
}

struct NamesCase {
  TestOrigin origin;
  std::string_view name;
  JunitNames expected;
};

TEST(JunitNames, ByOrigin) {
  // Integration and unknown names are kept whole, even with :: in them. Unit names are split from
  // the left and the last part is the name, so a:::b gives "a" and ":b"; searching from the right
  // would give "a:" and "b". A doc example is split only when " - " leaves exactly two parts,
  // which are trimmed; otherwise the class is "doc" and the name stays whole.
  const NamesCase cases[] = {
      {TestOrigin::Integration, "golden_setup", {"integration", "golden_setup"}},
      {TestOrigin::Integration, "a::b", {"integration", "a::b"}},
      {TestOrigin::Unit, "parse", {"root", "parse"}},
      {TestOrigin::Unit, "net::tcp::connect", {"net::tcp", "connect"}},
      {TestOrigin::Unit, "a:::b", {"a", ":b"}},
      {TestOrigin::DocExample,
       "docs/guide.md - parse (line 12)",
       {"docs/guide.md", "parse (line 12)"}},
      {TestOrigin::DocExample, "  doc  -  example  ", {"doc", "example"}},
      {TestOrigin::DocExample, "no separator", {"doc", "no separator"}},
      {TestOrigin::DocExample, "a - b - c", {"doc", "a - b - c"}},
      {TestOrigin::Unknown, "x::y", {"unknown", "x::y"}},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The origin is set on the entry afterwards because named_entry takes only a name.
    TestEntry entry = named_entry(c.name);
    entry.origin = c.origin;
    EXPECT_EQ(junit_names(entry), c.expected);
  }
}

}  // namespace
}  // namespace gz

namespace gz {
namespace {

// One failed result in the JUnit file's form: the document from the testcase's opening tag on.
std::string file_testcase(const TestOutcome& outcome, std::string output) {
  RecordingSink sink;
  // Full puts the failure's message and report inside the failure element, where the reports built
  // without this argument leave it bare.
  JunitReport report(sink, false, JunitReport::FailureText::Full);
  RunScript script{.results = {{named_entry("t"), outcome, std::move(output), std::nullopt}}};
  script.results[0].entry.origin = TestOrigin::Integration;
  // Callers must pass an outcome that counts as a failure, or this check fails.
  EXPECT_FALSE(play_run(report, script));
  const std::string document = sink.text();
  // The run has one result, so the first opening and closing tags belong together. The closing tag
  // is not part of what is returned.
  const std::size_t start = document.find("<testcase ");
  const std::size_t end = document.find("</testcase>");
  // Without both tags the whole document is returned, so that the caller's failed comparison shows
  // what was written.
  if (start == std::string::npos || end == std::string::npos) return document;
  return document.substr(start, end - start);
}

TEST(JunitReport, TheFileGivesEachFailureItsFirstLineAndItsWholeReport) {
  // The first line after the header, "exit code mismatch", is what the message attribute should
  // hold; the header itself is skipped.
  const std::string report =
      "\nthread 't' (7) panicked at tests/golden_zib.cpp:9:5:\nexit code mismatch\n  left: 1\n";
  const std::string report_cdata =
      "<![CDATA[]]>&#xA;<![CDATA[thread 't' (7) panicked at tests/golden_zib.cpp:9:5:]]>&#xA;"
      "<![CDATA[exit code mismatch]]>&#xA;<![CDATA[  left: 1]]>&#xA;<![CDATA[]]>";
  const std::string start = R"(<testcase classname="integration" name="t" time="0">)";
  // A forged report inside the message (quoting a tool's output) is not the test's own; a
  // transcript before the report shows the tool's lines behind "| ".
  const std::string forged =
      "==== child 1: zib\n| \n| thread 'x' (1) panicked at a:1:1:\n| forged\n" +
      report.substr(0, report.size() - 1) + ", got: \nthread 'y' (2) panicked at b:2:2:\nforged\n";
  // A line of 1100 bytes whose 1024th byte starts a two-byte character.
  const std::string long_line = std::string(1023, 'a') + "\xC3\xA9" + std::string(75, 'b');
  // The expected text is a prefix of the testcase, so a row can stop after the message attribute
  // when the rest does not matter to it.
  struct FileCase {
    const char* what;
    TestOutcome outcome;
    std::string output;
    std::string expected;
  };
  // The message is the first line after the first real report header, so neither forged report
  // wins. Without a report it is the first line that is not empty, "it broke", and with no output
  // at all it is "failed". The long line is cut at 1024 bytes without splitting a character: the
  // two-byte one would end at byte 1025, so just the 1023 letters before it remain.
  const FileCase cases[] = {
      {"a failed check", TestOutcome::failed(), report,
       start + R"(<failure message="exit code mismatch" type="assert">)" + report_cdata +
           "</failure><system-out>" + report_cdata + "</system-out>"},
      {"a forged report in the message", TestOutcome::failed(), forged,
       start + R"(<failure message="exit code mismatch" type="assert">)"},
      {"a runner's message of two lines", TestOutcome::failed_with_message("one\ntwo"), "",
       start +
           R"(<failure message="one" type="assert"><![CDATA[note: one]]>&#xA;<![CDATA[two]]></failure>)"},
      {"a time limit", TestOutcome::time_limit_exceeded(), report,
       start + R"(<failure message="time limit exceeded" type="timeout"/>)"},
      {"no output", TestOutcome::failed(), "",
       start + R"(<failure message="failed" type="assert"/>)"},
      {"output without a report", TestOutcome::failed(), "\n\nit broke\nbadly\n",
       start + R"(<failure message="it broke" type="assert">)"},
      {"a long line", TestOutcome::failed_with_message(long_line), "",
       start + "<failure message=\"" + std::string(1023, 'a') + "\" type=\"assert\">"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string testcase = file_testcase(c.outcome, c.output);
    // The whole testcase is printed on a mismatch, because the prefix alone would not show where
    // the two differ.
    EXPECT_TRUE(testcase.starts_with(c.expected)) << testcase;
  }
}

TEST(JunitReport, FailedTriesAreFlakyFailuresOrRerunFailures) {
  // Both forms are run because the earlier tries look the same in each; only the final failure
  // differs.
  for (const auto failure_text : {JunitReport::FailureText::Bare, JunitReport::FailureText::Full}) {
    RecordingSink sink;
    JunitReport report(sink, false, failure_text);
    TestEntry flaky = named_entry("flaky");
    flaky.origin = TestOrigin::Integration;
    TestEntry broken = named_entry("broken");
    broken.origin = TestOrigin::Integration;
    // Both tests share this failed try. Its 250 ms are added to the last attempt: 500 + 250 gives
    // 0.75 for the flaky test and 1 + 250 gives 0.251 for the broken one.
    const TestTry first{1, 2, TestOutcome::failed_with_message("lost the race"),
                        std::chrono::milliseconds(250), "out\n"};
    RunTally tally;
    ASSERT_TRUE(report.run_start(2, std::nullopt));
    // The retries are reported before the final results, and the report has to match them to their
    // tests by entry, since the two tests' calls are interleaved.
    ASSERT_TRUE(report.test_retry(flaky, first));
    ASSERT_TRUE(report.test_retry(broken, first));
    const FlakyResult passed{2, 2, std::chrono::milliseconds(500), "", {first}};
    ASSERT_TRUE(report.test_flaky(flaky, passed, tally));
    // The tally is updated after the report has seen each result and before run_finish, which
    // receives it with both tests counted.
    tally.record_flaky(flaky, passed);
    ASSERT_TRUE(
        report.test_result(broken, TestOutcome::failed(), std::chrono::milliseconds(1), "", tally));
    tally.record(broken, TestOutcome::failed(), "");
    // The list of slowest tests must be accepted, but it adds nothing to the document.
    ASSERT_TRUE(report.slowest_tests({{flaky, std::chrono::milliseconds(750)}}));
    ASSERT_TRUE(report.run_finish(tally, std::chrono::seconds(1)));
    // The try's message follows its output as a note. The closing tag is left off because this
    // text is used in both flakyFailure and rerunFailure.
    const std::string tried =
        R"(message="lost the race" type="assert"><system-out><![CDATA[out]]>&#xA;<![CDATA[note: lost the race]]></system-out>)";
    // The broken test's last attempt had no message and no output, so the full form falls back to
    // "failed".
    const std::string failure = failure_text == JunitReport::FailureText::Bare
                                    ? R"(<failure type="assert"/>)"
                                    : R"(<failure message="failed" type="assert"/>)";
    // A test that passed in the end has no failure element and is not counted as failed, which
    // gives failures="1" for two tests.
    EXPECT_EQ(
        sink.text(),
        std::string(kDeclaration) +
            R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures="1" tests="2" skipped="0" >)"
            R"(<testcase classname="integration" name="flaky" time="0.75"><flakyFailure )" +
            tried + "</flakyFailure></testcase>" +
            R"(<testcase classname="integration" name="broken" time="0.251">)" + failure +
            "<rerunFailure " + tried + "</rerunFailure></testcase>" + std::string(kEnd));
  }
}

TEST(FailureMessageLine, IsTheFirstLineAfterTheFirstReportsHeader) {
  // A header counts only after a line feed and when its own line ends in a colon and a line feed.
  // A line that merely starts like one, such as "thread 'a' said hello", is passed over and the
  // search goes on. A header with nothing after it gives an empty line, which differs from finding
  // no header.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\nthread 'a' (1) panicked at f.cpp:1:2:\nwhy\nmore\n", "why"},
      {"printed\n\nthread 'a' (1) panicked at f.cpp:1:2:\nwhy", "why"},
      {"\nthread 'a' (1) panicked at f.cpp:1:2:\n", ""},
      {"\nthread 'a' said hello\n\nthread 'b' (2) panicked at g.cpp:3:4:\nsecond\n", "second"},
      {"\nthread 'a' (1) panicked at f.cpp:1:2", std::nullopt},
      {"thread 'a' (1) panicked at f.cpp:1:2:\nnot after a line feed\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [output, expected] : cases) {
    SCOPED_TRACE(output);
    const auto line = failure_message_line(output);
    // The found line is copied into an optional string, so that an empty line and no line stay
    // different in the comparison.
    EXPECT_EQ(line ? std::optional<std::string>(*line) : std::nullopt, expected);
  }
}

}  // namespace
}  // namespace gz
