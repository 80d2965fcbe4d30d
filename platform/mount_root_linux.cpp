// Mount roots on Linux: statx's STATX_ATTR_MOUNT_ROOT (Linux 5.8), which a bind mount of a folder
// of the same file system has too.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/mount_root.hpp"

namespace gz::platform {

bool is_mount_root(int folder, const char* name) {
  struct statx status {};
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  if (::statx(folder, name, flags, 0, &status) != 0) return false;
  return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace gz::platform
