// The secondary-capture and key-image writers over a file set built from pydicom's sample
// files: every file they make passes dciodvfy, reads in dcmdump, gdcmdump and pydicom and holds
// the block's pixels (check_capture.py); the pixel module follows the block's pixel data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "derived/capture/PrintedImageCapture.h"
#include "derived/capture/SecondaryCaptureWriters.h"
#include "derived/capture/TgbSCDataReader.h"
#include "derived/tests/DerivedFilesTest.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/header/VRCodes.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/set/TanDicomFileSet.h"
#include "tests/tools/DesktopLocale.h"

namespace fs = std::filesystem;
using namespace ORN_image;
using namespace ORN_dicom;

namespace {

// Series UID handed to the key-image writer for a series it has to start. When the study already
// has a key-image series the writer keeps that one's UID, which the joining test proves by passing
// a different UID the second time.
constexpr const char* kKeySeriesUid = "2.25.40263187551.0.7001";

using Bytes = std::vector<uint8_t>;

// The values from which MakeBlock fills the header and MakePixels the samples, so that both
// describe the same picture. Signed goes into PixelRepresentation, and Smallest and Largest are
// inclusive limits.
struct TPicture {
  int32_t Rows, Columns, Samples, BitsAllocated, Signed, Smallest, Largest;
  const char* Photometric;
};

// A block as the engine lays it out: header, records, pixel rows.
Bytes MakeBlock(const TPicture& p, const std::vector<std::pair<std::string, std::string>>& ids,
                const std::vector<int32_t>& frames, const Bytes& pixels, int32_t reconstruction = 0,
                double rowSpacing = 0.5, double columnSpacing = 0.75) {
  // Zeroed first: PlanarConfiguration, which is not set below, stays 0, and the text fields keep a
  // NUL at their end because strncpy is given one byte less than each field holds.
  TgbSCHeader h{};
  h.Rows = p.Rows;
  h.Columns = p.Columns;
  h.SamplesPerPixel = p.Samples;
  h.BitsAllocated = p.BitsAllocated;
  // A 16-bit picture says 16 here whatever its range. The tests expect 12 in the file for
  // -2048..2047, so a writer that merely copied this field would fail them.
  h.BitsStored = p.BitsAllocated;
  h.PixelRepresentation = p.Signed;
  h.SmallestValue = p.Smallest;
  h.LargestValue = p.Largest;
  h.ReconstructionFlag = reconstruction;
  std::strncpy(h.PhotometricInterpretation, p.Photometric, sizeof h.PhotometricInterpretation - 1);
  h.RowSpacing = rowSpacing;
  h.ColumnSpacing = columnSpacing;
  std::strncpy(h.PatientOrientation, "L\\P", sizeof h.PatientOrientation - 1);
  const int32_t n = int32_t(ids.size());
  // Sized once and filled in place (inserts after a copy, inlined, make gcc 12 warn falsely of
  // copies out of bounds inside std::vector).
  Bytes block(sizeof h + 4 + ids.size() * sizeof(TgbSCImageID) + pixels.size());
  uint8_t* at = block.data();
  std::memcpy(at, &h, sizeof h);
  at += sizeof h;
  // The record count follows the header at offset 152 and is not part of TgbSCHeader, so the
  // records start at 156. With one record, a 128 by 128 picture of 16-bit samples has its pixels
  // at 292 and a block of 292 + 32768 = 33060 bytes.
  std::memcpy(at, &n, 4);
  at += 4;
  for (size_t i = 0; i < ids.size(); ++i) {
    TgbSCImageID id{};
    // At most 64 characters go into a 65-byte field of the zeroed record, so a NUL stays behind
    // even the longest UID.
    std::strncpy(id.SOPClassUID, ids[i].first.c_str(), 64);
    std::strncpy(id.SOPInstanceUID, ids[i].second.c_str(), 64);
    // The frame list may be shorter than the list of ids; a record without an entry of its own
    // gets frame 0.
    id.FrameIndex = i < frames.size() ? frames[i] : 0;
    std::memcpy(at, &id, sizeof id);
    at += sizeof id;
  }
  std::copy(pixels.begin(), pixels.end(), at);
  return block;
}

// Deterministic samples from smallest to largest (16-bit samples little-endian).
Bytes MakePixels(const TPicture& p) {
  const int64_t count = int64_t(p.Rows) * p.Columns * p.Samples;
  Bytes bytes;
  // The number of values in the inclusive range, 4096 for -2048..2047. It is at least 1 as long as
  // Smallest does not exceed Largest, which the remainder below depends on.
  const int64_t span = int64_t(p.Largest) - p.Smallest + 1;
  for (int64_t i = 0; i < count; ++i) {
    // Sample 7 of a picture from -2048 to 2047 is -2048 + (259 + 1) % 4096 = -1788. Its low 16
    // bits are 0xF904, stored as the bytes 04 F9.
    const int64_t v = p.Smallest + (i * 37 + i / 7) % span;
    bytes.push_back(uint8_t(v & 0xFF));
    if (p.BitsAllocated == 16) bytes.push_back(uint8_t((v >> 8) & 0xFF));
  }
  // The pattern alone need not reach both limits, so the first sample is overwritten with the
  // smallest value and the last with the largest. For -2048..2047 the bytes begin with 00 F8 and
  // end with FF 07. With equal limits each sample already has the one possible value.
  if (p.Smallest != p.Largest) {  // both ends present
    bytes[0] = uint8_t(p.Smallest & 0xFF);
    bytes[bytes.size() - 1] = uint8_t(p.BitsAllocated == 16 ? (p.Largest >> 8) & 0xFF : p.Largest & 0xFF);
    if (p.BitsAllocated == 16) bytes[bytes.size() - 2] = uint8_t(p.Largest & 0xFF), bytes[1] = uint8_t(p.Smallest >> 8);
  }
  return bytes;
}

// The reordered pixels of a key image, computed independently of the reader: rows bottom-up,
// blue and red exchanged for 3 samples.
Bytes TopDownRgb(const TPicture& p, const Bytes& pixels) {
  // Bytes of a row without padding: 128 grey samples of 16 bits take 256 bytes, 3 colour pixels of
  // 8-bit samples take 9.
  const size_t row = size_t(p.Columns) * p.Samples * p.BitsAllocated / 8;
  Bytes out;
  for (int32_t r = p.Rows - 1; r >= 0; --r) out.insert(out.end(), pixels.begin() + r * row, pixels.begin() + (r + 1) * row);
  // The swap steps through single bytes in threes, which fits 8-bit colour samples only; the
  // colour pictures of these tests are all of that kind. Grey rows are turned but their bytes keep
  // their order.
  if (p.Samples == 3)
    for (size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
  return out;
}

// Where an image stands in the file set, as the indices the writers take, with the UIDs a block's
// record needs to name it. The indices stay -1 when nothing was found, and they hold only for the
// set they were looked up in.
struct TPlace {
  int32_t Patient = -1, Study = -1, Series = -1, Stack = -1;
  std::string ClassUid, InstanceUid;
};

// An element that is missing gives a marker text and one without a value gives an empty text, so a
// comparison with "" also proves that the element is present.
std::string Text(TanDicomFileObject& file, uint32_t tag) {
  iDDE* e = file.FDataSet.Find(tag);
  return e == nullptr ? "<absent>" : e->GetString();
}

// The fixture works with two folders below folder_: sources are read from "in", from which the set
// is built, and the results go to "out". A result meant to become part of the set is written to
// "in" instead and followed by BuildSet.
class SecondaryCaptureWriters : public derived_testing::DerivedFilesTest {
 protected:
  void SetUp() override { MakeSources("vistrel_sc", "capture/tests/make_sources.py"); }

  // The stack position of the image read from the named file.
  TPlace Locate(const std::string& fileName) {
    // The file is opened only for its SOP Instance UID; the position is then found by walking the
    // whole directory tree of set_ down to the images of each stack.
    TanDicomFileObject file;
    EXPECT_EQ(file.LoadHeaderFromFile((folder_ / "in" / fileName).string(), true), "");
    const std::string uid = Text(file, tag::SOPInstanceUID);
    TPlace place;
    auto& patients = set_->GetDicomDir()->Patients();
    for (int32_t p = 0; p < patients.Count(); ++p)
      for (int32_t s = 0; s < patients[p]->FStudies.Count(); ++s)
        for (int32_t r = 0; r < patients[p]->FStudies[s]->FSeries.Count(); ++r) {
          TanSeriesIE* series = patients[p]->FStudies[s]->FSeries[r];
          for (int32_t k = 0; k < series->Stacks().Count(); ++k)
            for (int32_t i = 0; i < series->Stacks()[k]->GetStackImageCount(); ++i) {
              // A stack holds indices into its series' image list, not the images themselves, so
              // the stack position i has to be translated before the image can be taken.
              TanImageIE* image = series->FImages[series->Stacks()[k]->GetStackImageIndex(i)];
              if (image->GetReferencedSOPInstanceUID() != uid) continue;
              place = {p, s, r, k, image->GetReferencedSOPClassUID(), uid};
            }
        }
    // A file that is not found marks the test as failed but does not end it; the caller then goes
    // on with indices of -1.
    EXPECT_GE(place.Stack, 0) << fileName;
    return place;
  }

};

// One printed picture and what its file must say. The block gets a record for each entry of
// Frames, all naming the same source image, and a non-zero Reconstruction sets the header's flag.
struct TStackCase {
  const char* Source;
  TPicture Picture;
  std::vector<int32_t> Frames;  // one record per frame index
  int32_t Reconstruction;
  const char* BitsStored;
  const char* ReferencedFrames;  // "" when the item has none
  const char* Locale = nullptr;  // the desktop's, when it is not the environment's
};

// Writes each case through the stack writer and checks the elements that depend on the picture:
// sample size, value representation, image type, spacing and the reference to the source.
TEST_F(SecondaryCaptureWriters, PrintedImagesOfEverySourcePassTheToolsAndKeepTheirPixels) {
  // Expected Bits Stored follows the value range: -2048..2047 in signed samples needs 12 bits and
  // 0..255 needs 8. The range -5..900 is declared unsigned, where a negative limit fits no smaller
  // width, so the full 16 are expected. Frame indices count from 0 but Referenced Frame Number
  // from 1, hence 0 and 1 become 1\2.
  const TStackCase cases[] = {
      {"CT_small.dcm", {128, 128, 1, 16, 1, -2048, 2047, "MONOCHROME2"}, {0}, 0, "12", ""},
      // Samples of 8 bits held in 16-bit words stay words: Bits Allocated 16, Bits Stored 8.
      {"MR_small.dcm", {64, 64, 1, 16, 0, 0, 255, "MONOCHROME2"}, {0}, 0, "8", ""},
      {"MR_small.dcm", {64, 64, 1, 16, 0, -5, 900, "MONOCHROME2"}, {0}, 1, "16", ""},
      {"SC_rgb_rle_2frame.dcm", {100, 100, 3, 8, 0, 0, 255, "RGB"}, {0, 1}, 0, "8", "1\\2"},
      {"SC_rgb_small_odd.dcm", {3, 3, 3, 8, 0, 0, 255, "RGB"}, {0}, 0, "8", ""},
      // A decimal-comma desktop changes no value.
      {"CT_small.dcm", {128, 128, 1, 16, 1, -2048, 2047, "MONOCHROME2"}, {0}, 1, "12", "",
       vistrel_tests::kDecimalCommaLocale},
  };
  int n = 0;
  for (const TStackCase& c : cases) {
    SCOPED_TRACE(std::string(c.Source) + " reconstruction " + std::to_string(c.Reconstruction) + " " +
                 (c.Locale ? c.Locale : ""));
    const vistrel_tests::DesktopLocale desktop(c.Locale);
    ASSERT_TRUE(desktop.Installed()) << "scripts/install-deps.sh makes " << c.Locale;
    const TPlace at = Locate(c.Source);
    const Bytes pixels = MakePixels(c.Picture);
    // Two frames of one image give two records with the same UIDs that differ only in their frame
    // index; the writer has to gather them in one sequence item.
    std::vector<std::pair<std::string, std::string>> ids(c.Frames.size(), {at.ClassUid, at.InstanceUid});
    const Bytes block = MakeBlock(c.Picture, ids, c.Frames, pixels, c.Reconstruction);
    // The counter keeps the files apart, since the same source appears in more than one case.
    const fs::path out = folder_ / "out" / ("sc" + std::to_string(n++) + ".dcm");
    ASSERT_TRUE(WriteStackSecondaryCapture(*set_, block.data(), int64_t(block.size()), at.Patient, at.Study,
                                           at.Series, at.Stack, out.string().c_str(), "2.25.1.1", "2.25.1.2",
                                           nullptr));
    // A secondary capture holds the block's pixels in the order they came. Only key images are
    // turned and have blue and red exchanged, so TopDownRgb is not applied here.
    ExpectChecked(out, pixels);

    TanDicomFileObject file;
    ASSERT_EQ(file.LoadFromFile(out.string(), false), "");
    const bool words = c.Picture.BitsAllocated == 16;
    EXPECT_EQ(Text(file, tag::BitsAllocated), words ? "16" : "8");
    EXPECT_EQ(Text(file, tag::BitsStored), c.BitsStored);
    EXPECT_EQ(file.FDataSet.Find(tag::PixelData)->VR(), words ? vr::OW : vr::OB);
    // Planar Configuration belongs to pictures with more than one sample per pixel; a grey file
    // must not carry it.
    EXPECT_EQ(Text(file, tag::PlanarConfiguration), c.Picture.Samples == 3 ? "0" : "<absent>");
    EXPECT_EQ(Text(file, tag::ImageType),
              c.Reconstruction ? "DERIVED\\SECONDARY\\MPR" : "DERIVED\\SECONDARY");
    // Row spacing comes first. MakeBlock's defaults for the two differ, so an exchange of them
    // would show.
    EXPECT_EQ(Text(file, tag::PixelSpacing), "0.5\\0.75");
    EXPECT_EQ(Text(file, tag::SOPClassUID), kSecondaryCaptureSOPClassUID);
    iDDE* sequence = file.FDataSet.Find(tag::SourceImageSequence);
    // An ASSERT and not an EXPECT, because the lines below go through this pointer.
    ASSERT_NE(sequence, nullptr);
    ASSERT_GE(sequence->GetSequence()->Count(), 1u);
    iDDE* frames = sequence->GetSequence()->At(0)->GetItem()->Find(tag::ReferencedFrameNumber);
    // Here a missing element and an empty one count alike: single-frame sources expect "" and
    // normally have no frame number at all.
    EXPECT_EQ(frames == nullptr ? "" : frames->GetString(), c.ReferencedFrames);
  }
}

// Three blocks laid end to end must give three files: the first under the given name, the others
// with .00 and .01 appended. All share one series UID, while the instance UID is the given one for
// the first file and comes from the UID source for the rest.
TEST_F(SecondaryCaptureWriters, ARunOfBlocksGivesOneFileEachWithItsOwnInstanceUid) {
  const TPlace at = Locate("CT_small.dcm");
  const TPicture picture{128, 128, 1, 16, 1, -1000, 1500, "MONOCHROME2"};
  Bytes run;
  std::vector<Bytes> pixels;
  for (int i = 0; i < 3; ++i) {
    TPicture p = picture;
    // Raising the lower limit by one for each block, -1000, -999 and -998, makes the pictures
    // differ, so blocks written to the wrong file would be noticed.
    p.Smallest += i;
    pixels.push_back(MakePixels(p));
    const Bytes block = MakeBlock(p, {{at.ClassUid, at.InstanceUid}}, {0}, pixels.back());
    run.insert(run.end(), block.begin(), block.end());
  }
  const fs::path out = folder_ / "out" / "run.dcm";
  int made = 0;
  const TUidSource more = [&made] { return "2.25.9." + std::to_string(++made); };
  ASSERT_TRUE(WriteStackSecondaryCapture(*set_, run.data(), int64_t(run.size()), at.Patient, at.Study, at.Series,
                                         at.Stack, out.string().c_str(), "2.25.9", "2.25.8", nullptr, more));
  const fs::path names[] = {out, out.string() + ".00", out.string() + ".01"};
  std::set<std::string> uids;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i].string());
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadHeaderFromFile(names[i].string(), false), "");
    uids.insert(Text(file, tag::SOPInstanceUID));
    EXPECT_EQ(Text(file, tag::SeriesInstanceUID), "2.25.8");
    ExpectChecked(names[i], pixels[size_t(i)]);
  }
  // Comparing sets also catches a repeated UID, which would leave fewer than three entries.
  EXPECT_EQ(uids, (std::set<std::string>{"2.25.9", "2.25.9.1", "2.25.9.2"}));
}

