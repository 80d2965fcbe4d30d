// Files on POSIX: open(2), read(2), write(2), close(2) and rename(2), each failure its errno.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {

namespace {

// What an entry of `mode` is, as a refusal names it; none for a regular file or a folder.
const char* other_kind(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode)) return nullptr;
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "an entry of another kind";
}

Error refusal(const char* kind, const std::filesystem::path& path) {
  return error_of_kind(std::errc::invalid_argument,
                       "it is " + std::string(kind) + ", not a regular file", path_text(path));
}

}  // namespace

Result<OutputFile, Error> OutputFile::create(const std::filesystem::path& path, Creation creation) {
  if (creation == Creation::CreateOrEmpty) {
    if (auto refused = refuse_all_but_file(path); !refused) return Err{refused.error()};
  }
  // Never through a link, and never waiting for a FIFO's reader: what took the place of the
  // regular file since it was looked at is refused below.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  flags |= creation == Creation::New ? O_EXCL : O_TRUNC;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Err{system_error(errno, path_text(path))};
  OwnedHandle handle(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Err{system_error(errno, path_text(path))};
  if (const char* kind = other_kind(status.st_mode)) return Err{refusal(kind, path)};
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return Err{system_error(errno, path_text(path))};
  }
  return OutputFile(std::move(handle), path_text(path));
}

Result<Unit, Error> OutputFile::take_permissions_of(const std::filesystem::path& other) {
  struct stat status {};
  if (::lstat(other.c_str(), &status) != 0) {
    if (errno == ENOENT) return Unit{};
    return Err{system_error(errno, path_text(other))};
  }
  if (!S_ISREG(status.st_mode)) return Unit{};
  // The owner first, since a change of owner may clear the set-user-ID bits. Where the process
  // may not give the file that owner (an ordinary user, another user's file, an owner that a user
  // namespace does not map), it keeps the group where it may, and is the process's own otherwise.
  const int fd = static_cast<int>(handle_.get());
  const auto not_allowed = [] { return errno == EPERM || errno == EINVAL; };
  if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
    if (!not_allowed()) return Err{system_error(errno, path_text_)};
    if (::fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0 && !not_allowed()) {
      return Err{system_error(errno, path_text_)};
    }
  }
  if (::fchmod(fd, status.st_mode & 07777) != 0) {
    return Err{system_error(errno, path_text_)};
  }
  return Unit{};
}

Result<Unit, Error> OutputFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_.get()), bytes.data(), bytes.size());
    if (n >= 0) {
      // write may take only a part: if 4 of 10 bytes went, the next turn starts at the fifth.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return Err{system_error(errno, path_text_)};
    }
  }
  return Unit{};
}

Result<Unit, Error> OutputFile::close() {
  if (!handle_.valid()) return Unit{};
  // Linux releases the descriptor even when close fails: it is never closed twice.
  if (::close(static_cast<int>(handle_.release())) != 0 && errno != EINTR) {
    return Err{system_error(errno, path_text_)};
  }
  return Unit{};
}

Result<Unit, Error> refuse_folder(const std::filesystem::path& path) {
  struct stat status {};
  // stat follows links, so a link to a folder is refused too.
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return Err{system_error(EISDIR, path_text(path))};
  }
  return Unit{};
}

Result<Unit, Error> refuse_all_but_file(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return Unit{};  // nothing there, or its creation says
  if (S_ISDIR(status.st_mode)) return Err{system_error(EISDIR, path_text(path))};
  if (const char* kind = other_kind(status.st_mode)) return Err{refusal(kind, path)};
  return Unit{};
}

Result<Unit, Error> refuse_read_only(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return Unit{};
  if ((status.st_mode & S_IWUSR) != 0) return Unit{};
  return Err{error_of_kind(std::errc::permission_denied, "it is read-only", path_text(path))};
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Result<std::string, Error> read_file(const std::filesystem::path& path) {
  // Opened without waiting, so that a FIFO without a writer is refused, never waited on.
  const OwnedHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return Err{system_error(errno, path_text(path))};
  struct stat status {};
  if (::fstat(static_cast<int>(file.get()), &status) != 0) {
    return Err{system_error(errno, path_text(path))};
  }
  if (S_ISDIR(status.st_mode)) return Err{system_error(EISDIR, path_text(path))};
  if (const char* kind = other_kind(status.st_mode)) return Err{refusal(kind, path)};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file.get()), buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      return Err{system_error(errno, path_text(path))};
    }
  }
}

Result<Unit, Error> replace_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  // A symbolic link at `to` is itself replaced, not followed.
  if (::rename(from.c_str(), to.c_str()) != 0) return Err{system_error(errno, path_text(to))};
  return Unit{};
}

}  // namespace gz::platform
