// A child for the process tests that does what its first argument names.
//
//   args A B ...   writes every following argument to stdout, each ended by a NUL byte
//   narrow-args A  the same from main's own argv, as the C runtime decoded it
//   exit N         exits with code N, read as an unsigned 32-bit number
//   stdin          reads standard input to its end and writes "read N bytes" to stdout
//   flood N        writes N bytes to stdout and N bytes to stderr, alternating in pieces
//   env NAME ...   writes "NAME=value" or "NAME unset" per name to stdout, each ended by "\n"
//   terminal       writes whether stdout and stderr are terminals
//   ignore-input   writes "started" to stdout, then sleeps for an hour without reading its input
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"

namespace {

using gz::platform::StandardStream;

void out(const std::string& bytes) {
  (void)gz::platform::write_standard(StandardStream::Output, bytes);
}

int flood(std::uint64_t size) {
  constexpr std::uint64_t kPiece = 4096;
  const std::string out_piece(kPiece, 'o');
  const std::string err_piece(kPiece, 'e');
  for (std::uint64_t written = 0; written < size; written += kPiece) {
    const auto n = static_cast<std::size_t>(std::min(kPiece, size - written));
    if (!gz::platform::write_standard(StandardStream::Output,
                                      std::string_view(out_piece).substr(0, n)) ||
        !gz::platform::write_standard(StandardStream::Error,
                                      std::string_view(err_piece).substr(0, n))) {
      return 1;
    }
  }
  return 0;
}

int read_stdin() {
  std::uint64_t total = 0;
  char buffer[4096];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
    total += n;
    if (n < sizeof buffer) break;
  }
  out("read " + std::to_string(total) + " bytes");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = gz::platform::process_arguments(argc, argv);
  if (args.size() < 2) return 2;
  const std::string& mode = args[1];
  if (mode == "args") {
    std::string bytes;
    for (std::size_t i = 2; i < args.size(); ++i) {
      bytes += args[i];
      bytes += '\0';
    }
    out(bytes);
    return 0;
  }
  if (mode == "narrow-args") {
    std::string bytes;
    for (int i = 2; i < argc; ++i) {
      bytes += argv[i];
      bytes += '\0';
    }
    out(bytes);
    return 0;
  }
  if (mode == "exit" && args.size() == 3) {
    // The code's bits as an int: 3221225477 becomes the int whose 32 bits are 0xC0000005.
    return static_cast<int>(static_cast<std::uint32_t>(std::stoul(args[2])));
  }
  if (mode == "stdin") return read_stdin();
  if (mode == "flood" && args.size() == 3) return flood(std::stoull(args[2]));
  if (mode == "env") {
    std::string text;
    for (std::size_t i = 2; i < args.size(); ++i) {
      const auto value = gz::platform::env_text(args[i]);
      text += value ? args[i] + "=" + *value : args[i] + " unset";
      text += '\n';
    }
    out(text);
    return 0;
  }
  if (mode == "ignore-input") {
    out("started");
    std::this_thread::sleep_for(std::chrono::hours(1));
    return 0;
  }
  if (mode == "terminal") {
    out(std::string("stdout ") +
        (gz::platform::is_terminal(StandardStream::Output) ? "yes" : "no") + ", stderr " +
        (gz::platform::is_terminal(StandardStream::Error) ? "yes" : "no"));
    return 0;
  }
  return 2;
}
