// Finding the terminal's description and making the console sink.
#include "runner/console/open_console_sink.hpp"

#include <cstdio>
#include <system_error>
#include <utility>

#include "common/utf8.hpp"
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "runner/console/standard_output.hpp"
#include "runner/console/terminfo_sink.hpp"

namespace gz {
namespace {

// Descriptions are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxDescriptionSize = 1 << 20;

bool path_exists(const std::filesystem::path& path) {
  // With an error_code, a failed lookup, such as a folder that may not be searched, counts as
  // absent instead of throwing.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

/// Whether the name could step outside the description folders.
bool names_a_path(std::string_view term) {
  // The name is joined to a folder as its last component, so these two would name a folder rather
  // than a file.
  if (term == "." || term == "..") return true;
  for (const char c : term) {
    if (platform::is_path_separator(c)) return true;
  }
  return false;
}

/// The first character of UTF-8 `text` and its code point; a byte that starts no character is
/// one of its own, its code its value.
std::pair<std::string_view, char32_t> first_character(std::string_view text) {
  const CodePoint first = next_code_point(text);
  // Needs a non-empty text, which find_term_description ensures before it calls. The cast keeps a
  // byte such as 0xE9 at e9 instead of sign-extending it.
  if (!first.valid) return {text.substr(0, 1), static_cast<unsigned char>(text[0])};
  return {text.substr(0, first.length), first.value};
}

std::optional<TermDescription> read_description_file(const std::filesystem::path& path) {
  // Only a regular file: reading a FIFO or a device could block or never end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The size is checked before the read, so an oversized file is never loaded into memory.
  if (error || size > kMaxDescriptionSize) return std::nullopt;
  auto bytes = platform::read_file(path);
  if (!bytes) return std::nullopt;
  auto description = read_term_description(*bytes);
  if (!description) return std::nullopt;
  return std::move(*description);
}

}  // namespace

std::optional<std::filesystem::path> find_term_description(
    std::string_view term, const std::vector<std::filesystem::path>& directories) {
  // Must come before first_character, which reads the first byte.
  if (term.empty() || names_a_path(term)) return std::nullopt;
  const auto [first, code] = first_character(term);
  char hex[16];
  // For "xterm" the code is 78, so each folder is tried for x/xterm, then 78/xterm. Eight digits
  // and the terminator fit well within the buffer.
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
  const std::filesystem::path name = platform::path_from_text(term);
  for (const std::filesystem::path& directory : directories) {
    if (!is_folder(directory)) continue;
    for (const std::filesystem::path& path :
         {directory / platform::path_from_text(first) / name, directory / hex / name}) {
      // Existence alone ends the search. If this file later proves unreadable, the remaining
      // directories are not tried.
      if (path_exists(path)) return path;
    }
  }
  return std::nullopt;
}

std::optional<TermDescription> choose_term_description(const TermSearch& search) {
  if (!search.term) return std::nullopt;
  if (const auto file = find_term_description(*search.term, search.directories)) {
    // A file that is too large, not regular or not parsable is treated like no file, and control
    // falls through to the mintty check.
    if (auto description = read_description_file(*file)) return description;
  }
  if (search.mintty) return builtin_msys_description();
  return std::nullopt;
}

DeferredConsoleSink::DeferredConsoleSink(TermSearch search, ByteOutput& output,
                                         ConsoleAttributes& console)
    : search_(std::move(search)), output_(output), console_sink_(output, console) {}

Result<Unit, Error> DeferredConsoleSink::write_all(std::string_view bytes) {
  return output_.write_all(bytes);
}

Result<Unit, Error> DeferredConsoleSink::flush() {
  return output_.flush();
}

Result<bool, Error> DeferredConsoleSink::set_foreground(std::uint32_t color) {
  // The first colour request triggers the search; set_foreground and reset_color both go through
  // chosen(), so they reach the same sink.
  return chosen().set_foreground(color);
}

Result<bool, Error> DeferredConsoleSink::reset_color() {
  return chosen().reset_color();
}

ConsoleSink& DeferredConsoleSink::chosen() {
  if (!chosen_) {
    // Set before the search, so that finding nothing is remembered too and the folders are not
    // searched again at every colour change.
    chosen_ = true;
    if (auto description = choose_term_description(search_)) {
      terminfo_sink_ = std::make_unique<TerminfoSink>(output_, std::move(*description));
    }
  }
  // The pointer stays null when no description was found, which selects the console attributes.
  // The returned reference is to a member and lives only as long as this object.
  if (terminfo_sink_) return *terminfo_sink_;
  return console_sink_;
}

std::unique_ptr<DeferredConsoleSink> open_console_sink(const TermSearch& terminal,
                                                       ByteOutput& output,
                                                       ConsoleAttributes& console) {
  // The constructor takes the search by value, so the sink keeps its own copy and `terminal` need
  // not outlive this call, unlike the output and the console.
  return std::make_unique<DeferredConsoleSink>(terminal, output, console);
}

std::unique_ptr<DeferredConsoleSink> open_console_sink(const TermSearch& terminal) {
  return open_console_sink(terminal, standard_output(), system_console_attributes());
}

}  // namespace gz