// The stack writers accept only images of the stack they are given, while WriteSecondaryCapture
// looks for the block's image in the whole set. The same block is therefore refused twice and then
// written, and the copy takes its modality and character set from the image it was found by.
TEST_F(SecondaryCaptureWriters, TheWholeSetSearchFindsImagesTheStackWritersRefuse) {
  const TPlace ct = Locate("CT_small.dcm"), mr = Locate("MR_small.dcm");
  const TPicture picture{64, 64, 1, 16, 0, 0, 4095, "MONOCHROME2"};
  const Bytes pixels = MakePixels(picture);
  const Bytes block = MakeBlock(picture, {{mr.ClassUid, mr.InstanceUid}}, {0}, pixels);
  const std::string out = (folder_ / "out" / "any.dcm").string();
  // The block names the MR image; the CT stack does not hold it.
  EXPECT_FALSE(WriteStackSecondaryCapture(*set_, block.data(), int64_t(block.size()), ct.Patient, ct.Study,
                                          ct.Series, ct.Stack, out.c_str(), "2.25.3", "2.25.4", nullptr));
  uint8_t created = 0;
  EXPECT_FALSE(WriteKeyImageObject(*set_, block.data(), int64_t(block.size()), ct.Patient, ct.Study, ct.Series,
                                   ct.Stack, out.c_str(), "2.25.3", kKeySeriesUid, &created));
  // Both refusals must leave nothing behind; the same name is used for the successful write below.
  EXPECT_FALSE(fs::exists(out));
  TanDicomFileObject source;
  ASSERT_EQ(source.LoadHeaderFromFile((folder_ / "in" / "MR_small.dcm").string(), true), "");
  ASSERT_TRUE(WriteSecondaryCapture(*set_, block.data(), int64_t(block.size()), out.c_str(), "2.25.3", "2.25.4",
                                    &source));
  ExpectChecked(out, pixels);
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadHeaderFromFile(out, false), "");
  EXPECT_EQ(Text(file, tag::Modality), "MR");
  EXPECT_EQ(Text(file, tag::InstanceNumber), "1");  // the one image of its own series, whatever the source's
  EXPECT_EQ(Text(file, tag::Manufacturer), "");     // present, without value
  // The source series record's character set, the default repertoire's name included.
  const auto* series = set_->GetDicomDir()->Patients().At(mr.Patient)->FStudies.At(mr.Study)->FSeries.At(mr.Series);
  EXPECT_EQ(Text(file, tag::SpecificCharacterSet), series->GetSpecificCharacterSet());
  // Without this check the comparison above would also hold for two empty texts.
  EXPECT_FALSE(Text(file, tag::SpecificCharacterSet).empty());
  // Copied from the source file: present, without value when the source lacks it.
  EXPECT_EQ(Text(file, tag::PatientComments), "");
  EXPECT_NE(file.FDataSet.Find(tag::PatientComments), nullptr);
}

