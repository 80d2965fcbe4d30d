// TermDescription: a terminal description of the terminfo database, and the reader of its files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace gz {

struct TermDescription {
  /// The first is the terminal's name; the others are aliases and, last, a long description.
  std::vector<std::string> names;
  /// Capability name ("am") to flag; only capabilities the description has.
  std::map<std::string, bool, std::less<>> booleans;
  /// Capability name ("colors") to number; absent and cancelled capabilities are left out.
  std::map<std::string, std::uint32_t, std::less<>> numbers;
  /// Capability name ("setaf") to bytes; absent and cancelled capabilities are left out.
  std::map<std::string, std::string, std::less<>> strings;

  friend bool operator==(const TermDescription&, const TermDescription&) = default;
};

/// Reads a description in the compiled terminfo format, with 16-bit (magic 0x011A) or 32-bit
/// (magic 0x021E) numbers. Sections that do not fit together or into `bytes` fail the read with a
/// short reason; a read never looks outside `bytes`. The extended section some files carry after
/// the string table is not read.
Result<TermDescription, std::string> read_term_description(std::string_view bytes);

/// The description used for the mintty console of MSYS when no file describes the terminal: an
/// 8-colour "cygwin" with sgr0, bold, setaf and setab.
TermDescription builtin_msys_description();

}  // namespace gz
