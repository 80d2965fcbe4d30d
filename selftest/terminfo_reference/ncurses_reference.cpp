// The reference library's answers.
#include "selftest/terminfo_reference/ncurses_reference.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace gz::reference {
namespace {

std::vector<std::string> names_of(NCURSES_CONST char* const* names) {
  std::vector<std::string> list;
  for (; *names != nullptr; ++names) list.emplace_back(*names);
  return list;
}

}  // namespace

// Frees the old terminal before loading the new one into the library's global cur_term, which
// flag, number and string then read.
bool load_terminal(const std::string& name) {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
  // The description's own lines and columns, not the window's size.
  use_env(FALSE);
  int error = 0;
  // Hardcopy terminals fail the call but are loaded all the same.
  (void)setupterm(name.c_str(), STDOUT_FILENO, &error);
  // A hardcopy terminal returns the same failure as a missing one, so the status decides: 1 means
  // the description was found.
  return error == 1 && cur_term != nullptr;
}

bool flag(const std::string& name) {
  // tigetflag answers 0 for an absent flag and -1 for a name that is no boolean capability; both
  // read as false.
  return tigetflag(name.c_str()) > 0;
}

std::optional<int> number(const std::string& name) {
  const int value = tigetnum(name.c_str());
  if (value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> string(const std::string& name) {
  const char* value = tigetstr(name.c_str());
  // A name that is no string capability gives the pointer value -1, which must not be read as
  // text.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> expand(const std::string& capability, std::vector<long> parameters) {
  // tparm gets nine parameters whatever the caller gave: {5} becomes 5 and eight zeros, and a
  // tenth is dropped.
  parameters.resize(9, 0);
  const char* result =
      tparm(capability.c_str(), parameters[0], parameters[1], parameters[2], parameters[3],
            parameters[4], parameters[5], parameters[6], parameters[7], parameters[8]);
  if (result == nullptr) return std::nullopt;
  return std::string(result);
}

std::vector<std::string> boolean_names() {
  return names_of(boolnames);
}
std::vector<std::string> number_names() {
  return names_of(numnames);
}
std::vector<std::string> string_names() {
  return names_of(strnames);
}

}  // namespace gz::reference