// One Patient ID gathers two studies whose files disagree (M 1970, F 1960): every object made
// from an image names the patient its own file names, whatever the merged patient record says.
TEST_F(SecondaryCaptureWriters, EveryCopyNamesThePatientOfItsOwnImage) {
  // The writers get no source file object in this test, so they have to reach the image's own file
  // through the set. The expected patient values are read straight from that file.
  const TPicture grey{128, 128, 1, 16, 0, 0, 4095, "MONOCHROME2"};
  const Bytes pixels = MakePixels(grey);
  int n = 0;
  for (const char* source : {"merged_a.dcm", "merged_b.dcm"}) {
    SCOPED_TRACE(source);
    TanDicomFileObject image;
    ASSERT_EQ(image.LoadHeaderFromFile((folder_ / "in" / source).string(), true), "");
    const TPlace at = Locate(source);
    const Bytes block = MakeBlock(grey, {{at.ClassUid, at.InstanceUid}}, {0}, pixels);
    const std::string stackCopy = (folder_ / "out" / ("merged_stack" + std::to_string(n) + ".dcm")).string();
    const std::string anyCopy = (folder_ / "out" / ("merged_any" + std::to_string(n) + ".dcm")).string();
    // The counter is raised with the last of the three names, so the files made from one source
    // share a number.
    const std::string keyImage = (folder_ / "out" / ("merged_key" + std::to_string(n++) + ".dcm")).string();
    ASSERT_TRUE(WriteStackSecondaryCapture(*set_, block.data(), int64_t(block.size()), at.Patient, at.Study,
                                           at.Series, at.Stack, stackCopy.c_str(), "2.25.5.1", "2.25.5.2", nullptr));
    ASSERT_TRUE(WriteSecondaryCapture(*set_, block.data(), int64_t(block.size()), anyCopy.c_str(), "2.25.5.3",
                                      "2.25.5.4", nullptr));
    uint8_t created = 0;
    ASSERT_TRUE(WriteKeyImageObject(*set_, block.data(), int64_t(block.size()), at.Patient, at.Study, at.Series,
                                    at.Stack, keyImage.c_str(), "2.25.5.5", kKeySeriesUid, &created));
    // The three writers find their image by different ways, yet the patient elements must come out
    // the same for all of them.
    for (const std::string& made : {stackCopy, anyCopy, keyImage}) {
      SCOPED_TRACE(made);
      TanDicomFileObject file;
      ASSERT_EQ(file.LoadHeaderFromFile(made, false), "");
      // The loop variable may share its name with the tag namespace: a name in front of :: is
      // looked up among namespaces and types only, so tag::PatientName is not affected.
      for (uint32_t tag : {tag::PatientName, tag::PatientID, tag::PatientBirthDate, tag::PatientSex})
        EXPECT_EQ(Text(file, tag), Text(image, tag)) << std::hex << tag;
    }
    ExpectChecked(stackCopy, pixels);
  }
}

