// Reading compiled terminfo descriptions.
#include "runner/console/term_description.hpp"

#include <cstddef>
#include <optional>

#include "runner/console/terminfo_capabilities.hpp"

namespace gz {
namespace {

constexpr int kMagic16 = 0x011A;
constexpr int kMagic32 = 0x021E;
// These two are compared with string offsets; for numbers, one test for values below zero covers
// both.
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;

/// Little-endian signed integers of 2 or 4 bytes from a byte text that has them.
std::int32_t signed_le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: 1A 01 gives 0x01, then 0x011A. Without the cast to unsigned
  // char, a byte above 127 could spread its sign over the higher bits.
  for (std::size_t i = width; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  // Narrowing first restores the sign: FF FF becomes -1, not 65535.
  if (width == 2) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

/// Walks the sections in order; each take fails when the section would run past the data.
class SectionReader {
 public:
  explicit SectionReader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::string_view> take(std::size_t size) {
    // at_ never exceeds the size, so this difference cannot wrap, as at_ + size could. A failed
    // take leaves the position unchanged.
    if (size > bytes_.size() - at_) return std::nullopt;
    const std::string_view section = bytes_.substr(at_, size);
    at_ += size;
    return section;
  }
  std::size_t position() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Splits at each bar: "a|b" gives two names, and an empty text gives one empty name. For the last
// name the count passed to substr is larger than the rest, and substr cuts it down.
std::vector<std::string> split_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    names.emplace_back(text.substr(start, bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return names;
}

}  // namespace

// The header gives sizes, not positions, so the sections must be taken in file order, each in
// full, even where it holds more entries than there are known names.
Result<TermDescription, std::string> read_term_description(std::string_view bytes) {
  SectionReader reader(bytes);
  const auto header = reader.take(12);
  if (!header) return Err{std::string("shorter than its header")};
  const int magic = signed_le(*header, 0, 2);
  if (magic != kMagic16 && magic != kMagic32) return Err{std::string("unknown magic number")};
  // The magic number changes the width of the numbers only; header fields and string offsets take
  // 2 bytes in both formats.
  const std::size_t number_width = magic == kMagic16 ? 2 : 4;
  const std::int32_t names_size = signed_le(*header, 2, 2);
  const std::int32_t boolean_count = signed_le(*header, 4, 2);
  const std::int32_t number_count = signed_le(*header, 6, 2);
  const std::int32_t string_count = signed_le(*header, 8, 2);
  const std::int32_t table_size = signed_le(*header, 10, 2);
  // Must come before the casts to std::size_t, which would turn -1 into a huge size.
  if (names_size < 0 || boolean_count < 0 || number_count < 0 || string_count < 0 ||
      table_size < 0) {
    return Err{std::string("negative section size")};
  }

  TermDescription description;
  const auto names = reader.take(static_cast<std::size_t>(names_size));
  if (!names) return Err{std::string("names run past the end")};
  // Bytes after the first zero are ignored; an empty names section fails here.
  const std::size_t names_end = names->find('\0');
  if (names_end == std::string_view::npos) return Err{std::string("names without their end")};
  description.names = split_names(names->substr(0, names_end));

  // One byte per flag. With 12 bytes of header, 20 of names and 37 flags the position is 69, so
  // one byte is skipped and the numbers start at 70.
  const auto booleans = reader.take(static_cast<std::size_t>(boolean_count));
  if (!booleans) return Err{std::string("booleans run past the end")};
  // The numbers start at an even offset from the start of the file.
  if (reader.position() % 2 != 0 && !reader.take(1)) {
    return Err{std::string("alignment byte missing")};
  }
  const auto numbers = reader.take(static_cast<std::size_t>(number_count) * number_width);
  if (!numbers) return Err{std::string("numbers run past the end")};
  const auto offsets = reader.take(static_cast<std::size_t>(string_count) * 2);
  if (!offsets) return Err{std::string("string offsets run past the end")};
  const auto table = reader.take(static_cast<std::size_t>(table_size));
  if (!table) return Err{std::string("string table runs past the end")};

  // An entry's index selects its name, so the order of the name tables matters; flags beyond the
  // known names are ignored.
  for (std::size_t i = 0; i < booleans->size() && i < kBooleanCapabilities.size(); ++i) {
    // Anything but 0 and 1 only marks a cancelled flag in some writers: the terminal lacks it.
    if ((*booleans)[i] == 1) description.booleans.emplace(kBooleanCapabilities[i], true);
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(number_count); ++i) {
    const std::int32_t value = signed_le(*numbers, i * number_width, number_width);
    // Negative values other than absent and cancelled are not valid either; none counts.
    if (value < 0 || i >= kNumberCapabilities.size()) continue;
    description.numbers.emplace(kNumberCapabilities[i], static_cast<std::uint32_t>(value));
  }
  // Offsets count from the start of the string table, so 0 is a valid one.
  for (std::size_t i = 0; i < static_cast<std::size_t>(string_count); ++i) {
    const std::int32_t offset = signed_le(*offsets, i * 2, 2);
    if (offset == kAbsent || offset == kCancelled) continue;
    if (offset < 0 || static_cast<std::size_t>(offset) >= table->size()) {
      return Err{std::string("string offset outside the string table")};
    }
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t end = table->find('\0', start);
    if (end == std::string_view::npos) return Err{std::string("string without its end")};
    // Tested last, so a bad offset fails the read even for an entry without a known name.
    if (i >= kStringCapabilities.size()) continue;
    description.strings.emplace(kStringCapabilities[i],
                                std::string(table->substr(start, end - start)));
  }
  return description;
}

TermDescription builtin_msys_description() {
  TermDescription description;
  description.names = {"cygwin"};
  description.numbers.emplace("colors", 8);
  description.strings.emplace("sgr0", "\x1b[0m");
  description.strings.emplace("bold", "\x1b[1m");
  // Parameter 1 expands to "\x1b[31m"; the eight colours 0 to 7 give codes 30 to 37, and 40 to 47
  // in setab.
  description.strings.emplace("setaf", "\x1b[3%p1%dm");
  description.strings.emplace("setab", "\x1b[4%p1%dm");
  return description;
}

}  // namespace gz
