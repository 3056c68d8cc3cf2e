/*
 * Turns a tab-separated text file into two flat sorted tables and answers tag lookups from them.
 * Load parses the lines into rows, sorts them, splits them into groups and entries, and replaces
 * the object's tables only when the whole file was accepted, so a failed Load keeps the earlier
 * contents. A lookup goes from FindGroup to FindElement to Entry, each taking the index the step
 * before it gave. Exact numbers are found by binary search, masked ones by a scan in sorted order.
 * Indexes are table positions, so those from before a successful Load must not be used after it.
 */
#include "components/tagbook/Dictionary.h"

#include <algorithm>
#include <tuple>

#include "platform/core/LastError.h"
#include "platform/files/ReadWholeFile.h"

namespace tagbook {

namespace {

constexpr uint64_t kMaxFileSize = 16u << 20;
constexpr size_t kMaxLineLength = 4096;

// Four hex digits, "x" for any digit. Gives the value with 0 in the "x" places and the mask.
bool ParseMaskedWord(const std::string& text, uint16_t* value, uint16_t* mask) {
  if (text.size() != 4) return false;
  uint16_t v = 0, m = 0;
  for (char c : text) {
    v = static_cast<uint16_t>(v << 4);
    m = static_cast<uint16_t>(m << 4);
    // The shift has already put zeros into both words, so "60xx" ends as value 0x6000 with mask
    // 0xFF00. Only the lower-case letter counts.
    if (c == 'x') continue;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    v = static_cast<uint16_t>(v | digit);
    m = static_cast<uint16_t>(m | 0xF);
  }
  *value = v;
  *mask = m;
  return true;
}

// "1" -> 1,1; "1-3" -> 1,3; "1-n", "2-2n" -> 1 or 2, 0xFFFF.
bool ParseVM(const std::string& text, uint16_t* vmMin, uint16_t* vmMax) {
  auto number = [](const std::string& s, uint16_t* out) {
    // Four digits give at most 9999, which fits 16 bits and cannot be mistaken for the open bound
    // 0xFFFF.
    if (s.empty() || s.size() > 4) return false;
    unsigned v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    *out = static_cast<uint16_t>(v);
    return true;
  };
  const auto dash = text.find('-');
  if (dash == std::string::npos) {
    if (!number(text, vmMin)) return false;
    *vmMax = *vmMin;
    return true;
  }
  if (!number(text.substr(0, dash), vmMin)) return false;
  const std::string upper = text.substr(dash + 1);
  // The factor before the n is not kept: "2-2n" and "2-n" both give 2 and 0xFFFF.
  if (!upper.empty() && upper.back() == 'n') {
    *vmMax = 0xFFFF;
    return true;
  }
  return number(upper, vmMax);
}

// One parsed line. The group number and the masks are kept beside the entry because sorting and
// grouping need them; entry.group is filled in later by Load.
struct Row {
  uint16_t group, groupMask, element, elementMask;
  DictionaryEntry entry;
};

// Splits a line into group, element, VR, VM, retired flag and name. The row may be partly filled
// when this returns false.
bool ParseLine(const std::string& line, Row* row) {
  std::string fields[6];
  size_t start = 0;
  for (int i = 0; i < 6; ++i) {
    // The sixth field takes the rest of the line, so a tab within the name does not split it.
    const size_t tab = i < 5 ? line.find('\t', start) : std::string::npos;
    if (i < 5 && tab == std::string::npos) return false;
    fields[i] = line.substr(start, i < 5 ? tab - start : std::string::npos);
    start = tab + 1;
  }
  DictionaryEntry& e = row->entry;
  if (!ParseMaskedWord(fields[0], &row->group, &row->groupMask)) return false;
  if (!ParseMaskedWord(fields[1], &row->element, &row->elementMask)) return false;
  if (fields[2].size() < 2) return false;
  if (!ParseVM(fields[3], &e.vmMin, &e.vmMax)) return false;
  if (fields[4] != "0" && fields[4] != "1") return false;
  e.vr = fields[2];
  e.retired = fields[4] == "1";
  e.name = fields[5];
  e.element = row->element;
  e.elementMask = row->elementMask;
  return true;
}

}  // namespace

uint32_t Dictionary::Load(const std::string& path) {
  // The whole file at once, no link followed and a FIFO or device refused without a wait; the
  // limit is far above the shipped dictionary (about 220 KB).
  std::string bytes;
  if (!platform::ReadWholeFile(path, kMaxFileSize, bytes)) return platform::GetLastError();

  std::vector<Row> rows;
  // A last line without a newline is read too: end becomes the file size, and the next start lies
  // past it and ends the loop.
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) return platform::err::InvalidData;
    if (!line.empty() && line[0] != '#') {
      Row row{};
      // More entries than 16-bit indexes can name are refused as soon as they are met.
      if (!ParseLine(line, &row) || rows.size() == 0xFFFF) return platform::err::InvalidData;
      rows.push_back(std::move(row));
    }
  }
  // A file of nothing but blank lines and comments counts as a failure.
  if (rows.empty()) return platform::err::InvalidData;

  // Exact groups first by number, then masked groups; in a group exact elements first.
  auto key = [](const Row& r) {
    return std::make_tuple(r.groupMask != 0xFFFF, r.group, r.groupMask, r.elementMask != 0xFFFF,
                           r.element, r.elementMask);
  };
  // false sorts before true, so a full mask of 0xFFFF comes ahead of a partial one, both for
  // groups and for elements within a group. The binary searches and the Group ranges depend on
  // this order.
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });

  std::vector<Group> groups;
  std::vector<DictionaryEntry> entries;
  entries.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& r = rows[i];
    // After sorting, equal keys are neighbours, so comparing with the previous row is enough. The
    // key does not read the entry, which has already been moved out of that row.
    if (i > 0 && key(rows[i - 1]) == key(r)) return platform::err::InvalidData;  // duplicate
    if (groups.empty() || groups.back().number != r.group || groups.back().mask != r.groupMask) {
      Group g;
      g.number = r.group;
      g.mask = r.groupMask;
      g.first = static_cast<uint32_t>(entries.size());
      groups.push_back(g);
    }
    Group& g = groups.back();
    r.entry.group = static_cast<uint16_t>(groups.size() - 1);
    ++g.count;
    // Exact elements come first in their group, so this count alone marks where the masked ones
    // begin.
    if (r.elementMask == 0xFFFF) ++g.exactCount;
    entries.push_back(std::move(r.entry));
  }
  uint32_t exactGroups = 0;
  while (exactGroups < groups.size() && groups[exactGroups].mask == 0xFFFF) ++exactGroups;
  for (uint32_t i = 0; i < exactGroups; ++i) {
    for (uint32_t m = exactGroups; m < groups.size(); ++m) {
      // 0x7FE0 & 0xFF00 is 0x7F00, so group 7FE0 gets 7Fxx as its fallback. The first masked group
      // that matches wins.
      if ((groups[i].number & groups[m].mask) == groups[m].number) {
        groups[i].fallback = static_cast<int32_t>(m);
        break;
      }
    }
  }
  FGroups = std::move(groups);
  FEntries = std::move(entries);
  FExactGroups = exactGroups;
  return 0;
}

