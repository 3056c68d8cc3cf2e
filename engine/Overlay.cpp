#include "engine/Overlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "engine/ScreenCapture.h"
#include "engine/TextDrawing.h"
#include "platform/text/CForm.h"

namespace ORN_engine {
namespace {

constexpr int kMargin = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool AllDigits(const std::string& s, size_t from, size_t count) {
  if (s.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

std::string Number(double v, const char* format) { return platform::FormatC(format, v); }

void AddLine(std::vector<std::string>& lines, const std::string& text) {
  if (!text.empty()) lines.push_back(text);
}

std::string Joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "  " + b;
}

std::string Opposite(const double v[3]) {
  const double o[3] = {-v[0], -v[1], -v[2]};
  return DirectionLetters(o);
}

// A Patient Orientation value of a human patient: letters A, P, R, L, H, F only.
bool HumanDirection(const std::string& letters) {
  return !letters.empty() && letters.find_first_not_of("APRLHF") == std::string::npos;
}

// The opposite direction of such a value, letter by letter.
std::string OppositeLetters(std::string letters) {
  for (char& c : letters) c = c == 'A' ? 'P' : c == 'P' ? 'A' : c == 'R' ? 'L' : c == 'L' ? 'R' : c == 'H' ? 'F' : 'H';
  return letters;
}

// The patient direction of a screen direction (an image vector after the view's flips and
// quarter turns) by Patient Orientation: along the rows or the columns, forwards or backwards.
std::string PatientDirection(const ImageHeader& h, double u, double v) {
  if (std::fabs(u) >= std::fabs(v)) return u > 0 ? h.RowDirection : OppositeLetters(h.RowDirection);
  return v > 0 ? h.ColumnDirection : OppositeLetters(h.ColumnDirection);
}

}  // namespace

std::string PersonNameText(const std::string& name) {
  // The alphabetic group only; its components family^given^middle^prefix^suffix.
  const std::string alphabetic = name.substr(0, name.find('='));
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t cut = alphabetic.find('^', start);
    std::string part = alphabetic.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    parts.push_back(part);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  std::string rest;
  for (size_t i = 1; i < parts.size(); ++i)
    if (!parts[i].empty()) rest += (rest.empty() ? "" : " ") + parts[i];
  if (parts[0].empty()) return rest;
  return rest.empty() ? parts[0] : parts[0] + ", " + rest;
}

std::string DateText(const std::string& date) {
  if (date.size() == 8 && AllDigits(date, 0, 8)) return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
  return date;
}

std::string LocationText(const std::string& location) {
  // A decimal string may carry a '+', which from_chars does not take.
  const char* first = location.data();
  const char* last = first + location.size();
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last || !std::isfinite(value)) return location;
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  std::string out(text, written.ptr);
  return out == "-0.00" ? "0.00" : out;
}

std::string TimeText(const std::string& time) {
  if (AllDigits(time, 0, 6)) return time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
  if (time.size() == 4 && AllDigits(time, 0, 4)) return time.substr(0, 2) + ":" + time.substr(2, 2);
  return time;
}

InformationOverlay MakeInformationOverlay(const ImageHeader& h, const OverlayFacts& f) {
  InformationOverlay o;
  AddLine(o.TopLeft, PersonNameText(h.PatientName));
  AddLine(o.TopLeft, h.PatientId.empty() ? "" : "ID: " + h.PatientId);
  AddLine(o.TopLeft, Joined(h.BirthDate.empty() ? "" : "DOB: " + DateText(h.BirthDate), h.Sex.empty() ? "" : "Sex: " + h.Sex));

  AddLine(o.TopRight, h.Institution);
  AddLine(o.TopRight, Joined(DateText(h.StudyDate), TimeText(h.StudyTime)));
  AddLine(o.TopRight, h.StudyDescription);
  AddLine(o.TopRight, h.SeriesDescription);

  AddLine(o.BottomLeft, h.SeriesNumber.empty() ? "" : "Se: " + h.SeriesNumber);
  if (f.Count > 0) AddLine(o.BottomLeft, "Im: " + std::to_string(f.Position + 1) + "/" + std::to_string(f.Count));
  AddLine(o.BottomLeft, Joined(h.SliceLocation.empty() ? "" : "Loc: " + LocationText(h.SliceLocation) + " mm",
                               h.SliceThickness > 0 ? "Th: " + Number(h.SliceThickness, "%g") + " mm" : ""));
  if (h.Frames > 1) AddLine(o.BottomLeft, "Fr: " + std::to_string(h.Frame + 1) + "/" + std::to_string(h.Frames));

  if (f.WindowShown && h.Samples == 1)
    AddLine(o.BottomRight, "W: " + Number(f.Width, "%.0f") + " C: " + Number(f.Centre, "%.0f"));
  AddLine(o.BottomRight, "Zoom: " + Number(f.Zoom, "%.2f"));
  if (h.Lossy) AddLine(o.BottomRight, h.LossyRatio.empty() ? "Lossy" : "Lossy " + h.LossyRatio + ":1");

  if (h.HasPlane) {
    double right[3], down[3];
    for (int k = 0; k < 3; ++k) {
      right[k] = f.RightU * h.Orientation[k] + f.RightV * h.Orientation[3 + k];
      down[k] = f.DownU * h.Orientation[k] + f.DownV * h.Orientation[3 + k];
    }
    o.Right = DirectionLetters(right);
    o.Left = Opposite(right);
    o.Bottom = DirectionLetters(down);
    o.Top = Opposite(down);
  } else if (HumanDirection(h.RowDirection) && HumanDirection(h.ColumnDirection)) {
    // A projection image without a plane: its Patient Orientation.
    o.Right = PatientDirection(h, f.RightU, f.RightV);
    o.Left = OppositeLetters(o.Right);
    o.Bottom = PatientDirection(h, f.DownU, f.DownV);
    o.Top = OppositeLetters(o.Bottom);
  }
  return o;
}

namespace {

constexpr int kGap = 8;  // between two texts of a row: their outlines stay well apart
const std::string kEllipsis = "\xE2\x80\xA6";

bool Overlap(const PlacedOverlayText& a, int x, int y, int w, int h) {
  return a.X < x + w && x < a.X + a.Width && a.Y < y + h && y < a.Y + a.Height;
}

// The longest start of the text that fits the room with an ellipsis after it (blanks before the
// ellipsis dropped); empty when not even one character does. Only as many characters as the
// room has pixels are looked at (none is narrower than a pixel), so a text of any length costs
// what the cell's width allows. Kept per text and room: the overlay is laid out for every picture.
std::string ShortenedToFit(const std::string& text, int room) {
  if (room <= 0 || text.empty()) return {};
  // Where each of the first characters ends.
  std::vector<size_t> ends;
  for (size_t i = 1; i <= text.size() && ends.size() <= size_t(room); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  const bool whole = ends.back() == text.size() && ends.size() <= size_t(room);
  if (whole && TextLineWidth(text) <= room) return text;
  static std::map<std::pair<std::string, int>, std::string> known;
  auto key = std::make_pair(text.substr(0, ends.back()), room);
  if (auto found = known.find(key); found != known.end()) return found->second;
  if (known.size() >= 256) known.clear();  // bounded: the texts change with the image and the size
  auto start = [&](size_t characters) {
    std::string shown = text.substr(0, ends[characters - 1]);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown.empty() ? shown : shown + kEllipsis;
  };
  // Widths grow with the start: the longest that fits is found by halving.
  size_t fitting = 0, low = 1, high = whole ? ends.size() - 1 : ends.size();
  while (low <= high) {
    const size_t middle = (low + high) / 2;
    const std::string shown = start(middle);
    if (!shown.empty() && TextLineWidth(shown) <= room) {
      fitting = middle;
      low = middle + 1;
    } else if (shown.empty()) {
      low = middle + 1;  // only blanks so far: a longer start may show something
    } else {
      high = middle - 1;
    }
  }
  std::string shown = fitting > 0 ? start(fitting) : std::string();
  known.emplace(std::move(key), shown);
  return shown;
}

class OverlayLayout {
 public:
  OverlayLayout(int width, int height) : width_(width), height_(height), line_(TextLineHeight()) {}

  std::vector<PlacedOverlayText> Placed() && { return std::move(placed_); }

  // The patient's lines, whole unless wider than the cell.
  void PlacePatient(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
      Put("TL", int(i), kMargin, TopRow(int(i)), ShortenedToFit(lines[i], width_ - 2 * kMargin), false);
  }

  // A marker at its place, or stepped by whole lines towards the middle (until it would pass
  // the middle) while a text is there; left out when it finds no free place.
  void PlaceMarker(const char* place, const std::string& text, int x, int y, int step) {
    if (text.empty()) return;
    const int w = TextLineWidth(text);
    if (x < 0 || x + w > width_) return;
    for (;; y += step) {
      if (y < 0 || y + line_ > height_) return;
      if (step > 0 && y + line_ > height_ / 2 + line_) return;
      if (step < 0 && y < height_ / 2 - line_) return;
      if (Free(x - kGap, y, w + 2 * kGap)) {
        placed_.push_back({place, 0, x, y, w, line_, text});
        return;
      }
      if (step == 0) return;
    }
  }

  // One row of two corners: the left text from the left margin, the right one up to the right
  // margin, each within what is already placed in the row; when the two would meet they share
  // the width, the shorter keeping its whole text when it needs less than half.
  void PlaceRow(int y, const char* leftPlace, int leftLine, const std::string* left, const char* rightPlace,
                int rightLine, const std::string* right) {
    if (y < 0 || y + line_ > height_) return;
    const int begin = kMargin, end = width_ - kMargin;
    int leftEnd = end, rightBegin = begin;
    for (const auto& p : placed_) {
      if (!Overlap(p, 0, y, width_, line_)) continue;
      leftEnd = std::min(leftEnd, p.X - kGap);
      rightBegin = std::max(rightBegin, p.X + p.Width + kGap);
    }
    int leftRoom = left ? std::min(TextLineWidth(*left), leftEnd - begin) : 0;
    int rightRoom = right ? std::min(TextLineWidth(*right), end - rightBegin) : 0;
    const int shared = end - begin - kGap;
    if (left && right && leftRoom > 0 && rightRoom > 0 && leftRoom + rightRoom > shared) {
      const int half = shared / 2;
      if (leftRoom <= half) {
        rightRoom = shared - leftRoom;
      } else if (rightRoom <= half) {
        leftRoom = shared - rightRoom;
      } else {
        leftRoom = half;
        rightRoom = shared - half;
      }
    }
    if (left) Put(leftPlace, leftLine, begin, y, ShortenedToFit(*left, leftRoom), false);
    if (right) Put(rightPlace, rightLine, end, y, ShortenedToFit(*right, rightRoom), true);
  }

  int TopRow(int row) const { return kMargin + row * line_; }
  int BottomRow(int row) const { return height_ - kMargin - (row + 1) * line_; }
  int Line() const { return line_; }

 private:
  bool Free(int x, int y, int w) const {
    for (const auto& p : placed_)
      if (Overlap(p, x, y, w, line_)) return false;
    return true;
  }

  // A text at x (its right end when alignedRight), inside the cell.
  void Put(const char* place, int line, int x, int y, const std::string& text, bool alignedRight) {
    if (text.empty() || y < 0 || y + line_ > height_) return;
    const int w = TextLineWidth(text);
    if (alignedRight) x -= w;
    if (x < 0 || x + w > width_ || !Free(x, y, w)) return;
    placed_.push_back({place, line, x, y, w, line_, text});
  }

  const int width_, height_, line_;
  std::vector<PlacedOverlayText> placed_;
};

}  // namespace

std::vector<PlacedOverlayText> LayOutInformationOverlay(const InformationOverlay& o, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  OverlayLayout layout(width, height);
  layout.PlacePatient(o.TopLeft);
  const int line = layout.Line();
  const int middle = (height - line) / 2;
  layout.PlaceMarker("T", o.Top, (width - TextLineWidth(o.Top)) / 2, kMargin, line);
  layout.PlaceMarker("B", o.Bottom, (width - TextLineWidth(o.Bottom)) / 2, height - kMargin - line, -line);
  layout.PlaceMarker("L", o.Left, kMargin, middle, 0);
  layout.PlaceMarker("R", o.Right, width - kMargin - TextLineWidth(o.Right), middle, 0);
  // Rows from the top and from the bottom in turn, so a low cell keeps the lines nearest the
  // corners of both.
  const size_t top = o.TopRight.size(), bottom = std::max(o.BottomLeft.size(), o.BottomRight.size());
  for (size_t row = 0; row < std::max(top, bottom); ++row) {
    if (row < top) layout.PlaceRow(layout.TopRow(int(row)), "", 0, nullptr, "TR", int(row), &o.TopRight[row]);
    if (row >= bottom) continue;
    // The bottom corners' lines run top to bottom, so their last line is the lowest row.
    const size_t bl = o.BottomLeft.size(), br = o.BottomRight.size();
    const std::string* left = row < bl ? &o.BottomLeft[bl - 1 - row] : nullptr;
    const std::string* right = row < br ? &o.BottomRight[br - 1 - row] : nullptr;
    layout.PlaceRow(layout.BottomRow(int(row)), "BL", int(bl - 1 - row), left, "BR", int(br - 1 - row), right);
  }
  return std::move(layout).Placed();
}

std::vector<PlacedOverlayText> DrawInformationOverlay(uint32_t* pixels, int stride, int left, int top, int width,
                                                      int height, const InformationOverlay& o) {
  if (pixels == nullptr || width <= 0 || height <= 0) return {};
  std::vector<PlacedOverlayText> placed = LayOutInformationOverlay(o, width, height);
  for (const auto& p : placed) DrawTextLine(pixels, stride, left, top, width, height, p.X, p.Y, p.Text, kWhite);
  return placed;
}

std::string OverlayDumpText(const std::vector<PlacedOverlayText>& drawn) {
  std::vector<const PlacedOverlayText*> order;
  for (const auto& p : drawn) order.push_back(&p);
  static const std::string kPlaces[] = {"TL", "TR", "BL", "BR", "L", "T", "R", "B"};
  auto rank = [](const PlacedOverlayText* p) {
    return std::make_pair(std::find(std::begin(kPlaces), std::end(kPlaces), p->Place) - std::begin(kPlaces), p->Line);
  };
  std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
  std::string out;
  for (const auto* p : order)
    if (p->Place.size() == 2) out += p->Place + ": " + p->Text + "\n";
  for (const char* marker : {"L", "T", "R", "B"}) {
    std::string text;
    for (const auto* p : order)
      if (p->Place == marker) text = p->Text;
    out += std::string(marker) + ": " + text + "\n";
  }
  for (const auto* p : order)
    out += "at " + p->Place + " " + std::to_string(p->X) + " " + std::to_string(p->Y) + " " +
           std::to_string(p->Width) + " " + std::to_string(p->Height) + ": " + p->Text + "\n";
  return out;
}

}  // namespace ORN_engine
