// The interpreter of parameterised strings: a stack machine over the %-codes of the string.
#include "runner/console/parameterized_string.hpp"

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace gz {
namespace {

using Failure = Err<std::string>;

// Widths and precisions beyond this are refused, so that a string cannot ask for huge output.
constexpr std::size_t kMaxField = 4096;

// Compares with plain ASCII digits, so a byte above 127, which may be negative as a char, just
// fails the test.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Keeps the low 32 bits and reads them as a signed number, so 2147483648, one past the largest,
// becomes -2147483648.
std::int32_t wrap(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

/// The printf-style conversion %[[:]flags][width[.precision]][doxXs].
struct FieldSpec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  std::size_t width = 0;
  // Empty means none was given, which is not the same as 0: a given 0 prints the number 0 as no
  // digits and cuts a text to nothing.
  std::optional<std::size_t> precision;
  char conversion = 'd';
};

// Builds the digits from the lowest up; the do loop runs at least once, so that 0 gives "0" and
// not an empty text.
std::string digits_of(std::uint64_t value, unsigned base, bool upper) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), symbols[value % base]);
    value /= base;
  } while (value != 0);
  return digits;
}

// Zeros go between prefix and body, spaces outside both: "-" and "5" in width 4 give "-005" with
// zero_pad and "  -5" without. A left-aligned field ignores zero_pad, and text longer than the
// width is not cut.
std::string pad(std::string prefix, std::string body, const FieldSpec& spec, bool zero_pad) {
  const std::size_t length = prefix.size() + body.size();
  if (length >= spec.width) return prefix + body;
  const std::size_t fill = spec.width - length;
  if (spec.left) return prefix + body + std::string(fill, ' ');
  if (zero_pad) return prefix + std::string(fill, '0') + body;
  return std::string(fill, ' ') + prefix + body;
}

std::string format_number(std::int32_t value, const FieldSpec& spec) {
  std::string prefix;
  std::uint64_t magnitude = 0;
  unsigned base = 10;
  if (spec.conversion == 'd') {
    // Widened before negating, because the positive counterpart of -2147483648 does not fit in 32
    // bits.
    magnitude = value < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                          : static_cast<std::uint64_t>(value);
    if (value < 0) {
      prefix = "-";
    } else if (spec.plus) {
      prefix = "+";
    } else if (spec.space) {
      prefix = " ";
    }
  } else {
    // Unsigned conversions see the number's 32 bits.
    magnitude = static_cast<std::uint32_t>(value);
    base = spec.conversion == 'o' ? 8 : 16;
  }
  std::string digits = digits_of(magnitude, base, spec.conversion == 'X');
  if (spec.precision) {
    // Precision is the least count of digits: 7 with precision 3 gives "007".
    if (*spec.precision == 0 && magnitude == 0) digits.clear();
    if (digits.size() < *spec.precision) digits.insert(0, *spec.precision - digits.size(), '0');
  }
  if (spec.alternate) {
    // The octal mark is a leading zero digit, so one that precision already supplied counts: 8
    // gives "010" with # alone and also with # and precision 3.
    if (spec.conversion == 'o' && (digits.empty() || digits[0] != '0')) {
      // One character, not a literal: GCC 12 at -O3 warns falsely (-Wrestrict) about the latter.
      digits.insert(digits.begin(), '0');
    }
    if (spec.conversion == 'x' && magnitude != 0) prefix = "0x";
    if (spec.conversion == 'X' && magnitude != 0) prefix = "0X";
  }
  // A precision switches the zero flag off: "%05.3d" turns 7 into "  007".
  return pad(prefix, digits, spec, spec.zero && !spec.precision);
}

std::string format_text(const std::string& text, const FieldSpec& spec) {
  std::string body = text;
  // Precision counts bytes here, not characters.
  if (spec.precision && body.size() > *spec.precision) body.resize(*spec.precision);
  return pad({}, body, spec, false);
}

