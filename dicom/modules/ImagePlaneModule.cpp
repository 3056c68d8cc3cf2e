/*
 * Reads image planes from a data set and writes a plane back. ReadImagePlane first tries the
 * attributes at the top level, which describe a single plane. If they are incomplete or give an
 * empty plane, ReadDetectorImagePlanes derives one plane per frame from the first detector item
 * and the spacing between slices. Writing formats the numbers with DecimalText and commits them
 * together at the end.
 */
#include "dicom/modules/ImagePlaneModule.h"

#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/modules/DecimalText.h"
#include "dicom/modules/TanAttributeReplacement.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

namespace {

// The values of a multi-valued number text, exactly count of them.
bool Values(iDDE* e, int32_t count, double* out) {
  if (e == nullptr || e->GetCount() != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    std::string text;
    // Failing here can leave the first entries of out written, so callers use the array only after
    // a true result.
    if (!e->GetStringAt(text, static_cast<uint32_t>(i))) return false;
    out[i] = DoubleOfText(text);
  }
  return true;
}

// An absent or empty element reads as 0.0, the same value that WriteImagePlane treats as not
// given.
double OptionalValue(iDDE* e) { return e != nullptr && e->GetLength() > 0 ? DoubleOfText(e->GetString()) : 0.0; }

bool RequiredValue(iDDE* e, double& out) {
  if (e == nullptr || e->GetLength() == 0) return false;
  out = DoubleOfText(e->GetString());
  return true;
}

// Each number is added as a value of its own: 0.5 and 0.25 become the two values "0.5" and "0.25".
iDDE* MakeNumbers(ORN_dicom::iDDEFactory* factory, uint32_t tag, std::initializer_list<double> values) {
  iDDE* e = ORN_dicom::MakeElementAt(*factory, tag);
  if (e != nullptr)
    for (double v : values) e->AddString(DecimalText(v));
  return e;
}

}  // namespace

bool ReadImagePlane(ndl::DataSet& dataSet, std::vector<std::unique_ptr<ndl::iIMAGE_PLANE>>& vector) {
  {
    // The enclosing block ends this guard before ReadDetectorImagePlanes places its own on the
    // same data set.
    TanCursorGuard cursor(dataSet);
    const double thickness = OptionalValue(dataSet.FindFromCursor(tag::SliceThickness));
    double position[3], orientation[6], spacing[2];
    const bool hasPosition = Values(dataSet.FindFromCursor(tag::ImagePositionPatient), 3, position);
    const bool hasOrientation =
        hasPosition && Values(dataSet.FindFromCursor(tag::ImageOrientationPatient), 6, orientation);
    const double location = OptionalValue(dataSet.FindFromCursor(tag::SliceLocation));
    // Each flag includes the one before it, so hasSpacing alone shows that all three arrays are
    // filled. Slice Location is read in between to keep the lookups in ascending tag order.
    const bool hasSpacing = hasOrientation && Values(dataSet.FindFromCursor(tag::PixelSpacing), 2, spacing);
    if (hasSpacing) {
      // A single zero spacing takes the other value, so 0 and 0.5 become 0.5 and 0.5; two zeros
      // stay zero.
      if (spacing[0] == 0.0) spacing[0] = spacing[1];
      if (spacing[1] == 0.0) spacing[1] = spacing[0];
      std::unique_ptr<ndl::iIMAGE_PLANE> plane(ndl::TanImagePlaneFactory().Create(
          spacing[0], spacing[1], orientation[0], orientation[1], orientation[2], orientation[3], orientation[4],
          orientation[5], position[0], position[1], position[2], thickness, location));
      if (plane && !plane->IsEmpty()) {
        vector.push_back(std::move(plane));
        return true;
      }
    }
  }
  return ReadDetectorImagePlanes(dataSet, vector);
}

