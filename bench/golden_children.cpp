// The golden cases' children, noted while each case runs once.
#include "bench/golden_children.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/process.hpp"
#include "runner/vocabulary/failure.hpp"
#include "tests/golden_fixture.hpp"
#include "tests/golden_zib.hpp"

namespace gz::bench {
namespace {

// The path of `program`: itself when it names a folder, else the first match on PATH, as the
// child runner finds it on POSIX.
std::string program_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string_view folders = path == nullptr ? "" : path;
  while (!folders.empty()) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const std::string folder(folders.substr(0, end));
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  throw std::runtime_error("no " + program + " on PATH");
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::vector<GoldenTestWork> record_golden_work() {
  std::vector<GoldenTestWork> tests;
  for (const TestEntry& entry : golden::golden_tests()) {
    GoldenTestWork work;
    work.test = std::string(entry.name);
    work.golden_name = work.test.substr(std::string_view("golden_").size());
    const golden::ScopedRunObserver observer([&work](const platform::ChildSpec& spec) {
      FloorChild child;
      child.args.push_back(program_path(spec.program));
      child.args.insert(child.args.end(), spec.args.begin(), spec.args.end());
      for (const auto& [name, value] : spec.env) {
        if (name == "HOME") work.home = value;
        child.env.push_back(name + "=" + value);
      }
      child.own_group = spec.contained;
      work.children.push_back(std::move(child));
    });
    try {
      entry.function();
    } catch (const TestFailure& failure) {
      throw std::runtime_error(work.test + " fails (" + failure.message() +
                               "): the golden run's floors need a passing suite");
    }
    tests.push_back(std::move(work));
  }
  return tests;
}

std::vector<FloorChild> children_in(const GoldenTestWork& work, const std::string& home) {
  std::vector<FloorChild> children = work.children;
  for (FloorChild& child : children) {
    for (std::string& arg : child.args) replace_all(arg, work.home, home);
    for (std::string& entry : child.env) replace_all(entry, work.home, home);
  }
  return children;
}

}  // namespace gz::bench
