// Copying, moving, renaming and deleting files by path, full paths, and the identity of a file.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

namespace platform {

namespace move_flags {
constexpr uint32_t ReplaceExisting = 0x1;
constexpr uint32_t CopyAllowed = 0x2;
}  // namespace move_flags

// Copies the content, the attribute word, the permission bits and the last write time. The
// copy is written under a temporary name in the target's folder and renamed into place when
// complete, so a failed copy leaves an existing target as it was. With failIfExists an existing
// target fails with ERROR_FILE_EXISTS; a read-only target is not replaced (access denied).
bool CopyFile(const std::string& existing, const std::string& target, bool failIfExists);

// Renames a file or folder. Without ReplaceExisting an existing target fails with
// ERROR_ALREADY_EXISTS; with CopyAllowed a file is copied to another file system and the source
// deleted (ERROR_NOT_SAME_DEVICE without it). A file open in this process without delete
// sharing cannot be moved or deleted (ERROR_SHARING_VIOLATION), as on Windows.
bool MoveFile(const std::string& existing, const std::string& target, uint32_t flags);

// Readies a file whose content is no longer wanted to be filled again as a new file of this
// process, so that a writer need not free its blocks and take new ones: true only for a regular
// file with one link, of this process's user and group, without extended attributes and open
// nowhere else (a write lease can be had), whose permission bits then become a new file's
// (0666 less the process's umask), or, `closed`, the owner's alone (for a file that takes
// another's access next).
bool ReadyForReuse(const std::string& path, bool closed = false);

// Deletes a file; folders and read-only files are refused (access denied).
bool DeleteFile(const std::string& path);
// As DeleteFile, for a file the caller made: only a plain file goes; a symbolic link in its
// place (someone else's) and anything else are refused (access denied), checked in the same look.
bool DeletePlainFile(const std::string& path);

// Creates one folder (its parent must exist); an existing one fails with ERROR_FILE_EXISTS.
bool CreateDirectory(const std::string& path);
// Removes one empty folder; a folder that still holds entries fails with ERROR_DIR_NOT_EMPTY.
bool RemoveDirectory(const std::string& path);

// The longest path the system takes in one call (PATH_MAX, with its terminating zero).
constexpr std::size_t kMaxPathLength = 4096;

// The absolute form of a path against the current folder, with "." and ".." resolved by text
// (the file need not exist); a trailing separator stays.
bool FullPath(const std::string& path, std::string* out);

// The absolute path of an existing file or folder with every symbolic link, "." and ".."
// resolved (as GetFinalPathNameByHandle gives it); false when the path does not exist.
bool ResolvedPath(const std::string& path, std::string* out);

// The device and inode behind a path, following symbolic links: equal ids are the same file.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};
bool GetFileId(const std::string& path, FileId* id);

// Durability by path, for writers that publish many files at once. FlushFileSystem writes
// every dirty file of the file system holding the path to the disk (one pass for many files
// instead of a flush each); FlushFileData writes one file's data; FlushFolder writes a
// folder's entries (the renames into it): true too, as for SafeFileWrite's commit, where the
// folder may not be read or its file system does not flush folders; it obeys
// SafeFileWrite::FolderFlushFault.
bool FlushFileSystem(const std::string& path);
// The folder a path names its file in: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);
bool FlushFileData(const std::string& path);
bool FlushFolder(const std::string& folder);

}  // namespace platform