/// Checks that every %; closes a %? and that %t and %e stand inside one; skips %% and %'c' so
/// that their characters are not taken for codes.
std::optional<std::string> check_conditionals(std::string_view s) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%' || i + 1 >= s.size()) continue;
    const char code = s[++i];
    if (code == '\'') {
      // From the opening quote this reaches the closing one, and the loop's own step passes it.
      i += 2;
    } else if (code == '?') {
      ++depth;
    } else if (code == ';') {
      if (depth == 0) return "%; without %?";
      --depth;
    } else if ((code == 't' || code == 'e') && depth == 0) {
      return std::string("%") + code + " outside a conditional";
    }
  }
  // A conditional still open at the end is closed by it, as descriptions in use have it.
  return std::nullopt;
}

// One expansion in progress. The methods share at_, the place in the string; codes move values
// between parameters, variables and stack_, and out_ gathers the result. A Problem that holds a
// text ends the run, an empty one lets it go on.
class Expansion {
 public:
  Expansion(std::string_view s, std::span<const TermValue> parameters, TermStaticVariables& statics)
      : s_(s), statics_(statics) {
    for (std::size_t i = 0; i < parameters.size() && i < parameters_.size(); ++i) {
      parameters_[i] = parameters[i];
    }
  }

  Result<std::string, std::string> run() {
    // Checked before anything is expanded, so step() can treat %? and %; as nothing to do and
    // needs no count of open conditionals.
    if (auto broken = check_conditionals(s_)) return Failure{*broken};
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c != '%') {
        out_ += c;
        continue;
      }
      if (auto failed = step(); failed) return Failure{*failed};
    }
    // Moves the result out, so an Expansion is good for one run.
    return std::move(out_);
  }

 private:
  using Problem = std::optional<std::string>;

  // Carries out one code; on entry at_ is just past its %.
  Problem step() {
    // A lone % at the end stands for nothing.
    if (at_ >= s_.size()) return {};
    const char code = s_[at_++];
    switch (code) {
      case '%':
        out_ += '%';
        return {};
      case 'c': {
        std::int32_t value = 0;
        if (auto failed = pop_number(value)) return failed;
        // Keeps the low 8 bits: 321 writes "A", and 0 writes a zero byte.
        out_ += static_cast<char>(static_cast<unsigned char>(value));
        return {};
      }
      case 's': {
        std::string text;
        if (auto failed = pop_text(text)) return failed;
        out_ += text;
        return {};
      }
      case 'd':
      case 'o':
      case 'x':
      case 'X': {
        FieldSpec spec;
        spec.conversion = code;
        return write_field(spec);
      }
      case ':':
      case '#':
      case ' ':
      case '.':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        // Steps back so that printf_field() sees this character too: in "%02d" the 0 is a flag.
        // Since %- and %+ are arithmetic, those two flags must follow a colon, as in "%:-5d".
        --at_;
        return printf_field();
      case 'p': {
        if (at_ >= s_.size() || s_[at_] < '1' || s_[at_] > '9') return "%p needs 1 to 9";
        // Pushes a copy, so a parameter can be used repeatedly.
        stack_.push_back(parameters_[static_cast<std::size_t>(s_[at_++] - '1')]);
        return {};
      }
      case 'P':
      case 'g': {
        if (at_ >= s_.size()) return "variable name missing";
        const char name = s_[at_++];
        TermValue* variable = nullptr;
        // Lower-case variables belong to this expansion; upper-case ones live in the caller's
        // array and outlast it.
        if (name >= 'a' && name <= 'z') variable = &dynamic_[static_cast<std::size_t>(name - 'a')];
        if (name >= 'A' && name <= 'Z') variable = &statics_[static_cast<std::size_t>(name - 'A')];
        if (variable == nullptr) return "bad variable name";
        if (code == 'g') {
          stack_.push_back(*variable);
          return {};
        }
        // Storing takes the value off the stack; with nothing there the variable becomes 0.
        if (stack_.empty()) {
          *variable = 0;
          return {};
        }
        *variable = std::move(stack_.back());
        stack_.pop_back();
        return {};
      }
      case '\'': {
        // The byte between the quotes may be anything, even % or a quote; it is pushed as a number
        // from 0 to 255.
        if (at_ + 1 >= s_.size() || s_[at_ + 1] != '\'') return "unfinished character constant";
        stack_.push_back(static_cast<std::int32_t>(static_cast<unsigned char>(s_[at_])));
        at_ += 2;
        return {};
      }
      case '{':
        return integer_constant();
      case 'l': {
        std::string text;
        if (auto failed = pop_text(text)) return failed;
        stack_.push_back(static_cast<std::int32_t>(
            std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max())));
        return {};
      }
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '>':
      case '<':
      case 'A':
      case 'O':
        return binary(code);
      case '!':
      case '~': {
        std::int32_t value = 0;
        if (auto failed = pop_number(value)) return failed;
        // For 5, %! gives 0 and %~ gives -6.
        stack_.push_back(code == '!' ? static_cast<std::int32_t>(value == 0) : ~value);
        return {};
      }
      case 'i':
        // Changes the parameters themselves: a later %p1 or %p2 sees the new number, a value
        // already pushed does not, and a second %i adds one more. Texts stay as they are.
        for (std::size_t i = 0; i < 2; ++i) {
          if (auto* number = std::get_if<std::int32_t>(&parameters_[i])) {
            *number = wrap(static_cast<std::int64_t>(*number) + 1);
          }
        }
        return {};
      case '?':
      case ';':
        return {};
      case 't': {
        std::int32_t condition = 0;
        if (auto failed = pop_number(condition)) return failed;
        // Zero continues after this conditional's next %e, or after its %; when there is none.
        // What follows %e may hold a test and %t of its own, which is how else-if chains work.
        if (condition == 0) skip(true);
        return {};
      }
      case 'e':
        // Reached at the end of a part that ran: the rest of the chain is skipped.
        skip(false);
        return {};
      default:
        return std::string("unknown code %") + code;
    }
  }

  /// Moves past the %e (when `to_else`) or %; that belongs to the current conditional, or to the
  /// end of a string that leaves it open.
  void skip(bool to_else) {
    // Counts conditionals opened during the skip, whose %e and %; must not end it. From
    // "x%?%p1%ty%ez%;%ew%;" a skip to the else part stops just before "w".
    std::size_t depth = 0;
    while (at_ < s_.size()) {
      if (s_[at_++] != '%' || at_ >= s_.size()) continue;
      const char code = s_[at_++];
      if (code == '\'') {
        // A constant cut short can leave at_ beyond the end, so tests for the end must use < or
        // >=, not equality.
        at_ += 2;
      } else if (code == '?') {
        ++depth;
      } else if (code == ';') {
        if (depth == 0) return;
        --depth;
      } else if (code == 'e' && to_else && depth == 0) {
        return;
      }
    }
  }

  Problem printf_field() {
    FieldSpec spec;
    // No bounds check is needed: step() has put at_ back on a character it had read.
    if (s_[at_] == ':') ++at_;
    for (; at_ < s_.size(); ++at_) {
      const char flag = s_[at_];
      if (flag == '-') {
        spec.left = true;
      } else if (flag == '+') {
        spec.plus = true;
      } else if (flag == ' ') {
        spec.space = true;
      } else if (flag == '#') {
        spec.alternate = true;
      } else if (flag == '0') {
        spec.zero = true;
      } else {
        break;
      }
    }
    // Leading zeros are already taken as flags: "08" means zero flag and width 8, while "10" is
    // width 10.
    if (auto failed = read_count(spec.width)) return failed;
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      std::size_t precision = 0;
      if (auto failed = read_count(precision)) return failed;
      // A dot without digits gives precision 0.
      spec.precision = precision;
    }
    if (at_ >= s_.size()) return "unfinished conversion";
    spec.conversion = s_[at_++];
    if (spec.conversion != 'd' && spec.conversion != 'o' && spec.conversion != 'x' &&
        spec.conversion != 'X' && spec.conversion != 's') {
      return "unknown conversion";
    }
    return write_field(spec);
  }

  // Having no digits is no failure and gives 0. Testing after each digit lets 4096 pass, refuses
  // 4097 and stops long before count could overflow.
  Problem read_count(std::size_t& count) {
    count = 0;
    while (at_ < s_.size() && is_digit(s_[at_])) {
      count = count * 10 + static_cast<std::size_t>(s_[at_++] - '0');
      if (count > kMaxField) return "field too wide";
    }
    return {};
  }

  // Serves both the short codes such as %d and full fields; the conversion decides which kind of
  // value must be on top of the stack.
  Problem write_field(const FieldSpec& spec) {
    if (spec.conversion == 's') {
      std::string text;
      if (auto failed = pop_text(text)) return failed;
      out_ += format_text(text, spec);
      return {};
    }
    std::int32_t value = 0;
    if (auto failed = pop_number(value)) return failed;
    out_ += format_number(value, spec);
    return {};
  }

  // Reads the digits and closing brace of %{...}. There is no sign, so "%{-1}" fails.
  Problem integer_constant() {
    std::int64_t value = 0;
    const std::size_t start = at_;
    while (at_ < s_.size() && is_digit(s_[at_])) {
      value = value * 10 + (s_[at_++] - '0');
      if (value > std::numeric_limits<std::int32_t>::max()) return "constant too large";
    }
    if (at_ == start || at_ >= s_.size() || s_[at_] != '}') return "bad integer constant";
    ++at_;
    stack_.push_back(static_cast<std::int32_t>(value));
    return {};
  }

  Problem binary(char code) {
    std::int32_t right = 0;
    std::int32_t left = 0;
    // The top of the stack is the right operand: "%p1%p2%-" is the first parameter minus the
    // second. With one value, "%{5}%-" gives -5, the missing left side being 0.
    if (auto failed = pop_number(right)) return failed;
    if (auto failed = pop_number(left)) return failed;
    // 64 bits hold every result before wrap() cuts it, even -2147483648 divided by -1.
    const std::int64_t x = left;
    const std::int64_t y = right;
    std::int64_t result = 0;
    switch (code) {
      case '+':
        result = x + y;
        break;
      case '-':
        result = x - y;
        break;
      case '*':
        result = x * y;
        break;
      case '/':
      case 'm':
        if (y == 0) return "division by zero";
        // Rounds towards zero: -7 and 2 give -3, with remainder -1.
        result = code == '/' ? x / y : x % y;
        break;
      case '&':
        result = x & y;
        break;
      case '|':
        result = x | y;
        break;
      case '^':
        result = x ^ y;
        break;
      case '=':
        result = x == y;
        break;
      case '>':
        result = x > y;
        break;
      case '<':
        result = x < y;
        break;
      case 'A':
        result = x != 0 && y != 0;
        break;
      case 'O':
        result = x != 0 || y != 0;
        break;
    }
    stack_.push_back(wrap(result));
    return {};
  }

  // An empty stack gives 0 or the empty text: descriptions in use rely on it (a "%!" meant as
  // text, say).
  Problem pop_number(std::int32_t& value) {
    value = 0;
    if (stack_.empty()) return {};
    const auto* number = std::get_if<std::int32_t>(&stack_.back());
    // The value is neither converted nor removed; the callers pass the failure on, which ends the
    // expansion.
    if (number == nullptr) return "text where a number belongs";
    value = *number;
    stack_.pop_back();
    return {};
  }

  Problem pop_text(std::string& text) {
    text.clear();
    if (stack_.empty()) return {};
    auto* found = std::get_if<std::string>(&stack_.back());
    if (found == nullptr) return "number where a text belongs";
    text = std::move(*found);
    stack_.pop_back();
    return {};
  }

  std::string_view s_;
  std::size_t at_ = 0;
  std::array<TermValue, 9> parameters_{};
  // The variables a to z, each the number 0 at the start of an expansion.
  std::array<TermValue, 26> dynamic_{};
  TermStaticVariables& statics_;
  std::vector<TermValue> stack_;
  std::string out_;
};

}  // namespace

// Stack and lower-case variables start afresh in every call. Static variables set before a failure
// keep their new values.
Result<std::string, std::string> expand_parameterized(std::string_view capability,
                                                      std::span<const TermValue> parameters,
                                                      TermStaticVariables& static_variables) {
  return Expansion(capability, parameters, static_variables).run();
}

}  // namespace gz
