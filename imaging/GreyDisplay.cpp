#include "imaging/GreyDisplay.h"

#include <cmath>

namespace ORN_image {

namespace {
std::string Trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return text.substr(b, e - b);
}
}  // namespace

VoiFunction VoiFunctionOf(const std::string& text) {
  const std::string value = Trimmed(text);
  if (value == "SIGMOID") return VoiFunction::Sigmoid;
  if (value == "LINEAR_EXACT") return VoiFunction::LinearExact;
  return VoiFunction::Linear;
}

double WindowLevel(double x, double c, double w, VoiFunction function) {
  switch (function) {
    case VoiFunction::Sigmoid:
      if (w <= 0) return x <= c ? 0.0 : 255.0;
      return 255.0 / (1.0 + std::exp(-4.0 * (x - c) / w));
    case VoiFunction::LinearExact:
      if (w <= 0) return x <= c ? 0.0 : 255.0;
      if (x <= c - w / 2) return 0.0;
      if (x > c + w / 2) return 255.0;
      return ((x - c) / w + 0.5) * 255.0;
    case VoiFunction::Linear:
      break;
  }
  if (w <= 1) return x <= c - 0.5 ? 0.0 : 255.0;
  if (x <= c - 0.5 - (w - 1) / 2) return 0.0;
  if (x > c - 0.5 + (w - 1) / 2) return 255.0;
  return ((x - (c - 0.5)) / (w - 1) + 0.5) * 255.0;
}

bool ShownInverted(const std::string& photometric, const std::string& presentationLutShape) {
  const std::string shape = Trimmed(presentationLutShape);
  if (shape == "INVERSE") return true;
  if (shape == "IDENTITY") return false;
  return Trimmed(photometric) == "MONOCHROME1";
}

}  // namespace ORN_image
