/*
 * Turns one item of the Referenced Series Sequence into a relationship object and back: a series
 * UID plus a flat list of image and frame references. Reading is all or nothing, since one bad
 * reference drops the whole element. Writing puts the series UID in first and then the image
 * sequence, if one is made. The factory methods at the end turn exceptions into null results,
 * which ReadRelationship checks for.
 */
#include "dicom/modules/PresentationStateRelationshipModule.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/factory/MakeElement.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

namespace {

// Blanks and the control characters: cut around each frame number.
const char kBlanks[] = " \x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f";

// Adds one reference per image, or one per frame number where frames are listed. An absent or
// empty sequence is a success with no references.
bool ReadReferences(iDDE* sequence, ndl::iCOLLECTION<ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO>& references) {
  if (sequence->GetSequence() == nullptr || sequence->GetSequence()->IsEmpty()) return true;
  ndl::DataSet& items = *sequence->GetSequence();
  bool result = true;
  for (uint32_t i = 0; i < items.Count() && result; ++i) {
    iDDE* item = items.At(i);
    if (item->Tag() != tag::Item || item->GetItem() == nullptr || item->GetItem()->IsEmpty()) continue;
    ORN_dicom::TanTags tags(*item->GetItem());
    iDDE* c = tags.Find(tag::ReferencedSOPClassUID);
    iDDE* s = tags.Find(tag::ReferencedSOPInstanceUID);
    // Both UIDs are required: an image that cannot be named would make the state apply to the
    // wrong set of images.
    if (c == nullptr || c->GetLength() == 0 || s == nullptr || s->GetLength() == 0) {
      result = false;
      break;
    }
    const std::string classUID = c->GetString(), instanceUID = s->GetString();
    iDDE* frames = tags.Find(tag::ReferencedFrameNumber);
    if (frames == nullptr) {
      // No frame attribute at all is stored as frame 0, whereas an attribute that is there but
      // empty is an error.
      result = references.InsertNew(-1).SetReference(classUID.c_str(), instanceUID.c_str(), 0);
    } else if (frames->GetLength() == 0) {
      result = false;
    } else {
      // Each value becomes its own reference with the same UIDs: the values 1, 3 and a blank give
      // two references, for frames 1 and 3.
      for (int32_t j = 0; j < frames->GetCount(); ++j) {
        std::string text;
        frames->GetStringAt(text, static_cast<uint32_t>(j));
        // Blanks and control characters around the value are cut first.
        const size_t first = text.find_first_not_of(kBlanks);
        // For " 12 " the first kept position is 1 and the last is 2, so two characters remain:
        // "12".
        text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
        if (text.empty()) continue;
        if (!references.InsertNew(-1).SetReference(classUID.c_str(), instanceUID.c_str(),
                                                   ORN_utility::TanStr2Int(text).ToInt()))
          result = false;
      }
    }
  }
  // References added before the failure are removed, so a caller does not see a partial list that
  // looks complete.
  if (!result) references.Clear();
  return result;
}

}  // namespace

bool ReadRelationship(ndl::DataSet& item, RelationshipVector& vector) {
  // The search starts at the cursor, so it is set to the start first, and set back afterwards for
  // whoever searches the item next. The lookups go in ascending tag order, group 0008 before 0020.
  item.FCursor = 0;
  iDDE* images = item.FindFromCursor(tag::ReferencedImageSequence);
  iDDE* series = item.FindFromCursor(tag::SeriesInstanceUID);
  item.FCursor = 0;
  if (series == nullptr) return false;
  std::unique_ptr<ndl::iPRESENTATION_STATE_RELATIONSHIP> element(
      ndl::TanPresentationStateRelationshipFactory().Create(series->GetString().c_str()));
  if (!element || element->IsEmpty()) return false;
  // On failure the unique_ptr frees the element and the vector stays unchanged.
  if (images != nullptr && !ReadReferences(images, *element->FReferences)) return false;
  vector.push_back(std::move(element));
  return true;
}

bool WriteRelationship(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory,
                       const ndl::iPRESENTATION_STATE_RELATIONSHIP& element) {
  if (element.IsEmpty()) return false;
  bool result = false;
  try {
    iDDE* uid = ORN_dicom::MakeElement<tag::SeriesInstanceUID>(*factory, element.GetSeriesInstanceUID());
    if (uid == nullptr) return false;
    if (!item.Insert(uid)) {
      delete uid;
      return false;
    }
    result = true;
    // With no sequence made, the item holds the series UID alone, which reads back as an element
    // without references.
    if (iDDE* references = MakeReferencedImageSequence(factory, *element.FReferences)) {
      if (!item.Insert(references)) delete references;
    }
  } catch (...) {
    item.Clear();
  }
  return result;
}

}  // namespace ndl_impl

namespace ndl {

using Object = ndl_impl::TanPresentationStateRelationship<>;

iPRESENTATION_STATE_RELATIONSHIP* TanPresentationStateRelationshipFactory::CreateDefault() const {
  try {
    return new Object();
  } catch (...) {
    return nullptr;
  }
}

iPRESENTATION_STATE_RELATIONSHIP* TanPresentationStateRelationshipFactory::Create(const char* uid) const {
  try {
    // A null UID becomes an empty one, which the constructor refuses by throwing, so null and ""
    // both give a null result.
    return new Object(uid != nullptr ? uid : "");
  } catch (...) {
    return nullptr;
  }
}

iPRESENTATION_STATE_RELATIONSHIP* TanPresentationStateRelationshipFactory::CreateCopy(
    const iPRESENTATION_STATE_RELATIONSHIP& other) const {
  try {
    // The reference cast throws for an object of another implementation, which also ends as null.
    // An empty object can be copied.
    return new Object(dynamic_cast<const Object&>(other));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace ndl
