// The JUnit document: the declaration first, the rest when the run finishes.
#include "runner/report/junit_report.hpp"

#include <optional>
#include <string>
#include <utility>

#include "runner/report/junit_text.hpp"
#include "runner/vocabulary/failure_report_text.hpp"
#include "runner/vocabulary/seconds_text.hpp"

namespace gz {
Written JunitReport::run_start(std::size_t test_count,
                               std::optional<std::uint64_t> /*shuffle_seed*/) {
  // Kept for the suite's tests attribute, which is this announced number and not a count of the
  // results received.
  test_count_ = test_count;
  return sink_.write_all("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

Written JunitReport::test_start(const TestEntry& /*entry*/) {
  return Unit{};
}

Written JunitReport::test_timeout(const TestEntry& /*entry*/) {
  return Unit{};
}

namespace {

Duration sum_of_tries(const std::vector<TestTry>& tries, std::optional<Duration> last) {
  Duration total = last.value_or(Duration::zero());
  for (const TestTry& failed : tries) total += failed.duration.value_or(Duration::zero());
  return total;
}

}  // namespace

Written JunitReport::test_result(const TestEntry& entry, const TestOutcome& outcome,
                                 std::optional<Duration> duration, std::string_view output,
                                 const RunTally& /*tally*/) {
  std::vector<TestTry> tries;
  if (const auto found = tries_.find(entry.name); found != tries_.end()) {
    tries = std::move(found->second);
    tries_.erase(found);
  }
  const Duration total = sum_of_tries(tries, duration);
  results_.push_back(Collected{entry, outcome, total, std::string(output), std::move(tries)});
  return Unit{};
}

Written JunitReport::test_retry(const TestEntry& entry, const TestTry& failed_try) {
  tries_[std::string(entry.name)].push_back(failed_try);
  return Unit{};
}

Written JunitReport::test_flaky(const TestEntry& entry, const FlakyResult& result,
                                const RunTally& /*tally*/) {
  tries_.erase(std::string(entry.name));
  results_.push_back(Collected{entry, TestOutcome::passed(),
                               sum_of_tries(result.failed_tries, result.duration), result.output,
                               result.failed_tries, true});
  return Unit{};
}

Written JunitReport::slowest_tests(const std::vector<SlowTest>& /*slowest*/) {
  return Unit{};
}

// Hands each piece to the output with one write until one fails, and keeps that first error.
class JunitPieces {
 public:
  explicit JunitPieces(ByteOutput& output) : output_(output) {}

  JunitPieces& operator<<(std::string_view piece) {
    if (status_) status_ = output_.write_all(piece);
    return *this;
  }
  const Written& status() const { return status_; }

 private:
  ByteOutput& output_;
  Written status_ = Unit{};
};

namespace {

// The start of a testcase element, up to its attributes' end: the caller closes the tag.
std::string testcase_start(std::string_view classname, std::string_view name,
                           std::string_view time) {
  return "<testcase classname=\"" + escape_xml_attribute(classname) + "\" name=\"" +
         escape_xml_attribute(name) + "\" time=\"" + std::string(time) + "\"";
}

// An empty failure or error element: <failure type="assert"/>, or with a message attribute.
std::string problem_element(std::string_view element, std::optional<std::string_view> message,
                            std::string_view type) {
  // Appended piece by piece: GCC 12 warns of an overlap that cannot be in a literal put before a
  // temporary string.
  std::string text = "<";
  text += element;
  if (message) {
    text += " message=\"";
    text += escape_xml_attribute(*message);
    text += '"';
  }
  text += " type=\"";
  text += type;
  text += "\"/>";
  return text;
}

// Captured output as CDATA sections in <system-out>, nothing when there is none.
void write_system_out(JunitPieces& pieces, std::string_view output) {
  if (output.empty()) return;
  pieces << "<system-out>" << wrap_cdata(output) << "</system-out>";
}

// The first `limit` bytes of `text` at most, never cutting a UTF-8 sequence in two.
std::string_view cut_at(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return text.substr(0, end);
}

// The line that says why a failed result failed: the runner's message, the first line of the
// test's failure report, or else the first line the test wrote.
std::string_view failure_line(const TestOutcome& outcome, std::string_view output) {
  switch (outcome.kind) {
    case TestOutcome::Kind::FailedWithMessage:
      return std::string_view(outcome.message).substr(0, outcome.message.find('\n'));
    case TestOutcome::Kind::TimeLimitExceeded:
      return "time limit exceeded";
    default:
      break;
  }
  if (const auto line = failure_message_line(output)) return *line;
  const std::size_t start = output.find_first_not_of('\n');
  if (start == std::string_view::npos) return "failed";
  const std::string_view rest = output.substr(start);
  return rest.substr(0, rest.find('\n'));
}

std::string_view problem_type(const TestOutcome& outcome) {
  return outcome.kind == TestOutcome::Kind::TimeLimitExceeded ? "timeout" : "assert";
}

// The whole report of a failed result: its output, and the runner's message after it.
std::string whole_report(const TestOutcome& outcome, std::string_view output) {
  std::string report(output);
  if (outcome.kind == TestOutcome::Kind::FailedWithMessage) report += "note: " + outcome.message;
  return report;
}

// One failed try of a test tried more than once, as `element` (flakyFailure or rerunFailure):
// its message and type, and its output.
std::string try_element(std::string_view element, const TestTry& failed) {
  std::string text = "<";
  text += element;
  text += " message=\"";
  text += escape_xml_attribute(
      cut_at(failure_line(failed.outcome, failed.output), JunitReport::kMessageBytes));
  text += "\" type=\"";
  text += problem_type(failed.outcome);
  text += "\">";
  if (const std::string report = whole_report(failed.outcome, failed.output); !report.empty()) {
    text += "<system-out>" + wrap_cdata(report) + "</system-out>";
  }
  text += "</";
  text += element;
  text += ">";
  return text;
}

}  // namespace

std::string JunitReport::failure_element(const Collected& result) const {
  const TestOutcome& outcome = result.outcome;
  if (failure_text_ == FailureText::Bare) {
    const std::optional<std::string_view> message =
        outcome.kind == TestOutcome::Kind::FailedWithMessage
            ? std::optional<std::string_view>(outcome.message)
            : std::nullopt;
    return problem_element("failure", message, problem_type(outcome));
  }
  const std::string_view message = cut_at(failure_line(outcome, result.output), kMessageBytes);
  // A time-limit failure has no output in the document, as without the message.
  const std::string report = outcome.kind == TestOutcome::Kind::TimeLimitExceeded
                                 ? std::string()
                                 : whole_report(outcome, result.output);
  if (report.empty()) return problem_element("failure", message, problem_type(outcome));
  std::string text = "<failure message=\"";
  text += escape_xml_attribute(message);
  text += "\" type=\"";
  text += problem_type(outcome);
  text += "\">";
  text += wrap_cdata(report);
  text += "</failure>";
  return text;
}

void JunitReport::write_testcase(JunitPieces& pieces, const Collected& result) const {
  const JunitNames names = junit_names(result.entry);
  const std::string start =
      testcase_start(names.classname, names.name, seconds_shortest(result.duration));
  switch (result.outcome.kind) {
    case TestOutcome::Kind::Passed:
      if (result.flaky) {
        pieces << start + ">";
        for (const TestTry& failed : result.failed_tries) {
          pieces << try_element("flakyFailure", failed);
        }
        if (show_output_) write_system_out(pieces, result.output);
        pieces << "</testcase>";
        return;
      }
      if (result.output.empty() || !show_output_) {
        pieces << start + "/>";
        return;
      }
      pieces << start + ">";
      write_system_out(pieces, result.output);
      pieces << "</testcase>";
      return;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
      pieces << start + ">" << failure_element(result);
      for (const TestTry& failed : result.failed_tries)
        pieces << try_element("rerunFailure", failed);
      write_system_out(pieces, result.output);
      pieces << "</testcase>";
      return;
    case TestOutcome::Kind::TimeLimitExceeded:
      pieces << start + ">" << failure_element(result);
      for (const TestTry& failed : result.failed_tries)
        pieces << try_element("rerunFailure", failed);
      pieces << "</testcase>";
      return;
    case TestOutcome::Kind::Ignored:
      return;
    case TestOutcome::Kind::Benchmarked:
      pieces << testcase_start("benchmark::" + names.classname, names.name,
                               shortest_decimal(result.outcome.bench.sum)) +
                    " />";
      return;
  }
}

Written JunitReport::write_document(std::size_t failed, std::size_t ignored,
                                    const std::vector<CutOffTest>& cut_off,
                                    std::string_view message) {
  std::vector<Collected> results = std::move(results_);
  results_.clear();
  JunitPieces pieces(sink_);
  pieces << "<testsuites>"
         << "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"" +
                std::to_string(cut_off.size()) + "\" failures=\"" + std::to_string(failed) +
                "\" tests=\"" + std::to_string(test_count_) + "\" skipped=\"" +
                std::to_string(ignored) + "\" >";
  for (const Collected& result : results) write_testcase(pieces, result);
  for (const CutOffTest& test : cut_off) {
    const JunitNames names = junit_names(test.entry);
    pieces << testcase_start(names.classname, names.name, seconds_shortest(test.elapsed)) + ">"
           << problem_element("error", message, "interrupted") << "</testcase>";
  }
  pieces << "<system-out/>"
         << "<system-err/>"
         << "</testsuite>"
         << "</testsuites>"
         << "\n";
  return pieces.status();
}

Written JunitReport::run_finish(const RunTally& tally, Duration /*run_duration*/) {
  return write_document(tally.failed, tally.ignored, {}, {});
}

Written JunitReport::run_cut_short(const RunTally& /*tally*/,
                                   const std::vector<CutOffTest>& cut_off,
                                   std::string_view message) {
  std::size_t failed = 0;
  std::size_t ignored = 0;
  for (const Collected& result : results_) {
    if (result.outcome.counts_as_failure()) ++failed;
    if (result.outcome.kind == TestOutcome::Kind::Ignored) ++ignored;
  }
  return write_document(failed, ignored, cut_off, message);
}

}  // namespace gz
