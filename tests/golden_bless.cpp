// Blessing golden files: an atomic replace when the content changes, and the run's list of changes.
#include "tests/golden_bless.hpp"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <tuple>

#include "common/utf8.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"

namespace gz::golden {
namespace {

struct Changes {
  std::mutex lock;
  std::vector<BlessedFile> files;
};

Changes& changes() {
  static Changes instance;
  return instance;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
  const std::size_t begin = text.find_first_not_of(kWhiteSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kWhiteSpace) - begin + 1);
}

std::string shown(const std::optional<std::string>& content, GoldenForm form) {
  if (!content) return "(missing)";
  if (form == GoldenForm::Bytes) {
    return std::to_string(content->size()) + (content->size() == 1 ? " byte" : " bytes");
  }
  const std::string text = decode_lossy(trimmed(*content));
  return text.empty() ? "(empty)" : text;
}

}  // namespace

Result<Unit, Error> bless_file(const std::filesystem::path& path, std::string_view content,
                               GoldenForm form) {
  // What is not a regular file is neither read (a FIFO would never end) nor replaced.
  if (auto refused = platform::refuse_all_but_file(path); !refused) return refused;
  std::optional<std::string> old_content;
  if (auto read = platform::read_file(path)) old_content = std::move(*read);
  if (old_content == content) return Unit{};

  if (auto written = platform::replace_file_content(path, content); !written) return written;
  const std::lock_guard<std::mutex> hold(changes().lock);
  changes().files.push_back(
      {platform::path_text(path), shown(old_content, form), shown(std::string(content), form)});
  return Unit{};
}

std::vector<BlessedFile> blessed_files() {
  std::vector<BlessedFile> files;
  {
    const std::lock_guard<std::mutex> hold(changes().lock);
    files = changes().files;
  }
  // By path, and the changes of one file in the order they were made. A plain sort over the
  // places: the standard library's stable sort calls a function that newer compilers warn of.
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&files](std::size_t a, std::size_t b) {
    return std::tie(files[a].path, a) < std::tie(files[b].path, b);
  });
  std::vector<BlessedFile> sorted;
  sorted.reserve(files.size());
  for (const std::size_t at : order) sorted.push_back(std::move(files[at]));
  return sorted;
}

std::string blessing_summary(const std::vector<BlessedFile>& files) {
  if (files.empty()) return "no golden file changed by blessing\n";
  std::string text = "golden files changed by blessing:\n";
  for (const BlessedFile& file : files) {
    text += "  " + file.path + ": " + file.old_value + " -> " + file.new_value + "\n";
  }
  return text;
}

}  // namespace gz::golden
