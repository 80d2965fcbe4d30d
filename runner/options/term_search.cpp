// The terminal as the environment names it: TERM, the description folders, mintty.
#include "runner/options/term_search.hpp"

#include <string_view>

#include "platform/system.hpp"

namespace gz {

std::vector<std::filesystem::path> terminfo_directories(const EnvironmentLookup& environment) {
  std::vector<std::filesystem::path> directories;
  if (const auto terminfo = environment("TERMINFO")) {
    directories.push_back(platform::path_from_text(*terminfo));
  }
  if (const auto dirs = environment("TERMINFO_DIRS")) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = dirs->find(':', start);
      // For the last entry colon is npos, and substr cuts the overlong length to what is left.
      // `a::b` gives a, /usr/share/terminfo, b; a variable set to the empty text gives that one
      // default folder.
      const std::string_view entry = std::string_view(*dirs).substr(start, colon - start);
      directories.push_back(
          platform::path_from_text(entry.empty() ? "/usr/share/terminfo" : entry));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    // TERMINFO_DIRS replaces the home and system folders below; a folder from TERMINFO stays in
    // front of its entries.
    return directories;
  }
  auto home = environment("HOME");
  // An empty HOME counts as unset.
  if (!home || home->empty()) home = environment("USERPROFILE");
  if (home && !home->empty()) directories.push_back(platform::path_from_text(*home) / ".terminfo");
  for (const char* folder :
       {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}) {
    directories.push_back(platform::path_from_text(folder));
  }
  return directories;
}

TermSearch term_search(const EnvironmentLookup& environment) {
  TermSearch search;
  search.term = environment("TERM");
  // Without TERM the folders stay empty and mintty stays false, whatever MSYSCON says.
  if (!search.term) return search;
  search.directories = terminfo_directories(environment);
  // An unset variable compares unequal to the text, so it gives false.
  search.mintty = environment("MSYSCON") == "mintty.exe";
  return search;
}

}  // namespace gz
