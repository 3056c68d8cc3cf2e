// The lines of an ini file and the lookups of the Windows profile functions on them:
// sections and keys in file order, names compared without regard to ASCII case, the first of
// two equal names wins, and a change rewrites only the line it concerns. Lookups go through an
// index of the sections and keys, made again after each change, so that reading every value of
// a file costs time in proportion to its size, whatever its number of sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/FileFailure.h"

class IniDocument {
 public:
  // A settings file is a few kilobytes; a larger one is refused unread.
  static constexpr uint64_t kMaxFileBytes = 8u << 20;

  // False when the file cannot be read (missing, a link, not a plain file, over
  // kMaxFileBytes); the document is then empty, and `failure` (when given) says why.
  bool Load(const std::string& path, platform::FileFailure* failure = nullptr);
  // After a Load that failed: whether a file is there that was not read. Writing the document
  // over it would lose what it holds, so the ini files do not.
  bool LoadRefused() const { return loadRefused_; }
  // Writes to a temporary name beside the file and renames it into place; false, with the
  // failure (its Text the system's reason) in `failure` (when given), when the file kept its old
  // content.
  bool Save(const std::string& path, platform::FileFailure* failure = nullptr) const;
  void SetText(const std::string& text);
  std::string Text() const;

  std::vector<std::string> SectionNames() const;
  // Key names of the first section of that name, duplicates included, in file order.
  std::vector<std::string> KeyNames(const std::string& section) const;
  // The raw value (blanks around it removed) of the first key of that name.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;

  void SetValue(const std::string& section, const std::string& key, const std::string& value);
  void DeleteKey(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);

 private:
  // Index of the header line of the first section of that name, or -1.
  int FindSection(const std::string& section) const;
  // One past the last line of the section whose header is at `header`.
  size_t SectionEnd(int header) const;
  int FindKey(int header, const std::string& key) const;

  // The first header line of each section name and, per header line, the first line of each
  // key name of its section; names in upper case. Made again after every change, so that
  // lookups change nothing (readers may share a document).
  struct Index {
    std::unordered_map<std::string, int> sections;
    std::unordered_map<int, std::unordered_map<std::string, int>> keys;
  };
  void Reindex();

  std::vector<std::string> lines_;
  Index index_;
  bool loadRefused_ = false;
};
