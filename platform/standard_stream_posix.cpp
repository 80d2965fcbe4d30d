// Standard output and error on POSIX: descriptors 1 and 2.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_stream.hpp"
#include "platform/standard_stream_system.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {
namespace {
int descriptor(StandardStream stream) {
  return stream == StandardStream::Output ? 1 : 2;
}
}  // namespace

Result<Unit, Error> write_standard_directly(StandardStream stream, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor(stream), bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return Err{system_error(errno)};
    }
  }
  return Unit{};
}

void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Standard input is read-only, output and error write-only: the stand-in takes the other way,
    // so that every transfer fails with EBADF as on a closed descriptor. The lowest free number is
    // this one, as the ones below it are taken.
    const int stand_in = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (stand_in >= 0 && stand_in != fd) {
      ::dup2(stand_in, fd);
      ::close(stand_in);
    }
  }
}

void ignore_broken_pipe_signal() {
  ::signal(SIGPIPE, SIG_IGN);
}

bool is_terminal(StandardStream stream) {
  return ::isatty(descriptor(stream)) == 1;
}

}  // namespace gz::platform
