// The paths to remove at an abrupt end, the same on every system.
#include "platform/abrupt_end.hpp"

#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "platform/file_removal.hpp"
#include "platform/standard_stream.hpp"
#include "platform/system.hpp"

namespace gz::platform {
namespace {

struct Kept {
  std::uint64_t id;
  std::filesystem::path path;
};

struct Registry {
  std::mutex mutex;
  std::vector<Kept> kept;
  std::uint64_t last_id = 0;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::shared_mutex& making_gate() {
  static std::shared_mutex gate;
  return gate;
}

}  // namespace

MakingRemovable::MakingRemovable() {
  making_gate().lock_shared();
}

MakingRemovable::~MakingRemovable() {
  making_gate().unlock_shared();
}

std::uint64_t remove_at_abrupt_end(std::filesystem::path path) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.kept.push_back({++r.last_id, std::move(path)});
  return r.last_id;
}

void forget_abrupt_end_removal(std::uint64_t id) noexcept {
  if (id == 0) return;
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  for (auto it = r.kept.begin(); it != r.kept.end(); ++it) {
    if (it->id == id) {
      r.kept.erase(it);  // moves the later ones down: no memory asked for
      return;
    }
  }
}

void remove_for_abrupt_end() noexcept {
  // Whatever is being made now is kept first; from here on nothing new is made.
  making_gate().lock();
  Registry& r = registry();
  // Held to the program's end: an owner that removes its path meanwhile waits, and nothing new
  // is kept.
  r.mutex.lock();
  for (const Kept& kept : r.kept) {
    try {
      if (auto removed = remove_tree(kept.path); !removed) {
        (void)write_standard(StandardStream::Error, "could not remove " + path_text(kept.path) +
                                                        ": " + detailed(removed.error()) + "\n");
      }
    } catch (const std::bad_alloc&) {
      (void)write_standard(StandardStream::Error,
                           "could not remove a home or temporary file: no memory left\n");
    }
  }
  r.kept.clear();
}

}  // namespace gz::platform
