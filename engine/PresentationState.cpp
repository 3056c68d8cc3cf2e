#include "engine/PresentationState.h"

#include <algorithm>
#include <exception>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/dataset/UnpaddedText.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "engine/TextDrawing.h"

using ORN_dicom::iDDE;
using ORN_dicom::TanDDESet;
using ORN_dicom::UnpaddedText;
using ORN_dicom::UnpaddedTextOf;

namespace ORN_engine {
namespace {

constexpr const char* kGrayscaleSoftcopyPresentationState = "1.2.840.10008.5.1.4.1.1.11.1";
constexpr uint32_t kOverlayActivationLayer = 0x1001u;

std::vector<double> RealsOf(TanDDESet<iDDE>& set, uint32_t tag) {
  std::vector<double> out;
  std::string text = UnpaddedTextOf(set, tag);
  if (text.empty()) return out;
  text.push_back('\\');
  size_t start = 0;
  for (size_t cut = text.find('\\'); cut != std::string::npos; start = cut + 1, cut = text.find('\\', start)) {
    try {
      out.push_back(double(ORN_utility::TanStr2Float(UnpaddedText(text.substr(start, cut - start))).ToFloat()));
    } catch (const std::exception&) {
      return {};
    }
  }
  return out;
}

std::vector<TanDDESet<iDDE>*> ItemsOf(TanDDESet<iDDE>& set, uint32_t tag) {
  std::vector<TanDDESet<iDDE>*> out;
  iDDE* sequence = set.Find(tag);
  if (sequence == nullptr) return out;
  auto* items = sequence->ValueAs<ORN_dicom::TanDDESequenceValue>();
  if (items == nullptr) return out;
  ORN_dicom::TanItems view(*items);
  try {
    for (uint32_t i = 0; i < view.Count(); ++i)
      if (auto* item = view.Item(i)) out.push_back(item);
  } catch (const std::exception&) {
  }
  return out;
}

PsImages ReferencedImages(TanDDESet<iDDE>& set) {
  PsImages out;
  for (auto* item : ItemsOf(set, tag::ReferencedImageSequence)) {
    PsImageRef ref;
    ref.Uid = UnpaddedTextOf(*item, tag::ReferencedSOPInstanceUID);
    if (ref.Uid.empty()) continue;
    for (double f : RealsOf(*item, tag::ReferencedFrameNumber))
      if (f >= 1) ref.Frames.push_back(int32_t(f));
    out.push_back(std::move(ref));
  }
  return out;
}

std::vector<float> FloatsOf(TanDDESet<iDDE>& set, uint32_t tag) {
  std::vector<float> out;
  iDDE* e = set.Find(tag);
  if (e == nullptr) return out;
  float f = 0;
  for (uint32_t i = 0; i < 100000 && e->GetFloatAt(f, i); ++i) out.push_back(f);
  return out;
}

std::vector<int32_t> LongsOf(TanDDESet<iDDE>& set, uint32_t tag) {
  std::vector<int32_t> out;
  iDDE* e = set.Find(tag);
  if (e == nullptr) return out;
  int32_t v = 0;
  for (uint32_t i = 0; i < 16 && e->GetLongAt(v, i); ++i) out.push_back(v);
  return out;
}


void ReadAnnotations(TanDDESet<iDDE>& set, PresentationState& ps) {
  const std::string characterSet = UnpaddedTextOf(set, tag::SpecificCharacterSet);
  for (auto* item : ItemsOf(set, tag::GraphicAnnotationSequence)) {
    PsAnnotation a;
    a.Images = ReferencedImages(*item);
    a.Layer = UnpaddedTextOf(*item, tag::GraphicLayer);
    for (auto* t : ItemsOf(*item, tag::TextObjectSequence)) {
      PsText text;
      text.Text = DicomTextOf(*t, tag::UnformattedTextValue, characterSet);
      const std::vector<float> tl = FloatsOf(*t, tag::BoundingBoxTopLeftHandCorner),
                               br = FloatsOf(*t, tag::BoundingBoxBottomRightHandCorner),
                               anchor = FloatsOf(*t, tag::AnchorPoint);
      if (tl.size() == 2 && br.size() == 2) {
        text.HasBox = true;
        text.BoxDisplay = UnpaddedTextOf(*t, tag::BoundingBoxAnnotationUnits) == "DISPLAY";
        text.BoxTopLeft = {tl[0], tl[1]};
        text.BoxBottomRight = {br[0], br[1]};
      }
      if (anchor.size() == 2) {
        text.HasAnchor = true;
        text.AnchorDisplay = UnpaddedTextOf(*t, tag::AnchorPointAnnotationUnits) == "DISPLAY";
        text.AnchorVisible = UnpaddedTextOf(*t, tag::AnchorPointVisibility) == "Y";
        text.Anchor = {anchor[0], anchor[1]};
      }
      if (text.HasBox || text.HasAnchor) a.Texts.push_back(text);
    }
    for (auto* g : ItemsOf(*item, tag::GraphicObjectSequence)) {
      PsGraphic graphic;
      const std::string type = UnpaddedTextOf(*g, tag::GraphicType);
      if (type == "POINT") graphic.Shape = PsGraphic::kPoint;
      else if (type == "POLYLINE") graphic.Shape = PsGraphic::kPolyline;
      else if (type == "INTERPOLATED") graphic.Shape = PsGraphic::kInterpolated;
      else if (type == "CIRCLE") graphic.Shape = PsGraphic::kCircle;
      else if (type == "ELLIPSE") graphic.Shape = PsGraphic::kEllipse;
      else continue;
      graphic.Display = UnpaddedTextOf(*g, tag::GraphicAnnotationUnits) == "DISPLAY";
      const std::vector<float> data = FloatsOf(*g, tag::GraphicData);
      for (size_t i = 0; i + 1 < data.size(); i += 2) graphic.Points.push_back({data[i], data[i + 1]});
      const size_t need = graphic.Shape == PsGraphic::kCircle ? 2 : graphic.Shape == PsGraphic::kEllipse ? 4 : 1;
      if (graphic.Points.size() >= need) a.Graphics.push_back(graphic);
    }
    ps.Annotations.push_back(std::move(a));
  }
}

void ReadShutter(TanDDESet<iDDE>& set, PsShutter& shutter) {
  const std::string shapes = UnpaddedTextOf(set, tag::ShutterShape);
  auto has = [&](const char* shape) { return shapes.find(shape) != std::string::npos; };
  if (has("RECTANGULAR")) {
    const std::vector<double> l = RealsOf(set, tag::ShutterLeftVerticalEdge),
                              r = RealsOf(set, tag::ShutterRightVerticalEdge),
                              u = RealsOf(set, tag::ShutterUpperHorizontalEdge),
                              d = RealsOf(set, tag::ShutterLowerHorizontalEdge);
    if (!l.empty() && !r.empty() && !u.empty() && !d.empty()) {
      shutter.Rectangular = true;
      shutter.Left = l[0], shutter.Right = r[0], shutter.Upper = u[0], shutter.Lower = d[0];
    }
  }
  if (has("CIRCULAR")) {
    const std::vector<double> c = RealsOf(set, tag::CenterOfCircularShutter),
                              r = RealsOf(set, tag::RadiusOfCircularShutter);
    if (c.size() == 2 && !r.empty() && r[0] >= 0) {
      shutter.Circular = true;
      shutter.CentreRow = c[0], shutter.CentreColumn = c[1], shutter.Radius = r[0];
    }
  }
  if (has("POLYGONAL")) {
    const std::vector<double> v = RealsOf(set, tag::VerticesOfThePolygonalShutter);
    shutter.Polygon.Kind = kPolygon;
    for (size_t i = 0; i + 1 < v.size(); i += 2) shutter.Polygon.Points.push_back({v[i + 1], v[i]});
    // Fewer than three vertices make no polygon: such a shutter is left out rather than
    // hiding the whole image.
    shutter.Polygonal = shutter.Polygon.Points.size() >= 3;
  }
  if (iDDE* value = set.Find(tag::ShutterPresentationValue)) value->GetUShortAt(shutter.PresentationValue, 0);
}

void ReadOverlays(TanDDESet<iDDE>& set, PresentationState& ps) {
  ps.Overlays = ReadOverlayPlanes(set, 0);
  for (uint32_t group = 0x6000; group <= 0x601E; group += 2) {
    const std::string layer = UnpaddedTextOf(set, group << 16 | kOverlayActivationLayer);
    if (!layer.empty()) ps.ActiveOverlays.push_back({uint16_t(group), layer});
  }
  for (auto* item : ItemsOf(set, tag::GraphicLayerSequence)) {
    iDDE* grey = item->Find(tag::GraphicLayerRecommendedDisplayGrayscaleValue);
    uint16_t value = 0;
    if (grey == nullptr || !grey->GetUShortAt(value, 0)) continue;
    const uint32_t g = uint32_t(value) * 255u / 65535u;
    ps.LayerColours.push_back({UnpaddedTextOf(*item, tag::GraphicLayer), 0xFF000000u | g << 16 | g << 8 | g});
  }
}

}  // namespace

bool PsImageRef::Covers(const std::string& uid, int32_t frame) const {
  return uid == Uid && (Frames.empty() || std::find(Frames.begin(), Frames.end(), frame + 1) != Frames.end());
}

bool Applies(const PsImages& images, const std::string& uid, int32_t frame) {
  return images.empty() ||
         std::any_of(images.begin(), images.end(), [&](const PsImageRef& r) { return r.Covers(uid, frame); });
}

bool PsShutter::Hides(int32_t column, int32_t row) const {
  // Pixel centres in the shutter's 1-based coordinates.
  const double c = column + 1.0, r = row + 1.0;
  if (Rectangular && (c < Left || c > Right || r < Upper || r > Lower)) return true;
  if (Circular && (c - CentreColumn) * (c - CentreColumn) + (r - CentreRow) * (r - CentreRow) > Radius * Radius)
    return true;
  if (Polygonal && Polygon.Points.size() >= 3 && !InsideRegion(Polygon, c, r)) return true;
  return false;
}

bool PresentationState::References(const std::string& uid, int32_t frame) const {
  return !uid.empty() && !Images.empty() && Applies(Images, uid, frame);
}

const PsVoi* PresentationState::VoiFor(const std::string& uid, int32_t frame) const {
  for (const PsVoi& v : Vois)
    if (Applies(v.Images, uid, frame)) return &v;
  return nullptr;
}

const PsArea* PresentationState::AreaFor(const std::string& uid, int32_t frame) const {
  for (const PsArea& a : Areas)
    if (Applies(a.Images, uid, frame)) return &a;
  return nullptr;
}

uint32_t PresentationState::LayerColour(const std::string& layer) const {
  for (const auto& [name, colour] : LayerColours)
    if (name == layer) return colour;
  return 0xFFFFFFFFu;
}

bool ReadPresentationState(const std::string& path, PresentationState& ps, std::string& error) {
  ORN_dicom::TanDicomFileObject file;
  error = file.LoadFromFile(path, false);
  if (!error.empty()) return false;
  TanDDESet<iDDE>& set = file.FDataSet;
  std::string sopClass = UnpaddedTextOf(set, tag::SOPClassUID);
  if (sopClass.empty()) sopClass = UnpaddedTextOf(file.FMetaGroup, tag::MediaStorageSOPClassUID);
  if (sopClass != kGrayscaleSoftcopyPresentationState) {
    error = "The file is no grayscale softcopy presentation state.";
    return false;
  }
  ps = PresentationState{};
  ps.Path = path;
  ps.Label = UnpaddedTextOf(set, tag::ContentLabel);
  for (auto* series : ItemsOf(set, tag::ReferencedSeriesSequence))
    for (PsImageRef& ref : ReferencedImages(*series)) ps.Images.push_back(std::move(ref));

  const std::vector<double> slope = RealsOf(set, tag::RescaleSlope), intercept = RealsOf(set, tag::RescaleIntercept);
  if (!slope.empty() && !intercept.empty() && slope[0] != 0) {
    ps.HasRescale = true;
    ps.Slope = slope[0];
    ps.Intercept = intercept[0];
  }
  for (auto* item : ItemsOf(set, tag::SoftcopyVOILUTSequence)) {
    PsVoi voi;
    voi.Images = ReferencedImages(*item);
    const std::vector<double> c = RealsOf(*item, tag::WindowCenter), w = RealsOf(*item, tag::WindowWidth);
    if (!c.empty() && !w.empty() && w[0] >= 1) {
      voi.HasWindow = true;
      voi.Centre = c[0];
      voi.Width = w[0];
      voi.Function = ORN_image::VoiFunctionOf(UnpaddedTextOf(*item, tag::VOILUTFunction));
    }
    const auto luts = ItemsOf(*item, tag::VOILUTSequence);
    // The table's first input is signed where the modality values can be negative.
    if (!luts.empty())
      voi.Lut =
          ReadLut(luts[0]->Find(tag::LUTDescriptor), luts[0]->Find(tag::LUTData), ps.HasRescale && ps.Intercept < 0);
    if (voi.HasWindow || !voi.Lut.Empty()) ps.Vois.push_back(std::move(voi));
  }
  const std::string shape = UnpaddedTextOf(set, tag::PresentationLUTShape);
  ps.Shape = shape == "INVERSE" ? 1 : shape == "IDENTITY" ? 0 : -1;
  const auto presentationLuts = ItemsOf(set, tag::PresentationLUTSequence);
  if (!presentationLuts.empty())
    ps.PresentationLut =
        ReadLut(presentationLuts[0]->Find(tag::LUTDescriptor), presentationLuts[0]->Find(tag::LUTData), false);
  ReadShutter(set, ps.Shutter);
  ReadOverlays(set, ps);
  if (iDDE* rotation = set.Find(tag::ImageRotation)) {
    uint16_t degrees = 0;
    if (rotation->GetUShortAt(degrees, 0)) ps.Rotation = (degrees / 90) & 3;
  }
  ps.Flip = UnpaddedTextOf(set, tag::ImageHorizontalFlip) == "Y";
  for (auto* item : ItemsOf(set, tag::DisplayedAreaSelectionSequence)) {
    const std::vector<int32_t> tl = LongsOf(*item, tag::DisplayedAreaTopLeftHandCorner),
                               br = LongsOf(*item, tag::DisplayedAreaBottomRightHandCorner);
    if (tl.size() != 2 || br.size() != 2 || br[0] < tl[0] || br[1] < tl[1]) continue;
    PsArea area;
    area.Images = ReferencedImages(*item);
    // 1-based pixel indexes, both corners inclusive.
    area.Left = tl[0] - 1;
    area.Top = tl[1] - 1;
    area.Right = br[0];
    area.Bottom = br[1];
    area.Mode = UnpaddedTextOf(*item, tag::PresentationSizeMode);
    const std::vector<double> ratio = RealsOf(*item, tag::PresentationPixelMagnificationRatio);
    if (!ratio.empty() && ratio[0] > 0) area.Magnification = ratio[0];
    ps.Areas.push_back(area);
  }
  ReadAnnotations(set, ps);
  return true;
}

}  // namespace ORN_engine
