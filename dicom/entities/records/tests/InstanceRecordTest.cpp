/*
 * Checks how instance records of the different kinds are made from a file object or laid over an
 * existing directory item. AllKinds maps a record type text to a function that constructs that
 * kind, so table-driven tests can run the same checks over many classes. Input comes from
 * BuiltFile or from pydicom's sample files, and the result is read back through GetDataSet,
 * GetText and the typed getters. The constructor does the copying, so a file must be complete
 * before its record is made. Tests that change a built file afterwards make a new record to see
 * the effect.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanTags.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanIESet.h"
#include "dicom/entities/records/tests/RecordTestSupport.h"

namespace ORN_dicom {
namespace {

using testing::BuiltFile;
using testing::RecordKeysAnd;
using Maker = std::function<TanInstatnceBasis*(TanDicomFileObject&)>;

// Hides the concrete class behind one function type. The caller owns the returned object, and the
// file is passed at call time, so one maker can serve many files.
template <class T>
Maker MakerOf() {
  return [](TanDicomFileObject& f) -> TanInstatnceBasis* { return new T(f); };
}

// The type text is both the key by which a kind is looked up and the value its GetRecordType must
// return.
struct Kind {
  const char* type;
  Maker make;
};

const std::vector<Kind>& AllKinds() {
  // Built once on first use and then shared, so pointers to its entries stay valid for the whole
  // run. A new kind added here is at once covered by the missing-UID test, but its defaults need a
  // row of their own in the defaults table.
  static const std::vector<Kind> kinds = {
      {"IMAGE", MakerOf<TanImageIE>()},
      {"OVERLAY", MakerOf<TanOverlayIE>()},
      {"MODALITY LUT", MakerOf<TanModalityLutIE>()},
      {"VOI LUT", MakerOf<TanVoiLutIE>()},
      {"CURVE", MakerOf<TanCurveIE>()},
      {"STORED PRINT", MakerOf<TanStoredPrintIE>()},
      {"RT DOSE", MakerOf<TanRtDoseIE>()},
      {"RT STRUCTURE SET", MakerOf<TanRtStructureSetIE>()},
      {"RT PLAN", MakerOf<TanRtPlanIE>()},
      {"RT TREAT RECORD", MakerOf<TanRtTreatmentRecordIE>()},
      {"PRESENTATION", MakerOf<TanPresentationIE>()},
      {"WAVEFORM", MakerOf<TanWaveformIE>()},
      {"SR DOCUMENT", MakerOf<TanSrDocumentIE>()},
      {"KEY OBJECT DOC", MakerOf<TanKeyObjectDocIE>()},
      {"SPECTROSCOPY", MakerOf<TanSpectroscopyIE>()},
      {"RAW DATA", MakerOf<TanRawDataIE>()},
      {"REGISTRATION", MakerOf<TanRegistrationIE>()},
      {"FIDUCIAL", MakerOf<TanFiducialIE>()},
      {"ENCAP DOC", MakerOf<TanEncapsulatedDocIE>()},
      {"VALUE MAP", MakerOf<TanValueMappingIE>()},
      {"STEREOMETRIC", MakerOf<TanSteriometricIE>()},
  };
  return kinds;
}

// Keeps the order of the set and any duplicates, so comparing the result checks order and
// uniqueness as well as presence.
std::vector<uint32_t> TagsOf(const TanDDESet<iDDE>& set) {
  std::vector<uint32_t> tags;
  for (uint32_t i = 0; i < set.Count(); ++i) tags.push_back(set.At(i)->Tag());
  return tags;
}

// Catches std::invalid_argument only; another exception type escapes and fails the test. When
// nothing is thrown it returns a text that matches no expected message, so the comparison fails
// with a readable value.
std::string ThrownBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

class InstanceRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::LoadDictionary(); }
};

TEST_F(InstanceRecordTest, MissingMetaUIDsAreReportedInOrderForEveryKind) {
  // Two rows lack two UIDs each and fix the order of the checks: without class and instance the
  // class is reported, and without class and syntax it is the class again. The constructor thus
  // stops at the first missing UID and does not collect them.
  struct Case {
    bool sopClass, sopInstance, syntax;
    const char* expected;
  } cases[] = {
      {true, false, true, "Cannot find SOP Instance UID (0002,0003)."},
      {false, false, true, "Cannot find SOP Class UID (0002,0002)."},
      {true, true, false, "Cannot find Transfer Syntax UID (0002,0010)."},
      {false, true, false, "Cannot find SOP Class UID (0002,0002)."},
  };
  for (const Kind& kind : AllKinds()) {
    for (const Case& c : cases) {
      BuiltFile b;
      if (c.sopClass) b.Meta(tag::MediaStorageSOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
      if (c.sopInstance) b.Meta(tag::MediaStorageSOPInstanceUID, "1.2.3");
      if (c.syntax) b.Meta(tag::TransferSyntaxUID, "1.2.840.10008.1.2.1");
      // With pixel data present, the image kind has nothing but the meta UIDs to complain about.
      b.PixelData();
      // When the constructor throws there is no object to delete. The delete matters if a kind
      // wrongly accepts the file, so that the failing case does not leak.
      EXPECT_EQ(ThrownBy([&] { delete kind.make(b.File); }), c.expected) << kind.type;
    }
  }
}

TEST_F(InstanceRecordTest, ImageWithoutPixelData) {
  BuiltFile b;
  b.StandardMeta()
      .Text(tag::InstanceNumber, "4")
      .Text(tag::NumberOfFrames, "2")
      .Text(tag::ImageType, "ORIGINAL\\PRIMARY");
  // The same builder is used twice: it fails here, then gains the pixel data and succeeds, which
  // shows that this element alone was the obstacle.
  EXPECT_EQ(ThrownBy([&] { TanImageIE r(b.File); }), "Cannot find Pixel Data (7FE0,0010).");
  b.PixelData();
  TanImageIE r(b.File);
  EXPECT_EQ(r.GetInstanceNumber(), 4);
  EXPECT_EQ(r.GetNumberOfFrames(), 2);
  EXPECT_EQ(r.GetImageType(), "ORIGINAL\\PRIMARY");
  EXPECT_EQ(r.GetDataSet().Find(tag::PixelData), nullptr);  // never copied
}

// A file holding only its meta group (and pixel data): every kind's keys and defaults.
TEST_F(InstanceRecordTest, DefaultsOfEveryKind) {
  struct Case {
    const char* type;
    std::vector<std::pair<uint32_t, const char*>> texts;  // "" for an element without value
    // These sequences must be present in the record but hold no items.
    std::vector<uint32_t> emptySequences;
    // The number is -1 for kinds whose record gets no number attribute by default, as with
    // SPECTROSCOPY or REGISTRATION, and 1 where the attribute is made with its default.
    int32_t number;
  } cases[] = {
      {"IMAGE", {{tag::InstanceNumber, "1"}, {tag::NumberOfFrames, "1"}}, {}, 1},
      {"OVERLAY", {{tag::OverlayNumber, "1"}}, {}, 1},
      {"MODALITY LUT", {{tag::LUTNumber, "1"}}, {}, 1},
      {"VOI LUT", {{tag::LUTNumber, "1"}}, {}, 1},
      {"CURVE", {{tag::CurveNumber, "1"}}, {}, 1},
      {"STORED PRINT", {{tag::InstanceNumber, "1"}}, {}, 1},
      {"RT DOSE", {{tag::InstanceNumber, "1"}, {tag::DoseSummationType, ""}}, {}, 1},
      {"RT STRUCTURE SET",
       {{tag::InstanceNumber, "1"},
        {tag::StructureSetLabel, "Unknown"},
        {tag::StructureSetDate, ""},
        {tag::StructureSetTime, ""}},
       {},
       1},
      {"RT PLAN",
       {{tag::InstanceNumber, "1"},
        {tag::StructureSetDate, ""},
        {tag::StructureSetTime, ""},
        {tag::RTPlanLabel, "Unknown"}},
       {},
       1},
      {"RT TREAT RECORD",
       {{tag::InstanceNumber, "1"}, {tag::TreatmentDate, ""}, {tag::TreatmentTime, ""}},
       {},
       1},
      {"PRESENTATION",
       {{tag::InstanceNumber, "1"},
        {tag::ContentLabel, "Unknown"},
        {tag::ContentDescription, ""},
        {tag::PresentationCreationDate, ""},
        {tag::PresentationCreationTime, ""},
        {tag::ContentCreatorName, ""}},
       {tag::ReferencedSeriesSequence},
       1},
      {"WAVEFORM", {{tag::InstanceNumber, "1"}}, {}, 1},
      {"SR DOCUMENT",
       {{tag::InstanceNumber, "1"}, {tag::CompletionFlag, "PARTIAL"}, {tag::VerificationFlag, "UNVERIFIED"}},
       {tag::ConceptNameCodeSequence},
       1},
      {"KEY OBJECT DOC", {{tag::InstanceNumber, "1"}}, {tag::ConceptNameCodeSequence}, 1},
      {"SPECTROSCOPY",
       {{tag::Rows, ""}, {tag::Columns, ""}, {tag::DataPointRows, ""}, {tag::DataPointColumns, ""}},
       {tag::ReferencedImageEvidenceSequence},
       -1},
      {"RAW DATA", {{tag::InstanceNumber, "1"}}, {}, 1},
      {"REGISTRATION", {}, {}, -1},
      {"FIDUCIAL", {}, {}, -1},
      {"ENCAP DOC",
       {{tag::InstanceNumber, "1"}, {tag::DocumentTitle, ""}, {tag::MIMETypeOfEncapsulatedDocument, ""}},
       {tag::ConceptNameCodeSequence},
       1},
      {"VALUE MAP", {}, {}, -1},
  };
  // STEREOMETRIC has no row, because it lacks the four date and time elements expected of the
  // kinds here; it is checked in a test of its own.
  for (const Case& c : cases) {
    const Kind* kind = nullptr;
    for (const Kind& k : AllKinds())
      if (std::string(k.type) == c.type) kind = &k;
    // Guards against a row whose type text matches no entry of AllKinds, which would otherwise
    // lead to a null dereference below.
    ASSERT_NE(kind, nullptr);
    BuiltFile b;
    b.StandardMeta().PixelData();
    std::unique_ptr<TanInstatnceBasis> r(kind->make(b.File));
    // The makers return the common base, while the instance number is read through TanInstance,
    // hence the cast and the null check.
    auto* instance = dynamic_cast<TanInstance*>(r.get());
    ASSERT_NE(instance, nullptr) << c.type;
    std::vector<uint32_t> expected = RecordKeysAnd(
        {tag::InstanceCreationDate, tag::InstanceCreationTime, tag::ContentDate, tag::ContentTime});
    for (auto& [tag, text] : c.texts) expected.push_back(tag);
    for (uint32_t tag : c.emptySequences) expected.push_back(tag);
    // The row's tags were appended behind the common ones, but the record lists its elements in
    // ascending tag order. For OVERLAY, the overlay number is added last and must be sorted into
    // its place before the lists can be compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TagsOf(r->GetDataSet()), expected) << c.type;
    EXPECT_EQ(r->GetRecordType(), c.type);
    EXPECT_EQ(r->GetReferencedFileID(), "DIR1\\IMG1") << c.type;
    EXPECT_EQ(r->GetReferencedSOPClassUID(), "1.2.840.10008.5.1.4.1.1.2");
    EXPECT_EQ(r->GetReferencedSOPInstanceUID(), "1.2.3.4");
    EXPECT_EQ(r->GetReferencedTransferSyntaxUID(), "1.2.840.10008.1.2.1");
    // The file has none of these four, so the record must hold them as elements of length zero and
    // not leave them out.
    for (uint32_t tag :
         {tag::InstanceCreationDate, tag::InstanceCreationTime, tag::ContentDate, tag::ContentTime})
      EXPECT_EQ(r->GetDataSet().Find(tag)->GetLength(), 0u) << c.type;
    for (auto& [tag, text] : c.texts) EXPECT_EQ(r->GetText(tag), text) << c.type << " " << std::hex << tag;
    for (uint32_t tag : c.emptySequences) {
      iDDE* sq = r->GetDataSet().Find(tag);
      EXPECT_EQ(sq->VRText(), "SQ");
      EXPECT_TRUE(TanItems(*sq->GetSequence()).IsEmpty());
    }
    EXPECT_EQ(instance->GetInstanceNumber(), c.number) << c.type;
    // One frame is reported for each kind in the table, although only IMAGE has a Number of Frames
    // element; for the others the getter supplies the 1.
    EXPECT_EQ(r->GetNumberOfFrames(), 1);
  }
}

TEST_F(InstanceRecordTest, AttributesAreCopiedFromTheFile) {
  // One file feeds three kinds, and each takes only the attributes it knows. The file has no pixel
  // data, which none of these three needs.
  BuiltFile b;
  b.StandardMeta()
      .Text(tag::InstanceCreationDate, "20240101")
      .Text(tag::ContentDate, "20240102")
      .Text(tag::OverlayNumber, "7")
      .Text(tag::StructureSetLabel, "Label")
      .Text(tag::ContentLabel, "CONTENT")
      .Text(tag::SpecificCharacterSet, "ISO_IR 100")
      .Text(tag::ImageLaterality, "L");
  TanOverlayIE overlay(b.File);
  EXPECT_EQ(overlay.GetInstanceNumber(), 7);
  EXPECT_EQ(overlay.GetInstanceCreationDate(), "20240101");
  EXPECT_EQ(overlay.GetContentDate(), "20240102");
  // The file has a creation date but no time, so the time reads as empty while the date beside it
  // is copied.
  EXPECT_EQ(overlay.GetInstanceCreationTime(), "");
  EXPECT_EQ(overlay.GetImageLaterality(), "");  // the overlay does not copy it
  TanRtStructureSetIE structure(b.File);
  EXPECT_EQ(structure.GetText(tag::StructureSetLabel), "Label");
  TanPresentationIE presentation(b.File);
  EXPECT_EQ(presentation.GetText(tag::ContentLabel), "CONTENT");
  EXPECT_EQ(presentation.GetText(tag::SpecificCharacterSet), "ISO_IR 100");
  // An empty character set is treated unlike an empty date: the element is left out of the record,
  // not kept with length zero. The record made earlier is unaffected, so a new one is built to see
  // this.
  b.Empty(tag::SpecificCharacterSet);
  TanPresentationIE withoutCharset(b.File);
  EXPECT_EQ(withoutCharset.GetDataSet().Find(tag::SpecificCharacterSet), nullptr);
}

TEST_F(InstanceRecordTest, InstanceNumbers) {
  BuiltFile b;
  // A number of blanks is present but has no digits. A record built from a file counts it as 0,
  // which differs from the -1 for an absent number.
  b.StandardMeta().PixelData().Text(tag::InstanceNumber, "   ");
  TanImageIE blank(b.File);
  EXPECT_EQ(blank.GetInstanceNumber(), 0);
  blank.SetInstanceNumber(12);
  EXPECT_EQ(blank.GetText(tag::InstanceNumber), "12");
  EXPECT_EQ(blank.GetInstanceNumber(), 12);

  TanSpectroscopyIE spectroscopy(b.File);  // has no (0020,0013) of its own
  EXPECT_EQ(spectroscopy.GetDataSet().Find(tag::InstanceNumber), nullptr);
  EXPECT_EQ(spectroscopy.GetInstanceNumber(), -1);
  spectroscopy.SetInstanceNumber(5);  // the instance rule makes it
  EXPECT_EQ(spectroscopy.GetInstanceNumber(), 5);

  // For a registration the setter does nothing: no element is made, and the number stays at -1
  // after setting 3.
  TanRegistrationIE registration(b.File);
  registration.SetInstanceNumber(3);
  EXPECT_EQ(registration.GetInstanceNumber(), -1);
  EXPECT_EQ(registration.GetDataSet().Find(tag::InstanceNumber), nullptr);

  // Over DICOMDIR items: the instance rule gives -1 for blank, the own-attribute rule 0,
  // and a record without its attribute keeps it absent.
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  // Makes a directory item with a single element, so each record below sees just the one attribute
  // under test.
  auto item = [&](uint32_t tag, const char* text) {
    iDDE* i = f->MakeItem(0);
    i->GetItem()->Insert(f->MakeDDE(testing::G(tag), testing::E(tag), 1, text));
    return i;
  };
  TanSpectroscopyIE read(item(tag::InstanceNumber, " "));
  EXPECT_EQ(read.GetInstanceNumber(), -1);
  TanCurveIE curve(item(tag::CurveNumber, " "));
  EXPECT_EQ(curve.GetInstanceNumber(), 0);
  // The overlay takes its number from Overlay Number, so the 4 held under Instance Number is
  // ignored and the result is -1.
  TanOverlayIE noNumber(item(tag::InstanceNumber, "4"));
  EXPECT_EQ(noNumber.GetInstanceNumber(), -1);
  // Unlike the spectroscopy record above, which creates its missing element, the overlay leaves
  // the set unchanged.
  noNumber.SetInstanceNumber(9);
  EXPECT_EQ(noNumber.GetDataSet().Find(tag::OverlayNumber), nullptr);
}

TEST_F(InstanceRecordTest, RecordOverAnItemIsTheItem) {
  TanDDEFactory f(TransferSyntaxKind::ExplicitLittle);
  iDDE* item = f->MakeItem(0);
  item->GetItem()->Insert(f->MakeDDE(0x0004, 0x1430, 1, "IMAGE"));
  item->GetItem()->Insert(f->MakeDDE(0x0004, 0x1511, 1, "9.8.7"));
  TanIESet<TanImageIE> images;
  TanImageIE* r = images.AppendFromItem(item);
  // A record laid over an item gets no default elements: the two inserted tags are all it holds. A
  // record built from a file would have the full set of keys.
  EXPECT_EQ(TagsOf(r->GetDataSet()),
            (std::vector<uint32_t>{tag::DirectoryRecordType, tag::ReferencedSOPInstanceUIDInFile}));
  // With the elements absent, the getters fall back to -1 for the number and 1 for the frames
  // without writing anything into the item.
  EXPECT_EQ(r->GetInstanceNumber(), -1);
  EXPECT_EQ(r->GetNumberOfFrames(), 1);
  // The result is the index in the set, here 0 for the only record, and not the record itself.
  EXPECT_EQ(images.FindByReferencedSOPInstanceUID("9.8.7"), 0);
  EXPECT_THROW(r->GetPrivateRecord(0), std::out_of_range);
}

TEST_F(InstanceRecordTest, StereometricHoldsOnlyTheRecordKeys) {
  BuiltFile b;
  // Both attributes are in the file on purpose: neither may show up in the record, which holds the
  // common record keys alone.
  b.StandardMeta().Text(tag::InstanceNumber, "3").Text(tag::InstanceCreationDate, "20240101");
  TanSteriometricIE r(b.File);
  EXPECT_EQ(r.GetRecordType(), "STEREOMETRIC");
  EXPECT_EQ(TagsOf(r.GetDataSet()), RecordKeysAnd());
}

TEST_F(InstanceRecordTest, WaveformHoldsContentDateAndTimeOnce) {
  BuiltFile b;
  b.StandardMeta().Text(tag::ContentDate, "20130125").Text(tag::ContentTime, "105919");
  TanWaveformIE r(b.File);
  // Counting over all the tags reveals a second copy of an element, which a lookup with Find could
  // hide. Each comparison adds 0 or 1.
  int dates = 0, times = 0;
  for (uint32_t tag : TagsOf(r.GetDataSet())) {
    dates += tag == tag::ContentDate;
    times += tag == tag::ContentTime;
  }
  EXPECT_EQ(dates, 1);
  EXPECT_EQ(times, 1);
  EXPECT_EQ(r.GetContentTime(), "105919");
}

TEST_F(InstanceRecordTest, ImagePrivateBlocks) {
  // A creator at element 00xx reserves elements xx00 to xxFF of its group, so the creator at
  // 0x20010011 owns 0x2001110B, which is element 0B of block 11. The rows show that the search
  // settles on the first matching creator even if its block lacks the element, that case matters,
  // that blanks around the creator do not, and that 0x5501121D is left behind although it shares a
  // block with the copied 0x5501121C.
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, const char*>> elements;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"creator in block 0x11",
       {{0x20010011, "Tessary Imaging DD 001"}, {0x2001110B, "X"}},
       {0x20010011, 0x2001110B}},
      {"first creator lacks its element",
       {{0x20010010, "Tessary Imaging DD 001"}, {0x20010011, "Tessary Imaging DD 001"}, {0x2001110B, "X"}},
       {}},
      {"creator text differs in case", {{0x20010010, "tessary imaging dd 001"}, {0x2001100B, "X"}}, {}},
      {"creator with blanks", {{0x00190010, " Tessary-CR Release 2 "}, {0x00191060, "V"}}, {0x00190010, 0x00191060}},
      {"third group",
       {{0x55010012, "2.16.840.1.999999.4.10.1:TSRY_30"}, {0x5501121C, "V"}, {0x5501121D, "W"}},
       {0x55010012, 0x5501121C}},
  };
  for (const Case& c : cases) {
    BuiltFile b;
    b.StandardMeta().PixelData();
    for (auto& [tag, text] : c.elements)
      b.Add(b.Factory().MakeDDEWithVR(testing::G(tag), testing::E(tag), "LO", 1, text));
    TanImageIE r(b.File);
    std::vector<uint32_t> privates;
    // Private groups have odd numbers, so the lowest bit of the group tells them apart: 0x2001
    // passes and 0x0020 does not.
    for (uint32_t tag : TagsOf(r.GetDataSet()))
      if ((tag >> 16) & 1) privates.push_back(tag);
    EXPECT_EQ(privates, c.expected) << c.name;
  }
}

TEST_F(InstanceRecordTest, ImageCopiesItsAttributesReencoded) {
  TanDicomFileObject file;
  // LoadFromFile returns an error text, and an empty one means success.
  ASSERT_EQ(file.LoadFromFile(testing::PydicomFile("CT_small.dcm"), true), "");
  // The name is given with a forward slash; the record must hold it with the backslash that
  // separates the parts of a Referenced File ID.
  file.FFileName = "CT/CT_small.dcm";
  TanImageIE r(file);
  EXPECT_EQ(r.GetReferencedFileID(), "CT\\CT_small.dcm");
  EXPECT_EQ(r.GetReferencedSOPInstanceUID(), "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322");
  EXPECT_EQ(r.GetImageType(), "ORIGINAL\\PRIMARY\\AXIAL");
  EXPECT_EQ(r.GetInstanceNumber(), 1);
  EXPECT_EQ(r.GetNumberOfFrames(), 1);
  EXPECT_EQ(r.GetText(tag::ImagePositionPatient), "-158.135803\\-179.035797\\-75.699997");
  EXPECT_EQ(r.GetDataSet().Find(tag::NumberOfFrames)->GetString(), "1");  // made: the file has none
}

// The same image in four transfer syntaxes gives the same record, element by element, apart
// from the file name and the transfer syntax: records hold explicit VR little-endian copies.
TEST_F(InstanceRecordTest, RecordsDoNotDependOnTheTransferSyntax) {
  // The file object is destroyed when the lambda returns, while the record lives on. The later
  // comparisons therefore also require that the record keeps no reference into the file.
  auto build = [](const char* name) {
    auto file = std::make_unique<TanDicomFileObject>();
    EXPECT_EQ(file->LoadFromFile(testing::PydicomFile(name), true), "") << name;
    return std::make_unique<TanImageIE>(*file);
  };
  auto reference = build("MR_small.dcm");
  for (const char* name : {"MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_RLE.dcm"}) {
    auto other = build(name);
    const auto& a = reference->GetDataSet();
    const auto& b = other->GetDataSet();
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // sets.
    ASSERT_EQ(TagsOf(a), TagsOf(b)) << name;
    for (uint32_t i = 0; i < a.Count(); ++i) {
      const uint32_t tag = a.At(i)->Tag();
      if (tag == tag::ReferencedFileID || tag == tag::ReferencedTransferSyntaxUIDInFile) continue;
      EXPECT_EQ(a.At(i)->GetString(), b.At(i)->GetString()) << name << " " << std::hex << tag;
      // An implicit VR file stores no VR in its elements, so for that file the VR compared here
      // had to be supplied when the record was made.
      EXPECT_EQ(a.At(i)->VRText(), b.At(i)->VRText()) << name << " " << std::hex << tag;
      EXPECT_EQ(a.At(i)->Size(), b.At(i)->Size()) << name << " " << std::hex << tag;
    }
  }
  EXPECT_EQ(reference->GetText(tag::ImagePositionPatient), "-83.9063\\-91.2000\\6.6406");
}

TEST_F(InstanceRecordTest, PydicomFilesOfOtherKinds) {
  // The two SR rows complement each other: the first expects the same flags as the defaults, the
  // second expects COMPLETE and VERIFIED, which can only come from the file.
  struct Case {
    const char* file;
    Maker make;
    std::vector<std::pair<uint32_t, const char*>> texts;
    int32_t number;
  } cases[] = {
      {"rtplan.dcm",
       MakerOf<TanRtPlanIE>(),
       {{tag::RTPlanLabel, "Plan1"}, {tag::StructureSetDate, ""}, {tag::InstanceNumber, "1"}},
       1},
      // rtdose.dcm holds an empty Instance Number: copied as it is, numbered 0.
      {"rtdose.dcm",
       MakerOf<TanRtDoseIE>(),
       {{tag::DoseSummationType, "BEAM"}, {tag::InstanceNumber, ""}},
       0},
      {"waveform_ecg.dcm",
       MakerOf<TanWaveformIE>(),
       {{tag::ContentDate, "20130125"}, {tag::InstanceNumber, "1"}},
       1},
      {"reportsi.dcm",
       MakerOf<TanSrDocumentIE>(),
       {{tag::CompletionFlag, "PARTIAL"}, {tag::VerificationFlag, "UNVERIFIED"}},
       1},
      {"test-SR.dcm",
       MakerOf<TanSrDocumentIE>(),
       {{tag::CompletionFlag, "COMPLETE"},
        {tag::VerificationFlag, "VERIFIED"},
        {tag::VerificationDateTime, "20010213184746"}},
       1},
  };
  for (const Case& c : cases) {
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadFromFile(testing::PydicomFile(c.file), true), "") << c.file;
    std::unique_ptr<TanInstatnceBasis> r(c.make(file));
    for (auto& [tag, text] : c.texts) {
      // Presence is checked before the text, so that an expected empty text means an element
      // without value and not a missing one.
      ASSERT_NE(r->GetDataSet().Find(tag), nullptr) << c.file << " " << std::hex << tag;
      EXPECT_EQ(r->GetText(tag), text) << c.file << " " << std::hex << tag;
    }
    // The cast is to a reference, so a record of the wrong class throws std::bad_cast here and
    // does not give a null pointer.
    EXPECT_EQ(dynamic_cast<TanInstance&>(*r).GetInstanceNumber(), c.number) << c.file;
    // Everything in the record is explicit VR little endian, whatever the file's encoding.
    EXPECT_NE(r->GetDataSet().Find(tag::InstanceCreationDate)->VRText(), "");
  }
}

}  // namespace
}  // namespace ORN_dicom
