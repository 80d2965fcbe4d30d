// TermSearch: what the environment says about the terminal whose colours the reports use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/vocabulary/environment_lookup.hpp"

namespace gz {

/// What the environment says about the terminal: its name (TERM), where its description may be,
/// and whether the console is MSYS's mintty.
struct TermSearch {
  std::optional<std::string> term;
  std::vector<std::filesystem::path> directories;
  bool mintty = false;
  friend bool operator==(const TermSearch&, const TermSearch&) = default;
};

/// Where descriptions are looked for, in order: TERMINFO; then the entries of TERMINFO_DIRS (an
/// empty entry meaning /usr/share/terminfo), or without it ~/.terminfo (the home folder from HOME,
/// else USERPROFILE), /etc/terminfo, /lib/terminfo, /usr/share/terminfo and
/// /boot/system/data/terminfo.
std::vector<std::filesystem::path> terminfo_directories(const EnvironmentLookup& environment);

/// The environment's part of the choice of the console sink; it looks at no file.
TermSearch term_search(const EnvironmentLookup& environment);

}  // namespace gz
