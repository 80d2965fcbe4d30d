// The golden cases' children, noted while each case runs once.
#include "bench/golden_children.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "platform/process.hpp"
#include "runner/vocabulary/test_failure.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_zib.hpp"

namespace gz::bench {
namespace {

// The path of `program`: itself when it names a folder, else the first match on PATH, as the
// child runner finds it on POSIX.
std::string program_path(const std::string& program) {
  // A name with a slash is returned as it stands, without a check that the file exists.
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  // An unset PATH becomes an empty list, so the loop is skipped and the lookup ends in the throw.
  std::string_view folders = path == nullptr ? "" : path;
  while (!folders.empty()) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const std::string folder(folders.substr(0, end));
    // An empty entry means the current folder: with ":/usr/bin", "./" plus the name is tried
    // first.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // The last folder has no colon after it, so `end + 1` would pass the end of the view, which
    // remove_prefix does not allow.
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  throw std::runtime_error("no " + program + " on PATH");
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // An empty `from` matches at every position, so the loop would not end. children_in passes one
  // when no recorded child had a HOME.
  if (from.empty()) return;
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again without end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The saved work is a sequence of words, each written as its length, a colon and its bytes.
void put_word(std::ostream& out, std::string_view word) {
  // The length in front lets a word hold colons, line ends or nothing at all: "a:b" becomes
  // "3:a:b" and an empty word "0:".
  out << word.size() << ':' << word;
}

// The count goes first, as a word itself: {"a", "bc"} becomes "1:21:a2:bc".
void put_words(std::ostream& out, const std::vector<std::string>& words) {
  put_word(out, std::to_string(words.size()));
  for (const std::string& word : words) put_word(out, word);
}

// Reads the words back from a cursor that only moves forward. The format has no field names, so
// the calls must follow the order of the writes exactly.
class WordReader {
 public:
  explicit WordReader(std::string text) : text_(std::move(text)) {}

  bool done() const { return at_ == text_.size(); }

  std::string word() {
    const std::size_t colon = text_.find(':', at_);
    if (colon == std::string::npos) throw std::runtime_error("the saved golden work is damaged");
    const std::size_t size = std::stoull(text_.substr(at_, colon - at_));
    // Compared with what is left rather than added to the position first, so a huge length cannot
    // overflow; this also keeps `at_` within the text, which done() relies on.
    if (size > text_.size() - colon - 1) throw std::runtime_error("the saved golden work is cut");
    at_ = colon + 1 + size;
    return text_.substr(colon + 1, size);
  }

  std::vector<std::string> words() {
    std::vector<std::string> words(std::stoull(word()));
    for (std::string& each : words) each = word();
    return words;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<GoldenTestWork> record_golden_work() {
  std::vector<GoldenTestWork> tests;
  for (const TestEntry& entry : golden::golden_tests()) {
    GoldenTestWork work;
    work.test = std::string(entry.name);
    // Drops the first seven characters: "golden_help" gives "help", which whole_work compares with
    // the stems of the golden files.
    work.golden_name = work.test.substr(std::string_view("golden_").size());
    const golden::ScopedRunObserver observer([&work](const platform::ChildSpec& spec) {
      FloorChild child;
      // The lookup is done while recording, so the timed floors do not repeat it.
      child.args.push_back(program_path(spec.program));
      child.args.insert(child.args.end(), spec.args.begin(), spec.args.end());
      for (const auto& [name, value] : spec.env) {
        // A later child's HOME overwrites an earlier one, so one home is kept per test.
        if (name == "HOME") work.home = value;
        child.env.push_back(name + "=" + value);
      }
      child.own_group = spec.contained;
      work.children.push_back(std::move(child));
    });
    try {
      entry.function(entry.context);
    } catch (const TestFailure& failure) {
      throw std::runtime_error(work.test + " fails (" + failure.message() +
                               "): the golden run's floors need a passing suite");
    }
    tests.push_back(std::move(work));
  }
  return tests;
}

std::vector<FloorChild> children_in(const GoldenTestWork& work, const std::string& home) {
  // Works on a copy, so the same recording can serve every round with new homes.
  std::vector<FloorChild> children = work.children;
  for (FloorChild& child : children) {
    for (std::string& arg : child.args) replace_all(arg, work.home, home);
    for (std::string& entry : child.env) replace_all(entry, work.home, home);
  }
  return children;
}

void save_golden_work(const std::string& path, const std::vector<GoldenTestWork>& work) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const GoldenTestWork& test : work) {
    // The number of children closes the header, since the loader needs it to know where the next
    // test begins.
    put_words(out, {test.test, test.golden_name, test.home, std::to_string(test.children.size())});
    for (const FloorChild& child : test.children) {
      put_words(out, child.args);
      put_words(out, child.env);
      put_word(out, child.own_group ? "1" : "0");
    }
  }
  // Stream errors stick, so this one check also catches a failed open and earlier failed writes.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<GoldenTestWork> load_golden_work(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  WordReader reader(std::string(std::istreambuf_iterator<char>(in), {}));
  std::vector<GoldenTestWork> work;
  // The number of tests is not stored: the end of the text ends the list, and an empty file gives
  // no tests.
  while (!reader.done()) {
    const std::vector<std::string> fields = reader.words();
    if (fields.size() != 4) throw std::runtime_error("the saved golden work is damaged");
    GoldenTestWork& test = work.emplace_back();
    test.test = fields[0];
    test.golden_name = fields[1];
    test.home = fields[2];
    test.children.resize(std::stoull(fields[3]));
    // Must read in the order save_golden_work writes: arguments, environment, group flag.
    for (FloorChild& child : test.children) {
      child.args = reader.words();
      child.env = reader.words();
      child.own_group = reader.word() == "1";
    }
  }
  return work;
}

}  // namespace gz::bench
