// The module-set family: a typed view of one DICOM module kind in one data set. A set holds
// one element per module instance, found in the items of a sequence (FromSQ), at the top
// level when a presence attribute is there (FromIOD), or both (the LUT kinds), and writes the
// elements back. Each kind supplies its traits (element interface, element factory, module
// name) and the two kind operations ReadElement and WriteElement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/iDDEFactory.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/TanImageSOPInstanceReferenceMacro.h"

namespace ndl {

using DataSet = ORN_dicom::TanDDESet<ORN_dicom::iDDE>;

// The part of a module set that does not depend on the element type, so sets of different kinds
// can be held and written through one base pointer and told apart by GetKind.
class iDICOM_OBJECT_MODULE_SET_GENERAL {
 public:
  virtual bool Initialize(ORN_dicom::TanDicomFileObject& file) = 0;
  virtual bool Write(DataSet& dataSet) = 0;
  virtual bool Write(DataSet& dataSet, ORN_dicom::iDDEFactory* factory) = 0;
  virtual uint8_t GetKind() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual int32_t GetCount() const = 0;
  virtual const char* GetErrorText() const = 0;
  virtual iDICOM_OBJECT_MODULE_SET_GENERAL& Erase(int32_t index) = 0;
  virtual iDICOM_OBJECT_MODULE_SET_GENERAL& Clear() = 0;
  virtual ~iDICOM_OBJECT_MODULE_SET_GENERAL() = default;

  // Always the set's own reference collection.
  iCOLLECTION<iIMAGE_SOP_INSTANCE_REFERENCE_MACRO>* FReferences = nullptr;
};

// Adds element access typed by the kind's interface I. In the implementation below, Front, Back
// and At throw on a bad position, while Item returns null, so Item suits callers that probe.
template <class I>
class DICOM_OBJECT_MODULE_SET_INTERFACE : public iDICOM_OBJECT_MODULE_SET_GENERAL {
 public:
  virtual I* Front() = 0;
  virtual const I* Front() const = 0;
  virtual I* Back() = 0;
  virtual const I* Back() const = 0;
  virtual I* At(uint32_t index) = 0;
  virtual const I* At(uint32_t index) const = 0;
  virtual I* Item(int32_t index) = 0;
  virtual const I* Item(int32_t index) const = 0;
  virtual I* InsertNew(int32_t index) = 0;
  virtual bool Assign(const DICOM_OBJECT_MODULE_SET_INTERFACE& other) = 0;
  virtual DICOM_OBJECT_MODULE_SET_INTERFACE& operator=(const DICOM_OBJECT_MODULE_SET_INTERFACE& other) = 0;
};

}  // namespace ndl

namespace ndl_impl {

// One of these prefixes followed by the kind's FName forms the text that GetErrorText returns, so
// changing the spelling changes what callers see.
inline constexpr const char* kInitializationErrorPrefix = "error-occured-during-initialization-of-DICOM-object-module-";
inline constexpr const char* kAccessErrorPrefix = "error-occured-during-access-to-DICOM-object-module-";
inline constexpr const char* kResourcesErrorPrefix = "unsufficient-resources-in-DICOM-object-module-";

// The concrete set of each kind, specialised by its kind's file.
template <uint8_t K, class A = std::allocator<void>>
class TanDICOMObjectModule;

// Per kind: using Interface, Factory; static constexpr const char* FName.
template <uint8_t K>
struct DICOM_OBJECT_MODULE_INTERFACE_STRUCT;

// Saves a data set's search cursor, sets it to the start and puts it back on every way out.
class TanCursorGuard {
 public:
  // FSaved takes the cursor in the initialiser list, before the body sets it to 0. The guard holds
  // a reference, so the data set must outlive it.
  explicit TanCursorGuard(ndl::DataSet& set) : FSet(set), FSaved(set.FCursor) { set.FCursor = 0; }
  ~TanCursorGuard() { FSet.FCursor = FSaved; }
  TanCursorGuard(const TanCursorGuard&) = delete;
  TanCursorGuard& operator=(const TanCursorGuard&) = delete;

