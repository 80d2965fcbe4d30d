// list_tests: the tests a run would select, listed without running them (--list).
#pragma once

#include <span>
#include <string_view>

#include "runner/console/console_sink.hpp"
#include "runner/options/run_options.hpp"
#include "runner/vocabulary/run_events.hpp"
#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// "benchmark" for an entry of kind Benchmark, "test" for every other.
std::string_view kind_word(const TestEntry& entry);

/// Lists the entries of `table` that the filters, skips and ignored mode of `options` keep, in
/// table order, through the listing form of its format (Pretty and Junit: the pretty form, Terse:
/// the terse form, Json: the JSON form), never coloured, to `sink`. With a log file named, the
/// file is created (or emptied) first and gets "{kind} {name}" per listed entry. The first error
/// (creating the log file, before anything is listed; writing either output) ends the listing
/// and is handed back; what was written before it stays.
Written list_tests(const RunOptions& options, std::span<const TestEntry> table, ConsoleSink& sink);

}  // namespace gz
