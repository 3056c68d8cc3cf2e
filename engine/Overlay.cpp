#include "engine/Overlay.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/ScreenCapture.h"
#include "engine/TextDrawing.h"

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

std::string Number(double v, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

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
  }
  return o;
}

void DrawInformationOverlay(uint32_t* pixels, int stride, int left, int top, int width, int height,
                            const InformationOverlay& o) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const int line = TextLineHeight();
  auto put = [&](int x, int y, const std::string& text) {
    DrawTextLine(pixels, stride, left, top, width, height, x, y, text, kWhite);
  };
  auto corner = [&](const std::vector<std::string>& lines, bool right, bool bottom) {
    const int first = bottom ? height - kMargin - line * int(lines.size()) : kMargin;
    for (size_t i = 0; i < lines.size(); ++i) {
      const int x = right ? width - kMargin - TextLineWidth(lines[i]) : kMargin;
      put(x, first + int(i) * line, lines[i]);
    }
  };
  corner(o.TopLeft, false, false);
  corner(o.TopRight, true, false);
  corner(o.BottomLeft, false, true);
  corner(o.BottomRight, true, true);
  // Markers at the middle of each edge.
  put(kMargin, (height - line) / 2, o.Left);
  put(width - kMargin - TextLineWidth(o.Right), (height - line) / 2, o.Right);
  put((width - TextLineWidth(o.Top)) / 2, kMargin, o.Top);
  put((width - TextLineWidth(o.Bottom)) / 2, height - kMargin - line, o.Bottom);
}

std::string OverlayDumpText(const InformationOverlay& o) {
  std::string out;
  auto lines = [&](const char* name, const std::vector<std::string>& texts) {
    for (const std::string& t : texts) out += std::string(name) + ": " + t + "\n";
  };
  lines("TL", o.TopLeft);
  lines("TR", o.TopRight);
  lines("BL", o.BottomLeft);
  lines("BR", o.BottomRight);
  out += "L: " + o.Left + "\nT: " + o.Top + "\nR: " + o.Right + "\nB: " + o.Bottom + "\n";
  return out;
}

}  // namespace ORN_engine
