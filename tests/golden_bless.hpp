// Blessing: writing what the tool really did into the golden files, and the list of the files that
// changed, which the suite prints when the run ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz::golden {

/// One golden file that blessing changed: its path as the suite names it, and its old and new
/// value as the summary shows them.
struct BlessedFile {
  std::string path;
  std::string old_value;
  std::string new_value;
  /// What the summary says of it besides (empty, or such as that a block was too big to align).
  std::string note;

  friend bool operator==(const BlessedFile&, const BlessedFile&) = default;
};

/// How a golden file's content reads in the summary.
enum class GoldenForm {
  Number,  // its text without surrounding white space ("(missing)", "(empty)")
  Bytes,   // its length ("13 bytes")
};

/// Writes `content` into the golden file `path` unless it holds exactly that already: first into a
/// new file beside it, which then takes its place in one step, so that no reader ever sees a part;
/// the file keeps its permissions and, where the process may set it, its owner. `read` is what the
/// file held when the run read it (none: it was missing); a file that holds anything else by the
/// time it would be replaced changed meanwhile, and is refused. So is a read-only file. The new
/// file takes the place of the old only while no ending signal has come: a test that the signal
/// cut off blesses nothing. A change is remembered for the summary. Gives the error of a step that
/// failed, or of the refusal, naming the file, after removing the new file. `note`, when not
/// empty, follows the file's line in the summary, in parentheses.
Result<Unit, Error> bless_file(const std::filesystem::path& path, std::string_view content,
                               GoldenForm form, const std::optional<std::string>& read,
                               std::string_view note = {});
/// The same for a file that is read first, here.
Result<Unit, Error> bless_file(const std::filesystem::path& path, std::string_view content,
                               GoldenForm form);

/// The files changed so far in this process, sorted by path.
std::vector<BlessedFile> blessed_files();

/// The summary of the files changed so far (blessing_summary of blessed_files), which the program
/// writes as its last words however it ends.
std::string summary_of_blessing();

/// The summary for standard error: "golden files changed by blessing:" and a line per file, or
/// "no golden file changed by blessing" when the list is empty.
std::string blessing_summary(const std::vector<BlessedFile>& files);

}  // namespace gz::golden
