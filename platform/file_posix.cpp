// Files on POSIX: open(2), read(2), write(2), close(2) and rename(2), each failure its errno.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/file.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {

// Implements OutputFile, whole-file reading and replacement with POSIX calls, turning errno into
// an Error that names the path. create hands the descriptor to an OwnedHandle, write_all works
// through it, and close gives it up, so a second close succeeds without a system call. Reads and
// writes that a signal interrupts are repeated.
Result<OutputFile, Error> OutputFile::create(const std::filesystem::path& path, Creation creation) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  flags |= creation == Creation::New ? O_EXCL | O_NOFOLLOW : O_TRUNC;
  int fd = -1;
  do {
    // The umask takes bits away from 0666: with 022 a new file gets 0644.
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Err{system_error(errno, path_text(path))};
  return OutputFile(OwnedHandle(fd), path_text(path));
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

Result<std::string, Error> read_file(const std::filesystem::path& path) {
  const OwnedHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return Err{system_error(errno, path_text(path))};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file.get()), buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      // A read of 0 bytes is the end of the file; an empty file gives an empty string.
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