bool Dictionary::FindGroup(uint16_t group, uint16_t* groupIndex) const {
  const auto begin = FGroups.begin();
  const auto end = FGroups.begin() + FExactGroups;
  const auto it = std::lower_bound(begin, end, group, [](const Group& g, uint16_t n) { return g.number < n; });
  // lower_bound gives the first number not below the wanted one, so equality still has to be
  // tested.
  if (it != end && it->number == group) {
    *groupIndex = static_cast<uint16_t>(it - begin);
    return true;
  }
  // Masked groups cannot be searched by order, since one of them covers many numbers: 0x6002 &
  // 0xFF00 equals 0x6000 and so matches 60xx.
  for (size_t m = FExactGroups; m < FGroups.size(); ++m) {
    if ((group & FGroups[m].mask) == FGroups[m].number) {
      *groupIndex = static_cast<uint16_t>(m);
      return true;
    }
  }
  return false;
}

// The index returned counts from the start of the whole table, not from the start of the group.
bool Dictionary::FindInGroup(const Group& g, uint16_t element, uint16_t* elementIndex) const {
  const auto begin = FEntries.begin() + g.first;
  const auto exactEnd = begin + g.exactCount;
  const auto it = std::lower_bound(begin, exactEnd, element,
                                   [](const DictionaryEntry& e, uint16_t n) { return e.element < n; });
  if (it != exactEnd && it->element == element) {
    *elementIndex = static_cast<uint16_t>(it - FEntries.begin());
    return true;
  }
  for (auto m = exactEnd; m != begin + g.count; ++m) {
    if ((element & m->elementMask) == m->element) {
      *elementIndex = static_cast<uint16_t>(m - FEntries.begin());
      return true;
    }
  }
  return false;
}

bool Dictionary::FindElement(uint16_t groupIndex, uint16_t element, uint16_t* elementIndex) const {
  if (groupIndex >= FGroups.size()) return false;
  const Group& g = FGroups[groupIndex];
  if (FindInGroup(g, element, elementIndex)) return true;
  // The fallback is followed one level only. The entry found then belongs to the masked group
  // while the caller still holds the exact group's index, a pair that Entry has to accept.
  return g.fallback >= 0 && FindInGroup(FGroups[static_cast<size_t>(g.fallback)], element, elementIndex);
}

const DictionaryEntry* Dictionary::Entry(uint16_t groupIndex, uint16_t elementIndex) const {
  if (groupIndex >= FGroups.size() || elementIndex >= FEntries.size()) return nullptr;
  const DictionaryEntry& e = FEntries[elementIndex];
  // A group without a fallback has -1 here, which no 16-bit group index can equal, so such a group
  // accepts only its own entries.
  if (e.group == groupIndex || e.group == FGroups[groupIndex].fallback) return &e;
  return nullptr;
}

}  // namespace tagbook
