// Blessing golden files: an atomic replace when the content changes, and the run's list of changes.
#include "tests/golden_bless.hpp"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "common/utf8.hpp"
#include "platform/ending_signals.hpp"
#include "platform/file.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"

namespace gz::golden {
namespace {

// Replaces golden files whose content differs from a run's and keeps a process-wide list of those
// changes behind a mutex. Each entry is added after its file was replaced, and the summary is
// built from a sorted copy of the list.
struct Changes {
  std::mutex lock;
  std::vector<BlessedFile> files;
};

// The function-local static is built on first use, which the language makes safe between threads.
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

// A file's content, or none when it cannot be read (it is missing, as a rule).
std::optional<std::string> content_of(const std::filesystem::path& path) {
  auto read = platform::read_file(path);
  if (!read) return std::nullopt;
  return std::move(*read);
}

Error changed_meanwhile(const std::filesystem::path& path) {
  return platform::error_of_kind(std::errc::device_or_resource_busy,
                                 "it changed since the run read it, and is left as it is",
                                 platform::path_text(path));
}

}  // namespace

Result<Unit, Error> bless_file(const std::filesystem::path& path, std::string_view content,
                               GoldenForm form, const std::optional<std::string>& read,
                               std::string_view note) {
  // What is not a regular file is neither read (a FIFO would never end) nor replaced.
  if (auto refused = platform::refuse_all_but_file(path); !refused) return refused;
  const std::optional<std::string> now = content_of(path);
  if (now == content) return Unit{};
  if (now != read) return Err{changed_meanwhile(path)};
  if (auto refused = platform::refuse_read_only(path); !refused) return refused;

  auto replacement = platform::FileReplacement::create(path);
  if (!replacement) return Err{replacement.error()};
  if (auto written = replacement->write_all(content); !written) return written;
  Result<Unit, Error> committed = Unit{};
  const bool in_time = platform::unless_ending_signal([&] {
    // Looked at once more, as late as can be: an edit while the new file was written stays.
    if (content_of(path) != read) {
      committed = Err{changed_meanwhile(path)};
      return;
    }
    committed = replacement->commit();
    if (!committed) return;
    const std::lock_guard<std::mutex> hold(changes().lock);
    changes().files.push_back({platform::path_text(path), shown(now, form),
                               shown(std::string(content), form), std::string(note)});
  });
  if (!in_time) {
    return Err{platform::error_of_kind(std::errc::interrupted,
                                       "the run is ending by a signal: nothing more is blessed",
                                       platform::path_text(path))};
  }
  return committed;
}

Result<Unit, Error> bless_file(const std::filesystem::path& path, std::string_view content,
                               GoldenForm form) {
  // Read as the comparison reads it: what is no regular file gives none, and is refused there.
  return bless_file(path, content, form, content_of(path));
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

std::string summary_of_blessing() {
  return blessing_summary(blessed_files());
}

std::string blessing_summary(const std::vector<BlessedFile>& files) {
  if (files.empty()) return "no golden file changed by blessing\n";
  std::string text = "golden files changed by blessing:\n";
  for (const BlessedFile& file : files) {
    text += "  " + file.path + ": " + file.old_value + " -> " + file.new_value;
    if (!file.note.empty()) text += " (" + file.note + ")";
    text += '\n';
  }
  return text;
}

}  // namespace gz::golden
