// The JUnit document: the declaration first, the rest when the run finishes.
#include "runner/report/junit_report.hpp"

#include <optional>
#include <string>
#include <utility>

#include "runner/report/junit_text.hpp"
#include "runner/vocabulary/seconds_text.hpp"

namespace gz {
Written JunitReport::run_start(std::size_t test_count,
                               std::optional<std::uint64_t> /*shuffle_seed*/) {
  test_count_ = test_count;
  return sink_.write_all("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

Written JunitReport::test_start(const TestEntry& /*entry*/) {
  return Unit{};
}

Written JunitReport::test_timeout(const TestEntry& /*entry*/) {
  return Unit{};
}

Written JunitReport::test_result(const TestEntry& entry, const TestOutcome& outcome,
                                 std::optional<Duration> duration, std::string_view output,
                                 const RunTally& /*tally*/) {
  results_.push_back(
      Collected{entry, outcome, duration.value_or(Duration::zero()), std::string(output)});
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

}  // namespace

void JunitReport::write_testcase(JunitPieces& pieces, const Collected& result) const {
  const JunitNames names = junit_names(result.entry);
  const std::string start =
      testcase_start(names.classname, names.name, seconds_shortest(result.duration));
  switch (result.outcome.kind) {
    case TestOutcome::Kind::Passed:
      if (result.output.empty() || !show_output_) {
        pieces << start + "/>";
        return;
      }
      pieces << start + ">";
      write_system_out(pieces, result.output);
      pieces << "</testcase>";
      return;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: {
      const std::optional<std::string_view> message =
          result.outcome.kind == TestOutcome::Kind::Failed
              ? std::nullopt
              : std::optional<std::string_view>(result.outcome.message);
      pieces << start + ">" << problem_element("failure", message, "assert");
      write_system_out(pieces, result.output);
      pieces << "</testcase>";
      return;
    }
    case TestOutcome::Kind::TimeLimitExceeded:
      pieces << start + ">" << problem_element("failure", std::nullopt, "timeout") << "</testcase>";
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