bool ReadDetectorImagePlanes(ndl::DataSet& dataSet, std::vector<std::unique_ptr<ndl::iIMAGE_PLANE>>& vector) {
  TanCursorGuard cursor(dataSet);
  double thickness = 0.0, step = 0.0, spacing[2], position[3], orientation[6];
  if (!RequiredValue(dataSet.FindFromCursor(tag::SliceThickness), thickness)) return false;
  // A zero step would put all frames at the same position. A negative one is accepted and runs the
  // stack the other way.
  if (!RequiredValue(dataSet.FindFromCursor(tag::SpacingBetweenSlices), step) || step == 0.0) return false;
  iDDE* frames = dataSet.FindFromCursor(tag::NumberOfFrames);
  if (frames == nullptr || frames->GetLength() == 0) return false;
  const int32_t n = IntegerOfText(frames->GetString());
  // At least two frames are needed, and the upper bound is tested before any plane is made.
  if (!Values(dataSet.FindFromCursor(tag::PixelSpacing), 2, spacing) || n <= 1 || n > kMaxPlaneFrames) return false;
  iDDE* detector = dataSet.FindFromCursor(tag::DetectorInformationSequence);
  if (detector == nullptr || detector->GetLength() == 0 || detector->GetSequence() == nullptr) return false;
  ndl::DataSet& items = *detector->GetSequence();
  if (items.IsEmpty() || items.At(0)->GetItem() == nullptr) return false;
  ndl::DataSet& first = *items.At(0)->GetItem();
  if (first.IsEmpty()) return false;
  {
    TanCursorGuard itemCursor(first);
    if (!Values(first.FindFromCursor(tag::ImagePositionPatient), 3, position)) return false;
    if (!Values(first.FindFromCursor(tag::ImageOrientationPatient), 6, orientation)) return false;
  }
  // Looks for the coordinate axis along which neither the row nor the column direction has a
  // component, which is the stacking direction. Row (1,0,0) and column (0,1,0) give axis 2. An
  // oblique plane has no such axis and is refused.
  int axis = -1;
  for (int a = 0; a < 3 && axis < 0; ++a)
    if (orientation[a] == 0.0 && orientation[3 + a] == 0.0) axis = a;
  if (axis < 0) return false;
  std::vector<std::unique_ptr<ndl::iIMAGE_PLANE>> planes;
  for (int32_t i = 0; i < n; ++i) {
    double p[3] = {position[0], position[1], position[2]};
    // Frame 0 lies at the detector position. From -50 with a step of 2.5, the frame at index 4
    // lies at -40.
    p[axis] += i * step;
    std::unique_ptr<ndl::iIMAGE_PLANE> plane(ndl::TanImagePlaneFactory().Create(
        spacing[0], spacing[1], orientation[0], orientation[1], orientation[2], orientation[3], orientation[4],
        orientation[5], p[0], p[1], p[2], thickness, 0.0));
    if (!plane || plane->IsEmpty()) break;
    planes.push_back(std::move(plane));
  }
  // One refused plane ends the loop early and fails the whole read, so the caller never gets a
  // partial stack.
  if (static_cast<int32_t>(planes.size()) != n) return false;
  // The stack replaces what the vector held, whereas the single plane in ReadImagePlane is
  // appended.
  vector = std::move(planes);
  return true;
}

bool WriteImagePlane(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, const ndl::iIMAGE_PLANE& plane) {
  if (plane.IsEmpty()) return false;
  TanAttributeReplacement replace(dataSet, {tag::PixelSpacing, tag::ImageOrientationPatient, tag::ImagePositionPatient,
                                            tag::SliceThickness, tag::SliceLocation});
  const auto& row = plane.ImageOrientation.RowDirection;
  const auto& column = plane.ImageOrientation.ColumnDirection;
  const auto& position = plane.ImagePosition;
  const double thickness = plane.Slice.GetThickness(), location = plane.Slice.GetLocation();
  if (!replace.Insert(MakeNumbers(factory, tag::PixelSpacing,
                                  {plane.PixelSpacing.GetRowSpacing(), plane.PixelSpacing.GetColumnSpacing()})) ||
      !replace.Insert(MakeNumbers(factory, tag::ImageOrientationPatient,
                                  {row.GetX(), row.GetY(), row.GetZ(), column.GetX(), column.GetY(), column.GetZ()})) ||
      !replace.Insert(
          MakeNumbers(factory, tag::ImagePositionPatient, {position.GetX(), position.GetY(), position.GetZ()})))
    return false;
  // A thickness of 0.0 is written as an element without a value, while a location of 0.0 gets no
  // element. ReadImagePlane turns both back into 0.0.
  iDDE* slice = thickness != 0.0 ? MakeNumbers(factory, tag::SliceThickness, {thickness})
                                 : ORN_dicom::MakeElement<tag::SliceThickness>(*factory);
  if (!replace.Insert(slice)) return false;
  if (location != 0.0 && !replace.Insert(MakeNumbers(factory, tag::SliceLocation, {location}))) return false;
  replace.Commit();
  return true;
}

}  // namespace ndl_impl