 private:
  ndl::DataSet& FSet;
  int32_t FSaved;
};

// Builds a Referenced Image Sequence (0008,1140) from a collection; null when no item was
// written.
ORN_dicom::iDDE* MakeReferencedImageSequence(ORN_dicom::iDDEFactory* factory,
                                             const ndl::iCOLLECTION<ndl::iIMAGE_SOP_INSTANCE_REFERENCE_MACRO>& references);

// Storage, element access and error text for one module kind. Derived classes supply Write and the
// two Collect functions, and Fill decides whether what was collected is kept. They inherit this
// class virtually, so a set that combines two sources still has one FModules and one
// FReferenceSet.
template <uint8_t K, class A = std::allocator<void>>
class TanDICOMObjectModuleSet
    : public ndl::DICOM_OBJECT_MODULE_SET_INTERFACE<typename DICOM_OBJECT_MODULE_INTERFACE_STRUCT<K>::Interface> {
 public:
  using Traits = DICOM_OBJECT_MODULE_INTERFACE_STRUCT<K>;
  using I = typename Traits::Interface;
  using Interface = ndl::DICOM_OBJECT_MODULE_SET_INTERFACE<I>;
  using Vector = std::vector<std::unique_ptr<I>>;

  // FReferences points into this very object. That is why copying is deleted: a memberwise copy
  // would leave the new set pointing at the source's references. Assign copies the contents
  // instead.
  TanDICOMObjectModuleSet() { this->FReferences = &FReferenceSet; }
  TanDICOMObjectModuleSet(const TanDICOMObjectModuleSet&) = delete;
  ~TanDICOMObjectModuleSet() override = default;

  bool Initialize(ORN_dicom::TanDicomFileObject& file) override {
    return Fill([&](Vector& v) { return Collect(file, v); });
  }
  uint8_t GetKind() const override { return K; }
  // No vector and an empty vector both count as empty, since Erase can leave the latter behind.
  bool IsEmpty() const override { return !FModules || FModules->empty(); }
  int32_t GetCount() const override { return FModules ? static_cast<int32_t>(FModules->size()) : 0; }
  const char* GetErrorText() const override { return FErrorText.c_str(); }

  // Takes 0 to GetCount() - 1 and throws for anything else. Unlike in TanCollection, -1 does not
  // mean the last element here.
  Interface& Erase(int32_t index) override {
    FErrorText.clear();
    if (!FModules || index < 0 || index >= GetCount()) AccessFailure();
    FModules->erase(FModules->begin() + index);
    return *this;
  }
  // Drops the modules but leaves the reference collection and the error text as they are.
  Interface& Clear() override {
    FModules.reset();
    return *this;
  }

  // The mutable accessors run the const ones and cast the result back. That is allowed because
  // this object is not const here, and it keeps the range check and error text in one place.
  I* Front() override { return const_cast<I*>(static_cast<const TanDICOMObjectModuleSet*>(this)->Front()); }
  const I* Front() const override {
    if (IsEmpty()) AccessFailure();
    FErrorText.clear();
    return FModules->front().get();
  }
  I* Back() override { return const_cast<I*>(static_cast<const TanDICOMObjectModuleSet*>(this)->Back()); }
  const I* Back() const override {
    if (IsEmpty()) AccessFailure();
    FErrorText.clear();
    return FModules->back().get();
  }
  I* At(uint32_t index) override { return const_cast<I*>(static_cast<const TanDICOMObjectModuleSet*>(this)->At(index)); }
  const I* At(uint32_t index) const override {
    if (!FModules || index >= FModules->size()) AccessFailure();
    FErrorText.clear();
    return (*FModules)[index].get();
  }
  I* Item(int32_t index) override { return const_cast<I*>(static_cast<const TanDICOMObjectModuleSet*>(this)->Item(index)); }
  // A bad index is reported by null and the error text, not by an exception. The pointer still
  // belongs to the set and ends with the next Clear, Assign or Initialize.
  const I* Item(int32_t index) const override {
    if (index < 0 || index >= GetCount()) {
      FErrorText = std::string(kAccessErrorPrefix) + Traits::FName;
      return nullptr;
    }
    FErrorText.clear();
    return (*FModules)[static_cast<size_t>(index)].get();
  }

  // Accepts -1 up to GetCount(). In a set of three modules, -1 and 3 both append, 0 inserts at the
  // front, and 4 or -2 throws before anything changes.
  I* InsertNew(int32_t index) override {
    if (index < -1 || index > GetCount()) AccessFailure();
    try {
      if (!FModules) FModules = std::make_unique<Vector>();
      // The new module stays in a unique_ptr until the vector takes it, so a throw while the
      // vector grows does not leak it. The raw pointer is read first because the move empties the
      // unique_ptr.
      std::unique_ptr<I> element(typename Traits::Factory().CreateDefault());
      if (!element) throw std::bad_alloc();
      I* result = element.get();
      if (index == -1) FModules->push_back(std::move(element));
      else FModules->insert(FModules->begin() + index, std::move(element));
      FErrorText.clear();
      return result;
    } catch (const std::exception&) {
      // A failure here discards all the modules, not just the new one, so pointers obtained
      // earlier become invalid. The bad_alloc thrown above also arrives here and reaches the
      // caller as out_of_range.
      FModules.reset();
      AccessFailure();
    } catch (...) {
      FModules.reset();
      FErrorText = std::string(kResourcesErrorPrefix) + Traits::FName;
      throw std::runtime_error(FErrorText);
    }
  }

  // Replaces the contents with copies made by the kind's factory. The references are taken over
  // first, so they are replaced even when the source has no modules or copying fails later. An
  // empty source leaves this set without modules and counts as success.
  bool Assign(const Interface& other) override {
    if (&other == this) return true;
    // The other set must derive from the same template instance. If it does not, the cast throws
    // bad_cast, and since it stands before the try block the exception leaves Assign with nothing
    // changed.
    const auto& source = dynamic_cast<const TanDICOMObjectModuleSet&>(other);
    FReferenceSet = source.FReferenceSet;
    FModules.reset();
    if (source.IsEmpty()) return true;
    try {
      auto copies = std::make_unique<Vector>();
      for (int32_t i = 0; i < source.GetCount(); ++i) {
        std::unique_ptr<I> copy(typename Traits::Factory().CreateCopy(*source.At(static_cast<uint32_t>(i))));
        // A copy the factory could not make is left out here and found by the count below: with
        // three source modules and one null copy, 2 differs from 3, so the set stays without
        // modules and false is returned.
        if (copy) copies->push_back(std::move(copy));
      }
      if (static_cast<int32_t>(copies->size()) == source.GetCount()) {
        FModules = std::move(copies);
        FErrorText.clear();
        return true;
      }
    } catch (...) {
    }
    FErrorText = std::string(kInitializationErrorPrefix) + Traits::FName;
    return false;
  }
  // The result of Assign is dropped, so a caller who needs to know about a failed copy should call
  // Assign directly.
  Interface& operator=(const Interface& other) override {
    Assign(other);
    return *this;
  }

  // Does the same as Initialize for a data set chosen by the caller, with the file passed along
  // for kinds that need it while reading.
  virtual bool InitializeFromDataSet(ORN_dicom::TanDicomFileObject& file, ndl::DataSet& dataSet) {
    return Fill([&](Vector& v) { return Collect(dataSet, file, v); });
  }
  // An implementation appends the modules it finds to the vector and returns whether reading
  // succeeded. True with an empty vector is still a failed initialization in Fill.
  virtual bool Collect(ORN_dicom::TanDicomFileObject& file, Vector& vector) = 0;
  virtual bool Collect(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject& file, Vector& vector) = 0;

 protected:
  // The old modules and references go first, so a failed fill does not leave the previous modules
  // in place. The new ones are gathered in a local vector and become the set's own only when
  // collect returns true and at least one was found. Exceptions from collect end here as false.
  template <class F>
  bool Fill(F collect) {
    FReferenceSet.Clear();
    FModules.reset();
    try {
      auto vector = std::make_unique<Vector>();
      if (collect(*vector) && !vector->empty()) {
        FModules = std::move(vector);
        FErrorText.clear();
        return true;
      }
      FErrorText = std::string(kInitializationErrorPrefix) + Traits::FName;
    } catch (...) {
    }
    return false;
  }

  // Being noreturn, it can stand as a bare guard before a dereference: control does not come back
  // to the accessor.
  [[noreturn]] void AccessFailure() const {
    FErrorText = std::string(kAccessErrorPrefix) + Traits::FName;
    throw std::out_of_range(FErrorText);
  }

  // Collect implementations can fill this while reading, because Fill clears it before they run
  // and not after.
  TanImageSOPInstanceReferenceMacroSet<> FReferenceSet;
  // The modules are held by pointer, so those handed out stay at the same address when the vector
  // grows or other modules are inserted or erased.
  std::unique_ptr<Vector> FModules;
  // Mutable because the const accessors record their failures and successes here.
  mutable std::string FErrorText;
};

// Writes with a factory made for the data set's transfer-syntax kind; a data set without a
// factory kind (one made in memory) gets false: such callers pass their own factory.
bool WriteWithKindFactory(ndl::DataSet& dataSet, const std::function<bool(ORN_dicom::iDDEFactory*)>& write);

// Module instances in the items of the sequence T.
template <uint32_t T, uint8_t K, class A = std::allocator<void>>
class TanDICOMObjectModuleSetFromSQ : public virtual TanDICOMObjectModuleSet<K, A> {
 public:
  using Base = TanDICOMObjectModuleSet<K, A>;
  using typename Base::I;
  using typename Base::Vector;

