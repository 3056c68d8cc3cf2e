// Folders and records that belong to this user and this program alone, for clean-ups that must
// prove what they made: a folder is the program's own only when it is a real folder (never a
// symbolic link), owned by this user and closed to everyone else (mode 0700); a record is a small
// file in such a folder, written before the thing it records is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/FileHandle.h"

namespace platform {

// The program's state folder of this user, "$XDG_STATE_HOME/vistrel" or else
// "$HOME/.local/state/vistrel", made (0700) when missing; empty when it cannot be made or is not
// the user's own. Read from the environment at each call (tests move it).
std::string UserStateFolder();
// `UserStateFolder()` + "/" + name, made as an own folder; empty when that fails.
std::string UserStateSubfolder(const std::string& name);

// Makes the folder (its parent must exist) with mode 0700 when missing; true when it is then
// an own folder (below).
bool MakeOwnFolder(const std::string& path);
// Makes a new folder (mode 0700) in `parent`, named `prefix` and six characters that no entry
// there had: a folder of this process alone, never one that was there before. Its path, or
// empty when it cannot be made.
std::string MakeNewOwnFolder(const std::string& parent, const std::string& prefix);
// `prefix` and this user's id: the name of a folder of this user's in a folder that all users
// share (the temporary folder), which the other users' names never take.
std::string PerUserName(const std::string& prefix);
// A real folder (not a link), owned by this user, with no rights for group or others.
bool IsOwnFolder(const std::string& path);
// The entry itself, never what a link points at: a regular file, a real folder.
bool IsPlainFileNoLink(const std::string& path);
bool IsFolderNoLink(const std::string& path);

// A plain file's (or a folder's) identity, read without following a link: the same file under
// whatever name it was moved to in its file system. Its file system is told by the system's
// own identifier of it (statfs's f_fsid, which ext4 and btrfs make from the file system's UUID),
// which stays when the disk is mounted again under another device number (a stick plugged into
// another port); the device number counts only where one of the two has no such identifier (a
// file system without one, or an identity recorded by an earlier version, which had none).
struct FileIdentity {
  uint64_t Device = 0, Inode = 0;
  uint64_t FileSystem = 0;  // 0: unknown
  bool Known() const { return Inode != 0; }
  bool operator==(const FileIdentity& other) const {
    return Inode == other.Inode &&
           (FileSystem != 0 && other.FileSystem != 0 ? FileSystem == other.FileSystem : Device == other.Device);
  }
};
// The identifier of the file system an open descriptor (an O_PATH one too) is on; 0 where it
// has none or it cannot be read.
uint64_t FileSystemId(int fd);
// Unknown for a missing entry, a link or anything but a plain file.
FileIdentity PlainFileIdentity(const std::string& path);
// What tells one content of a plain file from another: its identity, size and the time of its
// last modification (nanoseconds), which another program's rewrite changes. Never the change
// time: a mode change, a hard link made to the file (a snapshot backup), or access handed on by
// our own writers moves it without touching a byte. Unknown for a missing entry, a link or
// anything but a plain file.
struct FileStamp {
  FileIdentity Identity;
  uint64_t Size = 0;
  int64_t Modified = 0;
  bool Known() const { return Identity.Known(); }
  bool operator==(const FileStamp&) const = default;
};
FileStamp PlainFileStamp(const std::string& path);
// The identity of the file an open handle holds, whatever is at its name now; unknown for an
// invalid handle.
FileIdentity OpenFileIdentity(FileHandle handle);
// Removes the entry only when it is a plain file (never a link) with that identity.
bool RemoveSameFile(const std::string& path, const FileIdentity& identity);

// Records: "<folder>/<name>" holding `text`, made only when no entry of that name exists
// (O_EXCL, never through a link) and flushed with its folder. A record is complete when it
// ends with the line "end"; one cut short by a crash is read as no record.
bool WriteRecord(const std::string& folder, const std::string& name, const std::string& text);
// The text of a complete record (without its "end" line); false for a missing, partial, linked
// or oversized one.
bool ReadRecord(const std::string& folder, const std::string& name, std::string& text);
// The names of the plain files of the folder.
std::vector<std::string> RecordNames(const std::string& folder);
// Removes a record: a plain file (never a link) named by one component in an own folder.
bool RemoveRecord(const std::string& folder, const std::string& name);

// 64-bit FNV-1a of a text as 16 lower-case hexadecimal digits: a short, stable key for a path.
std::string TextKey(const std::string& text);

}  // namespace platform
