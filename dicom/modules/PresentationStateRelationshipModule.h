// Module kind 20: the series, images and frames a presentation state applies to, one element
// per item of the Referenced Series Sequence (0008,1115). An element whose references are
// empty applies to the whole series.
#pragma once

#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/modules/TanDICOMObjectModuleSet.h"

namespace ndl {

// One series with its references, used through this interface; the series UID decides whether the
// object is empty, whatever the references hold.
class iPRESENTATION_STATE_RELATIONSHIP {
 public:
  virtual bool IsEmpty() const = 0;
  virtual const char* GetSeriesInstanceUID() const = 0;  // null when empty
  virtual iPRESENTATION_STATE_RELATIONSHIP& Clear() = 0;
  virtual iPRESENTATION_STATE_RELATIONSHIP& operator=(const iPRESENTATION_STATE_RELATIONSHIP& other) = 0;
  // Reports failure as false, including an empty source, where operator= would copy the emptiness.
  virtual bool Assign(const iPRESENTATION_STATE_RELATIONSHIP& other) = 0;
  virtual bool Initialize(const char* seriesInstanceUID) = 0;
  virtual ~iPRESENTATION_STATE_RELATIONSHIP() = default;

  // Does not own the collection: the implementing class points it at a set of its own, so it lives
  // as long as the object and must not be deleted or redirected.
  iCOLLECTION<iIMAGE_SOP_INSTANCE_REFERENCE_MACRO>* FReferences = nullptr;
};

}  // namespace ndl

namespace ndl_impl {

// Holds the UID and the reference set by value. The one delicate part is the inherited FReferences
// pointer, which must point into this very object after construction, copying and assignment.
template <class A = std::allocator<void>>
class TanPresentationStateRelationship : public ndl::iPRESENTATION_STATE_RELATIONSHIP {
 public:
  // The other constructors delegate to this one, so the pointer is set before their bodies run.
  TanPresentationStateRelationship() { FReferences = &FReferenceSet; }
  // Throws std::runtime_error "PRESENTATION-STATE-RELATIONSHIP-initializetion-error" for an
  // empty UID.
  explicit TanPresentationStateRelationship(const std::string& uid) : TanPresentationStateRelationship() {
    if (uid.empty()) throw std::runtime_error("PRESENTATION-STATE-RELATIONSHIP-initializetion-error");
    FSeriesInstanceUID = uid;
  }
  // Copies the contents but not the pointer: a copied FReferences would lead into the other object
  // and dangle once that is destroyed.
  TanPresentationStateRelationship(const TanPresentationStateRelationship& other)
      : TanPresentationStateRelationship() {
    FReferenceSet = other.FReferenceSet;
    FSeriesInstanceUID = other.FSeriesInstanceUID;
  }
  TanPresentationStateRelationship& operator=(const TanPresentationStateRelationship& other) {
    operator=(static_cast<const ndl::iPRESENTATION_STATE_RELATIONSHIP&>(other));
    return *this;
  }

  bool IsEmpty() const override { return FSeriesInstanceUID.empty(); }
  // The pointer leads into the stored string, so it holds only until the UID is changed or the
  // object destroyed.
  const char* GetSeriesInstanceUID() const override {
    return FSeriesInstanceUID.empty() ? nullptr : FSeriesInstanceUID.c_str();
  }
  TanPresentationStateRelationship& Clear() override {
    FSeriesInstanceUID.clear();
    FReferenceSet.Clear();
    return *this;
  }
  TanPresentationStateRelationship& operator=(const ndl::iPRESENTATION_STATE_RELATIONSHIP& other) override {
    if (&other == this) return *this;
    // Throws std::bad_cast for another implementation of the interface, before anything here is
    // changed.
    const auto& o = dynamic_cast<const TanPresentationStateRelationship&>(other);
    FReferenceSet = o.FReferenceSet;
    FSeriesInstanceUID = o.FSeriesInstanceUID;
    return *this;
  }
  bool Assign(const ndl::iPRESENTATION_STATE_RELATIONSHIP& other) override {
    try {
      // The copy is made and checked first, so an empty or foreign source leaves this object as it
      // was.
      TanPresentationStateRelationship copy(dynamic_cast<const TanPresentationStateRelationship&>(other));
      if (copy.IsEmpty()) return false;
      *this = copy;
      return true;
    } catch (...) {
      return false;
    }
  }
  bool Initialize(const char* uid) override {
    try {
      // A null or empty UID throws here and the old contents stay. On success the old references
      // go too, because the temporary that replaces them has none.
      TanPresentationStateRelationship temporary(uid != nullptr ? uid : "");
      *this = temporary;
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  TanImageSOPInstanceReferenceMacroSet<> FReferenceSet;
  std::string FSeriesInstanceUID;
};

}  // namespace ndl_impl

namespace ndl {

// Results are created with new and belong to the caller; null stands for failure, as no exception
// leaves these methods.
class TanPresentationStateRelationshipFactory {
 public:
  iPRESENTATION_STATE_RELATIONSHIP* CreateDefault() const;
  iPRESENTATION_STATE_RELATIONSHIP* Create(const char* seriesInstanceUID) const;
  iPRESENTATION_STATE_RELATIONSHIP* CreateCopy(const iPRESENTATION_STATE_RELATIONSHIP& other) const;
};

}  // namespace ndl

namespace ndl_impl {

template <>
struct DICOM_OBJECT_MODULE_INTERFACE_STRUCT<20> {
  using Interface = ndl::iPRESENTATION_STATE_RELATIONSHIP;
  using Factory = ndl::TanPresentationStateRelationshipFactory;
  static constexpr const char* FName = "DICOM-PRESENTATION-STATE-RELATIONSHIP-MODULE";
};

using RelationshipVector = std::vector<std::unique_ptr<ndl::iPRESENTATION_STATE_RELATIONSHIP>>;
// Appends one element, or returns false and leaves the vector alone when the series UID is missing
// or empty or a reference is bad.
bool ReadRelationship(ndl::DataSet& item, RelationshipVector& vector);
// False for an empty element or when the series UID cannot be made or inserted.
bool WriteRelationship(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory,
                       const ndl::iPRESENTATION_STATE_RELATIONSHIP& element);

// This kind lives in sequence items alone, so there is a single reader and a single writer, with
// no top-level form as the LUT modules have.
template <class A>
class TanDICOMObjectModule<20, A> : public TanDICOMObjectModuleSetFromSQ<tag::ReferencedSeriesSequence, 20, A> {
 public:
  using typename TanDICOMObjectModuleSetFromSQ<tag::ReferencedSeriesSequence, 20, A>::Vector;
  bool ReadElement(ndl::DataSet& item, Vector& vector) override { return ReadRelationship(item, vector); }
  bool WriteElement(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory,
                    ndl::iPRESENTATION_STATE_RELATIONSHIP& element) override {
    return WriteRelationship(item, factory, element);
  }
};

}  // namespace ndl_impl

namespace ndl {
using TanPresentationStateRelationshipModule = ndl_impl::TanDICOMObjectModule<20>;
}