// Two more studies under that Patient ID, one in UTF-8 and one in Latin-1, while the merged
// patient record keeps the character set of one file only: every object made from either image
// declares the character set of the file its patient's name comes from, so the name reads back
// as that file wrote it.
TEST_F(SecondaryCaptureWriters, ANameFromTheImagesOwnFileKeepsThatFilesCharacterSet) {
  // The two extra sources are made by a script written here, as they need names with letters that
  // differ between the character sets.
  const fs::path script = folder_ / "other_sets.py";
  std::ofstream(script) << "import os, sys\n"
                           "import pydicom\n"
                           "from pydicom.data import get_testdata_file\n"
                           "for name, charset, person, study in (('merged_c.dcm', 'ISO_IR 192', 'M\\u00e9rged^C', '3'),\n"
                           "                                      ('merged_d.dcm', 'ISO_IR 100', 'M\\u00e8rged^D', '4')):\n"
                           "    ds = pydicom.dcmread(get_testdata_file('CT_small.dcm'))\n"
                           "    ds.SpecificCharacterSet = charset\n"
                           "    ds.PatientID = 'MERGED-1'\n"
                           "    ds.PatientName = person\n"
                           "    ds.StudyInstanceUID = '2.25.4711.' + study\n"
                           "    ds.SeriesInstanceUID = '2.25.4711.' + study + '.1'\n"
                           "    ds.SOPInstanceUID = '2.25.4711.' + study + '.1.1'\n"
                           "    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
                           "    ds.save_as(os.path.join(sys.argv[1], name))\n";
  const std::string make = "/usr/bin/python3 " + script.string() + " " + (folder_ / "in").string();
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  // The set was built before the script ran. It has to be built again before Locate can find the
  // new files.
  BuildSet();
  const TPicture grey{128, 128, 1, 16, 0, 0, 4095, "MONOCHROME2"};
  const Bytes pixels = MakePixels(grey);
  int n = 0;
  // The first entry spells out its pair type, from which the type of the list is deduced; the
  // second can then be a plain brace list.
  for (const auto& [source, person] : {std::pair<const char*, const char*>{"merged_c.dcm", "M\\u00e9rged^C"},
                                       {"merged_d.dcm", "M\\u00e8rged^D"}}) {
    SCOPED_TRACE(source);
    const TPlace at = Locate(source);
    const Bytes block = MakeBlock(grey, {{at.ClassUid, at.InstanceUid}}, {0}, pixels);
    const std::string tag = std::to_string(n++);
    const std::string stackCopy = (folder_ / "out" / ("set_stack" + tag + ".dcm")).string();
    const std::string anyCopy = (folder_ / "out" / ("set_any" + tag + ".dcm")).string();
    const std::string keyImage = (folder_ / "out" / ("set_key" + tag + ".dcm")).string();
    ASSERT_TRUE(WriteStackSecondaryCapture(*set_, block.data(), int64_t(block.size()), at.Patient, at.Study,
                                           at.Series, at.Stack, stackCopy.c_str(), "2.25.7.1." + tag, "2.25.7.2",
                                           nullptr));
    ASSERT_TRUE(WriteSecondaryCapture(*set_, block.data(), int64_t(block.size()), anyCopy.c_str(), "2.25.7.3." + tag,
                                      "2.25.7.4", nullptr));
    uint8_t created = 0;
    ASSERT_TRUE(WriteKeyImageObject(*set_, block.data(), int64_t(block.size()), at.Patient, at.Study, at.Series,
                                    at.Stack, keyImage.c_str(), "2.25.7.5." + tag, kKeySeriesUid, &created));
    for (const std::string& made : {stackCopy, anyCopy, keyImage}) {
      SCOPED_TRACE(made);
      // The name is compared by pydicom, which decodes it with the character set the file
      // declares; a wrong declaration gives other letters or an error, and with it a non-zero exit
      // code. The shell leaves a backslash before u alone inside double quotes, so the escape
      // reaches Python, which resolves it.
      const std::string read = std::string("/usr/bin/python3 -c \"import sys, pydicom; ds = pydicom.dcmread(sys.argv[1]); "
                                           "sys.exit(0 if str(ds.PatientName) == '") +
                               person + "' else 1)\" " + made;
      EXPECT_EQ(std::system(read.c_str()), 0) << read;
    }
    // Key images are stored top-down, so the block's rows are turned before the comparison.
    ExpectChecked(keyImage, TopDownRgb(grey, pixels));
  }
}

