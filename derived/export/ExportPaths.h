// Folders and names of exported files: the default folder, the parts of a path, a name with
// a time stamp for a file that exists, and the longest path an engine record holds.
#pragma once

#include <string>

namespace ORN_export {

// The engine's AVI request holds 259 bytes of path before its terminating zero.
constexpr size_t kMaxRecordPath = 259;

// The user's pictures folder, else the documents folder, else empty (no trailing "/").
std::wstring PicturesOrDocumentsFolder();
// The user's pictures folder, else the documents folder, else the home folder, else empty (no
// trailing "/"); never the root or the current folder, where exports landed unseen (or were
// refused) when no folder was configured.
std::wstring DefaultExportFolder();
// The folder an export proposes: the configured folder when it is a full path, else
// DefaultExportFolder().
std::wstring ProposedExportFolder(const std::wstring& configured);
// The path typed into an export form as a full path: a full path stays, any other lands in
// `folder` (empty when there is no folder to put it in).
std::wstring FullExportPath(const std::wstring& typed, const std::wstring& folder);
// The folder part with its trailing "/" ("" when none) and the name part of a path.
std::wstring FolderPart(const std::wstring& path);
std::wstring NamePart(const std::wstring& path);
// The name's extension with its dot, "" when it has none.
std::wstring Extension(const std::wstring& path);
// Makes the folder with all missing parents; true when it exists afterwards.
bool MakeFolders(const std::wstring& folder);
// The text without blanks (and other characters up to the blank) at both ends.
std::wstring TrimBlanks(const std::wstring& text);
// The path, blanks trimmed and trailing "/" removed, or its nearest parent that is an existing
// folder; empty when none is.
std::wstring FindExistingFolder(const std::wstring& path);
// The folder of the path (blanks trimmed, trailing "/" removed), made when missing one level at
// a time from the top down, each parent level cleaned the same way; empty when the path is
// empty, has no "/" and is no folder, or a level cannot be made.
std::wstring EnsureFolder(const std::wstring& path);
bool FileExists(const std::wstring& path);
// The path with "[yyyymmdd-HHnnss]" of the local time before the extension.
std::wstring StampedPath(const std::wstring& folder, const std::wstring& name);
// The path as 8-bit text for an engine record (UTF-8 on this system).
std::string Narrow(const std::wstring& path);
std::wstring Widen(const std::string& path);

}  // namespace ORN_export
