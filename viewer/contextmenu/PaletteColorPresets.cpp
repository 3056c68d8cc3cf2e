/*
 * Loads named colour palettes from an ini file and turns them into pixels or a flat byte block.
 * Each section gives one preset, its three channels read from hex text, and only presets that
 * report themselves valid are kept. Resample then stretches or shrinks a preset to a wanted width.
 */
#include "viewer/contextmenu/PaletteColorPresets.h"

#include <cstring>

#include "platform/com/Library.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TIniFile.h"
#include "platform/vcl/TStringList.h"

namespace ORN_gui_impl {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

template <uint32_t N>
void TanPaletteColorPresetChannel<N>::ReadHex(const std::string& value) {
  // Clearing first means a failed read leaves zeros and an invalid channel, not the previous data.
  std::memset(data_, 0, sizeof data_);
  valid_ = false;
  // The division drops a remainder: with N = 256, 513 characters pass and the last is not read.
  if (value.size() / 2 != N) return;
  uint8_t bytes[N];
  for (uint32_t i = 0; i < N; ++i) {
    const int high = HexDigit(value[2 * i]), low = HexDigit(value[2 * i + 1]);
    // A stray character makes the channel unreadable rather than half-read.
    if (high < 0 || low < 0) return;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  std::memcpy(data_, bytes, N);
  valid_ = true;
}

template <uint32_t N>
bool TanPaletteColorPreset<N>::Resample(int32_t count, int32_t rows, std::vector<uint32_t>& out) const {
  // On refusal the output is left untouched; a zero size succeeds with an empty output.
  if (!IsValid() || count < 0 || rows < 0) return false;
  out.resize(static_cast<size_t>(count) * static_cast<size_t>(rows));
  if (count == 0 || rows == 0) return true;
  const double step = static_cast<double>(N) / static_cast<uint32_t>(count);
  std::vector<uint32_t> row(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // Rounds down to a source entry: for N = 256 and a count of 512 the step is 0.5, so pixel 511
    // reads entry 255.
    const uint32_t p = static_cast<uint32_t>(i * step);
    // Blue is the lowest byte: red 1, green 2, blue 3 give 0x00010203.
    row[static_cast<size_t>(i)] = blue->GetValue(p) | green->GetValue(p) << 8 | static_cast<uint32_t>(red->GetValue(p)) << 16;
  }
  for (int32_t r = 0; r < rows; ++r) std::copy(row.begin(), row.end(), out.begin() + static_cast<ptrdiff_t>(r) * count);
  return true;
}

template <uint32_t N>
bool TanPaletteColorPresetSet<N>::LoadFromFile(const std::string& path) {
  presets_.clear();
  TMemIniFile ini(path);
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string name = Trim(sections.Strings[i]);
    if (name.empty()) continue;
    auto preset = std::make_unique<TanPaletteColorPreset<N>>(name);
    // Keys are looked up under the section name as listed, since the trimmed one serves only as
    // the preset's name.
    preset->Red().ReadHex(ini.ReadString(sections.Strings[i], "R-Channel-Data", ""));
    preset->Green().ReadHex(ini.ReadString(sections.Strings[i], "G-Channel-Data", ""));
    preset->Blue().ReadHex(ini.ReadString(sections.Strings[i], "B-Channel-Data", ""));
    if (preset->IsValid()) presets_.push_back(std::move(preset));
  }
  return !presets_.empty();
}

// The template bodies live in this source file, so another size needs its own instantiations here
// to link.
template class TanPaletteColorPresetChannel<256>;
template class TanPaletteColorPreset<256>;
template class TanPaletteColorPresetSet<256>;

}  // namespace ORN_gui_impl

// Red fills bytes 0 to 255, green 256 to 511 and blue 512 to 767. All three channels must be
// present with 256 bytes each.
std::vector<uint8_t> PaletteColorBlock(const ORN_gui::iPALETTE_COLOR_PRESET& preset) {
  std::vector<uint8_t> block(768);
  std::memcpy(block.data(), preset.red->GetData(), 256);
  std::memcpy(block.data() + 256, preset.green->GetData(), 256);
  std::memcpy(block.data() + 512, preset.blue->GetData(), 256);
  return block;
}