// A host's files served by their IDs, as the data broker does: from a folder of the test's.
class THostFiles : public iDICOM_FILE_OBJECT_PROXY {
 public:
  explicit THostFiles(fs::path folder) : FFolder(std::move(folder)) {}
  // Counts the headers asked for, so that a test can tell whether a writer really went through
  // this proxy.
  int Headers = 0;

 protected:
  // Reads of a byte range and of a whole file answer a non-zero status and leave their arguments
  // untouched; only headers are served. A writer that needed more than the header of its source
  // would get nothing here.
  int32_t ReadFileRange(const char*, int64_t, int64_t, void*, bool) override { return 8; }
  int32_t LoadHeader(const char* id, TanDicomFileObject* file, bool) override {
    ++Headers;
    // The ID is joined to the folder as a file name. LoadHeaderFromFile answers an error text that
    // is empty on success, which is turned into the status 0.
    return file->LoadHeaderFromFile((FFolder / id).string(), true).empty() ? 0 : 5;
  }
  int32_t LoadFile(const char*, TanDicomFileObject*, bool) override { return 8; }
  bool IsAvailable() override { return true; }

 private:
  fs::path FFolder;
};

// The same two studies in a host's file set (no folder of its own: its files are the host's
// IDs): the key image's patient is the one its image's file names, fetched from the host.
TEST_F(SecondaryCaptureWriters, AKeyImageOfAHostsFileSetNamesThePatientOfItsOwnImage) {
  // The hosted set is a copy of set_'s directory made through memory: the buffer has to be of the
  // length the set reports before SaveToBlob fills it. Opened this way, the copy has no folder, so
  // its images can only be reached through the installed proxy.
  std::vector<uint8_t> dicomDir(set_->GetDicomDirLength());
  ASSERT_TRUE(set_->SaveToBlob(dicomDir.data()));
  auto hosted = std::make_unique<TanDicomFileSet>();
  ASSERT_TRUE(hosted->OpenFromBlob(dicomDir.data(), uint32_t(dicomDir.size())));
  ASSERT_TRUE(hosted->GetFolder().empty());
  auto* host = new THostFiles(folder_ / "in");
  // The proxy is installed for the whole process, not for this one set; the pointer is kept to
  // read the counter.
  ORN_dicom_impl::InstallFileObjectProxy(host);
  const TPicture grey{128, 128, 1, 16, 0, 0, 4095, "MONOCHROME2"};
  const Bytes pixels = MakePixels(grey);
  int n = 0;
  for (const char* source : {"merged_a.dcm", "merged_b.dcm"}) {
    SCOPED_TRACE(source);
    TanDicomFileObject image;
    ASSERT_EQ(image.LoadHeaderFromFile((folder_ / "in" / source).string(), true), "");
    // Looked up in set_ but used for the hosted set: the indices agree because both come from the
    // same directory.
    const TPlace at = Locate(source);
    const Bytes block = MakeBlock(grey, {{at.ClassUid, at.InstanceUid}}, {0}, pixels);
    const std::string keyImage = (folder_ / "out" / ("hosted_key" + std::to_string(n++) + ".dcm")).string();
    uint8_t created = 0;
    // Taken after the expected values were loaded and right before the write, so a higher count
    // can only come from the writer.
    const int before = host->Headers;
    ASSERT_TRUE(WriteKeyImageObject(*hosted, block.data(), int64_t(block.size()), at.Patient, at.Study, at.Series,
                                    at.Stack, keyImage.c_str(), "2.25.6.5", kKeySeriesUid, &created));
    EXPECT_GT(host->Headers, before);
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadHeaderFromFile(keyImage, false), "");
    for (uint32_t tag : {tag::PatientName, tag::PatientID, tag::PatientBirthDate, tag::PatientSex})
      EXPECT_EQ(Text(file, tag), Text(image, tag)) << std::hex << tag;
  }
  // Puts a local proxy in the host's place. The host pointer is not used after this call.
  ORN_dicom::NewLocalFileObjectProxy();
}

