// Escaping, CDATA wrapping and class names for the JUnit report.
#include "runner/report/junit_text.hpp"

#include <cstddef>

#include "common/utf8.hpp"

namespace gz {
namespace {

constexpr std::string_view kUpperHex = "0123456789ABCDEF";

// Control characters that XML 1.0 allows: tab, line feed and carriage return.
bool forbidden_control(unsigned char byte) {
  return byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t found = text.find(from, at);
    if (found == std::string_view::npos) break;
    replaced.append(text.substr(at, found - at));
    replaced += to;
    at = found + from.size();
  }
  replaced.append(text.substr(at));
  return replaced;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string xml_safe_text(std::string_view text) {
  const std::string decoded = decode_lossy(text);
  std::string safe;
  safe.reserve(decoded.size());
  for (std::size_t at = 0; at < decoded.size(); ++at) {
    const auto byte = static_cast<unsigned char>(decoded[at]);
    if (forbidden_control(byte)) {
      safe += "#x";
      safe += kUpperHex[byte >> 4U];
      safe += kUpperHex[byte & 0x0FU];
      continue;
    }
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF; in valid UTF-8 an EF always leads.
    if (byte == 0xEF && at + 2 < decoded.size() && decoded[at + 1] == '\xBF' &&
        (decoded[at + 2] == '\xBE' || decoded[at + 2] == '\xBF')) {
      safe += decoded[at + 2] == '\xBE' ? "#xFFFE" : "#xFFFF";
      at += 2;
      continue;
    }
    safe += decoded[at];
  }
  return safe;
}

std::string escape_xml_attribute(std::string_view text) {
  const std::string safe = xml_safe_text(text);
  std::string escaped;
  escaped.reserve(safe.size());
  for (const char c : safe) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\t':
        escaped += "&#x9;";
        break;
      case '\n':
        escaped += "&#xA;";
        break;
      case '\r':
        escaped += "&#xD;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string wrap_cdata(std::string_view output) {
  std::string text = xml_safe_text(output);
  text = replace_all(text, "]]>", "]]]]><![CDATA[>");
  text = replace_all(text, "<?", "<]]><![CDATA[?");
  // The text between breaks goes into sections; a break is written outside them. The first and
  // the last section are always written, even when empty; the empty ones between two breaks are
  // not. Built piece by piece, never by removing empty sections from the finished text, which
  // would also eat a "<![CDATA[" that the output itself holds right before a break.
  std::string wrapped = "<![CDATA[";
  std::size_t line_start = 0;
  bool first = true;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const bool end = at == text.size();
    if (!end && text[at] != '\n' && text[at] != '\r') continue;
    const std::string_view line = std::string_view(text).substr(line_start, at - line_start);
    if (first) {
      wrapped += line;
      wrapped += "]]>";
    } else if (!line.empty() || end) {
      wrapped += "<![CDATA[";
      wrapped += line;
      wrapped += "]]>";
    }
    if (!end) wrapped += text[at] == '\n' ? "&#xA;" : "&#xD;";
    first = false;
    line_start = at + 1;
  }
  return wrapped;
}

JunitNames junit_names(const TestEntry& entry) {
  const std::string_view name = entry.name;
  switch (entry.origin) {
    case TestOrigin::Integration:
      return {"integration", std::string(name)};
    case TestOrigin::Unit: {
      // The pieces are cut left to right, so "a:::b" is "a" and ":b".
      std::size_t last = std::string_view::npos;
      for (std::size_t at = name.find("::"); at != std::string_view::npos;
           at = name.find("::", at + 2)) {
        last = at;
      }
      if (last == std::string_view::npos) {
        return {std::string(kJunitRootClassname), std::string(name)};
      }
      return {std::string(name.substr(0, last)), std::string(name.substr(last + 2))};
    }
    case TestOrigin::DocExample: {
      constexpr std::string_view kSeparator = " - ";
      const std::size_t found = name.find(kSeparator);
      if (found == std::string_view::npos ||
          name.find(kSeparator, found + kSeparator.size()) != std::string_view::npos) {
        return {std::string(kJunitDocExampleClassname), std::string(name)};
      }
      return {std::string(trimmed(name.substr(0, found))),
              std::string(trimmed(name.substr(found + kSeparator.size())))};
    }
    case TestOrigin::Unknown:
      break;
  }
  return {"unknown", std::string(name)};
}

}  // namespace gz
