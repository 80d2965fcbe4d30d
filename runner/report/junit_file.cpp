// The JUnit file: a file beside the target, put in its place when the run is done.
#include "runner/report/junit_file.hpp"

#include <utility>

namespace gz {

Result<std::unique_ptr<JunitFile>, Error> JunitFile::create(const std::filesystem::path& target) {
  auto replacement = platform::FileReplacement::create(target);
  if (!replacement) return Err{replacement.error()};
  return std::unique_ptr<JunitFile>(new JunitFile(std::move(*replacement)));
}

Result<Unit, Error> JunitFile::write_all(std::string_view bytes) {
  return replacement_.write_all(bytes);
}

Result<Unit, Error> JunitFile::commit() {
  return replacement_.commit();
}

}  // namespace gz
