// Shell and display quoting.
#include "common/quoting.hpp"

namespace gz {
namespace {

// Picks the lightest quoting that keeps a word whole. For a shell, a control byte anywhere sends
// the entire text to the $'...' form; failing that, an empty text or one character outside the
// plain set sends it to single quotes. The form for messages is separate, with its own test and
// double quotes.
bool is_plain_shell_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

bool is_control_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// `text` in $'...', where the shell undoes \xHH, \' and \\.
std::string ansi_c_quoted(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out = "$'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control_byte(c)) {
      out += "\\x";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xFU];
    } else {
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
  }
  out += '\'';
  return out;
}

}  // namespace

std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Single quotes allow no escape inside them, so this closes them, adds an escaped quote and
      // opens them again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

std::string shell_word(std::string_view text) {
  // An empty text is not plain: it must come out as '' or the shell would see no word.
  bool plain = !text.empty();
  for (const char c : text) {
    if (is_control_byte(c)) return ansi_c_quoted(text);
    plain = plain && is_plain_shell_character(c);
  }
  return plain ? std::string(text) : shell_quoted(text);
}

std::string display_argument(std::string_view argument) {
  // A backslash alone does not call for quotes: a\b stays as it is, while a b\c becomes "a b\\c".
  if (!argument.empty() && argument.find_first_of(" \t\n\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string text = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += '"';
  return text;
}

}  // namespace gz
