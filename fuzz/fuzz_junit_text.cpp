// The XML text of the JUnit report: for any bytes, wrap_cdata and escape_xml_attribute give
// well-formed XML text on one line, made of characters XML allows, which a reader turns back into
// the bytes as made XML-safe (invalid UTF-8 as U+FFFD, forbidden characters as "#xHH").
#include <cstdint>
#include <optional>
#include <string>

#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "runner/report/junit_text.hpp"

namespace {

using gz::fuzz::check;

constexpr std::string_view kUpperHex = "0123456789ABCDEF";
constexpr std::string_view kOpen = "<![CDATA[";
constexpr std::string_view kClose = "]]>";

// The length of the UTF-8 sequence that `lead` starts; the text is known to be valid.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

unsigned code_point(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  unsigned code = lead & (0x7FU >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    code = (code << 6U) | (static_cast<unsigned char>(sequence[i]) & 0x3FU);
  }
  return code;
}

// The input as the report must carry it: repaired, then each character XML forbids as "#xHH".
std::string xml_expected(std::string_view input) {
  const std::string text = gz::decode_lossy(input);
  std::string expected;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view sequence =
        std::string_view(text).substr(at, sequence_length(static_cast<unsigned char>(text[at])));
    at += sequence.size();
    const unsigned code = code_point(sequence);
    if (code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) {
      expected += "#x";
      expected += kUpperHex[code >> 4U];
      expected += kUpperHex[code & 0x0FU];
    } else if (code == 0xFFFE || code == 0xFFFF) {
      expected += code == 0xFFFE ? "#xFFFE" : "#xFFFF";
    } else {
      expected += sequence;
    }
  }
  return expected;
}

// True when `text` is UTF-8 on one line of characters XML 1.0 allows (the tab, and from U+0020
// on, without U+FFFE and U+FFFF).
bool one_line_of_xml_characters(std::string_view text) {
  if (!gz::is_valid_utf8(text)) return false;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view sequence =
        text.substr(at, sequence_length(static_cast<unsigned char>(text[at])));
    at += sequence.size();
    const unsigned code = code_point(sequence);
    if ((code < 0x20 && code != 0x09) || code == 0xFFFE || code == 0xFFFF) return false;
  }
  return true;
}

// The text of a system-out element made only of CDATA sections and the line breaks between
// them (a split "]]>" or "<?" puts two side by side), or nothing when it holds anything else.
// It starts and ends with a section, and an empty section stands nowhere else.
std::optional<std::string> decode_cdata(std::string_view xml) {
  std::string text;
  if (!xml.starts_with(kOpen)) return std::nullopt;
  std::size_t at = 0;
  bool section_last = false;
  while (at < xml.size()) {
    if (xml.substr(at, kOpen.size()) == kOpen) {
      const std::size_t close = xml.find(kClose, at + kOpen.size());
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view content = xml.substr(at + kOpen.size(), close - at - kOpen.size());
      at = close + kClose.size();
      if (content.empty() && text.size() > 0 && at != xml.size()) return std::nullopt;
      text += content;
      section_last = true;
    } else if (xml.substr(at, 5) == "&#xA;" || xml.substr(at, 5) == "&#xD;") {
      text += xml[at + 3] == 'A' ? '\n' : '\r';
      at += 5;
      section_last = false;
    } else {
      return std::nullopt;
    }
  }
  if (!section_last) return std::nullopt;
  return text;
}

// The value of a double-quoted attribute's text, or nothing when it holds a raw '<', '"', '&'
// that starts no reference, or white space other than the space (a reader would normalise it).
std::optional<std::string> decode_attribute(std::string_view xml) {
  std::string text;
  for (std::size_t at = 0; at < xml.size();) {
    const char c = xml[at];
    if (c == '<' || c == '"' || c == '\t' || c == '\n' || c == '\r') return std::nullopt;
    if (c != '&') {
      text += c;
      ++at;
      continue;
    }
    const std::size_t end = xml.find(';', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view name = xml.substr(at + 1, end - at - 1);
    at = end + 1;
    if (name == "amp") {
      text += '&';
    } else if (name == "lt") {
      text += '<';
    } else if (name == "gt") {
      text += '>';
    } else if (name == "quot") {
      text += '"';
    } else if (name == "apos") {
      text += '\'';
    } else if (name == "#x9") {
      text += '\t';
    } else if (name == "#xA") {
      text += '\n';
    } else if (name == "#xD") {
      text += '\r';
    } else {
      return std::nullopt;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = gz::fuzz::input_text(data, size);
  const std::string expected = xml_expected(input);

  const std::string safe = gz::xml_safe_text(input);
  check(safe == expected, "xml_safe_text repairs and replaces", safe);

  const std::string wrapped = gz::wrap_cdata(input);
  check(one_line_of_xml_characters(wrapped), "wrap_cdata gives one line of XML characters",
        wrapped);
  check(wrapped.find("<?") == std::string::npos, "wrap_cdata leaves no \"<?\"", wrapped);
  const auto unwrapped = decode_cdata(wrapped);
  check(unwrapped.has_value(), "wrap_cdata gives only CDATA sections and breaks", wrapped);
  check(*unwrapped == expected, "wrap_cdata reads back as the safe input", wrapped);

  const std::string attribute = gz::escape_xml_attribute(input);
  check(one_line_of_xml_characters(attribute), "an attribute is one line of XML characters",
        attribute);
  const auto value = decode_attribute(attribute);
  check(value.has_value(), "an attribute holds only text and references", attribute);
  check(*value == expected, "an attribute reads back as the safe input", attribute);
  return 0;
}
