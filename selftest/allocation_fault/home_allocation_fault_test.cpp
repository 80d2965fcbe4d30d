// Tests of a home's end when the program has no memory left. The program replaces the global
// operator new, so that a test can make every allocation fail for a while; the home's destructor
// must then remove the folder all the same and end without throwing (a throw from a destructor
// ends the program).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include "platform/process.hpp"
#include "selftest/support/scoped_env.hpp"
#include "tests/golden_fixture.hpp"

namespace {

std::atomic<bool> refuse_memory{false};

}  // namespace

void* operator new(std::size_t size) {
  if (refuse_memory.load()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);
}

namespace gz::golden {
namespace {

namespace fs = std::filesystem;

// Every allocation fails while this lives.
class NoMemory {
 public:
  NoMemory() { refuse_memory.store(true); }
  ~NoMemory() { refuse_memory.store(false); }
  NoMemory(const NoMemory&) = delete;
  NoMemory& operator=(const NoMemory&) = delete;
};

TEST(HomeAllocationFaultTest, AHomeGoesWholeWhenNoMemoryIsLeft) {
  const fs::path temp = fs::temp_directory_path() / "golden_allocation_fault";
  fs::remove_all(temp);
  fs::create_directories(temp);
  const selftest::ScopedEnv temp_folder("TMPDIR", temp.string());
  const selftest::ScopedEnv keep("GOLDEN_KEEP_HOME", std::nullopt);
  struct Case {
    const char* name;
    bool keeps_a_group;  // a group left running that the home stops first
  };
  for (const Case c : {Case{"files and folders", false}, Case{"and a group to stop", true}}) {
    SCOPED_TRACE(c.name);
    fs::path path;
    {
      std::optional<IsolatedHome> home;
      auto made = try_make_isolated_home();
      ASSERT_TRUE(made.has_value()) << detailed(made.error());
      home.emplace(std::move(made).value());
      path = home->path();
      fs::create_directories(path / "a" / "b" / "c");
      std::ofstream(path / "a" / "b" / "c" / "file") << "bytes";
      std::ofstream(path / "top") << "bytes";
      if (c.keeps_a_group) {
        platform::ChildSpec spec{"/bin/sh", {"-c", "sleep 30 >/dev/null 2>&1 &"}, {}};
        spec.contained = true;
        auto run = platform::run_child(spec);
        ASSERT_TRUE(run.has_value()) << detailed(run.error().error);
        home->keep(std::move(run->group));
      }
      const NoMemory none;
      home.reset();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  }
  fs::remove_all(temp);
}

}  // namespace
}  // namespace gz::golden
