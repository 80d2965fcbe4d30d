// The search order for bare program names and the ".exe" rule.
#include "platform/program_search.hpp"

namespace gz::platform {

bool is_bare_program_name(std::string_view program) {
  return program.find_first_of("\\/:") == std::string_view::npos;
}

std::string with_executable_extension(std::string_view name) {
  std::string result(name);
  // A dot anywhere counts as an extension, so "tool" becomes "tool.exe" while "tool.v2" stays as
  // it is. An empty name would become ".exe".
  if (name.find('.') == std::string_view::npos) result += ".exe";
  return result;
}

std::vector<std::string> split_path_variable(std::string_view value) {
  std::vector<std::string> folders;
  std::string folder;
  const auto finish = [&] {
    if (!folder.empty()) folders.push_back(folder);
    folder.clear();
  };
  bool quoted = false;
  // The text `C:\a;"D:\b;c";;E:\` gives `C:\a`, `D:\b;c` and `E:\`. After a quote that is never
  // closed, the rest of the value is one folder.
  for (const char c : value) {
    if (c == '"') {
      quoted = !quoted;  // a quoted folder may hold semicolons
    } else if (c == ';' && !quoted) {
      finish();
    } else {
      folder += c;
    }
  }
  // The last folder has no semicolon after it, so it is stored here.
  finish();
  return folders;
}

std::string join_folder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // `C:\` gets no second backslash, and an empty folder gives the name alone.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

std::optional<std::string> find_program(std::string_view name, const ProgramSearchFolders& folders,
                                        const std::function<bool(const std::string&)>& exists) {
  const std::string file = with_executable_extension(name);
  std::vector<std::string_view> order = {folders.own_folder, folders.system_folder,
                                         folders.windows_folder};
  order.insert(order.end(), folders.path_folders.begin(), folders.path_folders.end());
  for (const std::string_view folder : order) {
    // Joined with an empty folder, the file would be a relative path, and the test would look in
    // the current directory.
    if (folder.empty()) continue;
    std::string candidate = join_folder(folder, file);
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace gz::platform
