/*
 * Turns a text of "key=value" lines into the bytes of a Windows version resource.
 * ParseVersionSource fills a VersionSource, and BuildVersionResource nests its contents into
 * blocks from the inside out, since a block's length covers its children and they must be finished
 * first. The two steps share nothing but the VersionSource, whose defaults stand for what the text
 * leaves out.
 */
#include "platform/resources/tools/VersionRecordWriter.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <sstream>

#include "platform/memory/LittleEndianBytes.h"
#include "platform/text/CForm.h"

namespace platform {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;

void Align(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

void PutText(std::vector<uint8_t>& out, const std::wstring& text) {
  for (wchar_t c : text) PutLittleEndian16(out, static_cast<uint32_t>(c) & 0xFFFF);
  PutLittleEndian16(out, 0);
}

// One block: header, key, value, children; the length is written once its end is known.
std::vector<uint8_t> Block(const std::wstring& key, uint16_t type, const std::vector<uint8_t>& value,
                           uint16_t valueLength, const std::vector<std::vector<uint8_t>>& children) {
  std::vector<uint8_t> out;
  PutLittleEndian16(out, 0);
  PutLittleEndian16(out, valueLength);
  PutLittleEndian16(out, type);
  PutText(out, key);
  // The header takes 6 bytes and the key "Translation" with its zero 24, so 2 bytes of padding
  // bring the value to offset 32; its 4 bytes then make the length 36.
  Align(out);
  out.insert(out.end(), value.begin(), value.end());
  for (const auto& child : children) {
    // Padding goes before a child and not after the last one, so the length leaves out trailing
    // padding. A child was aligned from its own first byte, which holds in the parent only because
    // it starts at a multiple of four.
    Align(out);
    out.insert(out.end(), child.begin(), child.end());
  }
  out[0] = static_cast<uint8_t>(out.size());
  out[1] = static_cast<uint8_t>(out.size() >> 8);
  return out;
}

std::wstring Hex4(uint32_t v) {
  wchar_t buffer[8];
  std::swprintf(buffer, 8, L"%04X", v & 0xFFFF);
  return buffer;
}

bool ParseQuad(const std::wstring& text, uint16_t (&quad)[4]) {
  std::wstring t = text;
  for (auto& c : t)
    if (c == L',' || c == L'.') c = L' ';
  std::wistringstream in(t);
  for (auto& part : quad) {
    // Wider than the target, so that 65536 is refused instead of wrapping to 0.
    unsigned value = 0;
    if (!(in >> value) || value > 0xFFFF) return false;
    part = static_cast<uint16_t>(value);
  }
  return true;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::iswspace(static_cast<wint_t>(text[b]))) ++b;
  while (e > b && std::iswspace(static_cast<wint_t>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

bool SameKey(const std::wstring& a, const std::wstring& b) { return SameAsciiText(a, b); }

}  // namespace

bool ParseVersionSource(const std::wstring& text, VersionSource& source) {
  std::wistringstream in(text);
  std::wstring line;
  while (std::getline(in, line)) {
    // Also takes off the '\r' that getline leaves from a CRLF line end.
    line = Trimmed(line);
    if (line.empty() || line[0] == L';') continue;
    // The first '=' separates, so a value may hold more of them.
    const auto eq = line.find(L'=');
    // On false, source keeps what the earlier lines stored.
    if (eq == std::wstring::npos) return false;
    const std::wstring key = Trimmed(line.substr(0, eq)), value = Trimmed(line.substr(eq + 1));
    if (key == L"FILEVERSION") {
      if (!ParseQuad(value, source.fileVersion)) return false;
    } else if (key == L"PRODUCTVERSION") {
      if (!ParseQuad(value, source.productVersion)) return false;
    } else if (SameKey(key, L"Translation")) {
      unsigned language = 0, codePage = 0;
      if (std::swscanf(value.c_str(), L"%x %x", &language, &codePage) != 2) return false;
      source.language = static_cast<uint16_t>(language);
      source.codePage = static_cast<uint16_t>(codePage);
    } else {
      source.strings.emplace_back(key, value);
    }
  }
  return true;
}

std::vector<uint8_t> BuildVersionResource(const VersionSource& source) {
  std::vector<uint8_t> fixed;
  PutLittleEndian32(fixed, kFixedSignature);
  PutLittleEndian32(fixed, 0x00010000);
  PutLittleEndian32(fixed, (uint32_t{source.fileVersion[0]} << 16) | source.fileVersion[1]);
  PutLittleEndian32(fixed, (uint32_t{source.fileVersion[2]} << 16) | source.fileVersion[3]);
  PutLittleEndian32(fixed, (uint32_t{source.productVersion[0]} << 16) | source.productVersion[1]);
  PutLittleEndian32(fixed, (uint32_t{source.productVersion[2]} << 16) | source.productVersion[3]);
  for (int i = 0; i < 7; ++i) PutLittleEndian32(fixed, i == 2 ? 0x00040004 : i == 3 ? 2 : 0);  // NT, DLL

  std::vector<std::vector<uint8_t>> strings;
  for (const auto& [key, value] : source.strings) {
    std::vector<uint8_t> text;
    PutText(text, value);
    // A text's value length counts characters with the closing zero, not bytes: "1.0" gives 4
    // although it takes 8 bytes.
    strings.push_back(Block(key, 1, text, static_cast<uint16_t>(value.size() + 1), {}));
  }
  // The table's key is the same pair as the Translation value below, "040904B0" for the defaults;
  // readers use that value to find the table, so both must come from the same fields.
  const auto table = Block(Hex4(source.language) + Hex4(source.codePage), 1, {}, 0, strings);
  const auto stringInfo = Block(L"StringFileInfo", 1, {}, 0, {table});
  std::vector<uint8_t> translation;
  // The language comes first in the bytes: 0x0409 and 0x04B0 make 0x04B00409, stored as 09 04 B0
  // 04.
  PutLittleEndian32(translation, source.language | (uint32_t{source.codePage} << 16));
  const auto var = Block(L"Translation", 0, translation, 4, {});
  const auto varInfo = Block(L"VarFileInfo", 1, {}, 0, {var});
  return Block(L"VS_VERSION_INFO", 0, fixed, static_cast<uint16_t>(fixed.size()), {stringInfo, varInfo});
}

}  // namespace platform
