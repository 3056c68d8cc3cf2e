#include "platform/vcl/IniDocument.h"

#include <utility>

#include "platform/core/LastError.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/vcl/SysUtils.h"

namespace {

// The section name of a header line "[name]", or nothing for other lines.
std::optional<std::string> HeaderName(const std::string& line) {
  const std::string text = TrimLeft(line);
  if (text.empty() || text[0] != '[') return std::nullopt;
  const auto close = text.find(']');
  return Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a line "key=value"; comments (";") and lines without "=" have none.
std::optional<std::string> KeyName(const std::string& line) {
  const std::string text = TrimLeft(line);
  if (text.empty() || text[0] == ';') return std::nullopt;
  const auto eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(text.substr(0, eq));
}

}  // namespace

bool IniDocument::Load(const std::string& path, platform::FileFailure* failure) {
  SetText("");
  std::string text;
  platform::FileFailure refusal;
  if (!platform::ReadWholeFile(path, kMaxFileBytes, text, refusal)) {
    loadRefused_ = refusal.code != platform::err::FileNotFound;
    if (failure) *failure = std::move(refusal);
    return false;
  }
  SetText(text);
  return true;
}

bool IniDocument::Save(const std::string& path, platform::FileFailure* failure) const {
  return platform::WriteFileSafely(path, Text(), failure);
}

void IniDocument::SetText(const std::string& text) {
  loadRefused_ = false;
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  Reindex();
}

std::string IniDocument::Text() const {
  std::string out;
  for (const auto& line : lines_) out += line + "\r\n";
  return out;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& line : lines_)
    if (auto name = HeaderName(line)) names.push_back(*name);
  return names;
}

void IniDocument::Reindex() {
  Index index;
  std::unordered_map<std::string, int>* keys = nullptr;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = HeaderName(lines_[i])) {
      index.sections.emplace(UpperCase(*name), static_cast<int>(i));
      keys = &index.keys[static_cast<int>(i)];
    } else if (keys != nullptr) {
      if (auto key = KeyName(lines_[i])) keys->emplace(UpperCase(*key), static_cast<int>(i));
    }
  }
  index_ = std::move(index);
}

int IniDocument::FindSection(const std::string& section) const {
  const auto found = index_.sections.find(UpperCase(Trim(section)));
  return found == index_.sections.end() ? -1 : found->second;
}

size_t IniDocument::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && !HeaderName(lines_[i])) ++i;
  return i;
}

int IniDocument::FindKey(int header, const std::string& key) const {
  const auto section = index_.keys.find(header);
  if (section == index_.keys.end()) return -1;
  const auto found = section->second.find(UpperCase(Trim(key)));
  return found == section->second.end() ? -1 : found->second;
}

std::vector<std::string> IniDocument::KeyNames(const std::string& section) const {
  std::vector<std::string> keys;
  const int header = FindSection(section);
  if (header < 0) return keys;
  const size_t end = SectionEnd(header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
    if (auto name = KeyName(lines_[i])) keys.push_back(*name);
  return keys;
}

std::optional<std::string> IniDocument::Value(const std::string& section, const std::string& key) const {
  const int header = FindSection(section);
  if (header < 0) return std::nullopt;
  const int line = FindKey(header, key);
  if (line < 0) return std::nullopt;
  const std::string& text = lines_[static_cast<size_t>(line)];
  return Trim(text.substr(text.find('=') + 1));
}

void IniDocument::SetValue(const std::string& section, const std::string& key, const std::string& value) {
  const std::string entry = Trim(key) + "=" + value;
  const int header = FindSection(section);
  const int line = header < 0 ? -1 : FindKey(header, key);
  if (header < 0) {
    lines_.push_back(std::string("[").append(Trim(section)).append("]"));
    lines_.push_back(entry);
  } else if (line >= 0) {
    lines_[static_cast<size_t>(line)] = entry;
  } else {
    // After the section's last non-empty line, so a blank line before the next section stays.
    size_t at = SectionEnd(header);
    while (at > static_cast<size_t>(header) + 1 && Trim(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), entry);
  }
  Reindex();
}

void IniDocument::DeleteKey(const std::string& section, const std::string& key) {
  const int header = FindSection(section);
  if (header < 0) return;
  const int line = FindKey(header, key);
  if (line < 0) return;
  lines_.erase(lines_.begin() + line);
  Reindex();
}

void IniDocument::EraseSection(const std::string& section) {
  const int header = FindSection(section);
  if (header < 0) return;
  lines_.erase(lines_.begin() + header, lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
  Reindex();
}
