// What the project's tests ask Linux about itself: a thread's name through glibc.
#include <pthread.h>

#include "selftest/support/test_system.hpp"

namespace gz::selftest {

bool running_under_wine() {
  return false;
}

std::optional<std::string> current_thread_name() {
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
}

}  // namespace gz::selftest