  // The lambda calls the two-argument Write, which is virtual, so a derived set's override also
  // serves callers that bring no factory.
  bool Write(ndl::DataSet& dataSet) override {
    return WriteWithKindFactory(dataSet, [&](ORN_dicom::iDDEFactory* f) { return Write(dataSet, f); });
  }
  bool Write(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory) override { return WriteSQ(dataSet, factory); }
  ~TanDICOMObjectModuleSetFromSQ() override = default;
  bool Collect(ORN_dicom::TanDicomFileObject& file, Vector& vector) override { return CollectSQ(file.FDataSet, vector); }
  bool Collect(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject&, Vector& vector) override {
    return CollectSQ(dataSet, vector);
  }

  // Appends the modules found in one sequence item. What it returns for the last item read is what
  // CollectSQ returns.
  virtual bool ReadElement(ndl::DataSet& item, Vector& vector) = 0;
  // Fills a fresh item from one module. Returning true with the item left empty is allowed, and
  // WriteSQ then drops that item; false ends the writing of further modules.
  virtual bool WriteElement(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, I& element) = 0;

 protected:
  bool CollectSQ(ndl::DataSet& dataSet, Vector& vector) {
    ORN_dicom::iDDE* sq = dataSet.Find(T);
    if (sq == nullptr || sq->GetSequence() == nullptr) return false;
    ndl::DataSet& items = *sq->GetSequence();
    if (items.IsEmpty()) return false;
    bool result = false;
    for (uint32_t i = 0; i < items.Count(); ++i) {
      ORN_dicom::iDDE* item = items.At(i);
      // Passes over delimitation items and items without content, so ReadElement can count on a
      // non-empty data set.
      if (item->Tag() != tag::Item || item->GetItem() == nullptr || item->GetItem()->IsEmpty()) continue;
      result = ReadElement(*item->GetItem(), vector);
    }
    return result;
  }