// A printed image of a host's file set: the stack's first image, the source of the copied
// elements, is fetched from the host by its file ID.
TEST_F(SecondaryCaptureWriters, APrintedImageOfAHostsFileSetCopiesItsSourcesElements) {
  // The same detour through memory as in the test above, here for the printed-image path, which
  // has to fetch the source of the copied elements by itself.
  std::vector<uint8_t> dicomDir(set_->GetDicomDirLength());
  ASSERT_TRUE(set_->SaveToBlob(dicomDir.data()));
  auto hosted = std::make_unique<TanDicomFileSet>();
  ASSERT_TRUE(hosted->OpenFromBlob(dicomDir.data(), uint32_t(dicomDir.size())));
  ASSERT_TRUE(hosted->GetFolder().empty());
  auto* host = new THostFiles(folder_ / "in");
  ORN_dicom_impl::InstallFileObjectProxy(host);
  const TPlace ct = Locate("CT_small.dcm");
  const TPicture picture{128, 128, 1, 16, 1, -1000, 1500, "MONOCHROME2"};
  const Bytes block = MakeBlock(picture, {{ct.ClassUid, ct.InstanceUid}}, {0}, MakePixels(picture));
  TanDicomFileObject source;
  ASSERT_EQ(source.LoadHeaderFromFile((folder_ / "in" / "CT_small.dcm").string(), true), "");
  TanPrintedImageCapture capture;
  const fs::path out = folder_ / "out" / "hosted_print.dcm";
  // The callback shows errors to the user; a call to it in this test is a failure of its own, even
  // if the file is written.
  const auto box = [](const std::string&, const std::string&) { ADD_FAILURE() << "error box"; };
  ASSERT_TRUE(capture.CreateSecondaryCapture(*hosted, {ct.Patient, ct.Study, ct.Series, ct.Stack}, block.data(),
                                             int64_t(block.size()), out.string().c_str(), box));
  EXPECT_NE(capture.SourceFile(), nullptr);
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadHeaderFromFile(out.string(), false), "");
  // Copied from the source: present, with the source's value when it has one.
  for (uint32_t tag : {tag::NameOfPhysiciansReadingStudy, tag::AdmittingDiagnosesDescription,
                       tag::PatientBirthTime, tag::OtherPatientIDs, tag::PatientComments}) {
    EXPECT_NE(file.FDataSet.Find(tag), nullptr) << std::hex << tag;
    // Where the source has the element its value must arrive unchanged. Where it does not, only
    // the presence checked above is required.
    if (source.FDataSet.Find(tag) != nullptr) {
      EXPECT_EQ(Text(file, tag), Text(source, tag)) << std::hex << tag;
    }
  }
  ORN_dicom::NewLocalFileObjectProxy();
}

// Each case spoils one thing about an otherwise good request, and both stack writers must answer
// false, leave created at 0 and make no file.
TEST_F(SecondaryCaptureWriters, RefusesWhatCannotBecomeAFile) {
  const TPlace ct = Locate("CT_small.dcm");
  const TPicture picture{128, 128, 1, 16, 1, -1000, 1000, "MONOCHROME2"};
  const Bytes pixels = MakePixels(picture);
  const Bytes good = MakeBlock(picture, {{ct.ClassUid, ct.InstanceUid}}, {0}, pixels);
  // Without records N is 0 and the pixels follow directly at offset 156. The layout is complete,
  // but no source image is named.
  const Bytes noRecords = MakeBlock(picture, {}, {}, pixels);
  TPicture odd = picture;
  odd.BitsAllocated = 12;
  // The pixels are 128 * 128 * 12 / 8 = 24576 bytes, the size of packed 12-bit samples, so the
  // block is not simply too short and the sample width is what is left to refuse.
  const Bytes twelveBits = MakeBlock(odd, {{ct.ClassUid, ct.InstanceUid}}, {0}, Bytes(128 * 128 * 12 / 8));
  const std::string out = (folder_ / "out" / "refused.dcm").string();
  struct Case {
    const char* what;
    const Bytes* block;
    int64_t count;
    int32_t stack;
    const char* file;
  } cases[] = {
      {"no file name", &good, int64_t(good.size()), ct.Stack, nullptr},
      {"one byte short", &good, int64_t(good.size()) - 1, ct.Stack, out.c_str()},
      {"no identification record", &noRecords, int64_t(noRecords.size()), ct.Stack, out.c_str()},
      {"stack outside its set", &good, int64_t(good.size()), 99, out.c_str()},
      {"negative stack", &good, int64_t(good.size()), -1, out.c_str()},
      {"12-bit samples", &twelveBits, int64_t(twelveBits.size()), ct.Stack, out.c_str()},
  };
  // The count is passed apart from the data: in the case that is one byte short the buffer still
  // holds the whole block, and only the stated length is wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t created = 0;
    EXPECT_FALSE(WriteStackSecondaryCapture(*set_, c.block->data(), c.count, ct.Patient, ct.Study, ct.Series,
                                            c.stack, c.file, "2.25.5", "2.25.6", nullptr));
    EXPECT_FALSE(WriteKeyImageObject(*set_, c.block->data(), c.count, ct.Patient, ct.Study, ct.Series, c.stack,
                                     c.file, "2.25.5", kKeySeriesUid, &created));
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(fs::exists(out));
  }
}

