/*
 * Builds one functional-groups element from the top level of a data set. ReadFunctionalGroups
 * takes the header values first, makes one macro per frame, fills the macros from the shared item
 * and then reads the per-frame items on top of them. ReadMacro runs the helpers for one item; each
 * helper looks into a nested sequence and leaves the macro's present values alone when that
 * sequence gives nothing. The finished element reaches the caller's vector only if it is complete.
 */
#include "dicom/modules/FunctionalGroupsModule.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/modules/DecimalText.h"
#include "dicom/modules/ModalityLUTModule.h"
#include "dicom/modules/VOILUTModule.h"

namespace ndl_impl {

using ORN_dicom::iDDE;
using Macro = ndl::iFUNCTIONAL_GROUP_MACRO;

namespace {

// Item 0 of a sequence when there is one and it holds an element.
ndl::DataSet* FirstItem(ndl::DataSet& set, uint32_t tag) {
  iDDE* sq = set.Find(tag);
  if (sq == nullptr || sq->GetSequence() == nullptr) return nullptr;
  ORN_dicom::TanItems items(*sq->GetSequence());
  if (items.IsEmpty()) return nullptr;
  ndl::DataSet* item = items.Item(0);
  if (item == nullptr || ORN_dicom::TanTags(*item).IsEmpty()) return nullptr;
  return item;
}

// An absent element and one of zero length both give an empty text, which the callers treat as no
// value.
std::string TextOf(iDDE* e) { return e != nullptr && e->GetLength() > 0 ? e->GetString() : std::string(); }

bool ReadAnatomy(ndl::DataSet& item, Macro& m) {
  ndl::DataSet* anatomy = FirstItem(item, tag::FrameAnatomySequence);
  if (anatomy == nullptr) return false;
  const std::string text = TextOf(anatomy->Find(tag::FrameLaterality));
  // Only the first character is tested and stored, so a longer text starting with L counts as L.
  if (text.empty() || std::string("LRBU").find(text[0]) == std::string::npos) return false;
  m.SetFrameLaterality(text[0]);
  return true;
}

bool ReadFrameType(ndl::DataSet& item, Macro& m) {
  // The first of these sequences that is present decides. If it holds no usable Frame Type the
  // result is false, and the later ones are not tried.
  for (uint32_t tag : {tag::MRImageFrameTypeSequence, tag::MRSpectroscopyFrameTypeSequence,
                       tag::CTImageFrameTypeSequence, tag::XRay3DFrameTypeSequence}) {
    if (item.Find(tag) == nullptr) continue;
    ndl::DataSet* first = FirstItem(item, tag);
    if (first == nullptr) return false;
    const std::string text = TextOf(first->Find(tag::FrameType));
    if (text.empty()) return false;
    m.SetFrameType(text.c_str());
    return true;
  }
  return false;
}

bool ReadPixelValueTransformation(ndl::DataSet& item, ORN_dicom::TanDicomFileObject& file, Macro& m) {
  ndl::DataSet* first = FirstItem(item, tag::PixelValueTransformationSequence);
  if (first == nullptr) return false;
  // The module reader is run on the nested item as if it were a data set of its own, and the first
  // element it yields is assigned to the macro.
  ndl::TanModalityLUTModule set;
  if (!set.InitializeFromDataSet(file, *first)) return false;
  return m.ModalityLUT.Assign(*set.Front());
}

bool ReadFrameVOI(ndl::DataSet& item, ORN_dicom::TanDicomFileObject& file, Macro& m) {
  ndl::DataSet* first = FirstItem(item, tag::FrameVOILUTSequence);
  if (first == nullptr) return false;
  ndl::TanVOILUTModule set;
  if (set.InitializeFromDataSet(file, *first)) {
    // A new entry is inserted before its Assign is tried, so one that refuses its values has to be
    // erased again.
    for (int32_t i = 0; i < set.GetCount(); ++i)
      if (!m.FrameVOILUTs.InsertNew(-1).Assign(*set.At(static_cast<uint32_t>(i)))) m.FrameVOILUTs.Erase(-1);
  }
  return !m.FrameVOILUTs.IsEmpty();
}

// A wrong value count returns before out is written. ReadPlane depends on this, as it passes
// arrays that already hold the macro's present position and orientation.
bool Values(iDDE* e, int32_t count, double* out) {
  if (e == nullptr || e->GetCount() != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    std::string text;
    e->GetStringAt(text, static_cast<uint32_t>(i));
    out[i] = static_cast<double>(ORN_utility::TanStr2Float(text).ToFloat());
  }
  return true;
}

// Starts from the plane the macro already has and replaces only the parts the item gives. With
// spacing 0.5 and an orientation from the shared item, a per-frame item that holds just a position
// keeps both and changes the position alone.
bool ReadPlane(ndl::DataSet& item, Macro& m) {
  const auto& p = m.ImagePlane;
  double spacing[2] = {p.PixelSpacing.GetRowSpacing(), p.PixelSpacing.GetColumnSpacing()};
  double orientation[6] = {p.ImageOrientation.RowDirection.GetX(),    p.ImageOrientation.RowDirection.GetY(),
                           p.ImageOrientation.RowDirection.GetZ(),    p.ImageOrientation.ColumnDirection.GetX(),
                           p.ImageOrientation.ColumnDirection.GetY(), p.ImageOrientation.ColumnDirection.GetZ()};
  double position[3] = {p.ImagePosition.GetX(), p.ImagePosition.GetY(), p.ImagePosition.GetZ()};
  double thickness = p.Slice.GetThickness();
  bool any = false;
  if (ndl::DataSet* measures = FirstItem(item, tag::PixelMeasuresSequence)) {
    double s[2];
    if (Values(measures->Find(tag::PixelSpacing), 2, s)) {
      spacing[0] = s[0];
      spacing[1] = s[1];
      any = true;
    }
    const std::string t = TextOf(measures->Find(tag::SliceThickness));
    if (!t.empty()) {
      thickness = static_cast<double>(ORN_utility::TanStr2Float(t).ToFloat());
      any = true;
    }
  }
  // Values stands left of || so that it runs even when any is already true; the other way round, a
  // spacing found earlier would suppress the position.
  if (ndl::DataSet* position_ = FirstItem(item, tag::PlanePositionSequence))
    any = Values(position_->Find(tag::ImagePositionPatient), 3, position) || any;
  if (ndl::DataSet* orient = FirstItem(item, tag::PlaneOrientationSequence))
    any = Values(orient->Find(tag::ImageOrientationPatient), 6, orientation) || any;
  // Set takes the whole plane at once, so the merged values are handed over together, and an item
  // without plane values leaves the plane as it was.
  if (any)
    m.ImagePlane.Set(spacing[0], spacing[1], orientation[0], orientation[1], orientation[2], orientation[3],
                     orientation[4], orientation[5], position[0], position[1], position[2], thickness, 0.0);
  return any;
}

// Each value is set only when its element has content, so a value copied from the shared item
// survives a per-frame item that lacks it. The result tells whether the macro holds frame content
// at all, not whether this item supplied it.
bool ReadFrameContent(ndl::DataSet& item, Macro& m) {
  ndl::DataSet* content = FirstItem(item, tag::FrameContentSequence);
  if (content == nullptr) return false;
  if (iDDE* e = content->Find(tag::TemporalPositionIndex); e != nullptr && e->GetLength() > 0)
    m.FrameContent.SetTemporalPositionIndex(static_cast<int32_t>(e->GetULong()));
  if (iDDE* e = content->Find(tag::InStackPositionNumber); e != nullptr && e->GetLength() > 0)
    m.FrameContent.SetInStackPositionNumber(static_cast<int32_t>(e->GetULong()));
  const std::string stack = TextOf(content->Find(tag::StackID));
  if (!stack.empty()) m.FrameContent.SetStackID(stack.c_str());
  return !m.FrameContent.IsEmpty();
}

// Each reader stands left of || so that all six run whatever the earlier ones returned. The result
// is true when at least one of them succeeded.
bool ReadMacro(ndl::DataSet& item, ORN_dicom::TanDicomFileObject& file, Macro& m) {
  bool any = ReadAnatomy(item, m);
  any = ReadFrameType(item, m) || any;
  any = ReadPixelValueTransformation(item, file, m) || any;
  any = ReadFrameVOI(item, file, m) || any;
  any = ReadPlane(item, m) || any;
  any = ReadFrameContent(item, m) || any;
  return any;
}

}  // namespace

bool ReadFunctionalGroups(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject& file,
                          std::vector<std::unique_ptr<ndl::iDICOM_FUNCTIONAL_GROUPS>>& vector) {
  // The cursor lookups below ask for their tags in ascending order; keep that order when adding
  // one.
  TanCursorGuard cursor(dataSet);
  std::unique_ptr<ndl::iDICOM_FUNCTIONAL_GROUPS> element(ndl::TanFunctionalGroupsFactory().CreateDefault());
  if (!element) return false;
  // A missing date or time is not refused here, but it leaves the element empty for the IsEmpty
  // test at the end, so the read fails all the same.
  std::string text = TextOf(dataSet.FindFromCursor(tag::ContentDate));
  if (!text.empty()) element->SetContentDate(text.c_str());
  text = TextOf(dataSet.FindFromCursor(tag::ContentTime));
  if (!text.empty()) element->SetContentTime(text.c_str());
  iDDE* instance = dataSet.FindFromCursor(tag::InstanceNumber);
  if (instance == nullptr || instance->GetLength() == 0) return false;
  text = instance->GetString();
  if (!text.empty()) element->SetInstanceNumber(ORN_utility::TanStr2Int(text).ToInt());
  text = TextOf(dataSet.FindFromCursor(tag::ConcatenationUID));
  if (!text.empty()) {
    // The -1 values stand for numbers the data set does not give. They are passed on only when
    // there is a Concatenation UID.
    int16_t number = -1, total = -1;
    int32_t offset = -1;
    if (iDDE* e = dataSet.FindFromCursor(tag::InConcatenationNumber)) number = static_cast<int16_t>(e->GetUShort());
    if (iDDE* e = dataSet.FindFromCursor(tag::InConcatenationTotalNumber)) total = static_cast<int16_t>(e->GetUShort());
    if (iDDE* e = dataSet.FindFromCursor(tag::ConcatenationFrameOffsetNumber))
      offset = static_cast<int32_t>(e->GetULong());
    element->Concatenation.SetConcatenation(text.c_str(), offset, number, total);
  }
  text = TextOf(dataSet.FindFromCursor(tag::NumberOfFrames));
  if (text.empty()) return false;
  const int32_t n = ORN_utility::TanStr2Int(text).ToInt();
  // The frame count is checked before any macro is made.
  if (n <= 0 || n > kMaxFunctionalGroupFrames) return false;
  // The setter takes int16_t but stores uint16_t: a count of 40000 goes in as -25536 and is stored
  // as 40000 again, which is what IsEmpty compares with the number of macros.
  element->SetNumberOfFrames(static_cast<int16_t>(n));
  auto& macros = element->Macros;
  // The macros must exist before the sequences are read, since both passes below address them by
  // index.
  for (int32_t i = 0; i < n; ++i) macros.InsertNew(-1);

  iDDE* shared = dataSet.FindFromCursor(tag::SharedFunctionalGroupsSequence);
  if (shared != nullptr && shared->GetLength() > 0) {
    if (ndl::DataSet* item = FirstItem(dataSet, tag::SharedFunctionalGroupsSequence)) {
      // The shared item is read once into the first macro, and the other frames get copies of it.
      macros.Front().SetFrameNumber(1);
      if (ReadMacro(*item, file, macros.Front())) {
        for (uint32_t i = 1; i < macros.GetCount(); ++i) {
          macros.At(i) = macros.Front();
          // The copy brings frame number 1 with it, so the number is set again: index 4 becomes
          // frame 5.
          macros.At(i).SetFrameNumber(static_cast<int32_t>(i + 1));
        }
      }
    }
  }
  iDDE* perFrame = dataSet.FindFromCursor(tag::PerFrameFunctionalGroupsSequence);
  if (perFrame != nullptr && perFrame->GetLength() > 0 && perFrame->GetSequence() != nullptr) {
    ORN_dicom::TanItems items(*perFrame->GetSequence());
    // Items belong to frames by position alone. When the counts differ the whole per-frame
    // sequence is passed over, and the frames keep what the shared item gave.
    if (items.Count() == macros.GetCount()) {
      for (uint32_t i = 0; i < items.Count(); ++i) {
        ndl::DataSet* item = items.Item(i);
        // An empty item leaves its frame with the shared values.
        if (item == nullptr || ORN_dicom::TanTags(*item).IsEmpty()) continue;
        macros.At(i).SetFrameNumber(static_cast<int32_t>(i + 1));
        ReadMacro(*item, file, macros.At(i));
      }
    }
  }
  // Refuses an element without date or time, with a negative instance number, or with a macro
  // count that differs from the number of frames.
  if (element->IsEmpty()) return false;
  vector.push_back(std::move(element));
  return true;
}

}  // namespace ndl_impl

namespace ndl {

// An exception during creation ends here as null, which ReadFunctionalGroups tests before using
// the element.
iDICOM_FUNCTIONAL_GROUPS* TanFunctionalGroupsFactory::CreateDefault() const {
  try {
    return new ndl_impl::TanFunctionalGroups<>();
  } catch (...) {
    return nullptr;
  }
}

iDICOM_FUNCTIONAL_GROUPS* TanFunctionalGroupsFactory::CreateCopy(const iDICOM_FUNCTIONAL_GROUPS& other) const {
  try {
    auto* copy = new ndl_impl::TanFunctionalGroups<>();
    *copy = other;
    return copy;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace ndl
