// Reading a case file: its settings, its steps and what each step must give.
#include "tests/case_files/case_parser.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/visible_text.hpp"
#include "tests/case_files/case_syntax.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/suite_settings.hpp"

namespace gz::golden::case_files {
namespace {

// Which block the indented lines that follow belong to: the step's last expectation, or the
// content of the case's last put.
enum class Open { None, Expectation, HomePut };

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Parser {
 public:
  // Every error of the file, in the order of its lines, so that one run names them all.
  Result<CaseFile, std::vector<CaseError>> parse(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
      errors_.push_back(CaseError{1, "a byte order mark: save the file as UTF-8 without one"});
      text.remove_prefix(kByteOrderMark.size());
    }
    split_lines(text);
    for (std::size_t index = 0; index < file_.lines.size(); ++index) {
      line_number_ = index + 1;
      error_line_.reset();
      if (auto read = read_checked_line(file_.lines[index]); !read) {
        add_error(error_line_.value_or(line_number_), std::move(read.error()));
      }
    }
    close_block();
    if (!file_.puts.empty() && file_.puts.back().before_step == file_.steps.size() &&
        !file_.steps.empty()) {
      add_error(file_.puts.back().line,
                "a home put after the last step, where nothing runs after it");
    }
    // Of the whole file: after what its lines say.
    if (file_.steps.empty() && !any_step_) {
      errors_.push_back(CaseError{1, "the case has no step (a line \"  $ zib ARGS\")"});
    }
    if (!errors_.empty()) return Err{std::move(errors_)};
    return std::move(file_);
  }

 private:
  void split_lines(std::string_view text) {
    file_.ends_with_line_feed = text.empty() || text.back() == '\n';
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      std::string_view line = text.substr(at, end - at);
      // A checkout that turned line feeds into CRLF reads the same.
      if (line.ends_with('\r')) {
        line.remove_suffix(1);
        if (at == 0 && end < text.size()) file_.crlf = true;
      }
      file_.lines.emplace_back(line);
      at = end + 1;
    }
  }

  // Kept in the order of their lines, each after those of its line found before it (an error
  // about an earlier line, such as a header found empty, may be found later).
  void add_error(std::size_t line, std::string message) {
    const auto at = std::upper_bound(errors_.begin(), errors_.end(), line,
                                     [](std::size_t l, const CaseError& e) { return l < e.line; });
    errors_.insert(at, CaseError{line, std::move(message)});
  }

  // A line read after the checks that concern its shape alone (a tab in its indent, an empty
  // line inside a block), and with the bookkeeping that lets the lines after an error be read
  // as if it were not there.
  Result<Unit, std::string> read_checked_line(std::string_view line) {
    const std::size_t spaces = std::min(line.find_first_not_of(' '), line.size());
    const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
    if (spaces < 4 && spaces < line.size() && line[spaces] == '\t' && !blank) {
      const std::string_view rest = line.substr(line.find_first_not_of(" \t"));
      if (open_ != Open::None && !looks_like_step_line(rest)) {
        ++open_count_;  // a line of the open block, which is not empty then
      } else {
        // The line is not read: what its block's lines belong to is unknown, so they are not
        // read either.
        close_block();
        skip_block_ = true;
      }
      return Err{std::string("a tab: indent with spaces")};
    }
    if (line.starts_with("    ") && !(blank && open_ == Open::None)) {
      if (skip_block_) return Unit{};
      if (open_ == Open::None && after_blank_) {
        // A block that an empty line ended, then more of it: the empty line was meant as an
        // empty output line.
        const Suspended suspended = *after_blank_;
        after_blank_.reset();
        open_ = suspended.open;
        open_kind_ = suspended.kind;
        open_line_ = suspended.line;
        open_count_ = suspended.count;
        error_line_ = suspended.blank_line;
        ++open_count_;
        (void)read_line(line);
        return Err{std::string(
            "an empty line ends a block: an empty output line is written \"     (esc)\" (the "
            "empty text, with escapes)")};
      }
      // A line of the open block, even one with an error: the block is not empty.
      if (open_ != Open::None) ++open_count_;
      return read_line(line);
    }
    if (blank) {
      if (open_ != Open::None) {
        after_blank_ = Suspended{open_, open_kind_, open_line_, open_count_, line_number_};
        open_ = Open::None;
        return Unit{};
      }
      if (after_blank_) return Unit{};
      return read_line(line);
    }
    skip_block_ = false;
    if (after_blank_) {
      const Suspended suspended = *after_blank_;
      after_blank_.reset();
      if (suspended.count == 0 && is_list(suspended.open, suspended.kind)) {
        add_error(suspended.line, empty_header_message(*suspended.kind));
      }
    }
    return read_line(line);
  }

