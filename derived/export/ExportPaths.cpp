#include "derived/export/ExportPaths.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/text/CodePageConversion.h"

namespace ORN_export {

namespace fs = std::filesystem;

std::string Narrow(const std::wstring& path) {
  std::string out;
  if (!path.empty() && !platform::WideToMultiByte(65001, path, out)) out.clear();
  return out;
}

std::wstring Widen(const std::string& path) {
  std::wstring out;
  if (!path.empty() && !platform::MultiByteToWide(65001, path, out)) out.clear();
  return out;
}

std::wstring PicturesOrDocumentsFolder() {
  const char* home = std::getenv("HOME");
  // A home of "/" or a relative one names no user's folders.
  if (home == nullptr || home[0] != '/' || home[1] == 0) return L"";
  std::error_code ec;
  for (const char* sub : {"Pictures", "Documents"}) {
    const fs::path p = fs::path(home) / sub;
    if (fs::is_directory(p, ec)) return Widen(p.string());
  }
  return L"";
}

std::wstring DefaultExportFolder() {
  const std::wstring folder = PicturesOrDocumentsFolder();
  if (!folder.empty()) return folder;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/' || home[1] == 0) return L"";
  // Without those folders the desktop's user folders are the home folder itself. With no
  // folder at all a bare name could go nowhere and every such export was refused.
  std::error_code ec;
  return fs::is_directory(home, ec) ? Widen(fs::path(home).lexically_normal().string()) : L"";
}

namespace {

bool IsFullPath(const std::wstring& path) { return !path.empty() && path.front() == L'/'; }

std::wstring WithoutTrailingSlash(std::wstring folder) {
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  return folder;
}

}  // namespace

std::wstring ProposedExportFolder(const std::wstring& configured) {
  // A relative folder would land in the program's current folder, the root for a program
  // started from the desktop, where the exported files were not found: it counts as none.
  if (IsFullPath(configured)) return WithoutTrailingSlash(configured);
  return DefaultExportFolder();
}

std::wstring FullExportPath(const std::wstring& typed, const std::wstring& folder) {
  if (IsFullPath(typed)) return typed;
  if (!IsFullPath(folder)) return L"";
  return WithoutTrailingSlash(folder) + (folder == L"/" ? L"" : L"/") + typed;
}

std::wstring FolderPart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

std::wstring NamePart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Extension(const std::wstring& path) {
  const std::wstring name = NamePart(path);
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? L"" : name.substr(dot);
}

bool MakeFolders(const std::wstring& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::path p(Narrow(folder));
  if (!fs::is_directory(p, ec)) fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

std::wstring TrimBlanks(const std::wstring& text) {
  size_t first = 0, end = text.size();
  while (first < end && text[first] <= L' ') ++first;
  while (end > first && text[end - 1] <= L' ') --end;
  return text.substr(first, end - first);
}

namespace {

bool IsFolder(const std::wstring& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::path(Narrow(path)), ec);
}

// Blanks trimmed and trailing "/" removed (the root keeps its "/").
std::wstring Cleaned(const std::wstring& path) { return WithoutTrailingSlash(TrimBlanks(path)); }

// The text up to the last "/"; the root for a folder right below it; empty without a "/".
std::wstring ParentText(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  if (slash == std::wstring::npos) return L"";
  return slash == 0 ? L"/" : path.substr(0, slash);
}

}  // namespace

std::wstring FindExistingFolder(const std::wstring& path) {
  // Walked without recursion: a pasted path of any length costs no stack.
  std::wstring p = Cleaned(path);
  while (!p.empty() && !IsFolder(p)) {
    const std::wstring parent = Cleaned(ParentText(p));
    if (parent.empty() || parent == p) return L"";
    p = parent;
  }
  return p;
}

std::wstring EnsureFolder(const std::wstring& path) {
  // Up to the nearest folder that exists, each level cleaned as it is reached; then the
  // missing levels are made from the top down.
  std::vector<std::wstring> missing;
  std::wstring p = Cleaned(path);
  while (!p.empty() && !IsFolder(p)) {
    const size_t slash = p.find_last_of(L'/');
    if (slash == std::wstring::npos) return L"";
    missing.push_back(p.substr(slash + 1));
    const std::wstring parent = Cleaned(ParentText(p));
    if (parent == p) return L"";
    p = parent;
  }
  if (p.empty()) return L"";
  for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
    p = (p == L"/" ? p : p + L"/") + *part;
    std::error_code ec;
    const fs::path made(Narrow(p));
    if (!fs::is_directory(made, ec)) fs::create_directory(made, ec);
    if (!fs::is_directory(made, ec)) return L"";
  }
  return p;
}

bool FileExists(const std::wstring& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(fs::path(Narrow(path)), ec);
}

std::wstring StampedPath(const std::wstring& folder, const std::wstring& name) {
  const std::tm local = platform::LocalTimeNow();
  wchar_t stamp[32];
  std::wcsftime(stamp, 32, L"[%Y%m%d-%H%M%S]", &local);
  const std::wstring extension = Extension(name);
  return folder + name.substr(0, name.size() - extension.size()) + stamp + extension;
}

}  // namespace ORN_export
