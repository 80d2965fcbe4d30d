// The JUnit document: the declaration first, the rest when the run finishes.
#include "runner/report/junit_report.hpp"

#include <initializer_list>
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

Written JunitReport::write_testcase(const Collected& result) {
  const auto write = [this](std::initializer_list<std::string_view> pieces) -> Written {
    for (const std::string_view piece : pieces) {
      if (auto written = sink_.write_all(piece); !written) return written;
    }
    return Unit{};
  };
  const JunitNames names = junit_names(result.entry);
  const std::string classname = escape_xml_attribute(names.classname);
  const std::string name = escape_xml_attribute(names.name);
  const std::string time = seconds_shortest(result.duration);
  const std::string open =
      "<testcase classname=\"" + classname + "\" name=\"" + name + "\" time=\"" + time + "\"";
  const auto output = [&]() -> Written {
    if (result.output.empty()) return Unit{};
    return write({"<system-out>", wrap_cdata(result.output), "</system-out>"});
  };
  switch (result.outcome.kind) {
    case TestOutcome::Kind::Passed:
      if (result.output.empty() || !show_output_) return write({open + "/>"});
      if (auto written = write({open + ">"}); !written) return written;
      if (auto written = output(); !written) return written;
      return write({"</testcase>"});
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: {
      const std::string failure = result.outcome.kind == TestOutcome::Kind::Failed
                                      ? std::string("<failure type=\"assert\"/>")
                                      : "<failure message=\"" +
                                            escape_xml_attribute(result.outcome.message) +
                                            "\" type=\"assert\"/>";
      if (auto written = write({open + ">", failure}); !written) return written;
      if (auto written = output(); !written) return written;
      return write({"</testcase>"});
    }
    case TestOutcome::Kind::TimeLimitExceeded:
      return write({open + ">", "<failure type=\"timeout\"/>", "</testcase>"});
    case TestOutcome::Kind::Ignored:
      return Unit{};
    case TestOutcome::Kind::Benchmarked:
      return write({"<testcase classname=\"benchmark::" + classname + "\" name=\"" + name +
                    "\" time=\"" + shortest_decimal(result.outcome.bench.sum) + "\" />"});
  }
  return Unit{};
}

Written JunitReport::write_document(std::size_t failed, std::size_t ignored,
                                    const std::vector<CutOffTest>& cut_off,
                                    std::string_view message) {
  std::vector<Collected> results = std::move(results_);
  results_.clear();
  const std::string suite = "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"" +
                            std::to_string(cut_off.size()) + "\" failures=\"" +
                            std::to_string(failed) + "\" tests=\"" + std::to_string(test_count_) +
                            "\" skipped=\"" + std::to_string(ignored) + "\" >";
  for (const std::string_view piece : {std::string_view("<testsuites>"), std::string_view(suite)}) {
    if (auto written = sink_.write_all(piece); !written) return written;
  }
  for (const Collected& result : results) {
    if (auto written = write_testcase(result); !written) return written;
  }
  for (const CutOffTest& test : cut_off) {
    const JunitNames names = junit_names(test.entry);
    const std::string open = "<testcase classname=\"" + escape_xml_attribute(names.classname) +
                             "\" name=\"" + escape_xml_attribute(names.name) + "\" time=\"" +
                             seconds_shortest(test.elapsed) + "\">";
    const std::string error =
        "<error message=\"" + escape_xml_attribute(message) + "\" type=\"interrupted\"/>";
    for (const std::string_view piece :
         {std::string_view(open), std::string_view(error), std::string_view("</testcase>")}) {
      if (auto written = sink_.write_all(piece); !written) return written;
    }
  }
  for (const std::string_view piece :
       {"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"}) {
    if (auto written = sink_.write_all(piece); !written) return written;
  }
  return Unit{};
}

Written JunitReport::run_finish(const RunTally& tally, Duration /*run_duration*/) {
  return write_document(tally.failed, tally.ignored, {}, {});
}

Written JunitReport::run_cut_short(const std::vector<CutOffTest>& cut_off,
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
