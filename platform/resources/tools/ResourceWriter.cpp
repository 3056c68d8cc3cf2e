/*
 * Collects resources in a sorted map and lays them out as one module image: header, entry table,
 * string table, then the data. Add only stores; Bytes computes every offset afresh from the map,
 * and Save writes that result out. Since the map fixes the order, resources may be added in any
 * sequence and still give the same bytes.
 */
#include "platform/resources/tools/ResourceWriter.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/files/SafeFileWrite.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/text/CodePageConversion.h"

namespace platform {

namespace {

void Put(std::vector<uint8_t>& out, size_t at, const void* data, size_t size) {
  std::memcpy(out.data() + at, data, size);
}

}  // namespace

bool ResourceWriter::Order::operator()(const ResourceId& a, const ResourceId& b) const {
  if (a.isId != b.isId) return !a.isId;
  return a.isId ? a.id < b.id : a.name < b.name;
}

bool ResourceWriter::Order::operator()(const std::pair<ResourceId, ResourceId>& a,
                                       const std::pair<ResourceId, ResourceId>& b) const {
  // Neither first part sorting before the other means equal types, and only then do the names
  // decide.
  if ((*this)(a.first, b.first)) return true;
  if ((*this)(b.first, a.first)) return false;
  return (*this)(a.second, b.second);
}

void ResourceWriter::Add(const ResourceId& type, const ResourceId& name, std::vector<uint8_t> data) {
  resources_[{type, name}] = std::move(data);
}

std::vector<uint8_t> ResourceWriter::Utf16Text(const std::wstring& text) {
  std::vector<uint8_t> out = {0xFF, 0xFE};
  auto unit = [&out](uint32_t u) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (wchar_t c : text) {
    const auto cp = static_cast<uint32_t>(c);
    if (cp >= 0x10000) {
      // Beyond 16 bits a character becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
      // giving 0xD83D and 0xDE00.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  unit(0);
  return out;
}

std::vector<uint8_t> ResourceWriter::Bytes() const {
  using namespace resource_format;
  std::string strings;
  // Appends the name as NUL-terminated UTF-8 and returns where it starts, counted from the string
  // table's beginning.
  auto stringOffset = [&strings](const std::wstring& name) {
    std::string utf8;
    WideToMultiByte(65001, name, utf8);
    const auto at = static_cast<uint32_t>(strings.size());
    strings += utf8;
    strings += '\0';
    return at;
  };
  std::vector<Entry> entries;
  for (const auto& [key, data] : resources_) {
    Entry e{};
    e.typeIsId = key.first.isId;
    e.typeValue = key.first.isId ? key.first.id : stringOffset(key.first.name);
    e.nameIsId = key.second.isId;
    e.nameValue = key.second.isId ? key.second.id : stringOffset(key.second.name);
    e.dataSize = static_cast<uint32_t>(data.size());
    entries.push_back(e);
  }
  // Data offsets count from the start of the module, so they must wait until the first pass has
  // settled the string table's size.
  size_t at = sizeof(Header) + entries.size() * sizeof(Entry) + strings.size();
  size_t i = 0;
  for (const auto& [key, data] : resources_) {
    // Each resource starts on a 4-byte boundary: after one ending at 45, the next begins at 48.
    at = (at + 3) & ~size_t{3};
    entries[i++].dataOffset = static_cast<uint32_t>(at);
    at += data.size();
  }
  // The zero fill supplies the padding bytes between resources, which nothing writes later.
  std::vector<uint8_t> out(at, 0);
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.entryCount = static_cast<uint32_t>(entries.size());
  header.stringTableSize = static_cast<uint32_t>(strings.size());
  Put(out, 0, &header, sizeof header);
  Put(out, sizeof header, entries.data(), entries.size() * sizeof(Entry));
  Put(out, sizeof header + entries.size() * sizeof(Entry), strings.data(), strings.size());
  i = 0;
  // Walks the map in the same order as the passes above, which is what keeps entries[i] matched to
  // its data.
  for (const auto& [key, data] : resources_) {
    if (!data.empty()) Put(out, entries[i].dataOffset, data.data(), data.size());
    ++i;
  }
  return out;
}

bool ResourceWriter::Save(const std::string& path) const {
  const std::vector<uint8_t> bytes = Bytes();
  return WriteFileSafely(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace platform