  // Whether the text after a line's indent reads as a line of a step or a setting, not as a
  // line of a block.
  static bool looks_like_step_line(std::string_view rest) {
    if (rest.starts_with('$') || rest.starts_with('<') || rest.starts_with('%') ||
        rest.starts_with("exit")) {
      return true;
    }
    for (const ExpectationKind& kind : expectation_kinds()) {
      if (!kind.takes_path() && rest == kind.header) return true;
    }
    return false;
  }

  // A header whose lines are a list, which checks nothing without one (a whole output, a whole
  // file and a put's content may be empty).
  static bool is_list(Open open, const ExpectationKind* kind) {
    return open == Open::Expectation && kind->is_list();
  }

  static std::string empty_header_message(const ExpectationKind& kind) {
    return "an empty " + in_quotes(kind.named) +
           ": it checks nothing; write what it takes below it, indented four spaces";
  }

  // Opens the block of the header on the current line.
  void open_block(Open open, const ExpectationKind* kind = nullptr) {
    open_ = open;
    open_kind_ = kind;
    open_line_ = line_number_;
    open_count_ = 0;
  }

  // Ends the open block; a has:, lacks: or home header without a line below it is an error.
  void close_block() {
    if (is_list(open_, open_kind_) && open_count_ == 0) {
      add_error(open_line_, empty_header_message(*open_kind_));
    }
    if (after_blank_ && is_list(after_blank_->open, after_blank_->kind) &&
        after_blank_->count == 0) {
      add_error(after_blank_->line, empty_header_message(*after_blank_->kind));
    }
    after_blank_.reset();
    open_ = Open::None;
  }

  Result<Unit, std::string> read_line(std::string_view line) {
    // What runs and what is compared is what the file shows: a control byte in it is refused,
    // never passed on (a NUL would cut a word short, a lone CR hide what precedes it).
    if (line.starts_with("  ")) {
      if (const auto control = control_byte(line)) {
        auto error = control_error(line, *control);
        if (!line.starts_with("    ") && line.substr(2).starts_with('$')) {
          // The step is there, so that its lines read as its own.
          close_block();
          (void)step({});
          skip_block_ = false;
        }
        return error;
      }
    }
    const bool blank = line.find_first_not_of(' ') == std::string_view::npos;
    if (line.starts_with("    ")) {
      if (open_ == Open::None) {
        if (blank) return prose();
        return Err{std::string("an indented line that belongs to no block (stdout:, has:, ...)")};
      }
      return block_line(line.substr(4));
    }
    if (!line.starts_with("  ") || blank) return prose();
    if (line[2] == ' ') return Err{std::string("indented three spaces: blocks take four")};
    close_block();
    const std::string_view rest = line.substr(2);
    if (rest.starts_with("%")) return setting(rest);
    if (rest == "$" || rest.starts_with("$ ")) return step(rest.substr(1));
    if (rest.starts_with("home put ")) return home_put(rest.substr(9));
    if (file_.steps.empty()) {
      return Err{in_quotes(shown(rest)) + " before the first step (\"  $ zib ARGS\")"};
    }
    if (put_after_step_ != 0) {
      return Err{in_quotes(shown(rest)) + " after a home put (line " +
                 std::to_string(put_after_step_) +
                 "): a put acts between steps, so the step's lines go above it"};
    }
    Step& current = file_.steps.back();
    current.last_line = line_number_;
    if (rest == "<" || rest.starts_with("< ")) {
      return input_line(current, rest);
    }
    if (rest.starts_with("exit")) return exit_line(current, rest);
    if (rest.starts_with("killed")) return killed_line(current, rest);
    return header(current, rest);
  }

  // A "<" line: a line of the step's input; " (no-eol)" on the last one ends the input without a
  // line feed.
  Result<Unit, std::string> input_line(Step& current, std::string_view rest) {
    if (current.input_ends) {
      return Err{std::string("a \"<\" line after the (no-eol) one, which ends the input")};
    }
    std::string_view text = rest.size() > 2 ? rest.substr(2) : std::string_view();
    const bool escaped = strip_suffix(text, kEscSuffix);
    const bool no_eol = strip_suffix(text, kNoEolSuffix);
    auto bytes = unescape(text, escaped);
    if (!bytes) return Err{std::move(bytes.error())};
    current.input += *bytes;
    if (no_eol) {
      current.input_ends = true;
    } else {
      current.input += '\n';
    }
    return Unit{};
  }

