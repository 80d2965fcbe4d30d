// Choosing the console sink from the environment: a terminal description or the console.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/console/byte_output.hpp"
#include "runner/console/console_attribute_sink.hpp"
#include "runner/console/console_sink.hpp"
#include "runner/console/term_description.hpp"

namespace gz {

/// An environment variable's value as text; none when it is unset or not valid text.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// Where descriptions are looked for, in order: TERMINFO; then the entries of TERMINFO_DIRS (an
/// empty entry meaning /usr/share/terminfo), or without it ~/.terminfo (the home folder from HOME,
/// else USERPROFILE), /etc/terminfo, /lib/terminfo, /usr/share/terminfo and
/// /boot/system/data/terminfo.
std::vector<std::filesystem::path> terminfo_directories(const EnvironmentLookup& environment);

/// The description file of `term`: in each directory that exists, the first of
/// {directory}/{first character}/{term} and {directory}/{its code in hexadecimal}/{term} that
/// exists. An empty name, ".", ".." and names holding a path separator find none.
std::optional<std::filesystem::path> find_term_description(
    std::string_view term, const std::vector<std::filesystem::path>& directories);

/// The description the sink should use, by the environment: TERM's description file when it reads
/// well, else the built-in one when MSYSCON is "mintty.exe"; none for the console attribute sink.
std::optional<TermDescription> choose_term_description(const EnvironmentLookup& environment);

/// A TerminfoSink over the chosen description, else a ConsoleAttributeSink.
std::unique_ptr<ConsoleSink> open_console_sink(const EnvironmentLookup& environment,
                                               ByteOutput& output, ConsoleAttributes& console);

/// The sink for standard output, chosen once per run or listing. Never null; it cannot fail.
std::unique_ptr<ConsoleSink> open_console_sink();

}  // namespace gz
