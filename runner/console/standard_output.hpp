// ByteOutput: the byte stream beneath a console sink, and standard output as one.
#pragma once

#include <string_view>

#include "common/error.hpp"
#include "common/result.hpp"

namespace gz {

class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  virtual Result<Unit, Error> write_all(std::string_view bytes) = 0;
  virtual Result<Unit, Error> flush() = 0;
};

/// The process's standard output, unbuffered; writes wait for the lock of the standard streams.
ByteOutput& standard_output();

}  // namespace gz