// Follows one key-image series through its life: the first image starts it, a second joins it
// after the set is rebuilt, and further ones follow the transfer syntax recorded for its last
// image. The order matters, as each stage needs the files or records of the one before.
TEST_F(SecondaryCaptureWriters, KeyImagesStartTheirSeriesLosslessThenJoinItInItsTransferSyntax) {
  const TPicture grey{128, 128, 1, 16, 0, 0, 4095, "MONOCHROME2"};
  const Bytes pixels = MakePixels(grey);
  TPlace ct = Locate("CT_small.dcm");
  Bytes block = MakeBlock(grey, {{ct.ClassUid, ct.InstanceUid}}, {0}, pixels);
  uint8_t created = 0;
  // Written to the source folder so that the next BuildSet takes it up as part of the study.
  const fs::path first = folder_ / "in" / "key1.dcm";
  ASSERT_TRUE(WriteKeyImageObject(*set_, block.data(), int64_t(block.size()), ct.Patient, ct.Study, ct.Series,
                                  ct.Stack, first.string().c_str(), "2.25.7.1", kKeySeriesUid, &created));
  EXPECT_EQ(created, 1);
  ExpectChecked(first, TopDownRgb(grey, pixels));
  {
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadHeaderFromFile(first.string(), false), "");
    EXPECT_EQ(Text(file, tag::Modality), "OT");
    EXPECT_EQ(Text(file, tag::SeriesDescription), "Key Image Series");
    EXPECT_EQ(Text(file, tag::InstanceNumber), "1");
    EXPECT_EQ(Text(file, tag::SeriesInstanceUID), kKeySeriesUid);
    EXPECT_EQ(file.GetTransferSyntaxKind(), TransferSyntaxKind::LosslessJpeg);  // for a grey picture
    // The block states a spacing of 0.5 by 0.75, but a key image must not carry it.
    EXPECT_EQ(Text(file, tag::PixelSpacing), "<absent>");
  }

  // The rebuilt set holds the key-image series; a second key image (colour) joins it.
  BuildSet();
  const TPicture colour{3, 3, 3, 8, 0, 0, 255, "RGB"};
  const Bytes rgb = MakePixels(colour);
  const TPlace small = Locate("SC_rgb_small_odd.dcm");
  // The set was rebuilt with one more file, so the position is looked up again instead of reusing
  // the earlier one.
  ct = Locate("CT_small.dcm");
  // The second image must lie in the study that already has the key-image series, or it would
  // start another one. The colour picture is used when its source shares the CT's study, else the
  // grey one again. Picture and pixels are chosen by the same condition, so that the block stays
  // consistent.
  const bool sameStudy = small.Patient == ct.Patient && small.Study == ct.Study;
  const TPlace& second = sameStudy ? small : ct;
  const TPicture& picture = sameStudy ? colour : grey;
  const Bytes& secondPixels = sameStudy ? rgb : pixels;
  block = MakeBlock(picture, {{second.ClassUid, second.InstanceUid}}, {0}, secondPixels);
  created = 0;
  const fs::path joined = folder_ / "in" / "key2.dcm";
  ASSERT_TRUE(WriteKeyImageObject(*set_, block.data(), int64_t(block.size()), second.Patient, second.Study,
                                  second.Series, second.Stack, joined.string().c_str(), "2.25.7.2", "2.25.7.99",
                                  &created));
  EXPECT_EQ(created, 0);
  ExpectChecked(joined, TopDownRgb(picture, secondPixels));
  TanDicomFileObject file;
  ASSERT_EQ(file.LoadHeaderFromFile(joined.string(), false), "");
  EXPECT_EQ(Text(file, tag::InstanceNumber), "2");
  EXPECT_EQ(Text(file, tag::SeriesInstanceUID), kKeySeriesUid);
  EXPECT_EQ(Text(file, tag::SeriesDescription), "Key Image Series");
  EXPECT_EQ(Text(file, tag::SOPInstanceUID), "2.25.7.2");

  // A later key image takes the transfer syntax of the series' last image, a lossy one too; one
  // the file object does not know writes nothing.
  BuildSet();
  // From here on the position refers to the set built a second time. The reference second may be
  // bound to ct and is not used any more.
  ct = Locate("CT_small.dcm");
  TanStudyIE* study = set_->GetDicomDir()->Patients()[ct.Patient]->FStudies[ct.Study];
  TanSeriesIE* keys = study->FSeries[study->FindKeyImageSeries()];
  // The loop below takes the last image at Count() - 1, which needs at least one.
  ASSERT_GT(keys->FImages.Count(), 0);
  block = MakeBlock(grey, {{ct.ClassUid, ct.InstanceUid}}, {0}, pixels);
  // The kind is compared only for files that are written. The tolerance goes to the pixel check:
  // lossy JPEG may differ from the block by a mean of 40, while the explicit syntax must give the
  // exact pixels.
  const struct {
    const char* last;
    const char* name;
    bool written;
    TransferSyntaxKind kind;
    const char* tolerance;  // the largest mean difference of a lossy picture
  } cases[] = {
      {"1.2.840.10008.1.2.4.50", "lossy", true, TransferSyntaxKind::LossyJpeg, "40"},
      {"1.2.840.10008.1.2.1", "explicit", true, TransferSyntaxKind::ExplicitLittle, ""},
      {"", "empty", false, TransferSyntaxKind::Unsupported, ""},
      {"1.2.3.4", "unknown", false, TransferSyntaxKind::Unsupported, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("last image's transfer syntax \"") + c.last + "\"");
    // Changes the record in memory only, which spares making a series file in each syntax. The
    // results go to "out" and the set is not rebuilt, so each case sees the same last image.
    keys->FImages[keys->FImages.Count() - 1]->SetReferencedTransferSyntaxUID(c.last);
    const fs::path out = folder_ / "out" / (std::string("key_after_") + c.name + ".dcm");
    EXPECT_EQ(WriteKeyImageObject(*set_, block.data(), int64_t(block.size()), ct.Patient, ct.Study, ct.Series,
                                  ct.Stack, out.string().c_str(), "2.25.7.3", "2.25.7.98", &created),
              c.written);
    EXPECT_EQ(fs::exists(out), c.written);
    if (!c.written) continue;
    TanDicomFileObject joined;
    ASSERT_EQ(joined.LoadHeaderFromFile(out.string(), false), "");
    EXPECT_EQ(joined.GetTransferSyntaxKind(), c.kind);
    ExpectChecked(out, TopDownRgb(grey, pixels), c.tolerance);
  }
}