  bool WriteSQ(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory);
};

// Module instances at the top level, when the presence tag T is there; N bounds the
// repeating-group index (2: only T's own group).
template <uint32_t N, uint32_t T, uint8_t K, class A = std::allocator<void>>
class TanDICOMObjectModuleSetFromIOD : public virtual TanDICOMObjectModuleSet<K, A> {
 public:
  using Base = TanDICOMObjectModuleSet<K, A>;
  using typename Base::I;
  using typename Base::Vector;

  bool Write(ndl::DataSet& dataSet) override {
    return WriteWithKindFactory(dataSet, [&](ORN_dicom::iDDEFactory* f) { return Write(dataSet, f); });
  }
  bool Write(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory) override { return WriteIOD(dataSet, factory); }
  ~TanDICOMObjectModuleSetFromIOD() override = default;
  bool Collect(ORN_dicom::TanDicomFileObject& file, Vector& vector) override {
    return CollectIOD(file.FDataSet, file, vector);
  }
  bool Collect(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject& file, Vector& vector) override {
    return CollectIOD(dataSet, file, vector);
  }

  // The group prefix is the group number in the upper 16 bits, ready to be combined with an
  // element number: group 0x6002 arrives as 0x60020000.
  virtual bool ReadElement(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject& file, Vector& vector,
                           uint32_t groupPrefix) = 0;
  // The index is the even offset of the group to write. It can reach N: with N = 2 and T's element
  // already in the data set, the first module is offered index 2.
  virtual bool WriteElement(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, uint16_t index, I& element) = 0;

