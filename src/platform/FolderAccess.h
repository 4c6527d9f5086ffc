#pragma once
// Who besides this user may change or enter a folder, judged on an open descriptor of it: by its
// owner, its mode bits and its access-control list (named users and groups, under the mask).
#include <sys/types.h>

namespace FolderAccess {

// True when gid is this user's private group: the user's own primary group, named as the user,
// that lists no other member.
bool IsPrivateGroup(gid_t gid);

// True when fd is a folder of this user's that nobody else may write in: not writable by others,
// nor by its group unless that is this user's private group, nor by any other user or group its
// access-control list names.
bool OwnedAlone(int fd);

// True when fd is a folder of this user's that nobody else may enter, list or write: no
// permission for its group or others, and none through its access-control list.
bool Private(int fd);

} // namespace FolderAccess