  Result<Unit, std::string> control_error(std::string_view line, char control) const {
    std::string message =
        "a control byte (" + visible_text(std::string_view(&control, 1)) + ") in the line";
    const std::string_view rest = line.substr(2);
    const bool in_block = line.starts_with("    ") && open_ != Open::None;
    if (in_block && open_ == Open::Expectation && open_kind_->subject == Subject::HomePath) {
      message += ": a home path cannot hold one";
    } else if (rest.starts_with("home ") || rest.starts_with("%cwd")) {
      message += ": a home path cannot hold one";
    } else if (in_block || rest.starts_with("<")) {
      message += ": write it as an escape, in a line that ends with \" (esc)\"";
    } else if (rest.starts_with("$")) {
      message += ": a step's words cannot hold one";
    } else if (rest.starts_with("%env ")) {
      message += ": a variable's value cannot hold one";
    }
    return Err{std::move(message)};
  }

  Result<Unit, std::string> prose() {
    close_block();
    return Unit{};
  }

  Result<Unit, std::string> setting(std::string_view rest) {
    if (!file_.steps.empty()) {
      return Err{in_quotes(shown(rest)) + " after a step: settings go before the first one"};
    }
    const std::size_t space = rest.find(' ');
    const std::string_view name = rest.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (name == "%env") {
      const std::size_t equals = value.find('=');
      if (equals == std::string_view::npos) return Err{std::string("%env takes NAME=VALUE")};
      const std::string_view variable = value.substr(0, equals);
      if (auto good = check_variable_name(variable); !good) return Err{std::move(good.error())};
      if (!env_names_.emplace(variable).second) {
        return Err{"%env " + std::string(variable) + " set twice"};
      }
      if (removed_names_.contains(variable)) {
        return Err{"%env " + std::string(variable) + " and %env-remove " + std::string(variable) +
                   ": a variable is set or removed, not both"};
      }
      file_.env.emplace_back(variable, value.substr(equals + 1));
      return Unit{};
    }
    if (name == "%env-remove") {
      if (auto good = check_variable_name(value); !good) return Err{std::move(good.error())};
      if (env_names_.contains(value)) {
        return Err{"%env " + std::string(value) + " and %env-remove " + std::string(value) +
                   ": a variable is set or removed, not both"};
      }
      removed_names_.emplace(value);
      file_.env_removed.emplace_back(value);
      return Unit{};
    }
    if (name == "%timeout") {
      if (file_.timeout) return Err{std::string("a second %timeout")};
      const auto seconds = parse_timeout(value);
      if (!seconds) {
        return Err{"%timeout takes a positive number of seconds, not '" + shown(value) + "'"};
      }
      file_.timeout = *seconds;
      return Unit{};
    }
    if (name == "%ignore") {
      if (file_.ignore_reason) return Err{std::string("a second %ignore")};
      if (value.empty()) return Err{std::string("%ignore takes a reason")};
      file_.ignore_reason = std::string(value);
      return Unit{};
    }
    if (name == "%cwd") {
      if (file_.cwd) return Err{std::string("a second %cwd")};
      auto path = read_home_path(value);
      if (!path) return Err{std::move(path.error())};
      file_.cwd = std::move(path->text);
      return Unit{};
    }
    if (name == "%only") {
      if (file_.only) return Err{std::string("a second %only")};
      if (value != "linux" && value != "windows") {
        return Err{"%only takes linux or windows, not '" + shown(value) + "'"};
      }
      file_.only = std::string(value);
      return Unit{};
    }
    if (name == "%binary") {
      if (!value.empty()) return Err{std::string("%binary takes nothing")};
      if (file_.binary) return Err{std::string("a second %binary")};
      file_.binary = true;
      return Unit{};
    }
    return Err{"unknown setting " + shown(name) +
               " (known: %env, %env-remove, %timeout, %ignore, %binary, %cwd, %only)"};
  }

