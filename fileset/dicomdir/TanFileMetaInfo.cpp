/*
 * Fills the meta group of a DICOMDIR about to be written, and picks out of a parsed one the texts
 * that a later write repeats. The implementation class UID held by the object serves twice: it is
 * written as it stands, and it is the root of the instance UID that WriteTo has made afresh on
 * each call. Reading copies text only, so the object needs nothing from the file object
 * afterwards.
 */
#include "fileset/dicomdir/TanFileMetaInfo.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/core/Clock.h"

namespace ORN_dicom {

namespace {

// An absent element reads as an empty text, which WriteTo later turns into an element without a
// value.
std::string TextOf(TanDDESet<iDDE>& set, uint32_t tag) {
  iDDE* e = set.FindFromCursor(tag);
  return e == nullptr ? std::string() : e->GetString();
}

// The length of ".yyyymmdd.1hhnnsszzz.1ccccc".
constexpr size_t kSuffixLength = 27;
constexpr size_t kMaxUIDLength = 64;

}  // namespace

TanFileMetaInfo::TanFileMetaInfo()
    : FImplementationClassUID(kOwnImplementationClassUID), FImplementationVersionName(kOwnImplementationVersionName) {}

TanFileMetaInfo::TanFileMetaInfo(TanDicomFileObject& file) {
  TanDDESet<iDDE>& meta = file.FMetaGroup;
  // The lookups below start from the cursor, so it goes to the front first and the tags are asked
  // for in ascending order.
  meta.FCursor = 0;
  FValid = TextOf(meta, tag::MediaStorageSOPClassUID) == kDirectoryStorageUID;
  FImplementationClassUID = TextOf(meta, tag::ImplementationClassUID);
  FImplementationVersionName = TextOf(meta, tag::ImplementationVersionName);
}

std::string TanFileMetaInfo::MakeInstanceUID() const {
  static std::atomic<uint32_t> counter{0};
  int millis = 0;
  const std::tm local = platform::LocalTimeNow(&millis);
  // The counter is shared by all objects and threads; the remainder keeps it at five digits, so
  // 99999 is followed by 0, written as ".100000".
  const uint32_t serial = counter.fetch_add(1) % 100000;
  // The leading 1 of the second and third components keeps them free of leading zeros.
  char suffix[96];
  std::snprintf(suffix, sizeof suffix, ".%04d%02d%02d.1%02d%02d%02d%03d.1%05u", (local.tm_year + 1900) % 10000,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                serial);
  std::string root = FImplementationClassUID;
  // A root of up to 37 characters stays, since 37 + 27 = 64; one of 38 is replaced. Our own has 27
  // and gives 54.
  if (root.empty() || root.size() + kSuffixLength > kMaxUIDLength) root = kOwnImplementationClassUID;
  return root + suffix;
}

void TanFileMetaInfo::WriteTo(TanDicomFileObject& file) const {
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  static const unsigned char kVersion[2] = {0x00, 0x01};
  TanDDESet<iDDE>& meta = file.FMetaGroup;
  const std::string instance = MakeInstanceUID();
  auto add = [&meta](iDDE* e) {
    // The group owns what it accepts; an element it refuses is deleted here, or it would leak.
    if (e != nullptr && !meta.Append(e)) delete e;
  };
  iDDEFactory& f = *factory;
  add(MakeElement<tag::FileMetaInformationVersion>(f, std::span<const uint8_t>(kVersion)));
  add(MakeElement<tag::MediaStorageSOPClassUID>(f, kDirectoryStorageUID));
  add(MakeElement<tag::MediaStorageSOPInstanceUID>(f, instance));
  add(MakeElement<tag::TransferSyntaxUID>(f, "1.2.840.10008.1.2.1"));
  // An empty text gives the element without a value.
  add(FImplementationClassUID.empty() ? MakeElement<tag::ImplementationClassUID>(f)
                                      : MakeElement<tag::ImplementationClassUID>(f, FImplementationClassUID));
  add(FImplementationVersionName.empty()
          ? MakeElement<tag::ImplementationVersionName>(f)
          : MakeElement<tag::ImplementationVersionName>(f, FImplementationVersionName));
  // Measured before the group length element goes in, because its value counts only the bytes that
  // follow that element.
  const uint32_t length = meta.Length();
  iDDE* groupLength = MakeElement<tag::FileMetaInformationGroupLength>(f, length);
  if (groupLength != nullptr && !meta.Insert(groupLength)) delete groupLength;
}

}  // namespace ORN_dicom
