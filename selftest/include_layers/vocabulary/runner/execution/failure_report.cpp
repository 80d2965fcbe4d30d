#include "runner/vocabulary/failure_report_text.hpp"
#include "platform/diagnostics.hpp"
