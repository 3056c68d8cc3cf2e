/*
 * Carries the state of a key-image file in its attribute word alone. MakeReady marks a file as
 * waiting, IsReady tests for that mark and Claim replaces it with the taken one, while FilesBelow
 * finds candidates by name without looking at their attributes.
 */
#include "fileset/proxy/KeyFileProtocol.h"

#include <cstdint>
#include <string_view>

#include "platform/files/FileAttributes.h"
#include "platform/files/FolderEntries.h"
#include "platform/text/CForm.h"

namespace ORN_dicom_impl::key_file {

namespace attr = platform::attr;

namespace {
bool Has(uint32_t word, uint32_t bits) { return (word & bits) == bits; }
}  // namespace

bool IsReady(const std::string& path) {
  const uint32_t word = platform::GetFileAttributes(path);
  if (word == platform::kInvalidFileAttributes) return false;
  return Has(word, attr::ReadOnly | attr::Archive) && (word & (attr::Hidden | attr::Offline)) == 0;
}

// Does not ask whether the file was ready, so IsReady has to come first. Success rests on the word
// read back, not on the results of the two writes; zero attempts give false.
bool Claim(const std::string& path, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    platform::SetFileAttributes(path, attr::Normal);
    platform::SetFileAttributes(path, attr::Offline);
    const uint32_t word = platform::GetFileAttributes(path);
    if (word != platform::kInvalidFileAttributes && (word & attr::Offline) != 0 &&
        (word & (attr::Hidden | attr::ReadOnly | attr::Archive)) == 0)
      return true;
  }
  return false;
}

bool MakeReady(const std::string& path) {
  // Between the two writes the file does not count as ready; a failed first write skips the
  // second.
  return platform::SetFileAttributes(path, attr::Normal) &&
         platform::SetFileAttributes(path, attr::ReadOnly | attr::Archive);
}

std::vector<std::string> FilesBelow(const std::string& folder) {
  static const std::string extension = ".ornkitmp";
  std::vector<std::string> files, subfolders;
  std::vector<platform::FolderEntry> entries;
  platform::ListFolderEntries(folder, entries);
  for (const platform::FolderEntry& entry : entries) {
    const std::string path = folder + "/" + entry.name;
    // The name must be longer than the nine-character extension: "a.ORNKITMP" has ten and is
    // compared from index 1, while a bare ".ornkitmp" is left out.
    if (entry.kind == platform::EntryKind::Folder)
      subfolders.push_back(path);
    else if (entry.kind == platform::EntryKind::File && entry.name.size() > extension.size() &&
             platform::SameAsciiText(std::string_view(entry.name).substr(entry.name.size() - extension.size()), extension))
      files.push_back(path);
  }
  for (const std::string& subfolder : subfolders)
    for (std::string& path : FilesBelow(subfolder)) files.push_back(std::move(path));
  return files;
}

}  // namespace ORN_dicom_impl::key_file
