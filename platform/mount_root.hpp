// Telling where a mount begins, so that a removal does not walk into another file system or into
// a folder that is mounted inside the tree from elsewhere (a bind mount).
#pragma once

namespace gz::platform {

/// Whether the entry `name` of the open folder `folder` (with an empty `name`: `folder` itself) is
/// the root of a mount: a file system, or a folder or file of one mounted there (also from the
/// same file system, where its device number tells nothing). False where the system cannot tell,
/// and on systems without such mounts.
bool is_mount_root(int folder, const char* name);

}  // namespace gz::platform
