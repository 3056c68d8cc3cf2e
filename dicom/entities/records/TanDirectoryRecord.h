// One DICOMDIR directory record, held as its own item data set. It is the base of every
// record class of the record tree. A record is made empty (the four leading record keys,
// then filled by the derived class from a parsed file) or over an item that the DICOMDIR
// reader took out of a Directory Record Sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/element/iDDE.h"

namespace ORN_dicom {

class iDDEFactory;
class TanDicomFileObject;
class TanDirectoryRecord;
class TanPackedItem;

// The closure a record set hands to each record it takes: calling it yields the record that
// holds the set. Empty for every set except a study's series set.
using TParentLink = std::function<TanDirectoryRecord*()>;

class TanDirectoryRecord {
 public:
  // Empty: a new item of defined length holding the four leading record keys.
  TanDirectoryRecord();
  // Over an item read from a DICOMDIR (ownership passes; null makes an empty item without
  // elements), or over the item's encoded bytes (TanPackedItem::MakeItemElement), which the
  // record keeps packed. The item is detached from the sequence it was read from. Any other
  // element is deleted and std::invalid_argument thrown.
  explicit TanDirectoryRecord(iDDE* item);
  TanDirectoryRecord(const TanDirectoryRecord&) = delete;
  TanDirectoryRecord& operator=(const TanDirectoryRecord&) = delete;
  virtual ~TanDirectoryRecord();

  // The item and its data set as element objects; a packed record makes them first (a pointer
  // into them stays valid until the record is packed again).
  iDDE* GetItem() const {
    Unpack();
    return FItem;
  }
  TanDDESet<iDDE>& GetDataSet() const {
    Unpack();
    return *FItemSet;
  }
  // The item as the DICOMDIR writer encodes it, packed or not; it stays the record's.
  iDDE* GetEncodedItem() const;

  // Keeps the item as its encoded bytes instead of an element object per attribute
  // (TanPackedItem.h): the record tree of a large folder holds thousands of records that are
  // mostly only written. Texts, the presence of a tag and the offsets are read and set on the
  // bytes; any other use makes the element objects again. False, with nothing changed, when
  // the item holds what the packed form does not keep (a sequence, say).
  bool Pack();
  bool IsPacked() const { return FPacked != nullptr; }
  // Whether the item holds the tag (at its top level).
  bool HasElement(uint32_t tag) const;

  // The leading keys, addressed by tag; an absent key is made and inserted in tag order.
  void SetRecordType(const std::string& type);
  void SetNextRecordOffset(uint32_t offset);
  void SetLowerLevelOffset(uint32_t offset);
  std::string GetRecordType() const { return GetText(tag::DirectoryRecordType); }

  std::string GetReferencedFileID() const { return GetText(tag::ReferencedFileID); }
  // The Referenced File ID as a path of this platform ("/" between its components); "" for an
  // ID that could reach outside the file-set folder (ReferencedFileID.h).
  std::string GetReferencedFilePath() const;
  std::string GetReferencedSOPClassUID() const { return GetText(tag::ReferencedSOPClassUIDInFile); }
  std::string GetReferencedSOPInstanceUID() const { return GetText(tag::ReferencedSOPInstanceUIDInFile); }
  std::string GetReferencedTransferSyntaxUID() const {
    return GetText(tag::ReferencedTransferSyntaxUIDInFile);
  }
  void SetReferencedFileID(const std::string& text) { SetText(tag::ReferencedFileID, text); }
  void SetReferencedSOPClassUID(const std::string& text) { SetText(tag::ReferencedSOPClassUIDInFile, text); }
  void SetReferencedSOPInstanceUID(const std::string& text) {
    SetText(tag::ReferencedSOPInstanceUIDInFile, text);
  }
  void SetReferencedTransferSyntaxUID(const std::string& text) {
    SetText(tag::ReferencedTransferSyntaxUIDInFile, text);
  }

  // Copies one sequence of the file's data set into the record, each item reduced to the
  // listed tags. The file data set's search position is kept.
  void CopySequence(iDDEFactory& factory, TanDicomFileObject& file, uint32_t sequenceTag,
                    std::initializer_list<uint32_t> tags);
  void CopyCodeSequence(iDDEFactory& factory, TanDicomFileObject& file, uint32_t sequenceTag);
  // A new sequence element with one item per source item holding copies of the listed tags,
  // or no item at all when none of them holds any; null when the element cannot be made.
  static iDDE* BuildFilteredSequence(iDDEFactory& factory, TanDDESet<iDDE>& source, uint32_t sequenceTag,
                                     std::initializer_list<uint32_t> tags);

  // The attribute's bytes without trailing blanks, decoded under the character set; empty
  // when the attribute is absent or holds no byte besides blanks.
  std::wstring GetWideText(const std::string& characterSet, uint32_t tag) const;

  // The element's text without leading and trailing blanks and control characters; "" when
  // absent.
  std::string GetText(uint32_t tag) const;
  // The element's value bytes as stored, padding and blanks included; "" when absent.
  std::string GetStoredText(uint32_t tag) const;
  // Replaces the element's text, or makes the element with the one text value and inserts it.
  void SetText(uint32_t tag, const std::string& text);

  // Sets a text taken from a file whose Specific Character Set is textSet (its (0008,0005)
  // value). A record never mixes character sets: when the sets differ and the text is not
  // plain ASCII, the record takes the file's set when its own texts are plain ASCII, else the
  // record's texts and the new one are all converted to UTF-8 ("ISO_IR 192").
  void SetTextOfCharacterSet(uint32_t tag, const std::string& text, const std::string& textSet);

  // Parent link, written by the set that takes the record.
  void SetParentLink(const TParentLink& link) { FParentLink = link; }
  const TParentLink& GetParentLinkSlot() const { return FParentLink; }
  TanDirectoryRecord* GetParent() const { return FParentLink ? FParentLink() : nullptr; }

  // Every child record, child set by child set in the order in which a DICOMDIR lists them.
  virtual void ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const;
  // Encoded length of the item followed by the subtrees of all child records.
  uint32_t GetSubtreeLength() const;

  static std::string Trim(const std::string& text);

  // Inserts in tag order; an element the set cannot take is deleted. Null does nothing.
  void InsertElement(iDDE* e);

 private:
  void SetULongKey(uint32_t tag, uint32_t value);
  // Makes the element objects of a packed item; nothing for one that is not packed.
  void Unpack() const;
  // A copy of the element of the tag, from the element objects or the packed bytes; null when
  // absent.
  std::unique_ptr<iDDE> CopyOf(uint32_t tag) const;

  // Either the item (FItem, FItemSet) or its packed form (FPacked) is held, never both.
  mutable iDDE* FItem = nullptr;
  mutable TanDDESet<iDDE>* FItemSet = nullptr;
  mutable std::unique_ptr<TanPackedItem> FPacked;
  TParentLink FParentLink;
};

}  // namespace ORN_dicom
