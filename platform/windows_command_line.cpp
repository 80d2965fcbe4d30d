// Quoting and splitting of command lines by the Microsoft C runtime's rules.
#include "platform/windows_command_line.hpp"

#include <cstddef>

namespace gz::platform {
namespace {

bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::string quote_argument(std::string_view argument) {
  if (!needs_quotes(argument)) return std::string(argument);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Each backslash before a quote must be doubled, and the quote itself escaped.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote would escape it unless doubled.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string build_command_line(std::string_view program, std::span<const std::string> args) {
  std::string line = "\"";
  line += program;
  line += '"';
  for (const std::string& argument : args) {
    line += ' ';
    line += quote_argument(argument);
  }
  return line;
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;

  // The program name: quotes group, backslashes mean nothing special.
  std::string program;
  bool quoted = false;
  while (at < line.size()) {
    const char c = line[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && is_blank(c)) {
      break;
    } else {
      program += c;
    }
    ++at;
  }
  words.push_back(std::move(program));

  for (;;) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size()) break;
    std::string word;
    bool in_quotes = false;
    while (at < line.size()) {
      const char c = line[at];
      if (c == '\\') {
        std::size_t backslashes = 0;
        while (at < line.size() && line[at] == '\\') {
          ++backslashes;
          ++at;
        }
        if (at < line.size() && line[at] == '"') {
          word.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            word += '"';
            ++at;
          }
        } else {
          word.append(backslashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        // Inside quotes, a doubled quote stands for one quote and the quotes go on.
        if (in_quotes && at + 1 < line.size() && line[at + 1] == '"') {
          word += '"';
          at += 2;
          continue;
        }
        in_quotes = !in_quotes;
        ++at;
        continue;
      }
      if (!in_quotes && is_blank(c)) break;
      word += c;
      ++at;
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace gz::platform
