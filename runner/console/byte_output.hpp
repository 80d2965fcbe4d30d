// ByteOutput: the byte stream beneath a console sink.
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

}  // namespace gz
