/*
 * Decides which images and frames belong together in one temporary stack. A stack is opened by a
 * constructor from its first image or frame, and then grows through AcceptsImage or AcceptsFrame,
 * which compare a candidate with the first member's properties and with the last accepted number
 * and position. A successful answer already moves those last values forward, so the caller must
 * add the member and offer it to no other stack. The path functions turn file IDs into readable
 * paths, and IconPath and MakeIcon serve the middle member.
 */
#include "fileset/stacks/TanTempraryStack.h"

#include <cmath>
#include <stdexcept>

#include "base/files/FolderContainment.h"
#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/ReferencedFileID.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/OwnFolders.h"
#include "fileset/stacks/StackIcon.h"
#include "fileset/stacks/StackIconMaker.h"

namespace ORN_dicom {

namespace {

// Cuts spaces and control characters, a padding NUL included, from both ends. The cast to unsigned
// keeps bytes above 127, which may be negative as plain char, from being cut as well.
std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

// The "\"-separated values of an Image Type, each trimmed.
std::vector<std::string> ValuesOf(const std::string& text) {
  std::vector<std::string> values;
  size_t start = 0;
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return values;
  while (true) {
    const size_t bar = trimmed.find('\\', start);
    // An empty value between two backslashes is kept, so the later ones hold their places: "A\\C"
    // gives three values and C stays the third.
    values.push_back(Trim(trimmed.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return values;
}

double Length(const double d[3]) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

void PositionOf(const ndl::iIMAGE_PLANE& plane, double out[3]) {
  out[0] = plane.ImagePosition.GetX();
  out[1] = plane.ImagePosition.GetY();
  out[2] = plane.ImagePosition.GetZ();
}

// The equality test lets two equal infinities match, whose difference would be NaN. A NaN on
// either side is never near.
bool Near(double a, double b, double tolerance) { return a == b || std::fabs(a - b) < tolerance; }

// A VR in neither this list nor the number list makes a condition on a single value fail.
bool IsTextVR(const std::string& vr) {
  static const char* const kText[] = {"AE", "AT", "CS", "DA", "DT", "LO", "PN", "SH", "TM", "UI"};
  for (const char* t : kText)
    if (vr == t) return true;
  return false;
}

bool IsNumberVR(const std::string& vr) {
  static const char* const kNumber[] = {"DS", "IS", "FD", "FL", "SL", "SS", "UL", "US"};
  for (const char* t : kNumber)
    if (vr == t) return true;
  return false;
}

// A value matches anywhere inside the text, so "AB" is found in "CABD", and one match is enough.
bool MatchesText(const TanStackCondition& condition, const std::string& text) {
  for (const std::string& value : condition.values)
    if (text.find(value) != std::string::npos) return true;
  return false;
}

// A value of the condition that is no number is passed over, and the rest are still tried.
bool MatchesNumber(const TanStackCondition& condition, double number) {
  for (const std::string& value : condition.values) {
    try {
      if (static_cast<double>(ORN_utility::TanStr2Float(value).ToFloat()) == number) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

// Value i of a number element as a double; false when it has none.
bool NumberAt(iDDE& e, const std::string& vr, uint32_t i, double& out) {
  if (vr == "DS" || vr == "IS") {
    std::string text;
    if (!e.GetStringAt(text, i)) return false;
    text = Trim(text);
    try {
      // Converted in the same way as the condition's values in MatchesNumber, so 0.10 in the file
      // equals 0.1 in the settings.
      out = vr == "DS" ? static_cast<double>(ORN_utility::TanStr2Float(text).ToFloat())
                       : static_cast<double>(ORN_utility::TanStr2Int(text).ToInt());
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  if (vr == "FD" || vr == "FL") {
    if (vr == "FD") return e.GetDoubleAt(out, i);
    float f = 0;
    if (!e.GetFloatAt(f, i)) return false;
    out = f;
    return true;
  }
  if (vr == "SL") {
    int32_t v = 0;
    if (!e.GetLongAt(v, i)) return false;
    out = v;
    return true;
  }
  if (vr == "UL") {
    uint32_t v = 0;
    if (!e.GetULongAt(v, i)) return false;
    out = v;
    return true;
  }
  if (vr == "SS") {
    int16_t v = 0;
    if (!e.GetShortAt(v, i)) return false;
    out = v;
    return true;
  }
  // Only US is left here, because ConditionHolds lets no VR through outside the two lists.
  uint16_t v = 0;
  if (!e.GetUShortAt(v, i)) return false;
  out = v;
  return true;
}

}  // namespace

std::string PathOfOwnTemporaryFileID(const std::string& fileID) {
  // A full path ("\" first) ending in the program's temporary extension, with no parent step and
  // no control character, that names a plain file (not a link).
  const std::string extension = kOwnTemporaryExtension;
  // The length must leave room for at least one character between the leading backslash and the
  // extension.
  if (fileID.size() <= extension.size() + 1 || fileID[0] != '\\' ||
      fileID.compare(fileID.size() - extension.size(), std::string::npos, extension) != 0)
    return std::string();
  std::string path = fileID;
  for (char& c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::string();
    if (c == '\\') c = '/';
  }
  // The added slash makes a parent step at the very end of the path visible to the search too.
  if ((path + "/").find("/../") != std::string::npos) return std::string();
  return platform::IsPlainFileNoLink(path) ? path : std::string();
}

std::string PathOfFileID(const std::string& fileID) {
  // The stacks are built with the file-set folder as the current folder: an ID that could
  // leave it, or a link out of it, names no file, and the image is one that cannot be read;
  // the program's own temporary files, named by their full paths, are read where they are.
  if (std::string own = PathOfOwnTemporaryFileID(fileID); !own.empty()) return own;
  const std::string path = SafePathOfFileID(fileID);
  if (path.empty() || !ORN_std::IsRegularFileInside(ORN_std::ResolvedFolder(std::string()), path)) return std::string();
  return path;
}

// Applies the same rule through the caller's `contained`, which can serve the many images of one
// pass.
std::string PathOfFileID(const std::string& fileID, ORN_std::TanContainedFiles& contained) {
  if (std::string own = PathOfOwnTemporaryFileID(fileID); !own.empty()) return own;
  const std::string path = SafePathOfFileID(fileID);
  if (path.empty() || !contained.IsRegularFileInside(path)) return std::string();
  return path;
}

// Index 0 searches the element's whole text, and a positive index tests one value counted from 1,
// so index 2 reads the value at position 1. A missing element, a negative index or too few values
// make the condition fail.
bool ConditionHolds(const TanStackCondition& condition, TanDicomFileObject& file) {
  iDDE* e = file.FDataSet.Find(condition.tag);
  if (e == nullptr) return false;
  if (condition.index == 0) return MatchesText(condition, Trim(e->GetString()));
  if (condition.index < 0) return false;
  // The VR decides first: counting values asks a value class that fits.
  const std::string vr = e->VRText();
  if (!IsTextVR(vr) && !IsNumberVR(vr)) return false;
  if (e->GetCount() < condition.index) return false;
  const uint32_t i = static_cast<uint32_t>(condition.index - 1);
  if (IsTextVR(vr)) {
    std::string text;
    if (!e->GetStringAt(text, i)) return false;
    return MatchesText(condition, Trim(text));
  }
  double number = 0;
  return NumberAt(*e, vr, i, number) && MatchesNumber(condition, number);
}

// An absent element reads as empty text, so two files without a Modality agree.
std::string TanTempraryStack::ModalityOf(TanDicomFileObject& file) {
  iDDE* e = file.FDataSet.Find(tag::Modality);
  return e == nullptr ? std::string() : e->GetString();
}

void TanTempraryStack::OpenFrom(const TanStackImage& image, int32_t index) {
  SOPClassUID = image.sopClassUID;
  ImageType = Trim(image.imageType);
  NumberOfFrames = image.numberOfFrames;
  LastInstanceNumber = image.instanceNumber;
  FirstImageIndex = index;
}

// Throws when the header cannot be read. GroupImagesIntoStacks catches it and gives up the
// grouping, so no stack stays half filled.
void TanTempraryStack::ReadFirstFile(const TanStackImage& image, TanDicomFileObject& file) {
  if (!file.LoadHeaderFromFile(PathOfFileID(image.fileID), true).empty()) throw std::runtime_error(kInitializationError);
  Modality = ModalityOf(file);
}

// Opens a stack for an image without functional groups. With 3 frames, the image index is entered
// three times beside frames 0, 1 and 2, and no header is read, since AcceptsImage refuses further
// images for such a stack anyway. A single frame goes on to load what later candidates are
// compared with.
TanTempraryStack::TanTempraryStack(const iSTACK_IMAGES& images, int32_t index, const TanStackRules& rules)
    : FImagesView(images.Clone()), Images(*FImagesView), FRules(rules) {
  const TanStackImage image = images.At(index);
  OpenFrom(image, index);
  const int32_t n = NumberOfFrames;
  // A frame count that cannot be right sizes nothing: the stack stays without members.
  if (n <= 0 || n > kMaxFrames) return;
  for (int32_t f = 0; f < n; ++f) {
    ImageIndexes.push_back(index);
    FrameNumbers.push_back(f);
  }
  if (n != 1) return;
  TanDicomFileObject file;
  ReadFirstFile(image, file);
  ImagePlanes.Initialize(file);
  // The first image sets the position from which the step to the second is measured.
  if (!ImagePlanes.IsEmpty()) PositionOf(*ImagePlanes.Front(), LastPosition);
  ImagePixels.Initialize(file);
  PresentationLUTs.Initialize(file);
}

TanTempraryStack::TanTempraryStack(const iSTACK_IMAGES& images, int32_t index, int32_t position,
                                   const FunctionalGroupsSet& groups, const TanStackRules& rules)
    : FImagesView(images.Clone()), Images(*FImagesView), FRules(rules) {
  const TanStackImage image = images.At(index);
  OpenFrom(image, index);
  FunctionalGroups = std::make_unique<ndl::TanFunctionalGroupsModule>();
  // The stack keeps its own copy, because the caller's groups last only while one image is handled
  // and later frames are still compared with this one.
  if (position < 0 || groups.IsEmpty() || !FunctionalGroups->Assign(groups) || FunctionalGroups->IsEmpty())
    throw std::runtime_error(kInitializationError);
  const ndl::iDICOM_FUNCTIONAL_GROUPS& copy = *FunctionalGroups->Front();
  if (static_cast<uint32_t>(position) >= copy.Macros.GetCount()) throw std::runtime_error(kInitializationError);
  const ndl::iFUNCTIONAL_GROUP_MACRO& entry = copy.Macros.At(static_cast<uint32_t>(position));
  ImageIndexes.push_back(index);
  FrameNumbers.push_back(entry.GetFrameNumber() - 1);
  // This is a position in the sorted entries, not a frame number. The two differ when frames are
  // stored out of order.
  FirstFramePosition = position;
  TanDicomFileObject file;
  ReadFirstFile(image, file);
  ImagePixels.Initialize(file);
  PresentationLUTs.Initialize(file);
  const char* concatenation = copy.Concatenation.GetConcatenationUID();
  // Null becomes empty text here and in AcceptsFrame, so a missing UID or stack ID equals another
  // missing one.
  ConcatenationUID = concatenation != nullptr ? concatenation : "";
  const char* stackID = entry.FrameContent.GetStackID();
  StackID = stackID != nullptr ? stackID : "";
  LastInStackPosition = entry.FrameContent.GetInStackPositionNumber();
  if (!entry.ImagePlane.IsEmpty()) PositionOf(entry.ImagePlane, LastPosition);
}

TanTempraryStack::~TanTempraryStack() = default;

// Numbers must rise. After 4 with a step of 2, the strict test takes only 6 and the loose one also
// 5 or 7, while 4 and below fail both. With no step yet, any higher number passes. Two zeros pass,
// so images without numbers can still be joined. The 64-bit values keep the difference from
// overflowing.
bool TanTempraryStack::CheckInstanceNumberStep(int32_t n, bool strict) const {
  const int64_t m = LastInstanceNumber, d = NumberStep;
  if ((n > m && (d == 0 || n - m == d)) || (m == 0 && n == 0)) return true;
  return !strict && n > m;
}

bool TanTempraryStack::IsSecondaryCapture() const {
  return SOPClassUID.find("1.2.840.10008.5.1.4.1.1.7") != std::string::npos;
}

// Looks at the third value of both image types, as in ORIGINAL\PRIMARY\LOCALIZER. Types with fewer
// values never count, and a secondary capture stack is excluded.
bool TanTempraryStack::IsLocalizer(const std::string& candidateImageType) const {
  const std::vector<std::string> own = ValuesOf(ImageType);
  const std::vector<std::string> other = ValuesOf(candidateImageType);
  return own.size() >= 3 && other.size() >= 3 && own[2] == "LOCALIZER" && other[2] == "LOCALIZER" &&
         !IsSecondaryCapture();
}

bool TanTempraryStack::IsDerivedSecondary(const std::string& candidateImageType) const {
  return ImageType.find("DERIVED\\SECONDARY") != std::string::npos &&
         candidateImageType.find("DERIVED\\SECONDARY") != std::string::npos;
}

bool TanTempraryStack::EqualsPixelSpacing(const ndl::iIMAGE_PLANE& p, const ndl::iIMAGE_PLANE& q) {
  return Near(p.PixelSpacing.GetRowSpacing(), q.PixelSpacing.GetRowSpacing(), 0.001) &&
         Near(p.PixelSpacing.GetColumnSpacing(), q.PixelSpacing.GetColumnSpacing(), 0.001);
}

bool TanTempraryStack::EqualsSliceThickness(const ndl::iIMAGE_PLANE& p, const ndl::iIMAGE_PLANE& q) {
  return Near(p.Slice.GetThickness(), q.Slice.GetThickness(), 0.001);
}

// Compares the six direction components one by one, and a single one off by 0.0001 or more makes
// the orientations differ.
bool TanTempraryStack::EqualsOrientation(const ndl::iIMAGE_PLANE& p, const ndl::iIMAGE_PLANE& q) {
  const ndl::i3D_POINT* a[2] = {&p.ImageOrientation.RowDirection, &p.ImageOrientation.ColumnDirection};
  const ndl::i3D_POINT* b[2] = {&q.ImageOrientation.RowDirection, &q.ImageOrientation.ColumnDirection};
  for (int k = 0; k < 2; ++k)
    if (!Near(a[k]->GetX(), b[k]->GetX(), 0.0001) || !Near(a[k]->GetY(), b[k]->GetY(), 0.0001) ||
        !Near(a[k]->GetZ(), b[k]->GetZ(), 0.0001))
      return false;
  return true;
}

bool TanTempraryStack::CheckStepContinuity(const ndl::iIMAGE_PLANE& p) {
  double position[3];
  PositionOf(p, position);
  const double d[3] = {position[0] - LastPosition[0], position[1] - LastPosition[1], position[2] - LastPosition[2]};
  // Written as a negation so that a NaN distance is refused too.
  if (!(Length(d) > 0.1)) return false;
  const bool noStep = Step[0] == 0 && Step[1] == 0 && Step[2] == 0;
  if (!noStep) {
    const double change[3] = {Step[0] - d[0], Step[1] - d[1], Step[2] - d[2]};
    if (!(Length(change) < 0.3)) return false;
  }
  for (int k = 0; k < 3; ++k) {
    Step[k] = d[k];
    LastPosition[k] = position[k];
  }
  return true;
}

// Used for planes turned against the first one, where no common direction exists and only the
// distance between positions can be compared. After 10, a distance of 10.8 passes and becomes the
// new measure, and 12 then fails by 1.2. A stack that already has a straight step takes no turned
// planes through this test.
bool TanTempraryStack::CheckDistanceContinuity(const ndl::iIMAGE_PLANE& p) {
  if (Step[0] != 0 || Step[1] != 0 || Step[2] != 0) return false;
  double position[3];
  PositionOf(p, position);
  const double d[3] = {position[0] - LastPosition[0], position[1] - LastPosition[1], position[2] - LastPosition[2]};
  const double distance = Length(d);
  if (distance == 0) return false;
  if (LastDistance != 0 && !(std::fabs(LastDistance - distance) < 1.0)) return false;
  LastDistance = distance;
  for (int k = 0; k < 3; ++k) LastPosition[k] = position[k];
  return true;
}

// All the conditions must hold together. With none configured the answer is false, so differing
// stack IDs keep frames apart.
bool TanTempraryStack::MatchesIgnoreStackIdConditions(TanDicomFileObject* file) const {
  if (file == nullptr || FRules.conditions.empty()) return false;
  for (const TanStackCondition& condition : FRules.conditions)
    if (!ConditionHolds(condition, *file)) return false;
  return true;
}

// The record's values are tested first, so the header is read only for a likely member, and only
// when the caller has not passed the file. The stack's state changes only on the way to true.
bool TanTempraryStack::AcceptsImage(const TanStackImage& image, TanDicomFileObject* file) {
  if (NumberOfFrames != 1 || image.numberOfFrames != 1 || ImageIndexes.empty()) return false;
  // In these modalities each image stays in a stack of its own.
  if (Modality == "US" || Modality == "MG") return false;
  if (image.sopClassUID != SOPClassUID) return false;
  const int32_t n = image.instanceNumber;
  const std::string candidateType = Trim(image.imageType);
  const bool sameType = candidateType == ImageType;
  // There are three ways in: the number continues the step exactly, both are localizers, or the
  // type is equal and the stack has a plane. The last also takes an irregular or repeated number,
  // because the positions below can settle the matter.
  const bool member = ((sameType || IsSecondaryCapture()) && CheckInstanceNumberStep(n, true)) ||
                      IsLocalizer(candidateType) ||
                      (sameType && !ImagePlanes.IsEmpty() && (CheckInstanceNumberStep(n, false) || n == LastInstanceNumber));
  if (!member) return false;
  // Declared out here because file points to it for the rest of the method.
  TanDicomFileObject own;
  if (file == nullptr) {
    if (!own.LoadHeaderFromFile(PathOfFileID(image.fileID), false).empty()) return false;
    file = &own;
  }
  // A file without Modality compares as the empty text.
  if (ModalityOf(*file) != Modality) return false;
  ndl::TanImagePixelMacroModule pixels;
  pixels.Initialize(*file);
  // Either both have pixel attributes, which must then be equal, or neither has.
  if (pixels.IsEmpty() != ImagePixels.IsEmpty()) return false;
  if (!pixels.IsEmpty() && !pixels.Front()->IsEqual(*ImagePixels.Front())) return false;
  ndl::TanImagePlaneModule planes;
  planes.Initialize(*file);
  bool accepted = planes.IsEmpty() && ImagePlanes.IsEmpty();
  if (!accepted) {
    bool e = !planes.IsEmpty() && !ImagePlanes.IsEmpty() &&
             EqualsPixelSpacing(*planes.Front(), *ImagePlanes.Front()) &&
             EqualsSliceThickness(*planes.Front(), *ImagePlanes.Front());
    // With the spatial tests off, equal spacing and thickness are enough. Otherwise parallel
    // planes must keep the step and turned ones the distance.
    if (e && !SpatialTestsOff && FRules.regular_spatial_stack_discernment)
      e = EqualsOrientation(*planes.Front(), *ImagePlanes.Front()) ? CheckStepContinuity(*planes.Front())
                                                                    : CheckDistanceContinuity(*planes.Front());
    // Derived secondary images and localizers are let in even when their planes do not fit. The
    // step and last position then stay those of the last plane that passed.
    accepted = e || IsDerivedSecondary(candidateType) || IsLocalizer(candidateType);
  }
  if (!accepted) return false;
  // The next strict number test is held against this step: after 1 and 3 it expects 5.
  NumberStep = n - LastInstanceNumber;
  LastInstanceNumber = n;
  return true;
}

// Tests the frame at `position` of the candidate's sorted groups. The identifiers come first and
// the geometry last, because the continuity checks change the stack when they succeed and nothing
// may refuse the frame after them.
bool TanTempraryStack::AcceptsFrame(int32_t index, int32_t position, FunctionalGroupsSet& groups,
                                    TanDicomFileObject* file) {
  if (!FunctionalGroups || FirstFramePosition < 0 || position < 0 || groups.IsEmpty()) return false;
  // Frames of another image can join only when the stack belongs to a concatenation, whose UID is
  // compared below.
  if (index != FirstImageIndex && ConcatenationUID.empty()) return false;
  const ndl::iDICOM_FUNCTIONAL_GROUPS& candidate = *groups.Front();
  if (static_cast<uint32_t>(position) >= candidate.Macros.GetCount()) return false;
  const ndl::iFUNCTIONAL_GROUP_MACRO& entry = candidate.Macros.At(static_cast<uint32_t>(position));
  const char* stackID = entry.FrameContent.GetStackID();
  // A different stack ID is overlooked only when the file meets the configured conditions.
  if ((stackID != nullptr ? stackID : "") != StackID && !MatchesIgnoreStackIdConditions(file)) return false;
  const char* concatenation = candidate.Concatenation.GetConcatenationUID();
  if ((concatenation != nullptr ? concatenation : "") != ConcatenationUID) return false;
  const int32_t p = entry.FrameContent.GetInStackPositionNumber();
  const bool enhanced = FRules.enhanced_spatial_stack_discernment;
  // Applies only with the enhanced switch on, and from the third frame on, once two positions have
  // set a step. After positions 1 and 2 it expects 3. The subtraction is done in 64 bits so that
  // it cannot overflow.
  if (enhanced && NumberStep != 0 && static_cast<int64_t>(p) - LastInStackPosition != NumberStep) return false;
  // The reference plane is the first member's own entry in the sorted copy. Taken at the
  // position of the first member's frame number instead, it was the plane of whatever frame the
  // sorting had put there, so frames stored out of order were judged against another frame's
  // spacing and thickness and split off from their stack or let into a wrong one.
  const ndl::iIMAGE_PLANE& plane = entry.ImagePlane;
  const ndl::iIMAGE_PLANE& reference =
      FunctionalGroups->Front()->Macros.At(static_cast<uint32_t>(FirstFramePosition)).ImagePlane;
  // Frames without a plane may join a stack whose first frame has none either, but a plane on one
  // side only separates them.
  if (!(plane.IsEmpty() && reference.IsEmpty())) {
    if (plane.IsEmpty() || reference.IsEmpty()) return false;
    if (!EqualsPixelSpacing(plane, reference) || !EqualsSliceThickness(plane, reference)) return false;
    if (!SpatialTestsOff && enhanced) {
      const bool e = EqualsOrientation(plane, reference) ? CheckStepContinuity(plane) : CheckDistanceContinuity(plane);
      if (!e) return false;
    }
  }
  // Kept up to date even with the enhanced switch off, where it decides nothing.
  NumberStep = p - LastInStackPosition;
  LastInStackPosition = p;
  return true;
}

// Picks the middle member, the earlier of two for an even count: index 1 of 4. True says only that
// the stack has members, and the path may still be empty when the file ID names no usable file.
bool TanTempraryStack::IconPath(std::string& path) const {
  if (ImageIndexes.empty()) return false;
  const size_t n = ImageIndexes.size();
  const size_t h = n == 1 ? 0 : (n - 1) / 2;
  path = PathOfFileID(Images.At(ImageIndexes[h]).fileID);
  return true;
}

// The caller must pass the frame of the same middle member that IconPath chooses, as
// BuildRegularStacks does. A returned icon belongs to the caller.
bool TanTempraryStack::MakeIcon(iDDE*& out, int32_t width, int32_t height, int32_t frameNumber) const {
  out = nullptr;
  std::string path;
  if (!IconPath(path)) return false;
  return MakeStackIconOfFile(path, width, height, frameNumber, out);
}

}  // namespace ORN_dicom
