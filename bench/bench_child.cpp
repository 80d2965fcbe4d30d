// The child the benchmarks start:
//   exit        ends at once with status 0
//   flood N     writes N bytes to standard output and N to standard error, in turns of 64 KiB
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size != 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int flood(std::uint64_t size) {
  constexpr std::size_t kPiece = 65536;
  static char out[kPiece];
  static char err[kPiece];
  std::memset(out, 'o', kPiece);
  std::memset(err, 'e', kPiece);
  for (std::uint64_t written = 0; written < size; written += kPiece) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - written));
    if (!write_all(1, out, n) || !write_all(2, err, n)) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "exit") == 0) return 0;
  if (argc == 3 && std::strcmp(argv[1], "flood") == 0)
    return flood(std::strtoull(argv[2], nullptr, 10));
  return 2;
}
