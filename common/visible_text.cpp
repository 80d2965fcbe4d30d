// Showing bytes visibly.
#include "common/visible_text.hpp"

#include "common/utf8.hpp"

namespace gz {
namespace {

void append_hex(std::string& text, unsigned char byte) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  text += "\\x";
  text += kHexDigits[byte >> 4U];
  text += kHexDigits[byte & 0x0FU];
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when none starts there.
std::size_t sequence_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (lead < 0xC2 || lead > 0xF4 || at + length > bytes.size()) return 0;
  return is_valid_utf8(bytes.substr(at, length)) ? length : 0;
}

// Which bytes a form shows as themselves that another shows as an escape.
struct Showing {
  bool doubles_backslash;  // "\\" for a backslash, so that an escape reads back
  bool keeps_line_feed;    // a line feed as itself, else "\n"
  bool keeps_tab;          // a tab as itself, else "\t"
};

// The bytes (at most `limit` of them) with each control byte, each byte outside valid UTF-8 and
// the first byte of each C1 control as "\xHH", a CR as "\r", and the rest as `how` says.
std::string shown_as(std::string_view bytes, std::size_t limit, Showing how) {
  std::string text;
  text.reserve(bytes.size() < limit ? bytes.size() : limit);
  std::size_t at = 0;
  while (at < bytes.size() && at < limit) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      if (byte == '\\' && how.doubles_backslash) text += '\\';
      text += static_cast<char>(byte);
      ++at;
    } else if (byte == '\n') {
      text += how.keeps_line_feed ? "\n" : "\\n";
      ++at;
    } else if (byte == '\t') {
      text += how.keeps_tab ? "\t" : "\\t";
      ++at;
    } else if (byte == '\r') {
      text += "\\r";
      ++at;
    } else if (const std::size_t length = byte < 0x80 ? 0 : sequence_at(bytes, at);
               length == 0 || (byte == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0)) {
      // A control byte, a byte outside valid UTF-8, or the first byte of a C1 control.
      append_hex(text, byte);
      ++at;
    } else {
      text.append(bytes.substr(at, length));
      at += length;
    }
  }
  return text;
}

}  // namespace

std::string visible_text(std::string_view bytes, std::size_t limit) {
  return shown_as(bytes, limit, Showing{true, true, false});
}

std::string terminal_controls_shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (c1) {
      append_hex(shown, byte);
      append_hex(shown, static_cast<unsigned char>(text[++at]));
    } else if (byte == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')) {
      shown += "\\r";
    } else if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F) {
      append_hex(shown, byte);
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

std::string message_line_shown(std::string_view bytes) {
  return shown_as(bytes, bytes.size(), Showing{false, false, true});
}

}  // namespace gz
