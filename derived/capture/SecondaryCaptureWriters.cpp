#include "derived/capture/SecondaryCaptureWriters.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "derived/DerivedDataSetBuilder.h"
#include "derived/capture/TgbSCDataReader.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/core/Clock.h"
#include "platform/text/CForm.h"

namespace ORN_image {

using namespace ORN_dicom;
using ORN_derived::TDataSetBuilder;

namespace {

enum class TWriter { Printed, StackPrinted, KeyImage };

constexpr uint8_t kQuality = 50;

// Where a block's source image sits in the file set; stack is null for the printed-image
// search over the whole set.
struct TSourcePlace {
  TanPatientIE* Patient = nullptr;
  TanStudyIE* Study = nullptr;
  TanSeriesIE* Series = nullptr;
  TanImageIE* Image = nullptr;
  TanPrivateIE* Stack = nullptr;
};

// The series elements of a key image: the key-image series' own or those of a new one.
struct TKeySeries {
  bool New = true;
  std::string Date, Time, Modality, Description, Uid, Number, InstanceNumber;
  TransferSyntaxKind Kind = TransferSyntaxKind::Lossless;
};

std::string LocalNow(const char* pattern) {
  const std::tm local = platform::LocalTimeNow();
  char text[32] = {};
  std::strftime(text, sizeof text, pattern, &local);
  return text;
}

bool IsSourceImage(const TanImageIE& image, const TgbSCImageID& id) {
  return image.GetReferencedSOPClassUID() == id.ClassUid() && image.GetReferencedSOPInstanceUID() == id.InstanceUid();
}

// The block's pixel data: 16-bit samples are words, so a reader of the file swaps them in a
// big-endian syntax.
void AddPixels(TDataSetBuilder& builder, const TgbSCDataReader& reader, int32_t bitsAllocated) {
  const uint16_t code = bitsAllocated > 8 ? vr::OW : vr::OB;
  builder.Insert(builder.Factory().MakePixelData(code, 1, uint32_t(reader.GetPixelDataSize()),
                                                 static_cast<const void*>(reader.GetPixelData())));
}

struct TSourceReference {
  std::string ClassUid, InstanceUid, Frames;
};

// The items of the Source Image Sequence.
std::vector<TSourceReference> SourceReferences(TWriter writer, const TgbSCDataReader& reader,
                                               const TSourcePlace& place) {
  const TgbSCImageID& first = *reader.GetImageID(0);
  const bool reconstruction = reader.Header().ReconstructionFlag != 0;
  std::vector<TSourceReference> items;
  if (place.Image->GetNumberOfFrames() < 2) {
    if (reconstruction && writer == TWriter::Printed) {
      for (int32_t i = 0; i < place.Series->FImages.Count(); ++i) {
        const TanImageIE* image = place.Series->FImages.At(i);
        items.push_back({image->GetReferencedSOPClassUID(), image->GetReferencedSOPInstanceUID(), {}});
      }
    } else if (reconstruction) {
      for (int32_t i = 0; i < place.Stack->GetStackImageCount(); ++i) {
        const int32_t index = place.Stack->GetStackImageIndex(i);
        if (index < 0 || index >= place.Series->FImages.Count()) continue;
        const TanImageIE* image = place.Series->FImages.At(index);
        items.push_back({image->GetReferencedSOPClassUID(), image->GetReferencedSOPInstanceUID(), {}});
      }
    } else {
      for (int32_t i = 0; i < reader.ImageIDCount(); ++i) {
        const TgbSCImageID* id = reader.GetImageID(i);
        items.push_back({id->ClassUid(), id->InstanceUid(), {}});
      }
    }
    return items;
  }
  std::vector<int32_t> frames;
  if (reconstruction && writer != TWriter::Printed) {
    for (int32_t i = 0; i < place.Stack->GetStackImageCount(); ++i)
      frames.push_back(place.Stack->GetStackFrameNumber(i) + 1);
  } else if (!reconstruction) {
    for (int32_t i = 0; i < reader.ImageIDCount(); ++i) frames.push_back(reader.GetImageID(i)->FrameIndex + 1);
  }
  items.push_back({first.ClassUid(), first.InstanceUid(), FrameNumbersText(frames)});
  return items;
}

void AddSourceImageSequence(TDataSetBuilder& builder, const std::vector<TSourceReference>& references) {
  iDDEFactory& factory = builder.Factory();
  iDDE* sequence = factory.MakeSequence(0x0008, 0x2112, 0);
  if (sequence == nullptr) throw std::runtime_error("no sequence");
  try {
    for (const TSourceReference& reference : references) {
      iDDE* item = factory.MakeItem(0);
      if (item == nullptr) throw std::runtime_error("no item");
      try {
        builder.Insert(*item->GetItem(), builder.MakeText(tag::ReferencedSOPClassUID, reference.ClassUid));
        builder.Insert(*item->GetItem(), builder.MakeText(tag::ReferencedSOPInstanceUID, reference.InstanceUid));
        if (!reference.Frames.empty())
          builder.Insert(*item->GetItem(), builder.MakeText(tag::ReferencedFrameNumber, reference.Frames));
      } catch (...) {
        delete item;
        throw;
      }
      builder.Insert(*sequence->GetSequence(), item);
    }
  } catch (...) {
    delete sequence;
    throw;
  }
  builder.Insert(sequence);
}

// The pixel module's bit depths: Bits Allocated always that of the block's pixel data. Taken
// from the range of values instead, 16-bit samples of a small range were called 8-bit, and the
// file's header disagreed with its own pixel bytes (a picture no reader shows right).
struct TBits {
  int32_t Allocated = 0, Stored = 0;
};

bool PixelBits(TWriter writer, const TgbSCHeader& header, TBits& bits) {
  bits.Allocated = header.BitsAllocated;
  if (bits.Allocated != 8 && bits.Allocated != 16) return false;
  if (header.SamplesPerPixel != 1 && header.SamplesPerPixel != 3) return false;
  bits.Stored = writer == TWriter::KeyImage
                    ? header.BitsStored
                    : BitsStoredForRange(header.SmallestValue, header.LargestValue, header.PixelRepresentation != 0);
  if (bits.Stored < 1 || bits.Stored > bits.Allocated) bits.Stored = bits.Allocated;
  return true;
}

// The header of the file of the image a block shows; null when it cannot be read. A host's file
// set (no folder) names its images by the host's file IDs: the host serves their headers
// through the file-object proxy.
std::unique_ptr<TanDicomFileObject> ImageFileOf(TanDicomFileSet& fileSet, const TanImageIE* image) {
  if (image == nullptr) return nullptr;
  const std::string file = image->GetReferencedFilePath();
  if (file.empty()) return nullptr;
  auto header = std::make_unique<TanDicomFileObject>();
  if (fileSet.GetFolder().empty()) {
    iDICOM_FILE_OBJECT_PROXY* proxy = GetOrCreateFileObjectProxy();
    if (proxy == nullptr || proxy->LoadFileObject(file.c_str(), header.get(), false, false) != 0) return nullptr;
    return header;
  }
  if (!header->LoadHeaderFromFile(fileSet.GetFolderWithSeparator() + file, true).empty()) return nullptr;
  return header;
}

// The data set of one block. Throws when an element cannot be made. `identity` is the file
// whose patient the block shows; null: the patient record's.
void BuildDataSet(TanDicomFileObject& file, TWriter writer, const TgbSCDataReader& reader, const TSourcePlace& place,
                  const std::string& sopInstanceUid, const std::string& seriesInstanceUid,
                  TanDicomFileObject* source, const TKeySeries* key, TanDicomFileObject* identity) {
  const TgbSCHeader& header = reader.Header();
  TBits bits;
  if (!PixelBits(writer, header, bits)) throw std::runtime_error("unsupported pixel layout");
  const bool keyImage = writer == TWriter::KeyImage;
  const std::string date = LocalNow("%Y%m%d"), time = LocalNow("%H%M%S");
  TDataSetBuilder b(file.FDataSet);

  // The patient's names below come from the image's own file when it can be read: their bytes
  // are in that file's character set, which the object then declares. Declared in the record's
  // set instead, a name of a study in another set than the merged patient's first one read
  // as another name.
  if (identity != nullptr && identity->FDataSet.Find(tag::SpecificCharacterSet) != nullptr) {
    b.Copied(identity, tag::SpecificCharacterSet);
  } else {
    b.Text(tag::SpecificCharacterSet,
           keyImage ? place.Patient->GetSpecificCharacterSet() : place.Series->GetSpecificCharacterSet());
  }
  if (header.ReconstructionFlag != 0) {
    b.Insert(MakeElement<tag::ImageType>(b.Factory(), "DERIVED", "SECONDARY", "MPR"));
  } else {
    b.Texts(tag::ImageType, "DERIVED", "SECONDARY");
  }
  b.Text(tag::InstanceCreationDate, date);
  b.Text(tag::InstanceCreationTime, time);
  b.Text(tag::SOPClassUID, kSecondaryCaptureSOPClassUID);
  b.Text(tag::SOPInstanceUID, sopInstanceUid);
  b.Text(tag::StudyDate, place.Study->GetStudyDate());
  b.Text(tag::SeriesDate, keyImage ? key->Date : date);
  b.Text(tag::StudyTime, place.Study->GetStudyTime());
  b.Text(tag::SeriesTime, keyImage ? key->Time : time);
  b.Text(tag::AccessionNumber, place.Study->GetAccessionNumber());
  b.Text(tag::Modality, keyImage ? key->Modality : place.Series->GetModality());
  b.Text(tag::ConversionType, "SYN");
  // Type 2 of the equipment module: present, without value. Without it the object is one that
  // DICOM validation refuses.
  b.Empty(tag::Manufacturer);
  if (!keyImage) b.Text(tag::InstitutionName, place.Series->GetInstitutionName());
  b.Text(tag::ReferringPhysicianName, place.Study->GetReferringPhysicianName());
  b.Text(tag::StudyDescription, place.Study->GetStudyDescription());
  b.Text(tag::SeriesDescription, keyImage ? key->Description : place.Series->GetSeriesDescription());
  if (!keyImage) {
    b.Copied(source, tag::NameOfPhysiciansReadingStudy);
    b.Copied(source, tag::AdmittingDiagnosesDescription);
  }
  AddSourceImageSequence(b, SourceReferences(writer, reader, place));
  // One Patient ID can gather studies whose files disagree on the patient: the image's own file
  // names whose image it is; the patient record only when no file could be read.
  if (identity != nullptr) {
    for (uint32_t tag : {tag::PatientName, tag::PatientID, tag::PatientBirthDate, tag::PatientSex})
      b.Copied(identity, tag);
  } else {
    b.Text(tag::PatientName, place.Patient->GetPatientName());
    b.Text(tag::PatientID, place.Patient->GetPatientID());
    b.Text(tag::PatientBirthDate, place.Patient->GetPatientBirthDate());
    b.Text(tag::PatientSex, place.Patient->GetPatientSex());
  }
  if (!keyImage) b.Copied(source, tag::PatientBirthTime);
  if (!keyImage) {
    b.Copied(source, tag::OtherPatientIDs);
    b.Copied(source, tag::PatientComments);
  }
  b.Text(tag::StudyInstanceUID, place.Study->GetStudyInstanceUID());
  b.Text(tag::SeriesInstanceUID, keyImage ? key->Uid : seriesInstanceUid);
  b.Text(tag::StudyID, place.Study->GetStudyID());
  // A printed image starts a series of its own (its own Series Instance UID), so it takes a
  // number of its own as well: one above the study's largest.
  b.Text(tag::SeriesNumber, keyImage ? key->Number : std::to_string(place.Study->GetMaxSeriesNumber() + 1));
  // A printed image is the one image of its own series: number 1.
  b.Text(tag::InstanceNumber, keyImage ? key->InstanceNumber : "1");
  b.Text(tag::PatientOrientation, reader.GetPatientOrientation());
  b.Empty(tag::Laterality);
  b.UShort(tag::SamplesPerPixel, uint32_t(header.SamplesPerPixel));
  b.Text(tag::PhotometricInterpretation, reader.GetPhotometricInterpretation());
  // Planar Configuration describes colour samples only: on a grey picture it makes the object one
  // that DICOM validation refuses.
  if (header.SamplesPerPixel > 1)
    b.UShort(tag::PlanarConfiguration, keyImage ? 0u : uint32_t(header.PlanarConfiguration != 0));
  b.UShort(tag::Rows, uint32_t(header.Rows));
  b.UShort(tag::Columns, uint32_t(header.Columns));
  if (!keyImage && header.RowSpacing != 0.0 && header.ColumnSpacing != 0.0) {
    const std::string row = SpacingText(header.RowSpacing), column = SpacingText(header.ColumnSpacing);
    if (!row.empty() && !column.empty()) b.Texts(tag::PixelSpacing, row, column);
  }
  b.UShort(tag::BitsAllocated, uint32_t(bits.Allocated));
  b.UShort(tag::BitsStored, uint32_t(bits.Stored));
  b.UShort(tag::HighBit, uint32_t(bits.Stored - 1));
  b.UShort(tag::PixelRepresentation, keyImage ? 0u : uint32_t(header.PixelRepresentation != 0));
  AddPixels(b, reader, bits.Allocated);
  file.FDataSet.SetTransferSyntaxKind(TransferSyntaxKind::ExplicitLittle);
  file.FKind = TransferSyntaxKind::ExplicitLittle;
}

bool EncodeAndSave(TanDicomFileObject& file, TransferSyntaxKind kind, bool pixelIndex, const std::string& fileName) {
  if (!file.ChangeTransferSyntax(kind, kQuality)) return false;
  if (pixelIndex && !file.BuildPrivatePixelDataInfo()) return false;
  return file.SaveToFile(fileName);
}

// Builds and writes one file; false when any step fails. The patient is the one of the image's
// own file, else of the source file (the stack's first image, of the same study).
bool WriteOne(TanDicomFileSet& fileSet, TWriter writer, const TgbSCDataReader& reader, const TSourcePlace& place,
              const std::string& fileName, const std::string& sopInstanceUid, const std::string& seriesInstanceUid,
              TanDicomFileObject* source, const TKeySeries* key) {
  const std::unique_ptr<TanDicomFileObject> own = ImageFileOf(fileSet, place.Image);
  TanDicomFileObject* identity = own ? own.get() : source;
  TanDicomFileObject file;
  BuildDataSet(file, writer, reader, place, sopInstanceUid, seriesInstanceUid, source, key, identity);
  const TransferSyntaxKind kind = writer == TWriter::KeyImage ? key->Kind : TransferSyntaxKind::ExplicitLittle;
  return EncodeAndSave(file, kind, writer == TWriter::KeyImage, fileName);
}

// The stack at the four positions with at least one image, and its series' records; false when
// a position lies outside its set.
bool FindStack(TanDicomFileSet& fileSet, int32_t patient, int32_t study, int32_t series, int32_t stack,
               TSourcePlace& place) {
  TanDicomDirObject* dir = fileSet.GetDicomDir();
  if (dir == nullptr || patient < 0 || study < 0 || series < 0 || stack < 0) return false;
  if (patient >= dir->Patients().Count()) return false;
  place.Patient = dir->Patients().At(patient);
  if (study >= place.Patient->FStudies.Count()) return false;
  place.Study = place.Patient->FStudies.At(study);
  if (series >= place.Study->FSeries.Count()) return false;
  place.Series = place.Study->FSeries.At(series);
  if (stack >= place.Series->Stacks().Count()) return false;
  place.Stack = place.Series->Stacks().At(stack);
  return place.Stack->GetStackImageCount() > 0;
}

// The block's source image among the stack's images, in stack order.
bool FindInStack(const TgbSCImageID& id, TSourcePlace& place) {
  for (int32_t i = 0; i < place.Stack->GetStackImageCount(); ++i) {
    const int32_t index = place.Stack->GetStackImageIndex(i);
    if (index < 0 || index >= place.Series->FImages.Count()) continue;
    TanImageIE* image = place.Series->FImages.At(index);
    if (IsSourceImage(*image, id)) {
      place.Image = image;
      return true;
    }
  }
  return false;
}

// The series elements of a key image. A new series is written lossless; a key image that joins
// a series takes the transfer syntax of its last image, lossy too, and 0 for one the file
// object does not know (no file is written then). A series without images keeps lossless.
TKeySeries KeySeriesOf(TanStudyIE& study, uint8_t* newSeries) {
  TKeySeries key;
  const int32_t position = study.FindKeyImageSeries();
  if (position < 0) {
    if (newSeries != nullptr) *newSeries = 1;
    key.Date = LocalNow("%Y%m%d");
    key.Time = LocalNow("%H%M%S");
    key.Modality = "OT";
    key.Description = TanStudyIE::kKeyImageSeriesDescription;
    key.Number = std::to_string(study.GetMaxSeriesNumber() + 1);
    key.InstanceNumber = "1";
    return key;
  }
  const TanSeriesIE& series = *study.FSeries.At(position);
  key.New = false;
  key.Date = series.GetSeriesDate();
  key.Time = series.GetSeriesTime();
  key.Modality = series.GetModality();
  key.Description = series.GetSeriesDescription();
  key.Uid = series.GetSeriesInstanceUID();
  key.Number = std::to_string(series.GetSeriesNumber());
  key.InstanceNumber = std::to_string(series.FImages.Count() + 1);
  if (series.FImages.Count() > 0) {
    const std::string last = series.FImages.At(series.FImages.Count() - 1)->GetReferencedTransferSyntaxUID();
    key.Kind = TanDicomFileObject::KindFromTransferSyntax(last);
  }
  return key;
}

// A block read completely, with a record naming its source image and a pixel layout the
// writers can describe.
bool Writable(bool read, const TgbSCDataReader& reader) {
  TBits bits;
  return read && reader.ImageIDCount() > 0 && PixelBits(TWriter::Printed, reader.Header(), bits);
}

template <class F>
bool Guarded(const char* fileName, F&& write) {
  if (fileName == nullptr) return false;
  try {
    return write();
  } catch (...) {
    return false;
  }
}

// The SOP Instance UID of block k > 0 of a run: each file its own, since files of one UID are
// one object to every archive and reader, and all but one of the pictures would be lost.
std::string NextUid(const std::string& first, int k, const TUidSource& moreUids) {
  if (moreUids) return moreUids();
  std::string uid = first + "." + std::to_string(k);
  return uid.size() <= 64 ? uid : std::string();
}

}  // namespace

int32_t BitsStoredForRange(int32_t smallest, int32_t largest, bool isSigned) {
  for (int32_t bits = 8; bits <= 15; ++bits) {
    const int64_t top = isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
    const int64_t bottom = isSigned ? -(int64_t{1} << (bits - 1)) : 0;
    if (largest <= top && smallest >= bottom) return bits;
  }
  return 16;
}

std::string SpacingText(double spacing) {
  if (!std::isfinite(spacing)) return {};
  std::string s = platform::FormatC("%.4f", spacing);
  // "##0.0###": trailing zeros go, one decimal stays.
  while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  if (s == "-0.0") s = "0.0";
  return s.size() <= 16 ? s : std::string();
}

std::string FrameNumbersText(const std::vector<int32_t>& frames) {
  std::string text;
  for (int32_t frame : frames) text += std::to_string(frame) + "\\";
  if (!text.empty()) text.pop_back();
  return text;
}

bool WriteSecondaryCapture(TanDicomFileSet& fileSet, const void* block, int64_t byteCount, const char* fileName,
                           const std::string& sopInstanceUid, const std::string& seriesInstanceUid,
                           TanDicomFileObject* source) {
  return Guarded(fileName, [&] {
    TgbSCDataReader reader;
    if (!Writable(reader.Read(block, byteCount, false), reader)) return false;
    TanDicomDirObject* dir = fileSet.GetDicomDir();
    if (dir == nullptr) return false;
    const TgbSCImageID& id = *reader.GetImageID(0);
    for (int32_t p = 0; p < dir->Patients().Count(); ++p) {
      TanPatientIE* patient = dir->Patients().At(p);
      for (int32_t s = 0; s < patient->FStudies.Count(); ++s) {
        TanStudyIE* study = patient->FStudies.At(s);
        for (int32_t r = 0; r < study->FSeries.Count(); ++r) {
          TanSeriesIE* series = study->FSeries.At(r);
          for (int32_t i = 0; i < series->FImages.Count(); ++i) {
            TanImageIE* image = series->FImages.At(i);
            if (!IsSourceImage(*image, id)) continue;
            const TSourcePlace place{patient, study, series, image, nullptr};
            // A failed write goes on with the next series, with a fresh data set.
            if (WriteOne(fileSet, TWriter::Printed, reader, place, fileName, sopInstanceUid, seriesInstanceUid, source,
                         nullptr))
              return true;
            break;
          }
        }
      }
    }
    return false;
  });
}

bool WriteStackSecondaryCapture(TanDicomFileSet& fileSet, const void* blocks, int64_t byteCount, int32_t patient,
                                int32_t study, int32_t series, int32_t stack, const char* fileName,
                                const std::string& sopInstanceUid, const std::string& seriesInstanceUid,
                                TanDicomFileObject* source, const TUidSource& moreUids) {
  return Guarded(fileName, [&] {
    if (blocks == nullptr || byteCount <= 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(blocks);
    int64_t offset = 0;
    int k = 0;
    while (offset < byteCount) {
      TgbSCDataReader reader;
      const uint64_t used = reader.ReadNext(bytes + offset, byteCount - offset, false);
      if (!Writable(used != 0, reader)) return false;
      TSourcePlace place;
      if (!FindStack(fileSet, patient, study, series, stack, place) || !FindInStack(*reader.GetImageID(0), place))
        return false;
      std::string name = fileName, uid = sopInstanceUid;
      if (k > 0) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%02X", unsigned(k - 1));
        name += suffix;
        uid = NextUid(sopInstanceUid, k, moreUids);
        if (uid.empty()) return false;
      }
      if (!WriteOne(fileSet, TWriter::StackPrinted, reader, place, name, uid, seriesInstanceUid, source, nullptr))
        return false;
      offset += int64_t(used);
      ++k;
    }
    return k > 0;
  });
}

bool WriteKeyImageObject(TanDicomFileSet& fileSet, const void* block, int64_t byteCount, int32_t patient, int32_t study,
                         int32_t series, int32_t stack, const char* fileName, const std::string& sopInstanceUid,
                         const std::string& seriesInstanceUid, uint8_t* newSeries) {
  return Guarded(fileName, [&] {
    TgbSCDataReader reader;
    if (!Writable(reader.Read(block, byteCount, true), reader)) return false;
    TSourcePlace place;
    if (!FindStack(fileSet, patient, study, series, stack, place) || !FindInStack(*reader.GetImageID(0), place))
      return false;
    TKeySeries key = KeySeriesOf(*place.Study, newSeries);
    if (key.Kind == TransferSyntaxKind::Unsupported) return false;
    if (key.New) key.Uid = seriesInstanceUid;
    return WriteOne(fileSet, TWriter::KeyImage, reader, place, fileName, sopInstanceUid, seriesInstanceUid, nullptr,
                    &key);
  });
}

}  // namespace ORN_image
