// Tests of named threads and thread ids.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/thread.hpp"
#include "selftest/support/test_system.hpp"

namespace gz::platform {
namespace {

constexpr std::size_t kStack = 2 * 1024 * 1024;

struct Seen {
  std::optional<std::string> name;
  std::uint64_t id = 0;
};

Seen run_named(const std::string& name) {
  Seen seen;
  auto thread = start_thread(name, kStack, [&] {
    seen.name = selftest::current_thread_name();
    seen.id = current_thread_id();
  });
  if (!thread) {
    ADD_FAILURE() << detailed(thread.error().error);
    return seen;
  }
  thread->join();
  return seen;
}

TEST(ThreadTest, RunsTheBodyUnderItsName) {
  const Seen seen = run_named("golden_short");
  EXPECT_EQ(seen.name, std::optional<std::string>("golden_short"));
  EXPECT_NE(seen.id, 0U);
  EXPECT_NE(seen.id, current_thread_id());
}

TEST(ThreadTest, LongNamesAreKeptAsFarAsTheSystemAllows) {
  const std::string name = "golden_deliver_no_target";
  const Seen seen = run_named(name);
  ASSERT_TRUE(seen.name.has_value());
  // Linux keeps 15 bytes of a name; Windows keeps it whole.
  EXPECT_EQ(*seen.name, name.substr(0, seen.name->size()));
  EXPECT_GE(seen.name->size(), 15U);
}

TEST(ThreadTest, ThreadsAliveTogetherHaveTheirOwnIds) {
  // Both stay alive until both have read their ids: an id may be reused once a thread is gone.
  // A mutex and a condition variable rather than std::latch: GCC 12's atomic waiting can miss a
  // wake-up where there is no futex, as on Windows.
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  const auto arrive_and_wait = [&] {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    changed.wait(lock, [&] { return arrived == 2; });
  };
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  {
    auto one = start_thread("golden_one", kStack, [&] {
      first = current_thread_id();
      arrive_and_wait();
    });
    auto two = start_thread("golden_two", kStack, [&] {
      second = current_thread_id();
      arrive_and_wait();
    });
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(two.has_value());
  }
  EXPECT_NE(first, second);
}

TEST(ThreadTest, DestroyingAThreadJoinsIt) {
  bool ran = false;
  {
    auto thread = start_thread("golden_joined", kStack, [&] { ran = true; });
    ASSERT_TRUE(thread.has_value());
  }
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace gz::platform
