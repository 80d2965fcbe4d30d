// Child processes with their three standard streams on pipes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/result.hpp"
#include "platform/handle.hpp"

namespace gz::platform {

struct ChildSpec {
  /// A path, or a bare name that the platform's program search looks up.
  std::string program;
  std::vector<std::string> args;
  /// Set over the parent's environment, in order; a name given twice takes the last value.
  std::vector<std::pair<std::string, std::string>> env;
};

/// A started child. Not waiting for it leaves it running; it is never killed from here.
class Process {
 public:
  explicit Process(std::intptr_t id) : id_(id) {}
  Process(Process&& other) noexcept : id_(std::exchange(other.id_, -1)) {}
  Process& operator=(Process&&) = delete;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  /// Waits without a time limit. The exit code is the platform's full code as a signed number,
  /// or -1 when the platform reports none (a POSIX child ended by a signal).
  Result<std::int32_t, Error> wait();

 private:
  std::intptr_t id_;
};

struct Child {
  OwnedHandle input;   // our end of the child's standard input
  OwnedHandle output;  // our end of its standard output
  OwnedHandle error;   // our end of its standard error
  Process process;
};

/// Starts the child in the current working folder. Only the child's ends of the pipes reach it.
Result<Child, Error> spawn(const ChildSpec& spec);

/// Reads until end of input; gives the bytes read, or the error that stopped the reading.
Result<std::string, Error> read_to_end(const OwnedHandle& pipe);

/// Writes all of `bytes`, retrying short writes.
Result<Unit, Error> write_all(const OwnedHandle& pipe, std::string_view bytes);

}  // namespace gz::platform
