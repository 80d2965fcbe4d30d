// The portable part of files: writing a whole file and replacing one through a file beside it.
#include <new>
#include <system_error>
#include <utility>

#include "common/error.hpp"
#include "platform/abrupt_end.hpp"
#include "platform/file.hpp"
#include "platform/file_removal.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"

namespace gz::platform {

// Writes in place: the old content is gone once the file is open, so a failure later leaves it
// empty or partly written. replace_file_content keeps the old content until the new one is
// complete.
Result<Unit, Error> write_file(const std::filesystem::path& path, std::string_view bytes) {
  auto file = OutputFile::create(path, OutputFile::Creation::CreateOrEmpty);
  if (!file) return Err{file.error()};
  if (auto written = file->write_all(bytes); !written) return written;
  return file->close();
}

std::filesystem::path temporary_beside(const std::filesystem::path& target, std::uint64_t tag) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex(16, '0');
  // Highest digit first: each round takes the top four bits and shifts the next four up, so 16
  // rounds use up the 64 bits. Tag 0x1f gives fourteen zeros and then "1f".
  for (char& c : hex) {
    c = kDigits[tag >> 60U];
    tag <<= 4U;
  }
  std::filesystem::path temporary = target;
  // Appended to the file name itself, with no separator: "a.txt" under tag 0x1f becomes
  // "a.txt.000000000000001f.tmp" in the same folder.
  temporary += "." + hex + ".tmp";
  return temporary;
}

Result<FileReplacement, Error> FileReplacement::create(const std::filesystem::path& target) {
  // Without a random number the tag is 0. A name already taken then fails the creation, as any
  // other would, because the file is opened with Creation::New.
  return create(target, os_random_u64().value_or(0));
}

Result<FileReplacement, Error> FileReplacement::create(const std::filesystem::path& target,
                                                       std::uint64_t tag) {
  const std::string target_text = path_text(target);
  if (auto place = refuse_all_but_file(target); !place) return Err{place.error()};
  std::filesystem::path temporary = temporary_beside(target, tag);
  // Kept before it exists, so that an abrupt end never misses it.
  const MakingRemovable making;
  const std::uint64_t abrupt_end_id = remove_at_abrupt_end(temporary);
  auto file = OutputFile::create(temporary, OutputFile::Creation::New);
  if (!file) {
    // The creation may have failed because another file has this name; left registered, that file
    // would be removed at an abrupt end.
    forget_abrupt_end_removal(abrupt_end_id);
    Error error = file.error();
    error.path = target_text;
    return Err{std::move(error)};
  }
  // From here the replacement owns the temporary: a return without a commit closes and removes it
  // in the destructor, also when the permissions below cannot be taken.
  FileReplacement replacement(std::move(*file), target, std::move(temporary), abrupt_end_id);
  // A file that only its owner could read stays so once it is replaced.
  if (auto taken = replacement.naming_target(replacement.file_.take_permissions_of(target));
      !taken) {
    return Err{taken.error()};
  }
  return replacement;
}

FileReplacement::FileReplacement(OutputFile file, std::filesystem::path target,
                                 std::filesystem::path temporary, std::uint64_t abrupt_end_id)
    : file_(std::move(file)),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      abrupt_end_id_(abrupt_end_id) {}

// Leaves `other` marked done and with id 0, so that its destructor neither removes the temporary
// nor gives up the registration that this object now holds.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      abrupt_end_id_(std::exchange(other.abrupt_end_id_, 0)),
      done_(std::exchange(other.done_, true)) {}

FileReplacement::~FileReplacement() {
  if (!done_) {
    (void)file_.close();  // Windows removes no file that is still open
    remove_temporary(temporary_);
  }
  // Given up only after the removal, so that an abrupt end in between still knows of the
  // temporary.
  forget_abrupt_end_removal(abrupt_end_id_);
}

void remove_temporary(const std::filesystem::path& temporary) {
  // Nothing is left without a word: a file that stays is named with the system's reason.
  if (auto removed = remove_file(temporary); !removed) {
    // Building the message needs memory, and this runs in a destructor, where an escaping
    // exception would terminate the program. The fallback is a plain literal.
    try {
      (void)write_standard(StandardStream::Error,
                           "could not remove temporary file: " + detailed(removed.error()) + "\n");
    } catch (const std::bad_alloc&) {
      (void)write_standard(
          StandardStream::Error,
          "could not remove a temporary file, and no memory was left to name it\n");
    }
  }
}

Result<Unit, Error> FileReplacement::write_all(std::string_view bytes) {
  return naming_target(file_.write_all(bytes));
}

Result<Unit, Error> FileReplacement::commit() {
  // Closed before the target is touched: a write error reported only now leaves the old content in
  // place, and the destructor removes the temporary, since `done_` is still false.
  if (auto closed = naming_target(file_.close()); !closed) return closed;
  // What took the target's place during a long run is left as it is.
  if (auto place = refuse_all_but_file(target_); !place) return place;
  if (auto replaced = replace_file(temporary_, target_); !replaced) return replaced;
  // The temporary's name is free again after the replacement. Dropping the registration and
  // setting `done_` keeps both an abrupt end and the destructor from removing a file that takes
  // that name later.
  forget_abrupt_end_removal(std::exchange(abrupt_end_id_, 0));
  done_ = true;
  return Unit{};
}

// Swaps only the path in an error, keeping its code and description; success passes through
// unchanged.
Result<Unit, Error> FileReplacement::naming_target(Result<Unit, Error> result) const {
  if (result) return result;
  Error error = std::move(result.error());
  error.path = path_text(target_);
  return Err{std::move(error)};
}

Result<Unit, Error> replace_file_content(const std::filesystem::path& target,
                                         std::string_view bytes) {
  auto replacement = FileReplacement::create(target);
  if (!replacement) return Err{replacement.error()};
  // On failure the replacement goes uncommitted: its temporary is removed and the target keeps its
  // old content.
  if (auto written = replacement->write_all(bytes); !written) return written;
  return replacement->commit();
}

}  // namespace gz::platform
