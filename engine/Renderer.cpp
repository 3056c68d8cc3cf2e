#include "engine/Renderer.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <cmath>

namespace ORN_engine {

namespace {
constexpr uint32_t kBlack = 0xFF000000u;

uint32_t Grey(int y) { return kBlack | uint32_t(y) << 16 | uint32_t(y) << 8 | uint32_t(y); }
uint32_t Rgb(int r, int g, int b) { return kBlack | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
int Byte(double y) { return int(std::clamp(std::floor(y + 0.5), 0.0, 255.0)); }
// A palette table entry brought to 8 bits.
int Entry8(const LookupTable& t, int64_t v) {
  const int e = t.At(v);
  return t.Bits > 8 ? e >> (t.Bits - 8) : e;
}
}  // namespace

void FrameWindowOf(const ImageHeader& h, ViewState& view) {
  if (!view.FrameWindows || !h.FrameWindows || h.WindowCentres.empty() || h.WindowWidths.empty()) return;
  view.WindowSet = true;
  view.Centre = h.WindowCentres[0];
  view.Width = h.WindowWidths[0];
}

double LinearWindow(double x, double c, double w) {
  return ORN_image::WindowLevel(x, c, w, ORN_image::VoiFunction::Linear);
}

void FullRangeWindow(double minimum, double maximum, double& centre, double& width) {
  width = maximum - minimum + 1;
  centre = (minimum + maximum) / 2 + 0.5;
}

double WindowDragStep(double width) { return std::max(width, 8.0) / 200.0; }

CellMapping MappingOf(int cellWidth, int cellHeight, int columns, int rows, const ViewState& view, double aspect) {
  CellMapping m;
  m.Aspect = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
  m.CellWidth = cellWidth;
  m.CellHeight = cellHeight;
  m.View = view;
  m.View.VoiLut = nullptr;
  double w = columns, h = rows;
  m.CentreU = columns / 2.0;
  m.CentreV = rows / 2.0;
  if (view.AreaSet && view.AreaRight > view.AreaLeft && view.AreaBottom > view.AreaTop) {
    w = view.AreaRight - view.AreaLeft;
    h = view.AreaBottom - view.AreaTop;
    m.CentreU = (view.AreaLeft + view.AreaRight) / 2;
    m.CentreV = (view.AreaTop + view.AreaBottom) / 2;
  }
  h *= m.Aspect;  // the image's height in column widths
  const bool turned = (view.Rotation & 1) != 0;
  if (view.ZoomFits) {
    const double fw = turned ? h : w, fh = turned ? w : h;
    m.Zoom = (fw <= 0 || fh <= 0 || cellWidth <= 0 || cellHeight <= 0) ? 1.0 : std::min(cellWidth / fw, cellHeight / fh);
  } else {
    m.Zoom = view.Zoom;
  }
  return m;
}

CellMapping MappingOf(int cellWidth, int cellHeight, const ImageHeader& header, const ViewState& view) {
  return MappingOf(cellWidth, cellHeight, header.Columns, header.Rows, view, header.Aspect);
}

void CellMapping::ToImage(double sx, double sy, double& u, double& v) const {
  double x = sx - (CellWidth / 2.0 + View.PanX);
  double y = sy - (CellHeight / 2.0 + View.PanY);
  if (View.FlipHorizontal) x = -x;
  if (View.FlipVertical) y = -y;
  // Undo the clockwise quarter turns.
  for (int r = 0; r < (View.Rotation & 3); ++r) {
    const double t = x;
    x = y;
    y = -t;
  }
  u = x / Zoom + CentreU;
  v = y / (Zoom * Aspect) + CentreV;
}

void CellMapping::ToScreen(double u, double v, double& sx, double& sy) const {
  double x = (u - CentreU) * Zoom, y = (v - CentreV) * Zoom * Aspect;
  for (int r = 0; r < (View.Rotation & 3); ++r) {  // clockwise quarter turns
    const double t = x;
    x = -y;
    y = t;
  }
  if (View.FlipHorizontal) x = -x;
  if (View.FlipVertical) y = -y;
  sx = x + CellWidth / 2.0 + View.PanX;
  sy = y + CellHeight / 2.0 + View.PanY;
}

bool ImagePointOf(double dx, double dy, int cellWidth, int cellHeight, int columns, int rows, const ViewState& view,
                  int& ix, int& iy, double aspect) {
  const CellMapping m = MappingOf(cellWidth, cellHeight, columns, rows, view, aspect);
  double u = 0, v = 0;
  m.ToImage(dx + 0.5, dy + 0.5, u, v);
  if (u < 0 || v < 0 || u >= columns || v >= rows) return false;
  ix = int(u);
  iy = int(v);
  return true;
}

double ModalityValueOf(const ImageHeader& h, const ViewState& view, int32_t stored) {
  if (view.RescaleSet) return stored * view.Slope + view.Intercept;
  return ModalityValue(h, stored);
}

ColourTable MakeColourTable(const ImageHeader& h, const DecodedImage& img, const ViewState& view) {
  ColourTable out;
  if (img.Colour || img.Values.empty()) return out;
  int32_t lowest = img.StoredMinimum, highest = img.StoredMaximum;
  if (lowest > highest) {  // not known from the decoding
    const auto [mn, mx] = std::minmax_element(img.Values.begin(), img.Values.end());
    lowest = *mn;
    highest = *mx;
  }
  out.Lowest = lowest;
  out.Colours.resize(size_t(int64_t(highest) - lowest + 1));
  const LookupTable* plut = view.PresentationLut != nullptr && !view.PresentationLut->Empty() ? view.PresentationLut : nullptr;
  const bool mono1 = plut != nullptr ? false
                     : view.PresentationShape >= 0 ? view.PresentationShape == 1
                                                   : ORN_image::ShownInverted(h.Photometric, h.PresentationLutShape);
  // The image's windows take their VOI LUT Function, and so does a window the user sets on it.
  const ORN_image::VoiFunction function = !view.WindowSet   ? ORN_image::VoiFunction::Linear
                                          : view.StateFunctionSet ? view.StateFunction
                                                                  : h.WindowFunction;
  const double plutTop = plut != nullptr ? std::ldexp(1.0, plut->Bits) - 1 : 1;
  const bool invert = mono1 != view.Inverse;
  double centre = view.Centre, width = view.Width;
  const LookupTable* lut = view.VoiLut != nullptr ? view.VoiLut : &h.VoiLut;
  const bool useLut = !view.WindowSet && !lut->Empty();
  if (!view.WindowSet && !useLut) FullRangeWindow(img.NativeMinimum, img.NativeMaximum, centre, width);
  const double lutTop = std::ldexp(1.0, lut->Bits) - 1;
  for (size_t i = 0; i < out.Colours.size(); ++i) {
    const int32_t stored = out.Lowest + int32_t(i);
    if (h.Palette()) {
      int r = Entry8(h.PaletteRed, stored), g = Entry8(h.PaletteGreen, stored), b = Entry8(h.PaletteBlue, stored);
      if (view.Inverse) r = 255 - r, g = 255 - g, b = 255 - b;
      out.Colours[i] = Rgb(r, g, b);
      continue;
    }
    if (h.Padding(stored)) {
      // Padding is left out of the grey pipeline: the darkest value shown, whatever the
      // polarity, so that inverting or windowing never brings the background up.
      out.Colours[i] = view.PaletteOn ? Rgb(view.Palette[0][0], view.Palette[1][0], view.Palette[2][0]) : Grey(0);
      continue;
    }
    const double x = ModalityValueOf(h, view, stored);
    double y = useLut ? lut->At(int64_t(std::floor(x))) * 255.0 / lutTop
                      : ORN_image::WindowLevel(x, centre, width, function);
    if (plut != nullptr) {
      // The VOI's output range spans the table's entries.
      const double n = double(plut->Entries.size());
      y = plut->Entries[size_t(std::clamp(std::floor(y / 255.0 * (n - 1) + 0.5), 0.0, n - 1))] * 255.0 / plutTop;
    }
    int g = Byte(y);
    if (invert) g = 255 - g;
    out.Colours[i] = view.PaletteOn ? Rgb(view.Palette[0][g], view.Palette[1][g], view.Palette[2][g]) : Grey(g);
  }
  return out;
}

namespace {
uint32_t PixelColour(const DecodedImage& img, const ColourTable& table, size_t p, bool inverse) {
  if (img.Colour) {
    int r = img.Rgb[3 * p], g = img.Rgb[3 * p + 1], b = img.Rgb[3 * p + 2];
    if (inverse) r = 255 - r, g = 255 - g, b = 255 - b;
    return Rgb(r, g, b);
  }
  return table.At(img.Values[p]);
}
}  // namespace

namespace {

// The colour tables of the last images and views drawn: stepping back and forth and a matrix
// of cells draw the same image under the same view again, and a table costs a pass over the
// image and one pipeline evaluation per stored value.
struct ColourTableKey {
  uint64_t Image = 0;
  const ImageHeader* Header = nullptr;
  bool WindowSet = false, Inverse = false, PaletteOn = false, RescaleSet = false;
  double Centre = 0, Width = 0, Slope = 0, Intercept = 0;
  const LookupTable* VoiLut = nullptr;
  const LookupTable* PresentationLut = nullptr;
  int PresentationShape = -1;
  bool StateFunctionSet = false;
  ORN_image::VoiFunction StateFunction = ORN_image::VoiFunction::Linear;
  uint8_t Palette[3][256] = {};
  bool operator==(const ColourTableKey& o) const {
    return Image == o.Image && Header == o.Header && WindowSet == o.WindowSet && Inverse == o.Inverse &&
           StateFunctionSet == o.StateFunctionSet && StateFunction == o.StateFunction &&
           PaletteOn == o.PaletteOn && RescaleSet == o.RescaleSet && Centre == o.Centre && Width == o.Width &&
           Slope == o.Slope && Intercept == o.Intercept && VoiLut == o.VoiLut && PresentationLut == o.PresentationLut &&
           PresentationShape == o.PresentationShape &&
           (!PaletteOn || std::memcmp(Palette, o.Palette, sizeof Palette) == 0);
  }
};

constexpr size_t kColourTablesKept = 32;

}  // namespace

const ColourTable& CachedColourTable(const ImageHeader& h, const DecodedImage& img, const ViewState& view) {
  static std::list<std::pair<ColourTableKey, ColourTable>> kept;  // most recent first
  ColourTableKey key;
  key.Image = img.Serial;
  key.Header = &h;
  key.WindowSet = view.WindowSet;
  key.Inverse = view.Inverse;
  key.PaletteOn = view.PaletteOn;
  key.RescaleSet = view.RescaleSet;
  key.Centre = view.Centre;
  key.Width = view.Width;
  key.Slope = view.Slope;
  key.Intercept = view.Intercept;
  key.VoiLut = view.VoiLut;
  key.PresentationLut = view.PresentationLut;
  key.PresentationShape = view.PresentationShape;
  key.StateFunctionSet = view.StateFunctionSet;
  key.StateFunction = view.StateFunction;
  if (view.PaletteOn) std::memcpy(key.Palette, view.Palette, sizeof key.Palette);
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->first == key) {
      kept.splice(kept.begin(), kept, it);
      return kept.front().second;
    }
  kept.emplace_front(key, MakeColourTable(h, img, view));
  if (kept.size() > kColourTablesKept) kept.pop_back();
  return kept.front().second;
}

namespace {
void FillBlack(uint32_t* out, int stride, int left, int top, int width, int height) {
  for (int y = 0; y < height; ++y) std::fill_n(out + size_t(top + y) * stride + left, width, kBlack);
}
}  // namespace

void DrawCell(uint32_t* out, int stride, int left, int top, int width, int height, const Cell& cell,
              const ViewState& view) {
  if (width <= 0 || height <= 0) return;
  if (cell.Header == nullptr || cell.Image == nullptr) return FillBlack(out, stride, left, top, width, height);
  const DecodedImage& img = *cell.Image;
  const ColourTable& table = CachedColourTable(*cell.Header, img, view);
  const CellMapping m = MappingOf(width, height, img.Columns, img.Rows, view, cell.Header->Aspect);
  // With quarter turns only, the image column of a screen pixel depends on one screen axis and
  // the image row on the other: one table of offsets per axis, made once per draw, and the
  // pixel's offset in the image is their sum (-1: outside the image).
  const bool turned = (view.Rotation & 1) != 0;
  std::vector<int64_t> across(static_cast<size_t>(width)), down(static_cast<size_t>(height));
  for (int dx = 0; dx < width; ++dx) {
    double u = 0, v = 0;
    m.ToImage(dx + 0.5, 0.5, u, v);
    const double value = turned ? v : u;
    const int limit = turned ? img.Rows : img.Columns;
    across[size_t(dx)] = value < 0 || value >= limit ? -1 : int64_t(value) * (turned ? img.Columns : 1);
  }
  for (int dy = 0; dy < height; ++dy) {
    double u = 0, v = 0;
    m.ToImage(0.5, dy + 0.5, u, v);
    const double value = turned ? u : v;
    const int limit = turned ? img.Columns : img.Rows;
    down[size_t(dy)] = value < 0 || value >= limit ? -1 : int64_t(value) * (turned ? 1 : img.Columns);
  }
  int x0 = 0, x1 = width;  // the screen columns that show the image
  while (x0 < width && across[size_t(x0)] < 0) ++x0;
  while (x1 > x0 && across[size_t(x1 - 1)] < 0) --x1;
  // Every pixel is written once: black where the image does not reach, the image elsewhere.
  for (int dy = 0; dy < height; ++dy) {
    const int64_t rowOffset = down[size_t(dy)];
    uint32_t* row = out + size_t(top + dy) * stride + left;
    if (rowOffset < 0) {
      std::fill_n(row, width, kBlack);
      continue;
    }
    if (dy > 0 && rowOffset == down[size_t(dy - 1)]) {
      // Enlarged, screen rows repeat an image row: the row above is the same picture.
      std::copy_n(row - stride, width, row);
      continue;
    }
    std::fill(row, row + x0, kBlack);
    std::fill(row + x1, row + width, kBlack);
    if (!img.Colour && !table.Colours.empty()) {
      const int32_t* values = img.Values.data() + rowOffset;
      const uint32_t* colours = table.Colours.data() - table.Lowest;
      for (int dx = x0; dx < x1; ++dx) row[dx] = colours[values[across[size_t(dx)]]];
    } else {
      for (int dx = x0; dx < x1; ++dx)
        row[dx] = PixelColour(img, table, size_t(rowOffset + across[size_t(dx)]), view.Inverse);
    }
  }
  if (view.EdgeStrength > 0) EnhanceEdges(out, stride, left, top, width, height, view.EdgeStrength);
}

void DrawLens(uint32_t* out, int stride, int left, int top, int width, int height, const Cell& cell,
              const ViewState& view, const Lens& lens) {
  if (cell.Header == nullptr || cell.Image == nullptr || width <= 0 || height <= 0 || lens.Size <= 0) return;
  const DecodedImage& img = *cell.Image;
  const CellMapping m = MappingOf(width, height, img.Columns, img.Rows, view, cell.Header->Aspect);
  const double factor = std::max(0.1, lens.Factor);
  const double half = lens.Size / 2.0, cx = lens.X + 0.5, cy = lens.Y + 0.5;
  const int x0 = std::max(0, int(std::floor(cx - half))), x1 = std::min(width, int(std::ceil(cx + half)));
  const int y0 = std::max(0, int(std::floor(cy - half))), y1 = std::min(height, int(std::ceil(cy + half)));
  auto inside = [&](double x, double y) {
    if (!lens.Circle) return std::abs(x - cx) <= half && std::abs(y - cy) <= half;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= half * half;
  };
  auto source = [&](int dx, int dy, double& u, double& v) {
    m.ToImage(cx + (dx + 0.5 - cx) / factor, cy + (dy + 0.5 - cy) / factor, u, v);
    return u >= 0 && v >= 0 && u < img.Columns && v < img.Rows;
  };
  ViewState lensView = view;
  if (lens.Optimized && !img.Colour && !cell.Header->Palette()) {
    // The window spans the values under the lens.
    double lo = 0, hi = 0;
    bool any = false;
    for (int dy = y0; dy < y1; ++dy)
      for (int dx = x0; dx < x1; ++dx) {
        double u = 0, v = 0;
        if (!inside(dx + 0.5, dy + 0.5) || !source(dx, dy, u, v)) continue;
        const int32_t stored = img.Values[size_t(int(v)) * img.Columns + size_t(int(u))];
        if (cell.Header->Padding(stored)) continue;
        const double x = ModalityValueOf(*cell.Header, view, stored);
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
      }
    // Over an even region (no spread) the window would be one value wide with that value at
    // its bottom, and the lens solid black: it keeps the frame's own window then.
    if (any && hi > lo) {
      lensView.WindowSet = true;
      FullRangeWindow(lo, hi, lensView.Centre, lensView.Width);
    }
  }
  const ColourTable table = MakeColourTable(*cell.Header, img, lensView);
  for (int dy = y0; dy < y1; ++dy) {
    uint32_t* row = out + size_t(top + dy) * stride + left;
    for (int dx = x0; dx < x1; ++dx) {
      if (!inside(dx + 0.5, dy + 0.5)) continue;
      double u = 0, v = 0;
      row[dx] = source(dx, dy, u, v)
                    ? PixelColour(img, table, size_t(int(v)) * img.Columns + size_t(int(u)), view.Inverse)
                    : kBlack;
      // A one-pixel white rim.
      const bool rim = lens.Circle ? !inside(dx + 0.5 + 1.5, dy + 0.5) || !inside(dx + 0.5 - 1.5, dy + 0.5) ||
                                         !inside(dx + 0.5, dy + 0.5 + 1.5) || !inside(dx + 0.5, dy + 0.5 - 1.5)
                                   : std::abs(dx + 0.5 - cx) > half - 1.5 || std::abs(dy + 0.5 - cy) > half - 1.5;
      if (rim) row[dx] = 0xFFFFFFFFu;
    }
  }
}

void EnhanceEdges(uint32_t* out, int stride, int left, int top, int width, int height, double strength) {
  if (width < 3 || height < 3 || strength <= 0) return;
  std::vector<uint32_t> copy(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    std::copy(out + size_t(top + y) * stride + left, out + size_t(top + y) * stride + left + width, copy.begin() + size_t(y) * width);
  for (int y = 1; y + 1 < height; ++y)
    for (int x = 1; x + 1 < width; ++x) {
      const uint32_t p = copy[size_t(y) * width + x];
      uint32_t result = kBlack;
      for (int shift = 0; shift <= 16; shift += 8) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) sum += int((copy[size_t(y + j) * width + x + i] >> shift) & 0xFF);
        const int c = int((p >> shift) & 0xFF);
        const int e = Byte(c + strength * (c - sum / 9.0));
        result |= uint32_t(e) << shift;
      }
      out[size_t(top + y) * stride + left + x] = result;
    }
}

}  // namespace ORN_engine
