// The /proc reader: one open and read per file, and /proc's folder read once per pass.
#include "platform/proc_reader_linux.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <unordered_set>

namespace gz::platform {
namespace {

// At most `limit` bytes of a file; none when it cannot be opened.
std::optional<std::string> read_file_start(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(limit, '\0');
  std::size_t total = 0;
  while (total < limit) {
    const ssize_t n = ::read(fd, bytes.data() + total, limit - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(total);
  return bytes;
}

// The names of a folder's entries that are process (or thread) numbers.
std::vector<pid_t> numbered_entries(const std::string& folder) {
  std::vector<pid_t> numbers;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return numbers;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (*name < '1' || *name > '9') continue;
    pid_t number = 0;
    while (*name >= '0' && *name <= '9') number = number * 10 + (*name++ - '0');
    if (*name == '\0') numbers.push_back(number);
  }
  ::closedir(dir);
  return numbers;
}

bool read_number(const char*& at, const char* end, pid_t& value) {
  while (at < end && *at == ' ') ++at;
  if (at == end || *at < '0' || *at > '9') return false;
  value = 0;
  while (at < end && *at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  return true;
}

}  // namespace

bool has_ended(char state) {
  return state == 'Z' || state == 'X' || state == 'x';
}

std::string ProcReader::path(pid_t pid, const char* file) const {
  return root_ + "/" + std::to_string(pid) + "/" + file;
}

// "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
std::optional<ProcStat> ProcReader::stat(pid_t pid) const {
  const auto text = read_file_start(path(pid, "stat"), 512);
  if (!text) return std::nullopt;
  const std::size_t open = text->find('(');
  const std::size_t close = text->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      text->size() - close < 4) {
    return std::nullopt;
  }
  ProcStat info;
  info.name = text->substr(open + 1, std::min<std::size_t>(close - open - 1, 32));
  const char* at = text->data() + close + 2;
  const char* end = text->data() + text->size();
  info.state = *at++;
  if (!read_number(at, end, info.parent) || !read_number(at, end, info.group)) return std::nullopt;
  return info;
}

std::vector<std::string> ProcReader::arguments(pid_t pid, std::size_t limit, bool& cut) const {
  std::vector<std::string> arguments;
  const auto raw = read_file_start(path(pid, "cmdline"), limit);
  cut = raw && raw->size() == limit;
  if (!raw) return arguments;
  // Arguments end with a NUL each.
  for (std::size_t at = 0; at < raw->size();) {
    const std::size_t end = std::min(raw->find('\0', at), raw->size());
    arguments.push_back(raw->substr(at, end - at));
    at = end + 1;
  }
  return arguments;
}

std::optional<std::string> ProcReader::environment_value(pid_t pid, std::string_view name) const {
  // An environment larger than this is not one the suite gave.
  constexpr std::size_t kEnvironmentBytes = 1U << 20U;
  const auto raw = read_file_start(path(pid, "environ"), kEnvironmentBytes);
  if (!raw) return std::nullopt;
  // Entries end with a NUL each.
  for (std::size_t at = 0; at < raw->size();) {
    const std::size_t end = std::min(raw->find('\0', at), raw->size());
    const std::string_view entry = std::string_view(*raw).substr(at, end - at);
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return std::nullopt;
}

bool ProcReader::lists_children(pid_t top) const {
  return ::access(path(top, ("task/" + std::to_string(top) + "/children").c_str()).c_str(), R_OK) ==
         0;
}

std::vector<pid_t> ProcReader::walk_children(pid_t top) const {
  std::vector<pid_t> tree{top};
  std::unordered_set<pid_t> seen{top};
  // A child is listed by the thread that started it (or, for an adopted orphan, that adopted it).
  for (std::size_t next = 0; next < tree.size(); ++next) {
    const std::string tasks = path(tree[next], "task");
    for (const pid_t thread : numbered_entries(tasks)) {
      const auto listed =
          read_file_start(tasks + "/" + std::to_string(thread) + "/children", 1U << 16U);
      if (!listed) continue;
      const char* at = listed->data();
      const char* end = at + listed->size();
      pid_t child = 0;
      while (read_number(at, end, child)) {
        if (seen.insert(child).second) tree.push_back(child);
      }
    }
  }
  return tree;
}

std::vector<pid_t> ProcReader::scan_parents(pid_t top) const {
  std::vector<pid_t> tree{top};
  std::unordered_set<pid_t> in_tree{top};
  // A pass adds at least one level; most add all, as children are numbered after their parents.
  for (;;) {
    bool grew = false;
    for (const pid_t pid : numbered_entries(root_)) {
      if (in_tree.contains(pid)) continue;
      const auto info = stat(pid);
      if (info && in_tree.contains(info->parent)) {
        in_tree.insert(pid);
        tree.push_back(pid);
        grew = true;
      }
    }
    if (!grew) return tree;
  }
}

std::vector<pid_t> ProcReader::processes() const {
  return numbered_entries(root_);
}

std::vector<pid_t> ProcReader::descendants(pid_t top) const {
  return lists_children(top) ? walk_children(top) : scan_parents(top);
}

}  // namespace gz::platform