 protected:
  // An absent T gives true with nothing added. Fill still reports failure for the empty vector,
  // but a set that also reads a sequence can go on to it.
  bool CollectIOD(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject& file, Vector& vector) {
    if (dataSet.Find(T) == nullptr) return true;
    dataSet.FCursor = 0;
    // Walks the even groups from T's own. With N = 32 and T = 0x60000010 it looks for 0x60000010,
    // 0x60020010 and so on up to 0x601E0010. The OR acts as an addition only while T's group has
    // those low bits clear.
    for (uint32_t i = 0; i < N; i += 2) {
      const uint32_t group = (T >> 16) | i;
      // The first missing group ends the search, so with 0x6000 and 0x6004 present but not 0x6002,
      // only 0x6000 is read.
      if (dataSet.IndexOfFromCursor((group << 16) | (T & 0xFFFFu)) < 0) break;
      ReadElement(dataSet, file, vector, group << 16);
    }
    dataSet.FCursor = 0;
    return !vector.empty();
  }

  bool WriteIOD(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory) {
    if (this->IsEmpty()) return true;
    dataSet.FCursor = 0;
    // Finds the first free group, so existing ones are not written over: with 0x6000 and 0x6002
    // taken, i stops at 4 and the first module goes to 0x6004.
    uint32_t i = 0;
    while (i < N && dataSet.IndexOfFromCursor((((T >> 16) | i) << 16) | (T & 0xFFFFu)) >= 0) i += 2;
    bool result = true;
    for (auto& element : *this->FModules) {
      result = WriteElement(dataSet, factory, static_cast<uint16_t>(i), *element);
      // Stops at the first module that fails. What the earlier ones wrote stays in the data set,
      // so undoing it is up to the caller.
      if (!result) break;
      i += 2;
    }
    return result;
  }
};

// The LUT kinds: the top-level element first, then the items. The image's Pixel
// Representation is noted before the items are read, as their first mapped values follow it.
template <uint32_t P, uint32_t T, uint8_t K, class A = std::allocator<void>>
class TanLUTModuleSet : public TanDICOMObjectModuleSetFromIOD<2, P, K, A>, public TanDICOMObjectModuleSetFromSQ<T, K, A> {
 public:
  using IOD = TanDICOMObjectModuleSetFromIOD<2, P, K, A>;
  using SQ = TanDICOMObjectModuleSetFromSQ<T, K, A>;
  using typename IOD::Vector;
  using IOD::ReadElement;
  using IOD::WriteElement;
  using SQ::ReadElement;
  using SQ::WriteElement;

