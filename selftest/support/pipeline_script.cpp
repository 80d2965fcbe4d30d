// Splitting the stand-in's pipeline into words by the POSIX shell's quoting rules.
#include "selftest/support/pipeline_script.hpp"

#include <cstddef>

namespace gz::selftest {
namespace {

// Cuts a script into words and pipe marks in one pass from left to right, then accepts the list
// only if it has the shape of one echo piped into one program. Either stage gives nullopt for what
// it does not take, so a caller never sees half a pipeline.
struct Word {
  std::string text;
  bool is_pipe = false;  // an unquoted '|'
};

std::optional<std::vector<Word>> split_words(std::string_view script) {
  std::vector<Word> words;
  std::string current;
  // Kept apart from the text so that '' still counts as a word, though an empty one.
  bool in_word = false;
  std::size_t at = 0;
  const auto finish = [&] {
    if (in_word) words.push_back(Word{current, false});
    current.clear();
    in_word = false;
  };
  while (at < script.size()) {
    const char c = script[at];
    if (c == ' ' || c == '\t') {
      finish();
      ++at;
    } else if (c == '|') {
      finish();
      words.push_back(Word{"|", true});
      ++at;
    } else if (c == '\'') {
      const std::size_t end = script.find('\'', at + 1);
      if (end == std::string_view::npos) return std::nullopt;  // quote not closed
      // Appends without ending the word, so adjoining pieces join: 'it'\''s' gives it, then ',
      // then s, one word it's.
      current += script.substr(at + 1, end - at - 1);
      in_word = true;
      at = end + 1;
    } else if (c == '\\') {
      if (at + 1 == script.size()) return std::nullopt;
      current += script[at + 1];
      in_word = true;
      at += 2;
    } else if (c == '"' || c == '$' || c == '`' || c == ';' || c == '&' || c == '<' || c == '>' ||
               c == '(' || c == ')' || c == '\n') {
      return std::nullopt;  // shell syntax beyond what the stand-in understands
    } else {
      current += c;
      in_word = true;
      ++at;
    }
  }
  finish();
  return words;
}

}  // namespace

std::optional<EchoPipeline> parse_echo_pipeline(std::string_view script) {
  const auto words = split_words(script);
  // The checks below index up to w[3], so fewer than four entries must be turned away first.
  if (!words || words->size() < 4) return std::nullopt;
  const auto& w = *words;
  if (w[0].is_pipe || w[0].text != "echo" || w[1].is_pipe || !w[2].is_pipe || w[3].is_pipe) {
    return std::nullopt;
  }
  EchoPipeline pipeline{w[1].text, w[3].text, {}};
  for (std::size_t i = 4; i < w.size(); ++i) {
    if (w[i].is_pipe) return std::nullopt;
    pipeline.args.push_back(w[i].text);
  }
  return pipeline;
}

}  // namespace gz::selftest