  Result<Unit, std::string> step(std::string_view command) {
    any_step_ = true;
    if (command.starts_with(' ')) command.remove_prefix(1);
    put_after_step_ = 0;
    // The step is there even when its words are wrong, so that its lines read as its own.
    Step next;
    next.line = line_number_;
    next.last_line = line_number_;
    next.command = std::string(command);
    auto words = split_words(command);
    // NAME=VALUE words before the tool, as a shell takes them: for this step alone.
    std::size_t first = 0;
    if (words) {
      for (; first < words->size(); ++first) {
        const std::string& word = (*words)[first];
        const std::size_t equals = word.find('=');
        if (equals == 0 || equals == std::string::npos) break;
        const std::string_view name(word.data(), equals);
        if (!std::all_of(name.begin(), name.end(), is_name_char)) break;
        if (name.front() >= '0' && name.front() <= '9') break;
        next.env.emplace_back(std::string(name), word.substr(equals + 1));
      }
      words->erase(words->begin(), words->begin() + static_cast<std::ptrdiff_t>(first));
    }
    if (words && !words->empty() && words->front() == "zib") {
      next.args.assign(words->begin() + 1, words->end());
    }
    file_.steps.push_back(std::move(next));
    if (!words) {
      std::string message = std::move(words.error());
      if (message.starts_with("no shell runs the step")) {
        message +=
            " (standard input is written as \"  < TEXT\" lines, a variable as \"  %env "
            "NAME=VALUE\")";
      }
      return Err{std::move(message)};
    }
    if (words->empty() || words->front() != "zib") {
      return Err{std::string("a step runs the tool: \"  $ zib ARGS\"")};
    }
    return Unit{};
  }

  // A step has one line that says how it ends: "exit N", "exit any" or "killed SIGNAME".
  static Result<Unit, std::string> first_ending_line(const Step& current) {
    if (current.exit_line == 0) return Unit{};
    return Err{"a second exit line in the step (the first is line " +
               std::to_string(current.exit_line) + ")"};
  }

  Result<Unit, std::string> exit_line(Step& current, std::string_view rest) {
    if (rest != "exit any" && !rest.starts_with("exit ")) {
      return Err{"unknown line " + in_quotes(shown(rest))};
    }
    if (auto first = first_ending_line(current); !first) return first;
    current.exit_line = line_number_;
    if (rest == "exit any") return Unit{};
    const std::string_view number = rest.substr(5);
    const auto code = parse_exit_code(number);
    // No white space around the number: what is written is what blessing writes.
    if (!code || number != std::to_string(*code)) {
      return Err{"exit takes a signed decimal number or \"any\", not '" + shown(number) + "'"};
    }
    current.exit_code = *code;
    return Unit{};
  }

  Result<Unit, std::string> killed_line(Step& current, std::string_view rest) {
    if (rest != "killed" && !rest.starts_with("killed ")) {
      return Err{"unknown line " + in_quotes(shown(rest))};
    }
    if (auto first = first_ending_line(current); !first) return first;
    const std::string_view name = rest.size() > 7 ? rest.substr(7) : std::string_view();
    if (!known_signal(name)) {
      return Err{"killed takes the name of a signal, such as SIGSEGV, not '" + shown(name) + "'"};
    }
    current.exit_line = line_number_;
    current.killed = std::string(name);
    return Unit{};
  }

  // "home put PATH:" (a file, its content below) or "home put PATH/" (a folder).
  Result<Unit, std::string> home_put(std::string_view written) {
    HomePut put;
    put.line = line_number_;
    put.before_step = file_.steps.size();
    std::string_view path = written;
    const bool file = strip_suffix(path, ":");
    if (!file && path.size() > 1 && path.ends_with('/')) {
      path.remove_suffix(1);
      put.folder = true;
    } else if (!file) {
      return Err{"home put takes PATH: (a file, its lines below) or PATH/ (a folder), not '" +
                 shown(written) + "'"};
    }
    if (auto good = check_home_path(path); !good) return Err{std::move(good.error())};
    put.path = std::string(path);
    if (file) open_block(Open::HomePut);
    if (!file_.steps.empty()) put_after_step_ = line_number_;
    file_.puts.push_back(std::move(put));
    return Unit{};
  }

  // The header of an expectation (expectation_kinds.hpp), which opens its block.
  Result<Unit, std::string> header(Step& current, std::string_view rest) {
    const auto match = match_header(rest);
    if (!match) {
      if (auto forms = path_header_forms(rest)) return Err{std::move(*forms)};
      // Its block's lines belong to nothing known: they are not read.
      skip_block_ = true;
      return Err{"unknown line " + in_quotes(shown(rest))};
    }
    const ExpectationKind& kind = *match->kind;
    if (kind.takes_path()) {
      if (auto good = check_home_path(match->path); !good) return Err{std::move(good.error())};
    }
    if (kind.once) {
      for (const Expectation& earlier : current.expectations) {
        if (earlier.kind != &kind) continue;
        return Err{"a second " + in_quotes(kind.header) + " in the step (the first is line " +
                   std::to_string(earlier.line) + ")"};
      }
    }
    Expectation expectation;
    expectation.kind = &kind;
    expectation.line = line_number_;
    expectation.path = std::string(match->path);
    expectation.block.line = line_number_;
    current.expectations.push_back(std::move(expectation));
    open_block(Open::Expectation, &kind);
    return Unit{};
  }

