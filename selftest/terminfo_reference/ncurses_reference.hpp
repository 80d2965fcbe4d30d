// The reference library's view of a terminal description, behind names of our own: its header
// defines a macro for every capability name, which must not reach the code that compares.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gz::reference {

/// Loads `name` as the current terminal; false when the library refuses it (it refuses the
/// descriptions of generic terminal types).
bool load_terminal(const std::string& name);

/// The capability's value in the loaded terminal; none when it is absent or cancelled.
bool flag(const std::string& name);
std::optional<int> number(const std::string& name);
std::optional<std::string> string(const std::string& name);

/// The expansion of `capability` with parameters 1 to 9 (missing ones 0); none on failure.
std::optional<std::string> expand(const std::string& capability, std::vector<long> parameters);

/// The library's capability names in the order of the compiled format.
std::vector<std::string> boolean_names();
std::vector<std::string> number_names();
std::vector<std::string> string_names();

}  // namespace gz::reference
