// Failure reports: formatted into one buffer and written in one piece so nothing splits them.
#include "runner/execution/failure_report.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/system.hpp"
#include "platform/thread.hpp"

namespace gz {
namespace {

thread_local std::string t_thread_label = "<unnamed>";
std::atomic<bool> g_note_written{false};

bool backtraces_on() {
  const auto value = platform::env_text(std::string(kBacktraceVariable));
  return value.has_value() && *value != "0";
}

}  // namespace

void set_current_thread_label(std::string name) {
  t_thread_label = std::move(name);
}
const std::string& current_thread_label() {
  return t_thread_label;
}

std::string display_source_file(std::string_view file) {
  std::string text(file);
  constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  if constexpr (kSeparator != '/') {
    for (char& c : text) {
      if (c == '/') c = kSeparator;
    }
  }
  return text;
}

std::string failure_report_text(std::string_view thread, std::uint64_t id, std::string_view file,
                                std::uint32_t line, std::uint32_t column, std::string_view message,
                                bool with_note) {
  std::string text = "\nthread '";
  text += thread;
  text += "' (" + std::to_string(id) + ") panicked at ";
  text += display_source_file(file);
  text += ":" + std::to_string(line) + ":" + std::to_string(column) + ":\n";
  text += message;
  text += "\n";
  if (with_note) {
    text += "note: run with `";
    text += kBacktraceVariable;
    text += "=1` environment variable to display a backtrace\n";
  }
  return text;
}

void write_failure_report(std::string_view message, const std::source_location& where) {
  const bool with_note = !backtraces_on() && !g_note_written.exchange(true);
  const std::string text =
      failure_report_text(current_thread_label(), platform::current_thread_id(), where.file_name(),
                          where.line(), where.column(), message, with_note);
  // One write when it fits a small buffer, so that output of other threads cannot split it.
  constexpr std::size_t kSingleWrite = 512;
  if (text.size() <= kSingleWrite) {
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    for (std::size_t at = 0; at < text.size(); at += kSingleWrite) {
      const std::string_view piece = std::string_view(text).substr(at, kSingleWrite);
      std::cerr.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
  }
  std::cerr.flush();
  std::cerr.clear();
}

void fatal(std::string_view message, std::source_location where) {
  // Only the runner's own thread ends the program this way, and it may not have been named yet
  // (the command line is read before anything else).
  set_current_thread_label("main");
  write_failure_report(message, where);
  std::cout.flush();
  std::_Exit(101);
}

}  // namespace gz