  // Both base classes declare a Write of this form, so this class overrides it to give the shared
  // virtual base a single final version.
  bool Write(ndl::DataSet& dataSet) override {
    return WriteWithKindFactory(dataSet, [&](ORN_dicom::iDDEFactory* f) { return Write(dataSet, f); });
  }
  // Both passes walk the same modules, so each one is offered to the top-level WriteElement and
  // then to the item form. A failed top-level pass keeps the sequence from being written.
  bool Write(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory) override {
    return this->WriteIOD(dataSet, factory) && this->WriteSQ(dataSet, factory);
  }
  bool Collect(ORN_dicom::TanDicomFileObject& file, Vector& vector) override {
    return Collect(file.FDataSet, file, vector);
  }
  bool Collect(ndl::DataSet& dataSet, ORN_dicom::TanDicomFileObject& file, Vector& vector) override {
    ORN_dicom::iDDE* representation = dataSet.Find(tag::PixelRepresentation);
    // An absent Pixel Representation counts as unsigned. The flag is set on each Collect, so a
    // value from an earlier file does not linger.
    FPixelSigned = representation != nullptr && representation->GetUShort() == 1;
    const bool top = this->CollectIOD(dataSet, file, vector);
    // The items are also read when P is absent, because CollectIOD returns true then. They are
    // skipped only when P is there but yielded no module.
    const bool items = top && this->CollectSQ(dataSet, vector);
    // One source is enough: with a top-level LUT and no sequence, items is false, but the vector
    // holds a module and the result is true.
    return (top && items) || !vector.empty();
  }

 protected:
  bool FPixelSigned = false;
};

// Works in two stages: items are built from the modules in a local vector, and only then is the
// data set touched. When a module fails, the items built before it are still added and false is
// returned.
template <uint32_t T, uint8_t K, class A>
bool TanDICOMObjectModuleSetFromSQ<T, K, A>::WriteSQ(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory) {
  using ORN_dicom::iDDE;
  if (this->IsEmpty()) return true;
  bool result = true;
  std::vector<std::unique_ptr<iDDE>> items;
  for (int32_t i = 0; i < this->GetCount(); ++i) {
    std::unique_ptr<iDDE> item(factory->MakeItem(0));
    if (!item || item->GetItem() == nullptr) {
      result = false;
      break;
    }
    if (!WriteElement(*item->GetItem(), factory, *this->Item(i))) {
      result = false;
      break;
    }
    // A module that wrote nothing leaves no empty item behind.
    if (!item->GetItem()->IsEmpty()) items.push_back(std::move(item));
  }
  // With no items, neither the sequence nor the reference sequence is written, and a set whose
  // modules all wrote nothing still counts as success.
  if (items.empty()) return result;
  // An existing sequence is extended and its filled items stay, so writing the same set twice adds
  // its items twice.
  iDDE* sq = dataSet.Find(T);
  if (sq == nullptr) {
    std::unique_ptr<iDDE> made(factory->MakeSequence(static_cast<uint16_t>(T >> 16), static_cast<uint16_t>(T), 0));
    // The unique_ptr keeps ownership until Insert has accepted the sequence, so a refusal frees
    // it. Only then is it released to the data set.
    if (!made || made->GetSequence() == nullptr || !dataSet.Insert(made.get())) return false;
    sq = made.release();
  }
  ndl::DataSet& sequence = *sq->GetSequence();
  for (auto& item : items) {
    // Clears out old items without content. Going backwards keeps the indexes still to be visited
    // valid after a removal, and testing before the decrement ends the unsigned loop at 0.
    for (uint32_t j = sequence.Count(); j-- > 0;) {
      iDDE* old = sequence.At(j);
      if (old->Tag() == tag::Item && old->GetItem() != nullptr &&
          ORN_dicom::TanTags(*old->GetItem()).IsEmpty())
        delete sequence.Remove(j);
    }
    // New items go before a sequence delimitation item: appended behind it they would lie
    // outside the sequence in the written file, lost to readers or breaking the rest of it.
    const uint32_t count = sequence.Count();
    if (count > 0 && sequence.At(count - 1)->Tag() == tag::SequenceDelimitationItem)
      sequence.InsertAt(count - 1, item.release());
    else sequence.Append(item.release());
  }
  // One Referenced Image Sequence at the top level: a second write replaces the first, since a
  // data set with two elements of one tag makes a file other readers refuse or read wrongly.
  if (iDDE* references = MakeReferencedImageSequence(factory, this->FReferenceSet)) {
    dataSet.DeleteByTag(tag::ReferencedImageSequence);
    if (!dataSet.Insert(references)) delete references;
  }
  return result;
}

}  // namespace ndl_impl
