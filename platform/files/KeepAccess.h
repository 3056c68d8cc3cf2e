// A file written anew in place of another keeps who may use it: the old file's owner and group
// where this process may give them (root gives both, an owner a group it belongs to), its
// extended attributes where the file system and the process's rights take them (its access
// control list among them; never a program's capabilities, which belong to its old bytes) and
// its permission bits (without set-user-ID and set-group-ID). What cannot be kept never opens
// the new file to more than the old one: a group that stays another, or an access list that
// could not be copied (or removed, where the old file had none), takes the group's bits away.
#pragma once

#include <string>

namespace platform::files_detail {

// Gives the open file `to` the access of the regular file named `leaf` in the folder open as
// `folder`, no link followed. Where no regular file is there, `to` keeps what it was made with
// (the umask and the folder's default access list). False with errno only when the old
// permission bits could not be given, so that `to` may be open to more than the old file.
bool KeepAccessOf(int folder, const std::string& leaf, int to);

}  // namespace platform::files_detail
