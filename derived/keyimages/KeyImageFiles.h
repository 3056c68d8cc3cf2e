// Key-image temporary files: the per-process folder below the [KEY IMAGES] root, the file
// names, and the state each file carries in its attribute word (hidden alone: transient;
// read-only and archive: marked for saving; offline alone: discarded or taken by a saver).
#pragma once

#include <cstdint>
#include <string>

#include "platform/process/ProcessSnapshot.h"

namespace ORN_key_images {

constexpr const char* kKeyImageExtension = ".ornkitmp";
// How often an attribute word is written before the change counts as failed.
constexpr int kAttributeAttempts = 20;

// 24 upper-case hexadecimal digits: the high and the low half of the process's creation time
// and its process id.
std::string ProcessFolderName(uint32_t processId, uint64_t creationTime);
// Reads such a name back; false for any other name (length, lower case, other characters).
bool ParseProcessFolderName(const std::string& name, uint32_t& processId, uint64_t& creationTime);
// The name for this process, made once and kept for its whole run; empty while its creation time
// cannot be read.
std::string OwnProcessFolderName();
// Whether the process that named the folder (its path, or its name alone) may still run: told by
// the start since boot recorded for the folder when there is one (RecordProcessFolderOwner), which
// no step of the wall clock moves; else, for a folder of an earlier version or a bare name, by the
// name's id and creation time. A process that cannot be looked at now counts as running, and so
// does one recorded in another PID namespace (its id names another process here).
bool IsLiveProcessFolder(const std::string& folder);
// Records the folder's owner, the process its name gives, by its start since boot and its PID
// namespace when known (in the user's state folder, beside the folder's record; the folder's name
// stays as an earlier version reads it). A record of another process under the folder's path is
// replaced. MakeProcessFolder does this for the process's own folder; false when it could not be
// written.
bool RecordProcessFolderOwner(const std::string& folder, uint32_t processId, const platform::StartSinceBoot& start,
                              uint64_t pidNamespace = 0);

// root + "/" + this process's folder name, made when missing: recorded first in the user's state
// folder (the proof, for the clean-ups of later runs, that the program made it: the root may be
// shared with the user's own folders) with its owner's start since boot, then created closed to
// others (0700). Empty when the root
// is empty, the name cannot be made, or the folder cannot be created or is not the user's own
// (a link, say). A folder that could not be recorded is used but never cleaned later.
std::string MakeProcessFolder(const std::string& root);
// The same with a folder name of the caller's (tests name the folder of an ended process); the
// owner is recorded only when the name is this process's own.
std::string MakeProcessFolder(const std::string& root, const std::string& name);
// Whether the folder is one that MakeProcessFolder made and recorded, and still the user's own:
// a real folder (never a link), closed to others.
bool IsRecordedProcessFolder(const std::string& folder);
// Drops the records of a process folder that is gone (its own and its owner's).
void ForgetProcessFolder(const std::string& folder);
// The folder of this process below the [KEY IMAGES] root of the program's ini; the root is read
// once and kept, and read again while it is still unusable. Empty when key images are off.
std::string GetKeyImageTempFolder();

// folder + "/" + local time "yyyymmddhhnnsszzz" + ".ornkitmp"; sleeps 1 ms afterwards so the
// next name differs.
std::string MakeKeyImageFileName(const std::string& folder);

// The extension is exactly ".ornkitmp" (letter case counts).
bool HasKeyImageExtension(const std::string& path);
// A ".ornkitmp" file that is hidden and neither read-only, archive nor offline.
bool IsTransientKeyImage(const std::string& path);

// The state changes, each written until it reads back (at most kAttributeAttempts times);
// false when the word never read back as wanted.
bool MakeTransient(const std::string& path);    // hidden alone
bool MarkForSaving(const std::string& path);    // read-only and archive
bool MarkDiscarded(const std::string& path);    // offline alone

// Rewrites (0020,0013) Instance Number of a transient key image: the file is read whole, the
// number replaced, and written to a temporary beside it that is renamed over it, so a failed
// write leaves the old file; the file is transient again afterwards. False on any failure.
bool RenumberKeyImage(const std::string& path, int32_t number);

}  // namespace ORN_key_images
