// Placeholder until the reports land.
#include "runner/report/make_report.hpp"

namespace gz {

std::unique_ptr<ConsoleSink> open_console_sink() {
  return nullptr;
}

std::unique_ptr<ReportFormatter> make_report(const RunOptions&, std::size_t, ConsoleSink&) {
  return nullptr;
}

}  // namespace gz
