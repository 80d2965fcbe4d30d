// Standard output and error on POSIX: descriptors 1 and 2.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_stream.hpp"
#include "platform/system_error.hpp"

namespace gz::platform {
namespace {
int descriptor(StandardStream stream) {
  return stream == StandardStream::Output ? 1 : 2;
}
}  // namespace

Result<Unit, Error> write_standard(StandardStream stream, std::string_view bytes) {
  // A write may take only part of the bytes: if it takes 4 of 10, the next round sends the other
  // 6.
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

void ignore_broken_pipe_signal() {
  ::signal(SIGPIPE, SIG_IGN);
}

bool is_terminal(StandardStream stream) {
  return ::isatty(descriptor(stream)) == 1;
}

}  // namespace gz::platform