// One capture object makes four files in turn. A source must be held only when the position is
// known and its file can be read, so the object may not keep the source of an earlier call: the
// unknown position comes right after two successful ones.
TEST_F(SecondaryCaptureWriters, PrintedImagesGetNewUidsAndTheStacksFirstImageAsSource) {
  const TPlace ct = Locate("CT_small.dcm");
  const TPicture picture{128, 128, 1, 16, 1, -1000, 1500, "MONOCHROME2"};
  const Bytes pixels = MakePixels(picture);
  const Bytes block = MakeBlock(picture, {{ct.ClassUid, ct.InstanceUid}}, {0}, pixels);
  TanPrintedImageCapture capture;
  std::vector<std::string> boxes;
  const auto box = [&](const std::string& text, const std::string&) { boxes.push_back(text); };
  std::set<std::string> uids;
  // The unknown position names the patient but no study, series or stack. The file is still
  // written, just without the elements copied from a source.
  const TStackPosition known{ct.Patient, ct.Study, ct.Series, ct.Stack}, unknown{ct.Patient, -1, -1, -1};
  struct Case {
    const char* name;
    TStackPosition position;
    bool deleteSource;
    bool copied;  // the source's elements present
  } cases[] = {{"known.dcm", known, false, true}, {"again.dcm", known, false, true},
               {"unknown.dcm", unknown, false, false}, {"deleted.dcm", known, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This removes the source for good, which is why the case stands last. The set still lists the
    // image although its file is gone.
    if (c.deleteSource) fs::remove(folder_ / "in" / "CT_small.dcm");
    const fs::path out = folder_ / "out" / c.name;
    ASSERT_TRUE(capture.CreateSecondaryCapture(*set_, c.position, block.data(), int64_t(block.size()),
                                               out.string().c_str(), box));
    EXPECT_EQ(capture.SourceFile() != nullptr, c.copied);
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadHeaderFromFile(out.string(), false), "");
    uids.insert(Text(file, tag::SOPInstanceUID));
    uids.insert(Text(file, tag::SeriesInstanceUID));
    // Searching backwards from position 0 can match at the start only, so this tests that the UID
    // begins with the root.
    EXPECT_EQ(Text(file, tag::SOPInstanceUID).rfind(orn_dicom_impl::kUidRoot, 0), 0u);
    EXPECT_EQ(file.FDataSet.Find(tag::NameOfPhysiciansReadingStudy) != nullptr, c.copied);
    ExpectChecked(out, pixels);
  }
  // Four files with one instance and one series UID each: eight different values, so neither kind
  // is reused between calls.
  EXPECT_EQ(uids.size(), 8u);
  EXPECT_TRUE(boxes.empty());
}

// A capture whose UID component cannot be loaded must report the error and write nothing, with its
// built-in texts as well as with texts given by the caller.
TEST_F(SecondaryCaptureWriters, WithoutTheUidComponentNothingIsWritten) {
  const TPlace ct = Locate("CT_small.dcm");
  const TPicture picture{128, 128, 1, 16, 1, -1000, 1500, "MONOCHROME2"};
  const Bytes block = MakeBlock(picture, {{ct.ClassUid, ct.InstanceUid}}, {0}, MakePixels(picture));
  TanPrintedImageCapture capture("NoSuchUidsmith.dll");
  std::vector<std::pair<std::string, std::string>> boxes;
  const auto box = [&](const std::string& text, const std::string& caption) { boxes.emplace_back(text, caption); };
  const fs::path out = folder_ / "out" / "none.dcm";
  // The second call must report the failure again and not fail silently because the first already
  // did.
  for (int call = 0; call < 2; ++call)
    EXPECT_FALSE(capture.CreateSecondaryCapture(*set_, {ct.Patient, ct.Study, ct.Series, ct.Stack}, block.data(),
                                                int64_t(block.size()), out.string().c_str(), box));
  ASSERT_EQ(boxes.size(), 2u);
  const std::string lead = "UID generator was not initialized.";
  EXPECT_EQ(boxes[0].first.rfind(lead, 0), 0u);
  EXPECT_GT(boxes[0].first.size(), lead.size());  // the component's error text follows
  EXPECT_EQ(boxes[0].second, "Error");
  EXPECT_FALSE(fs::exists(out));
  // The main window's texts, as its language module gives them.
  TanPrintedImageCapture::TTexts texts;
  texts.UidGenerationError = "Kein UID-Generator: ";
  texts.ErrorCaption = "Fehler";
  boxes.clear();
  // The same object is used, so the texts belong to the call and not to the capture. The box must
  // begin with the given error text and show the given caption.
  EXPECT_FALSE(capture.CreateSecondaryCapture(*set_, {ct.Patient, ct.Study, ct.Series, ct.Stack}, block.data(),
                                              int64_t(block.size()), out.string().c_str(), box, texts));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first.rfind(texts.UidGenerationError, 0), 0u);
  EXPECT_EQ(boxes[0].second, "Fehler");
}

// Checks the three helpers with plain values and without a file set. The decimal-comma locale is
// set first, so the spacing texts must keep their point whatever the desktop uses.
TEST(SecondaryCaptureValues, BitsStoredSpacingAndFrameTexts) {
  const vistrel_tests::DesktopLocale comma(vistrel_tests::kDecimalCommaLocale);
  ASSERT_TRUE(comma.Installed()) << "scripts/install-deps.sh makes " << vistrel_tests::kDecimalCommaLocale;
  struct {
    int32_t smallest, largest;
    bool isSigned;
    int32_t bits;
  } ranges[] = {{0, 255, false, 8},       {0, 256, false, 9},        {-2048, 2047, true, 12},
                {-128, 127, true, 8},     {-129, 127, true, 9},      {-1, 10, false, 16},
                {0, 65535, false, 16},    {-16384, 16383, true, 15}, {-40000, 0, true, 16}};
  for (const auto& r : ranges)
    EXPECT_EQ(BitsStoredForRange(r.smallest, r.largest, r.isSigned), r.bits) << r.smallest << ".." << r.largest;
  // At most four decimals, rounded: 0.123456 becomes 0.1235. Whole numbers keep one decimal, as in
  // 1.0, and a value as large as 1e20 gives an empty text.
  const std::pair<double, const char*> spacings[] = {{0.5, "0.5"}, {0.75, "0.75"}, {1.0, "1.0"},
                                                     {0.123456, "0.1235"}, {120.0, "120.0"}, {1e20, ""}};
  for (const auto& [value, text] : spacings) EXPECT_EQ(SpacingText(value), text) << value;
  // The numbers are written as given, here already counted from 1, and joined by the backslash
  // that separates values in DICOM; an empty list gives an empty text.
  EXPECT_EQ(FrameNumbersText({1, 2, 5}), "1\\2\\5");
  EXPECT_EQ(FrameNumbersText({}), "");
}

}  // namespace
