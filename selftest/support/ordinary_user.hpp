// OrdinaryUser: the calling thread meets file permissions as a user without privileges, so that a
// folder without write permission stops it also when the tests run as root (as CI does).
#pragma once

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <sys/fsuid.h>
#include <unistd.h>
#endif

namespace gz::selftest {

class OrdinaryUser {
 public:
  /// `own`: a folder given, with everything in it, to that user, as if the user had made it.
  /// For a root process the thread's file-system identity becomes that user's (which also drops
  /// its file-system privileges) until this goes; another process changes nothing.
  explicit OrdinaryUser(const std::filesystem::path& own) {
#ifndef _WIN32
    if (::geteuid() != 0) return;
    std::error_code ignored;
    (void)::lchown(own.c_str(), kNobody, kNobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(own, ignored)) {
      (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    // Per thread: the other threads of the process keep their identity.
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
    switched_ = true;
#else
    (void)own;
#endif
  }
  OrdinaryUser(const OrdinaryUser&) = delete;
  OrdinaryUser& operator=(const OrdinaryUser&) = delete;
  ~OrdinaryUser() {
#ifndef _WIN32
    if (!switched_) return;
    ::setfsuid(0);
    ::setfsgid(0);
#endif
  }

 private:
#ifndef _WIN32
  static constexpr uid_t kNobody = 65534;
  bool switched_ = false;
#endif
};

}  // namespace gz::selftest
