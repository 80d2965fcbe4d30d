// Choosing the console sink from the environment: a terminal description or the console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/console/byte_output.hpp"
#include "runner/console/console_attribute_sink.hpp"
#include "runner/console/console_sink.hpp"
#include "runner/console/term_description.hpp"
#include "runner/options/term_search.hpp"

namespace gz {

/// The description file of `term`: in each directory that exists, the first of
/// {directory}/{first character}/{term} and {directory}/{its code in hexadecimal}/{term} that
/// exists. An empty name, ".", ".." and names holding a path separator find none.
std::optional<std::filesystem::path> find_term_description(
    std::string_view term, const std::vector<std::filesystem::path>& directories);

/// The description the sink should use: TERM's description file when it reads well, else the
/// built-in one when the console is mintty; none without TERM, and none for the console attribute
/// sink.
std::optional<TermDescription> choose_term_description(const TermSearch& search);

/// The console sink of a run or listing. It reads the console's colours when it is made, but looks
/// for the terminal's description only when a colour is first asked for: a run that colours nothing
/// (its output is not a terminal) never reads the terminfo database. Writes and flushes go straight
/// to the output, as they do through either sink it chooses.
class DeferredConsoleSink final : public ConsoleSink {
 public:
  /// `output` and `console` must outlive the sink.
  DeferredConsoleSink(TermSearch search, ByteOutput& output, ConsoleAttributes& console);

  Result<Unit, Error> write_all(std::string_view bytes) override;
  Result<Unit, Error> flush() override;
  Result<bool, Error> set_foreground(std::uint32_t color) override;
  Result<bool, Error> reset_color() override;

  /// A TerminfoSink over the chosen description, else the ConsoleAttributeSink; chosen on the
  /// first call, the same sink on every later one.
  ConsoleSink& chosen();

 private:
  TermSearch search_;
  ByteOutput& output_;
  ConsoleAttributeSink console_sink_;
  std::unique_ptr<ConsoleSink> terminfo_sink_;
  bool chosen_ = false;
};

std::unique_ptr<DeferredConsoleSink> open_console_sink(const TermSearch& terminal,
                                                       ByteOutput& output,
                                                       ConsoleAttributes& console);

/// The sink for standard output, made once per run or listing. Never null; it cannot fail.
std::unique_ptr<DeferredConsoleSink> open_console_sink(const TermSearch& terminal);

}  // namespace gz
