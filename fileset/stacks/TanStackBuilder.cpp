/*
 * Rebuilds the stack records of a series from its images. RebuildStacks sends a key-image series
 * to a single stack and other series to BuildRegularStacks, which groups the images into temporary
 * stacks from their headers, then writes one record for each group that has members, gives it a
 * key and an icon, and links presentation states to it. The old records are cleared first, so a
 * failed rebuild does not bring them back. Failures inside the building steps come out as false
 * rather than as exceptions.
 */
#include "fileset/stacks/TanStackBuilder.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/FolderContainment.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStacks.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/PresentationStateRelationshipModule.h"
#include "fileset/set/TanHeaderReadAhead.h"
#include "fileset/stacks/SeriesHeadersAhead.h"
#include "fileset/stacks/StackIcon.h"
#include "fileset/stacks/StackIconMaker.h"
#include "fileset/stacks/iSTACK_IMAGES.h"
#include "platform/com/Uuid.h"

namespace ORN_dicom {

namespace {

constexpr const char* kKeyImageDescription = "Key Image Series";
constexpr const char* kOwnUIDRoot = "2.25.40263187551.0";

}  // namespace

int32_t TanImageSetView::Count() const { return FImages.Count(); }

TanStackImage TanImageSetView::At(int32_t index) const {
  const TanImageIE* record = FImages.At(index);
  TanStackImage image;
  image.sopClassUID = record->GetReferencedSOPClassUID();
  image.fileID = record->GetReferencedFileID();
  image.imageType = record->GetImageType();
  image.numberOfFrames = record->GetNumberOfFrames();
  image.instanceNumber = record->GetInstanceNumber();
  return image;
}

// A new UUID text for a stack key; empty when no UUID can be made (every status but success,
// a local-only one included, counts as failure).
std::string CreateGuidString() {
  using namespace platform::com;
  UUID uuid;
  if (UuidCreate(&uuid) != RPC_S_OK) return std::string();
  unsigned char* text = nullptr;
  if (UuidToStringA(&uuid, &text) != RPC_S_OK || text == nullptr) return std::string();
  std::string copy(reinterpret_cast<const char*>(text));
  // The text was allocated by UuidToStringA and has to go back through RpcStringFreeA, after it
  // has been copied.
  RpcStringFreeA(&text);
  return copy;
}

std::string TanStacks<TanSeriesIE>::CreateGuidString() { return ORN_dicom::CreateGuidString(); }

namespace {

// Both signs are needed: a series that merely carries the same description, without the UID root,
// is grouped like other series.
bool IsKeyImageSeries(const TanSeriesIE& series) {
  return series.GetSeriesDescription() == kKeyImageDescription &&
         series.GetSeriesInstanceUID().find(kOwnUIDRoot) != std::string::npos;
}

}  // namespace

bool TanStacks<TanSeriesIE>::RebuildStacks() {
  if (IsKeyImageSeries(FSeries)) return BuildKeyImageStacks();
  return BuildRegularStacks();
}

// False where a rebuild reads no headers: key-image series get their one stack without opening a
// file, and an empty series has nothing to group.
bool TanStacks<TanSeriesIE>::GroupsImages() const {
  return !IsKeyImageSeries(FSeries) && FSeries.FImages.Count() > 0;
}

std::vector<std::string> TanStacks<TanSeriesIE>::GroupingPaths() const {
  // The series' images share their folders: each is resolved once for the pass.
  ORN_std::TanContainedFiles contained(ORN_std::ResolvedFolder(std::string()));
  const int32_t count = FSeries.FImages.Count();
  // An ID that names no usable file still adds an entry, an empty one, so that the path at i
  // belongs to image i.
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    paths.push_back(PathOfFileID(FSeries.FImages.At(i)->GetReferencedFileID(), contained));
  return paths;
}

// Puts the images into one stack in series order, each with frame 0. A series without images is a
// success with no record.
bool TanStacks<TanSeriesIE>::BuildKeyImageStacks() {
  FSeries.FPrivateRecords.Clear();
  const int32_t n = FSeries.FImages.Count();
  if (n == 0) return true;
  try {
    TanDicomFileObject none;
    TanPrivateIE* stack = FSeries.FPrivateRecords.AppendNew(none);
    stack->SetStackKey(CreateGuidString());
    stack->SetPrivateRecordUID(TanPrivateIE::kPrivateRecordUID);
    for (int32_t i = 0; i < n; ++i) {
      stack->SetStackImageIndex(i, static_cast<uint16_t>(i));
      stack->SetStackFrameNumber(i, 0);
    }
    // No file is read and no icon made: a key-image tile shows its caption.
    return true;
  } catch (...) {
    return false;
  }
}

// First fit: each image or frame goes to the first temporary stack that accepts it, and opens a
// new one when none does. Accepting also moves that stack's last position and number forward, so
// the result depends on the order of the images and of the list.
bool TanStacks<TanSeriesIE>::GroupImagesIntoStacks(TTemporaryStacks& list, bool spatialTestsOff) {
  const TanImageSetView images(FSeries.FImages);
  const TanStackRules& rules = CurrentStackRules();
  try {
    // The headers are read ahead on worker threads and grouped here in the images' order: by
    // the file set's read-ahead of every series when it holds this series' files next.
    const int32_t count = FSeries.FImages.Count();
    TanSeriesHeadersAhead* shared = TanSeriesHeadersAhead::Current();
    TanHeaderReadAhead* sharedAhead =
        shared != nullptr ? shared->At(&FSeries, static_cast<size_t>(count)) : nullptr;
    std::optional<TanHeaderReadAhead> own;
    TanHeaderReadAhead& ahead =
        sharedAhead != nullptr ? *sharedAhead : own.emplace(GroupingPaths(), &TanSeriesHeadersAhead::Load);
    for (int32_t i = 0; i < count; ++i) {
      const TanStackImage image = images.At(i);
      // One read is taken for each image, also for those skipped below, which keeps the read-ahead
      // in step with i.
      TanHeaderReadAhead::TanRead read = ahead.Take();
      // Returns the file to the read-ahead on each way out of this round, the continues and
      // exceptions included. It is declared after read, so it runs while read.file still exists.
      struct TGiveBack {
        TanHeaderReadAhead& ahead;
        std::unique_ptr<TanDicomFileObject>& file;
        ~TGiveBack() { ahead.GiveBack(std::move(file)); }
      } giveBack{ahead, read.file};
      // An unreadable image joins no stack, and the others are still grouped.
      if (!read.error.empty()) continue;
      TanDicomFileObject& file = *read.file;
      ndl::TanFunctionalGroupsModule groups;
      groups.Initialize(file);
      // Without functional groups the image is offered as a whole, and AcceptsImage admits it only
      // if it has a single frame. A multi-frame image therefore opens a stack of its own.
      if (groups.IsEmpty()) {
        bool taken = false;
        for (auto& stack : list)
          if (stack->AcceptsImage(image, &file)) {
            stack->ImageIndexes.push_back(i);
            stack->FrameNumbers.push_back(0);
            taken = true;
            break;
          }
        if (!taken) {
          list.push_back(std::make_unique<TanTempraryStack>(images, i, rules));
          list.back()->SpatialTestsOff = spatialTestsOff;
        }
        continue;
      }
      ndl::iDICOM_FUNCTIONAL_GROUPS& element = *groups.Front();
      // The sorting has to come before j is used: the constructor below copies the groups in this
      // order and remembers j as a position in the copy.
      element.SortFrames();
      // The module made one entry per frame; a count read otherwise sizes nothing.
      const int32_t frames = static_cast<int32_t>(element.Macros.GetCount());
      for (int32_t j = 0; j < frames; ++j) {
        bool taken = false;
        for (auto& stack : list)
          if (stack->AcceptsFrame(i, j, groups, &file)) {
            stack->ImageIndexes.push_back(i);
            // Frame numbers count from 1 in the file and from 0 in the stack.
            stack->FrameNumbers.push_back(element.Macros.At(static_cast<uint32_t>(j)).GetFrameNumber() - 1);
            taken = true;
            break;
          }
        if (!taken) {
          list.push_back(std::make_unique<TanTempraryStack>(images, i, j, groups, rules));
          list.back()->SpatialTestsOff = spatialTestsOff;
        }
      }
    }
  } catch (...) {
    return false;
  }
  // An empty list means that no image could be read, which counts as a failure.
  return !list.empty();
}

// Groups a second time without the spatial tests when the first pass gave several stacks of
// exactly two members. A new stack has no step yet and takes its second image at nearly any
// distance, while the third must repeat that step, so irregular positions fall apart into pairs.
// Six images split 2, 2, 2 are grouped again; a split of 2, 2, 3 stands.
bool TanStacks<TanSeriesIE>::FormTemporaryStacks(TTemporaryStacks& list) {
  if (!GroupImagesIntoStacks(list, false)) return false;
  if (list.size() <= 1) return true;
  for (const auto& stack : list)
    if (stack->ImageIndexes.size() != 2) return true;
  // The first pass has left members and positions in these stacks, so the second starts from none.
  list.clear();
  return GroupImagesIntoStacks(list, true);
}

bool TanStacks<TanSeriesIE>::BuildRegularStacks() {
  FSeries.FPrivateRecords.Clear();
  if (FSeries.FImages.Count() == 0) return true;
  // The temporary stacks read the series' images through this view, so it outlives them.
  TTemporaryStacks list;
  if (!FormTemporaryStacks(list)) return false;
  try {
    int32_t made = 0;
    for (const auto& temporary : list) {
      // A stack without members (an image whose frame count cannot be right) makes no record.
      if (temporary->IsEmpty()) continue;
      TanDicomFileObject none;
      TanPrivateIE* stack = FSeries.FPrivateRecords.AppendNew(none);
      ++made;
      stack->SetStackKey(CreateGuidString());
      stack->SetPrivateRecordUID(TanPrivateIE::kPrivateRecordUID);
      const int32_t n = static_cast<int32_t>(temporary->ImageIndexes.size());
      for (int32_t i = 0; i < n; ++i) {
        stack->SetStackImageIndex(i, static_cast<uint16_t>(temporary->ImageIndexes[static_cast<size_t>(i)]));
        stack->SetStackFrameNumber(i, temporary->FrameNumbers[static_cast<size_t>(i)]);
      }
      // The middle member, as IconPath picks its image: index 1 of 4 members and index 2 of 5. The
      // two choices must stay the same, or the icon would show a frame number taken from another
      // image.
      const int32_t frame = temporary->FrameNumbers[static_cast<size_t>((n - 1) / 2)];
      std::string iconPath;
      TanStackIconMaker* maker = TanStackIconMaker::Current();
      if (maker != nullptr) {
        // The maker keeps the record's address and sets the icon later, so the record must not be
        // removed before the icons are attached.
        if (temporary->IconPath(iconPath)) maker->Put(*stack, iconPath, 128, 128, frame);
        continue;
      }
      iDDE* icon = nullptr;
      // A stack without an icon is still valid, so failing to make one does not fail the rebuild.
      if (temporary->MakeIcon(icon, 128, 128, frame) && icon) stack->SetIconImageSequence(icon);
    }
    // Groups that all turned out empty count as a failure, as does a record count that differs
    // from what was appended here.
    if (made == 0 || FSeries.FPrivateRecords.Count() != made) return false;
    return AttachPresentationStates();
  } catch (...) {
    return false;
  }
}

bool PresentationApplies(const ndl::iCOLLECTION<ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO>& references,
                         const TanIESet<TanImageIE>& images, const TanPrivateIE& stack, int32_t v) {
  // Tested before the entry is looked up, so an item without references applies even to an entry
  // whose index is out of range.
  if (references.IsEmpty()) return true;
  const int32_t index = stack.GetStackImageIndex(v);
  const int32_t frame = stack.GetStackFrameNumber(v);
  if (index < 0 || index >= images.Count() || frame < 0) return false;
  const TanImageIE* image = images.At(index);
  const std::string classUID = image->GetReferencedSOPClassUID();
  const std::string instanceUID = image->GetReferencedSOPInstanceUID();
  try {
    // The stack counts frames from 0 and the reference from 1, so frame 0 is looked up as 1.
    ndl_impl::TanImageSOPInstanceReferenceMacro reference(0, classUID.c_str(), instanceUID.c_str(), frame + 1);
    return references.Contains(&reference);
  } catch (...) {
    return false;
  }
}

// Searches the presentation states of the whole study, since one may be stored in another series
// than the images it refers to. The pair kept in a stack is made of positions, of the owning
// series in the study and of the state in that series, so it holds only while those orders do.
bool AttachPresentationPairs(TanStudyIE& study, TanSeriesIE& series, bool stopOnFailure) {
  if (series.FPrivateRecords.IsEmpty()) return true;
  const std::string uid = series.GetSeriesInstanceUID();
  bool result = true;
  for (int32_t s = 0; s < study.FSeries.Count(); ++s) {
    TanSeriesIE& owner = *study.FSeries.At(s);
    for (int32_t p = 0; p < owner.FPresentations.Count(); ++p) {
      TanDicomFileObject none;
      ndl::TanPresentationStateRelationshipModule module;
      module.InitializeFromDataSet(none, owner.FPresentations.At(p)->GetDataSet());
      if (module.IsEmpty()) continue;
      for (int32_t k = 0; k < module.GetCount(); ++k) {
        const ndl::iPRESENTATION_STATE_RELATIONSHIP& item = *module.At(static_cast<uint32_t>(k));
        const char* itemUID = item.GetSeriesInstanceUID();
        // An item counts only when it names this series, because one state may refer to several.
        if (itemUID == nullptr || uid != itemUID) continue;
        for (TanPrivateIE* stack : series.FPrivateRecords) {
          const int32_t entries = stack->GetStackImageCount();
          for (int32_t v = 0; v < entries; ++v) {
            if (!PresentationApplies(*item.FReferences, series.FImages, *stack, v)) continue;
            // Several entries of a stack can match the same state, and this keeps the pair from
            // being added once for each of them.
            if (stack->FindPresentationRef(s, p, nullptr)) continue;
            if (!stack->AddPresentationRef(s, p)) {
              // Without stopOnFailure the remaining pairs are still tried, and the failure is
              // reported at the end.
              result = false;
              if (stopOnFailure) return false;
            }
          }
        }
      }
    }
  }
  return result;
}

bool TanStacks<TanSeriesIE>::AttachPresentationStates() {
  TanStudyIE* study = GetStudy();
  // A series outside a study has no states to attach, which is not a failure.
  if (study == nullptr) return true;
  return AttachPresentationPairs(*study, FSeries, true);
}

bool RebuildSeriesStacks(TanSeriesIE& series) { return series.FStackBuilder.RebuildStacks(); }

}  // namespace ORN_dicom
