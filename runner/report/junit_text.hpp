// The XML text of the JUnit report: attribute escaping, CDATA wrapping and the class names.
#pragma once

#include <string>
#include <string_view>

#include "runner/vocabulary/test_entry.hpp"

namespace gz {

/// The classname of a unit test at the root of its package (a name without "::").
inline constexpr std::string_view kJunitRootClassname = "root";
/// The classname of a documentation example whose name does not split into exactly two pieces
/// at " - "; its name is then the whole test name.
inline constexpr std::string_view kJunitDocExampleClassname = "doc";

/// `text` decoded as UTF-8 (each invalid sequence becomes U+FFFD) with every character that XML
/// 1.0 allows nowhere in a document written as the text "#xHH": U+0000-U+0008, U+000B, U+000C
/// and U+000E-U+001F with two uppercase hex digits, U+FFFE and U+FFFF as "#xFFFE" and "#xFFFF".
std::string xml_safe_text(std::string_view text);

/// `text` for a double-quoted attribute: made XML-safe (xml_safe_text), then "&", "<" and the
/// double quote as "&amp;", "&lt;" and "&quot;", and the tab, line feed and carriage return as
/// the character references "&#x9;", "&#xA;" and "&#xD;", which a reader's attribute
/// normalisation would otherwise turn into spaces.
std::string escape_xml_attribute(std::string_view text);

/// Captured output as the content of a system-out element on one line: made XML-safe
/// (xml_safe_text), "]]>" and "<?" split across sections, each line feed and carriage return
/// written between sections as "&#xA;" and "&#xD;" (a reader would turn a raw carriage return
/// into a line feed), the sections between two breaks left out when empty. "a\n\nb" gives
/// "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>", "\nx" gives "<![CDATA[]]>&#xA;<![CDATA[x]]>".
std::string wrap_cdata(std::string_view output);

struct JunitNames {
  std::string classname;
  std::string name;
  friend bool operator==(const JunitNames&, const JunitNames&) = default;
};

/// The classname and name attributes (not yet escaped) of `entry`, by its origin: Integration
/// gives "integration" and the whole name; Unit splits the name at every "::" into the path and
/// the last piece (the root classname when there is one piece); DocExample splits at " - " into
/// exactly two trimmed pieces (else the DocExample fallback classname and the whole name);
/// Unknown gives "unknown" and the whole name.
JunitNames junit_names(const TestEntry& entry);

}  // namespace gz