  // For a line that starts as the headers that take a path do ("home file ") but ends as none of
  // them: the error that lists their forms.
  static std::optional<std::string> path_header_forms(std::string_view rest) {
    std::string_view before;
    std::vector<std::string_view> forms;
    for (const ExpectationKind& kind : expectation_kinds()) {
      if (!kind.takes_path() || !rest.starts_with(kind.before_path())) continue;
      before = kind.before_path();
      forms.push_back(kind.header.substr(before.size()));
    }
    if (forms.empty()) return std::nullopt;
    std::string message(before.substr(0, before.size() - 1));
    message += " takes ";
    for (std::size_t i = 0; i < forms.size(); ++i) {
      if (i > 0) message += i + 1 == forms.size() ? " or " : ", ";
      message += forms[i];
    }
    message += ", not '" + shown(rest.substr(before.size())) + "'";
    return message;
  }

  // A content line of a home put: escapes and (no-eol) as in an output block, no patterns.
  Result<Unit, std::string> put_line(std::string_view written) {
    HomePut& put = file_.puts.back();
    if (put.ended) return Err{std::string("a line after the (no-eol) line, which ends the file")};
    std::string_view text = written;
    const bool escaped = strip_suffix(text, kEscSuffix);
    put.ended = strip_suffix(text, kNoEolSuffix);
    auto bytes = unescape(text, escaped);
    if (!bytes) return Err{std::move(bytes.error())};
    put.content += *bytes;
    if (!put.ended) put.content += '\n';
    return Unit{};
  }

  Result<Unit, std::string> block_line(std::string_view written) {
    if (open_ == Open::HomePut) return put_line(written);
    Step& current = file_.steps.back();
    current.last_line = line_number_;
    Expectation& open = current.expectations.back();
    if (open.kind->check == Check::Whole) {
      auto expected = read_expected_line(written);
      if (!expected) return Err{std::move(expected.error())};
      expected->line = line_number_;
      if (!open.block.lines.empty() && open.block.lines.back().no_eol) {
        return Err{std::string("a line after the (no-eol) line, which ends the output")};
      }
      open.block.lines.push_back(std::move(*expected));
      return Unit{};
    }
    if (open.kind->subject == Subject::HomePath) {
      auto path = read_home_path(written);
      if (!path) return Err{std::move(path.error())};
      path->line = line_number_;
      open.texts.push_back(std::move(*path));
      return Unit{};
    }
    std::string_view text = written;
    const bool escaped = strip_suffix(text, kEscSuffix);
    auto bytes = unescape(text, escaped);
    if (!bytes) return Err{std::move(bytes.error())};
    if (bytes->empty()) return Err{std::string("an empty text, which every output has")};
    open.texts.push_back(ListedText{line_number_, std::move(*bytes)});
    return Unit{};
  }

  CaseFile file_;
  std::size_t line_number_ = 0;
  // The line an error concerns when it is not the line being read: the empty line inside a block
  // that an indented line after it resumes.
  std::optional<std::size_t> error_line_;
  Open open_ = Open::None;
  // With Open::Expectation: the kind of the step's last expectation, whose block is open.
  const ExpectationKind* open_kind_ = nullptr;
  // The line of a home put that follows the current step, which closes it; 0 when none.
  std::size_t put_after_step_ = 0;
  // The open block's header line, and how many lines it has so far.
  std::size_t open_line_ = 0;
  std::size_t open_count_ = 0;
  // A block that an empty line ended: an indented line right after it was meant as its line.
  struct Suspended {
    Open open;
    const ExpectationKind* kind;
    std::size_t line;
    std::size_t count;
    std::size_t blank_line;
  };
  std::optional<Suspended> after_blank_;
  // The indented lines after a line that could not be read are not read either.
  bool skip_block_ = false;
  // Whether a step line was seen, even one with an error.
  bool any_step_ = false;
  std::vector<CaseError> errors_;
  // The names of the %env lines so far, to find one set twice at once.
  std::unordered_set<std::string_view> env_names_;
  std::unordered_set<std::string_view> removed_names_;
};

}  // namespace

Result<CaseFile, std::vector<CaseError>> read_case_file(std::string_view text) {
  return Parser().parse(text);
}

Result<CaseFile, CaseError> parse_case_file(std::string_view text) {
  auto file = read_case_file(text);
  if (!file) return Err{std::move(file.error().front())};
  return std::move(*file);
}

}  // namespace gz::golden::case_files
