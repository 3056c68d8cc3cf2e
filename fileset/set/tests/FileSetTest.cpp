#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <fstream>
#include <regex>
#include <sstream>
#include <random>
#include <new>
#include <thread>

#include "components/tagbook/TagNames.h"
#include "platform/files/WriterJournal.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanCommitBatch.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/set/TanImageWriteBehind.h"
#include "fileset/testing/TestImages.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/SafeFileWrite.h"
#include "platform/files/Lock.h"
#include "tests/tools/PeakMemoryGrowth.h"
#include "platform/text/CForm.h"
#include "tests/tools/InChild.h"
#include "tests/tools/KillPoints.h"
#include "tests/tools/UnderOpenFileLimit.h"
#include "tests/tools/ReadAll.h"

using namespace ORN_dicom;
using ORN_dicom::testing::TestImage;
namespace fs = std::filesystem;

namespace {

using vistrel_tests::ReadAll;

std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileSet : public ::testing::Test {
 protected:
  // Declared first: the writers' journals of the whole test are its own.
  vistrel_tests::OwnWriterJournals journals_;

  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("fileset_set_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(std::random_device{}()));
    fs::remove_all(root_);
    folder_ = root_ / "study";
    reject_ = root_ / "reject";
    fs::create_directories(folder_ / "sub");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Image(const std::string& name, const std::string& series, int number, double z, const std::string& modality = "CT") {
    TestImage image;
    image.seriesUID = series;
    image.sopInstance = series + "." + std::to_string(number);
    image.instanceNumber = number;
    image.position = std::vector<double>{0, 0, z};
    image.modality = modality;
    if (modality == "MR") image.sopClass = "1.2.840.10008.5.1.4.1.1.4";
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / name).string(), image));
  }
  void Bytes(const std::string& name, const std::string& bytes) { std::ofstream(folder_ / name, std::ios::binary) << bytes; }

  // Three CT images, two MR images in a subfolder, and the files that cannot be added.
  void Populate() {
    Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
    Image("ct2.dcm", "1.2.3.4.1.1", 2, 5);
    Image("ct3.dcm", "1.2.3.4.1.1", 3, 10);
    Image("sub/mr1.dcm", "1.2.3.4.1.2", 1, 0, "MR");
    Image("sub/mr2.dcm", "1.2.3.4.1.2", 2, 4, "MR");
    Bytes("notes.txt", "not a DICOM file at all");
    const std::string full = ReadAll(folder_ / "ct1.dcm");
    Bytes("truncated.dcm", full.substr(0, 200));
    Bytes("sub/garbage.dcm", std::string(128, '\0') + "DICM" + std::string(40, '\xff'));
  }

  fs::path root_, folder_, reject_;
};

}  // namespace

TEST_F(FileSet, BuildStacksIndexAndSaveThenOpenTheSameTree) {
  Populate();
  // An older DICOMDIR of the folder is neither added nor rejected.
  Bytes("DICOMDIR", ReadAll(folder_ / "ct1.dcm"));
  TanDicomFileSet set(reject_.string());
  std::vector<std::string> done;
  set.OnFileDone = [&](int32_t total, int32_t n, const char* path) {
    EXPECT_EQ(total, 7);
    EXPECT_EQ(n, static_cast<int32_t>(done.size()) + 1);
    done.push_back(path);
  };
  EXPECT_FALSE(set.BuildFromFolder(folder_.string() + "/", true));
  ASSERT_TRUE(set.FValid);
  EXPECT_EQ(set.GetFolder(), folder_.string());
  EXPECT_EQ(done.size(), 5u);
  EXPECT_EQ(done[0].rfind(folder_.string() + "/", 0), 0u);

  // Only the two broken Part 10 files moved; the text file and the DICOMDIR stayed.
  EXPECT_EQ(FilesBelow(reject_), (std::vector<std::string>{"DicomkDirErrors.log", "garbage.dcm", "truncated.dcm"}));
  EXPECT_TRUE(fs::exists(folder_ / "notes.txt"));
  EXPECT_TRUE(fs::exists(folder_ / "DICOMDIR"));
  // One entry to a line, one for each moved file; the text file is passed over silently.
  const std::string log = ReadAll(reject_ / "DicomkDirErrors.log");
  const std::string stamp = "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Error : ";
  const std::regex line(stamp + ".+\\[ file: (garbage|truncated)\\.dcm\\]");
  std::istringstream lines(log);
  int moved = 0, count = 0;
  for (std::string l; std::getline(lines, l); ++count) moved += std::regex_match(l, line);
  EXPECT_EQ(moved, 2) << log;
  EXPECT_EQ(count, 2) << log;
  EXPECT_EQ(log.find("notes.txt"), std::string::npos) << log;

  set.OnFileDone = nullptr;
  EXPECT_TRUE(set.BuildStacks(true));
  EXPECT_EQ(set.GetDicomDir()->GetImageCount(), 5);
  EXPECT_EQ(set.GetDicomDir()->GetStackCount(), 2);
  EXPECT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
  TanDicomFileObject indexed;
  ASSERT_EQ(indexed.LoadFromFile((folder_ / "sub/mr2.dcm").string(), false), "");
  EXPECT_NE(indexed.FMetaGroup.Find(tag::PrivateInformation), nullptr);

  EXPECT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
  EXPECT_EQ(set.GetLastError(), "");
  // No copy of any file is left behind by the passes.
  EXPECT_EQ(FilesBelow(folder_),
            (std::vector<std::string>{"DICOMDIR", "ct1.dcm", "ct2.dcm", "ct3.dcm", "notes.txt", "sub/mr1.dcm", "sub/mr2.dcm"}));

  TanDicomFileSet opened;
  ASSERT_TRUE(opened.OpenDicomDir((folder_ / "DICOMDIR").string())) << opened.GetLastError();
  EXPECT_TRUE(opened.IsOwnDicomDir());
  EXPECT_EQ(opened.GetDicomDir()->GetImageCount(), 5);
  EXPECT_EQ(opened.GetDicomDir()->GetStackCount(), 2);
  auto& patients = opened.GetDicomDir()->Patients();
  ASSERT_EQ(patients.Count(), 1);
  std::vector<std::string> files;
  for (TanStudyIE* study : patients.At(0)->FStudies)
    for (TanSeriesIE* series : study->FSeries)
      for (TanImageIE* image : series->FImages) files.push_back(image->GetReferencedFileID());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ct1.dcm", "ct2.dcm", "ct3.dcm", "sub\\mr1.dcm", "sub\\mr2.dcm"}));
  EXPECT_EQ(opened.GetDicomDirLength(), fs::file_size(folder_ / "DICOMDIR"));
}

// A folder without any Part 10 file: the build returns true and leaves an empty DICOMDIR object
// that is not valid. Its files are passed over silently (named in no log, kept in no left-out
// list, none touched), and the last error text is not replaced by one of the build's own.
TEST_F(FileSet, AFolderWithoutDicomFilesIsPassedOverSilently) {
  for (int i = 0; i < 3; ++i) Bytes("page" + std::to_string(i) + ".txt", "not a DICOM file at all");
  Bytes("sub/photo.jpg", "\xff\xd8\xff\xe0");
  const fs::path leftOutLog = root_ / "left-out.log";
  for (const bool rejectFolder : {true, false}) {
    SCOPED_TRACE(rejectFolder ? "reject folder" : "left-out log");
    TanDicomFileSet set(rejectFolder ? reject_.string() : std::string());
    set.SetLeftOutLog(leftOutLog.string());
    EXPECT_FALSE(set.DeleteSeries("1", "", ""));  // a last error text from before
    const std::string before = set.GetLastError();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(set.BuildFromFolder(folder_.string(), true));
    EXPECT_FALSE(set.FValid);
    ASSERT_NE(set.GetDicomDir(), nullptr);
    EXPECT_EQ(set.GetDicomDir()->Patients().Count(), 0);
    EXPECT_EQ(set.GetLastError(), before);
    EXPECT_TRUE(set.GetLeftOutFiles().empty());
    EXPECT_FALSE(fs::exists(reject_ / TanDicomFileSet::kRejectLogName));
    EXPECT_FALSE(fs::exists(leftOutLog));
    EXPECT_TRUE(fs::exists(folder_ / "sub/photo.jpg"));
  }
  // An empty folder the same.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  TanDicomFileSet set(reject_.string());
  EXPECT_TRUE(set.BuildFromFolder(folder_.string(), true));
  EXPECT_FALSE(set.FValid);
  EXPECT_EQ(set.GetLastError(), "");
}

// The last error text after a build is that of the last file: empty when the last one was
// added, even though one before it failed (and the build's result is false).
TEST_F(FileSet, TheLastErrorTextOfABuildIsTheLastFiles) {
  Bytes("a_bad.dcm", std::string(128, '\0') + "DICM" + std::string(40, '\xff'));
  Image("b_ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Bytes("c_notes.txt", "not a DICOM file at all");
  TanDicomFileSet set;
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.FValid);
  EXPECT_EQ(set.GetLastError(), "");
  ASSERT_EQ(set.GetLeftOutFiles().size(), 1u);
  EXPECT_NE(set.GetLeftOutFiles()[0].path.find("a_bad.dcm"), std::string::npos);

  // The other way round the text is the failed file's.
  fs::rename(folder_ / "a_bad.dcm", folder_ / "d_bad.dcm");
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.FValid);
  EXPECT_FALSE(set.GetLastError().empty());
  EXPECT_EQ(set.GetLastError(), set.GetLeftOutFiles().at(0).reason);
}

// A build replaces what was open also when its folder cannot be opened: the file set read
// before is not left valid under the new folder.
TEST_F(FileSet, AFolderThatCannotBeOpenedLeavesNoFileSetOpen) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true));
  ASSERT_TRUE(set.FValid);
  Bytes("plain", "a file, not a folder");
  for (const fs::path& other : {root_ / "gone", folder_ / "plain"}) {
    EXPECT_FALSE(set.BuildFromFolder(other.string(), true)) << other;
    EXPECT_FALSE(set.FValid) << other;
    ASSERT_NE(set.GetDicomDir(), nullptr);
    EXPECT_EQ(set.GetDicomDir()->Patients().Count(), 0) << other;
    EXPECT_NE(set.GetLastError().find("Cannot open the folder"), std::string::npos) << set.GetLastError();
  }
  EXPECT_TRUE(fs::exists(folder_ / "ct1.dcm"));
}

TEST_F(FileSet, FailedSaveKeepsTheOldDicomDir) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true));
  ASSERT_TRUE(set.SaveDicomDir(false));
  const std::string before = ReadAll(folder_ / "DICOMDIR");
  TanDicomFileObject::FWriteFaultHook = [](uint64_t) { return false; };
  EXPECT_FALSE(set.SaveDicomDir(false));
  TanDicomFileObject::FWriteFaultHook = nullptr;
  EXPECT_EQ(set.GetLastError(), "Cannot save the file \"" + (folder_ / "DICOMDIR").string() + "\".");
  EXPECT_EQ(ReadAll(folder_ / "DICOMDIR"), before);
  EXPECT_EQ(FilesBelow(folder_), (std::vector<std::string>{"DICOMDIR", "ct1.dcm"}));
}

TEST_F(FileSet, UnreadableImagesAreSkippedByThePixelDataPass) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Image("ct2.dcm", "1.2.3.4.1.1", 2, 5);
  Image("ct3.dcm", "1.2.3.4.1.2", 1, 0);
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true));
  // One image gone, one no longer DICOM: both left as they are, the others indexed.
  fs::remove(folder_ / "ct2.dcm");
  std::ofstream(folder_ / "ct1.dcm", std::ios::binary | std::ios::trunc) << "not DICOM";
  EXPECT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
  EXPECT_EQ(set.GetLastError(), "");
  EXPECT_EQ(FilesBelow(folder_), (std::vector<std::string>{"ct1.dcm", "ct3.dcm"}));
  EXPECT_EQ(ReadAll(folder_ / "ct1.dcm"), "not DICOM");
  TanDicomFileObject indexed;
  ASSERT_EQ(indexed.LoadFromFile((folder_ / "ct3.dcm").string(), false), "");
  EXPECT_NE(indexed.FMetaGroup.Find(tag::PrivateInformation), nullptr);
}

TEST_F(FileSet, EmptyFolderRejectWithoutMoveAndNotInitialized) {
  TanDicomFileSet set(reject_.string());
  EXPECT_TRUE(set.BuildFromFolder(folder_.string(), true));
  EXPECT_FALSE(set.FValid);
  EXPECT_FALSE(set.BuildStacks(true));
  EXPECT_EQ(set.GetLastError(), "The structure 'Dicom File Set' is not initialized.");
  EXPECT_FALSE(set.SaveDicomDir(false));
  EXPECT_FALSE(set.BuildPrivatePixelDataInfo());
  EXPECT_EQ(set.GetLastError(), "The structure \"Dicom File Set\" is not initialized.");
  EXPECT_FALSE(fs::exists(folder_ / "DICOMDIR"));

  // With the move flag clear a rejected file stays, and its entry names the target.
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Bytes("bad.dcm", std::string(128, '\0') + "DICM");
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.FValid);
  EXPECT_TRUE(fs::exists(folder_ / "bad.dcm"));
  EXPECT_NE(ReadAll(reject_ / "DicomkDirErrors.log").find("[ file: bad.dcm]\n"), std::string::npos);
}

TEST_F(FileSet, OpeningWhatIsNoDicomDir) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  TanDicomFileSet set;
  const std::string path = (folder_ / "ct1.dcm").string();
  EXPECT_FALSE(set.OpenDicomDir(path));
  EXPECT_EQ(set.GetLastError(), "The file \"" + path + "\" isn't Dicom Directory File.");
  EXPECT_EQ(set.GetDicomDir(), nullptr);
  EXPECT_FALSE(set.OpenDicomDir((folder_ / "missing").string()));
  EXPECT_FALSE(set.GetLastError().empty());
  EXPECT_FALSE(set.DeleteSeries("1", "", ""));
  EXPECT_EQ(set.GetLastError(), "DICOMDIR is not initialized.");
}

TEST_F(FileSet, AddFileReferencesItRelativeToTheFolder) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Image("sub/ct2.dcm", "1.2.3.4.1.1", 2, 5);
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true));
  fs::remove(folder_ / "sub/ct2.dcm");
  Image("sub/ct2.dcm", "1.2.3.4.1.1", 2, 5);
  Image("sub/ct3.dcm", "1.2.3.4.1.1", 3, 10);
  ASSERT_TRUE(set.AddFile((folder_ / "sub/ct3.dcm").string())) << set.GetLastError();
  auto* series = set.GetDicomDir()->Patients().At(0)->FStudies.At(0)->FSeries.At(0);
  std::vector<std::string> files;
  for (TanImageIE* image : series->FImages) files.push_back(image->GetReferencedFileID());
  EXPECT_EQ(files, (std::vector<std::string>{"ct1.dcm", "sub\\ct2.dcm", "sub\\ct3.dcm"}));
  EXPECT_TRUE(set.DeleteInstance("1.2.3.4.1.1.9", "", "", ""));
  EXPECT_EQ(set.GetLastError(), "The instance is not found.");
  EXPECT_TRUE(set.DeleteSeries("9.9", "", ""));
  EXPECT_EQ(set.GetLastError(), "The series was not found.");
  int32_t instance = -1, seriesIndex = -1, study = -1, patient = -1;
  TanIEKind kind = ieNone;
  EXPECT_TRUE(set.FindInstance("1.2.3.4.1.1.3", &instance, &seriesIndex, &study, &patient, &kind));
  EXPECT_EQ(instance, 2);
  EXPECT_EQ(kind, ieImage);
  EXPECT_TRUE(set.Refresh());
  // Both getters give the one DICOMDIR object, and both give null after Close.
  ASSERT_NE(set.GetDicomDirObject(), nullptr);
  EXPECT_EQ(set.GetDicomDirObject(), set.GetDicomDir());
  set.Close();
  EXPECT_FALSE(set.FindInstance("1.2.3.4.1.1.3", &instance, &seriesIndex, &study, &patient, &kind));
  EXPECT_EQ(set.GetLastError(), "DICOMDIR is uninitialized.");
  EXPECT_EQ(set.GetDicomDir(), nullptr);
  EXPECT_EQ(set.GetDicomDirObject(), nullptr);
  EXPECT_FALSE(set.FValid);
}

TEST_F(FileSet, BlobRoundTripAndProgress) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Image("ct2.dcm", "1.2.3.4.1.1", 2, 5);
  TanDicomFileSet set;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> progress;
  set.OnProgress = [&](int32_t a, int32_t b, int32_t c) { progress.emplace_back(a, b, c); };
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true));
  EXPECT_EQ(progress, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{0, 1, 2}, {0, 2, 2}}));
  const uint32_t length = set.GetDicomDirLength();
  ASSERT_GT(length, 0u);
  std::vector<unsigned char> blob(length);
  ASSERT_TRUE(set.SaveToBlob(blob.data())) << set.GetLastError();

  TanDicomFileSet host;
  ASSERT_TRUE(host.OpenFromBlob(blob.data(), length)) << host.GetLastError();
  EXPECT_TRUE(host.IsOwnDicomDir());
  EXPECT_EQ(host.GetFolder(), "");
  EXPECT_EQ(host.GetDicomDir()->GetImageCount(), 2);
  EXPECT_EQ(host.GetDicomDir()->GetStackCount(), 1);
  EXPECT_FALSE(host.OpenFromBlob(blob.data(), 100));
  std::vector<unsigned char> image(fs::file_size(folder_ / "ct1.dcm"));
  std::ifstream(folder_ / "ct1.dcm", std::ios::binary).read(reinterpret_cast<char*>(image.data()), image.size());
  EXPECT_FALSE(host.OpenFromBlob(image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_EQ(host.GetLastError(), "Cannot be initialized with the blob.");
}

// The records of added images keep their items packed; the DICOMDIR written from them is the
// one their element objects give, and a record unpacked after a save (its packed item still
// lent to the rendered sequence) leaves nothing freed behind.
TEST_F(FileSet, PackedRecordsWriteTheSameDicomDirAsTheirElementObjects) {
  Populate();
  TanDicomFileSet set;
  set.BuildFromFolder(folder_.string(), false);
  ASSERT_TRUE(set.FValid);
  std::vector<TanImageIE*> images;
  for (TanPatientIE* patient : set.GetDicomDir()->Patients())
    for (TanStudyIE* study : patient->FStudies)
      for (TanSeriesIE* series : study->FSeries)
        for (TanImageIE* image : series->FImages) images.push_back(image);
  ASSERT_EQ(images.size(), 5u);
  for (TanImageIE* image : images) EXPECT_TRUE(image->IsPacked()) << image->GetReferencedFileID();

  // The file's Media Storage SOP Instance UID is new on every save: blanked for the comparison.
  auto blank = [](std::vector<unsigned char> bytes) {
    const unsigned char header[] = {0x02, 0x00, 0x03, 0x00, 'U', 'I'};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(header), std::end(header));
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end() && bytes.end() - at >= 8) {
      const size_t length = at[6] | (at[7] << 8);
      std::fill(at + 8, at + 8 + static_cast<std::ptrdiff_t>(std::min<size_t>(length, bytes.end() - at - 8)), 0);
    }
    return bytes;
  };
  auto blobOf = [&blank](TanDicomFileSet& of) {
    std::vector<unsigned char> bytes(of.GetDicomDirLength());
    EXPECT_TRUE(of.SaveToBlob(bytes.data())) << of.GetLastError();
    return blank(bytes);
  };
  auto blob = [&] { return blobOf(set); };
  const std::vector<unsigned char> packed = blob();
  ASSERT_GT(packed.size(), 0u);
  for (TanImageIE* image : images) {
    image->GetDataSet();
    EXPECT_FALSE(image->IsPacked());
  }
  EXPECT_EQ(blob(), packed);
  EXPECT_TRUE(set.BuildStacks(true));
  EXPECT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
  TanDicomFileSet opened;
  ASSERT_TRUE(opened.OpenDicomDir((folder_ / "DICOMDIR").string())) << opened.GetLastError();
  EXPECT_EQ(opened.GetDicomDir()->GetImageCount(), 5);
  // Opened, every record of plain elements is kept as the file's bytes (a stack's icon is a
  // sequence: it is read as element objects); written back, they give the file that was read.
  std::string packing;
  for (TanPatientIE* patient : opened.GetDicomDir()->Patients()) {
    packing += patient->IsPacked() ? "P" : "p";
    for (TanStudyIE* study : patient->FStudies) {
      packing += study->IsPacked() ? "S" : "s";
      for (TanSeriesIE* series : study->FSeries) {
        packing += series->IsPacked() ? "R" : "r";
        for (TanImageIE* image : series->FImages) packing += image->IsPacked() ? "I" : "i";
      }
    }
  }
  EXPECT_EQ(packing.size(), 9u);
  EXPECT_EQ(packing.find_first_of("psri"), std::string::npos) << packing;
  const std::string file = ReadAll(folder_ / "DICOMDIR");
  EXPECT_EQ(blobOf(opened), blank(std::vector<unsigned char>(file.begin(), file.end())));
  // Asked for, a record's elements are those of a read without packing.
  TanDicomFileObject elements;
  ASSERT_EQ(elements.LoadFromFile((folder_ / "DICOMDIR").string(), false), "");
  TanDicomDirObject read(elements, TProgressHandler());
  TanImageIE* first = opened.GetDicomDir()->Patients().At(0)->FStudies.At(0)->FSeries.At(0)->FImages.At(0);
  TanImageIE* same = read.Patients().At(0)->FStudies.At(0)->FSeries.At(0)->FImages.At(0);
  EXPECT_EQ(first->GetReferencedFileID(), same->GetReferencedFileID());
  EXPECT_TRUE(first->IsPacked());
  ASSERT_EQ(first->GetDataSet().Count(), same->GetDataSet().Count());
  for (uint32_t i = 0; i < same->GetDataSet().Count(); ++i) {
    EXPECT_EQ(first->GetDataSet().At(i)->Tag(), same->GetDataSet().At(i)->Tag());
    EXPECT_EQ(first->GetDataSet().At(i)->GetString(), same->GetDataSet().At(i)->GetString());
  }
}

TEST_F(FileSet, RejectThatCannotMoveIsLoggedAsNotMoved) {
  TanDicomFileSet set(reject_.string());
  const std::string missing = (root_ / "gone.dcm").string();
  EXPECT_FALSE(set.AddFile(missing));
  const std::string log = ReadAll(reject_ / "DicomkDirErrors.log");
  const std::string stamp = "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Error : ";
  const std::regex entry(stamp + ".+\\[ file: " + missing + "\\]" + stamp + " - is not moved\n");
  EXPECT_TRUE(std::regex_match(log, entry)) << log;
}

// The reject log read back: one entry to a line, in the order the files were met: the files the
// build could not add (moved), then a file left where it is (no DICOM file, never to be moved),
// each as time, " Error : ", reason, "[ file: ", name, "]"; only a rejected file whose move
// failed runs on into its second entry " - is not moved", which ends that line.
TEST_F(FileSet, RejectLogHoldsOneEntryToALineButForAFailedMove) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Bytes("truncated.dcm", ReadAll(folder_ / "ct1.dcm").substr(0, 200));
  Bytes("notes.txt", "not a DICOM file at all");  // passed over: no entry
  TanDicomFileSet set(reject_.string());
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), true));
  const std::string missing = (root_ / "gone.dcm").string();
  EXPECT_FALSE(set.AddFile(missing));

  const std::string stamp = "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Error : ";
  const std::string full = fs::canonical(folder_).string() + "/";
  const struct {
    std::regex line;
    long entries;
  } expected[] = {
      {std::regex(stamp + ".+\\[ file: truncated\\.dcm\\]"), 1},
      {std::regex(stamp + ".+\\[ file: " + missing + "\\]" + stamp + " - is not moved"), 2},
  };
  const std::string text = ReadAll(reject_ / "DicomkDirErrors.log");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), std::size(expected)) << text;
  const std::regex entry(stamp);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], expected[i].line)) << lines[i];
    EXPECT_EQ(std::distance(std::sregex_iterator(lines[i].begin(), lines[i].end(), entry), std::sregex_iterator()),
              expected[i].entries)
        << lines[i];
  }
}

// A file set made without a reject folder (the program's own) names every file a build leaves
// out, with the reason, in its left-out log, and touches none of them; a build without such a
// log writes no file anywhere.
TEST_F(FileSet, FilesLeftOutAreLoggedAndStayUntouched) {
  Populate();
  Bytes("j2k.dcm", ORN_dicom::testing::Part10HeaderBytes("1.2.840.10008.1.2.4.90"));  // JPEG 2000: no kind reads it
  Bytes("sub/DICOMDIR", "describes files; is none");
  const fs::path log = root_ / "logs" / "left-out.log";
  fs::create_directories(log.parent_path());
  std::map<std::string, std::string> before;
  for (const std::string& name : FilesBelow(folder_)) before[name] = ReadAll(folder_ / name);

  TanDicomFileSet set;
  set.SetLeftOutLog(log.string());
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), true));
  EXPECT_TRUE(set.FValid);

  const std::string full = fs::canonical(folder_).string() + "/";
  struct Case {
    std::string name;
    std::string reason;  // a part of the logged reason
  };
  const std::vector<Case> cases = {
      {"j2k.dcm", "Unsupported representation type (1.2.840.10008.1.2.4.90)"},
      {"truncated.dcm", ""},
      {"sub/garbage.dcm", ""},
  };
  std::map<std::string, std::string> leftOut;
  for (const auto& file : set.GetLeftOutFiles()) leftOut[file.path] = file.reason;
  EXPECT_EQ(leftOut.size(), cases.size()) << "the files that could not be added, and not notes.txt";
  const std::string text = ReadAll(log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(leftOut.count(full + c.name), 1u);
    const std::string& reason = leftOut[full + c.name];
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    const std::string stamp = "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Error : ";
    const std::regex line("(^|\n)" + stamp + "[^\n]*\\[ file: " + full + c.name + "\\]\n");
    EXPECT_TRUE(std::regex_search(text, line)) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << "the log gives the reason";
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(cases.size()));
  for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder_ / name), bytes) << name;
  EXPECT_EQ(FilesBelow(folder_).size(), before.size()) << "nothing is written into the user's folder";
  EXPECT_FALSE(fs::exists(reject_));

  // A second build starts a new list; without a log the same build writes nothing.
  TanDicomFileSet quiet;
  EXPECT_FALSE(quiet.BuildFromFolder(folder_.string(), true));
  EXPECT_EQ(quiet.GetLeftOutFiles().size(), cases.size());
  EXPECT_EQ(ReadAll(log), text);
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), true));
  EXPECT_EQ(set.GetLeftOutFiles().size(), cases.size());
  EXPECT_EQ(FilesBelow(folder_).size(), before.size());
}

// With a reject folder the left-out list is kept as well, and the moved files' lines go only to
// the reject folder's log.
TEST_F(FileSet, RejectFolderKeepsTheLeftOutListAndItsOwnLog) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Bytes("j2k.dcm", ORN_dicom::testing::Part10HeaderBytes("1.2.840.10008.1.2.4.90"));
  const fs::path log = root_ / "left-out.log";
  TanDicomFileSet set(reject_.string());
  set.SetLeftOutLog(log.string());
  EXPECT_FALSE(set.BuildFromFolder(folder_.string(), true));
  ASSERT_EQ(set.GetLeftOutFiles().size(), 1u);
  EXPECT_NE(set.GetLeftOutFiles()[0].reason.find("Unsupported representation type"), std::string::npos);
  EXPECT_TRUE(fs::exists(reject_ / "j2k.dcm"));
  EXPECT_NE(ReadAll(reject_ / "DicomkDirErrors.log").find("[ file: j2k.dcm]\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(log));
}

// A file without "DICM" at byte 128 is filtered out silently: named in neither log nor the
// left-out list, never moved or changed; the DICOM files are added and the build counts as whole.
TEST_F(FileSet, FilesThatAreNoDicomFilesAreFilteredSilently) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Image("sub/ct2.dcm", "1.2.3.4.1.1", 2, 5);
  Bytes("notes.txt", "not a DICOM file at all");
  Bytes("sub/report.dcm", std::string(200, 'x'));  // its name says DICOM; byte 128 does not
  Bytes("empty", "");
  std::map<std::string, std::string> before;
  for (const std::string& name : FilesBelow(folder_)) before[name] = ReadAll(folder_ / name);
  const fs::path leftOutLog = root_ / "left-out.log";
  for (const bool rejectFolder : {true, false}) {
    SCOPED_TRACE(rejectFolder ? "reject folder" : "left-out log");
    fs::remove_all(reject_);
    fs::remove(leftOutLog);
    TanDicomFileSet set(rejectFolder ? reject_.string() : std::string());
    set.SetLeftOutLog(leftOutLog.string());
    EXPECT_TRUE(set.BuildFromFolder(folder_.string(), true)) << set.GetLastError();
    EXPECT_TRUE(set.FValid);
    EXPECT_EQ(set.GetLastError(), "");
    EXPECT_EQ(set.GetDicomDir()->GetImageCount(), 2);
    EXPECT_TRUE(set.GetLeftOutFiles().empty());
    EXPECT_FALSE(fs::exists(leftOutLog));
    EXPECT_FALSE(fs::exists(reject_ / TanDicomFileSet::kRejectLogName));
    std::map<std::string, std::string> after;
    for (const std::string& name : FilesBelow(folder_)) after[name] = ReadAll(folder_ / name);
    EXPECT_EQ(after, before);
  }
}

// A build derives a Patient ID for files that have none; it stays in the records until the
// save, so a build the user does not save leaves every byte of every file as it was.
TEST_F(FileSet, DerivedPatientIDReachesTheFilesOnlyWithTheSave) {
  TestImage image;
  image.patientID = "";
  image.studyUID = "999.999.2.19940822.083000";
  image.sopInstance = "1.2.3.4.100.1";
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "a.dcm").string(), image));
  image.sopInstance = "1.2.3.4.100.2";
  image.instanceNumber = 2;
  image.position = std::vector<double>{0, 0, 5};
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "sub/b.dcm").string(), image));
  const auto snapshot = [&] {
    std::map<std::string, std::string> bytes;
    for (const std::string& name : FilesBelow(folder_)) bytes[name] = ReadAll(folder_ / name);
    return bytes;
  };
  const auto before = snapshot();
  const auto patientIDIn = [&](const std::string& name) {
    TanDicomFileObject file;
    if (!file.LoadFromFile((folder_ / name).string(), false).empty()) return std::string("<unreadable>");
    const iDDE* e = file.FDataSet.Find(tag::PatientID);
    return e == nullptr ? std::string("<absent>") : e->GetString();
  };

  {
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true)) << set.GetLastError();
    ASSERT_TRUE(set.BuildStacks(true));
    ASSERT_EQ(set.GetDicomDir()->Patients().Count(), 1);
    EXPECT_EQ(set.GetDicomDir()->Patients().At(0)->GetPatientID(), "999.999.2.19940822.083000");
    EXPECT_EQ(snapshot(), before);  // the answer No: nothing written
    set.Close();
    EXPECT_EQ(snapshot(), before);
  }
  for (const bool indexFirst : {false, true}) {
    SCOPED_TRACE(indexFirst ? "index pass, then save" : "save alone");
    for (const auto& [name, bytes] : before) Bytes(name, bytes);
    fs::remove(folder_ / "DICOMDIR");
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true)) << set.GetLastError();
    ASSERT_TRUE(set.BuildStacks(true));
    if (indexFirst) {
      EXPECT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
    }
    EXPECT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
    // The answer Yes: the files hold the ID their records hold, and nothing else is new.
    EXPECT_EQ(patientIDIn("a.dcm"), "999.999.2.19940822.083000");
    EXPECT_EQ(patientIDIn("sub/b.dcm"), "999.999.2.19940822.083000");
    EXPECT_EQ(FilesBelow(folder_), (std::vector<std::string>{"DICOMDIR", "a.dcm", "sub/b.dcm"}));
  }
}

// The passes that rewrite a user's image (the pixel-data index, a derived Patient ID) keep
// its own 128 preamble bytes: a TIFF/DICOM dual file keeps its TIFF header. An image indexed
// before, preamble and all, is not written again.
TEST_F(FileSet, RewrittenImagesKeepTheirPreamble) {
  TestImage image;
  image.patientID = "";  // derived at the save, written into the file with the index
  image.studyUID = "999.999.2.19940822.083001";
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "dual.dcm").string(), image));
  std::string bytes = ReadAll(folder_ / "dual.dcm");
  std::string preamble("II*\0\x08\0\0\0", 8);
  for (int i = 8; i < 128; ++i) preamble += static_cast<char>(i);
  bytes.replace(0, 128, preamble);
  Bytes("dual.dcm", bytes);

  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true)) << set.GetLastError();
  ASSERT_TRUE(set.BuildStacks(true));
  ASSERT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
  ASSERT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
  const std::string written = ReadAll(folder_ / "dual.dcm");
  ASSERT_GT(written.size(), 132u);
  EXPECT_EQ(written.substr(0, 128), preamble);
  EXPECT_EQ(written.substr(128, 4), "DICM");
  TanDicomFileObject indexed;
  ASSERT_EQ(indexed.LoadFromFile((folder_ / "dual.dcm").string(), false), "");
  EXPECT_NE(indexed.FMetaGroup.Find(tag::PrivateInformation), nullptr);
  EXPECT_EQ(indexed.FDataSet.Find(tag::PatientID)->GetString(), "999.999.2.19940822.083001");

  // A second pass finds the image indexed and leaves the very file in place.
  struct stat first {};
  ASSERT_EQ(::stat((folder_ / "dual.dcm").c_str(), &first), 0);
  TanDicomFileSet again;
  ASSERT_TRUE(again.OpenDicomDir((folder_ / "DICOMDIR").string())) << again.GetLastError();
  ASSERT_TRUE(again.BuildPrivatePixelDataInfo()) << again.GetLastError();
  struct stat second {};
  ASSERT_EQ(::stat((folder_ / "dual.dcm").c_str(), &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino);
  EXPECT_EQ(ReadAll(folder_ / "dual.dcm"), written);
}

// A Patient ID that cannot be written fails the save: no DICOMDIR names files that do not hold
// what its records say, and the file keeps its bytes.
TEST_F(FileSet, PatientIDThatCannotBeWrittenFailsTheSave) {
  TestImage image;
  image.patientID = "";
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "a.dcm").string(), image));
  const std::string before = ReadAll(folder_ / "a.dcm");
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true));
  TanDicomFileObject::FWriteFaultHook = [](uint64_t) { return false; };
  const bool saved = set.SaveDicomDir(false);
  TanDicomFileObject::FWriteFaultHook = nullptr;
  EXPECT_FALSE(saved);
  EXPECT_NE(set.GetLastError(), "");
  EXPECT_EQ(ReadAll(folder_ / "a.dcm"), before);
  EXPECT_EQ(FilesBelow(folder_), (std::vector<std::string>{"a.dcm"}));
}

// A patient whose files use different character sets: the record that takes the name of a
// file takes its set along, or holds all its texts in UTF-8, never bytes of one set under the
// name of another. pydicom decodes every patient record to its files' own texts.
TEST_F(FileSet, PatientRecordTextsKeepTheirCharacterSet) {
  const std::string make = std::string("/usr/bin/python3 ") + CHARSET_FILES_SCRIPT + " make '" + folder_.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
  ASSERT_EQ(set.GetDicomDir()->Patients().Count(), 2);
  std::map<std::string, std::wstring> shown;
  for (TanPatientIE* patient : set.GetDicomDir()->Patients())
    shown[patient->GetPatientID()] = patient->GetPatientNameW();
  EXPECT_EQ(shown["PA"], L"M\u00fcller^J\u00fcrgen");
  EXPECT_EQ(shown["PC"], L"Doe^J\u00f6rg");
  ASSERT_TRUE(set.BuildStacks(true));
  ASSERT_TRUE(set.SaveDicomDir(false)) << set.GetLastError();
  const std::string check =
      std::string("/usr/bin/python3 ") + CHARSET_FILES_SCRIPT + " check '" + (folder_ / "DICOMDIR").string() + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// A sparse image declaring 46340 x 46340 pixels of 16 bits (4 GB) and no Patient ID: the save
// writes the derived ID and the pixel-data index into it without taking its size in memory or
// writing its holes out.
TEST_F(FileSet, SparseImageOfFourGigabytesIsIndexedInBoundedMemory) {
  TestImage image;
  image.patientID = "";
  image.studyUID = "999.999.2.19940822.083000";
  const fs::path path = folder_ / "huge.dcm";
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage(path.string(), image));
  std::string bytes = ReadAll(path);
  // The 4 x 4 picture becomes 46340 x 46340: Rows, Columns and the pixel data's length.
  for (const char element : {'\x10', '\x11'}) {
    const std::string us = std::string("\x28\x00", 2) + element + std::string("\x00US\x02\x00\x04\x00", 7);
    const std::size_t at = bytes.find(us);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 8] = '\x04';
    bytes[at + 9] = '\xB5';
  }
  const uint32_t length = 46340u * 46340u * 2u;
  const std::size_t value = bytes.size() - 32;
  ASSERT_EQ(bytes.substr(value - 12, 6), std::string("\xE0\x7F\x10\x00OW", 6));
  for (int i = 0; i < 4; ++i) bytes[value - 4 + i] = static_cast<char>(length >> (8 * i));
  bytes.resize(value);
  bytes += '\x21';  // the first pixel
  Bytes("huge.dcm", bytes);
  fs::resize_file(path, value + uint64_t{length});

  const int grownMiB = vistrel_tests::PeakMemoryGrowthMiB([&] {
    TanDicomFileSet set;
    return set.BuildFromFolder(folder_.string(), true) && set.BuildStacks(true) && set.BuildPrivatePixelDataInfo() &&
           set.SaveDicomDir(false);
  });
  ASSERT_GE(grownMiB, 0) << "the file set's pass failed";
  EXPECT_LT(grownMiB, 64) << "peak resident memory grew by " << grownMiB << " MiB";
  RecordProperty("peak_rss_growth_mib", grownMiB);

  TanDicomFileObject file;
  ASSERT_EQ(file.LoadHeaderFromFile(path.string(), false), "");
  ASSERT_NE(file.FDataSet.Find(tag::PatientID), nullptr);
  EXPECT_EQ(file.FDataSet.Find(tag::PatientID)->GetString(), "999.999.2.19940822.083000");
  ASSERT_NE(file.FMetaGroup.Find(tag::PrivateInformation), nullptr);
  EXPECT_EQ(FilesBelow(folder_), (std::vector<std::string>{"DICOMDIR", "huge.dcm"}));
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(uint64_t(st.st_size), fs::file_size(path));
  EXPECT_LT(uint64_t(st.st_blocks) * 512, 64ull << 20);
  // The first pixel is where the index says the pixel data starts.
  TanPrivatePixelDataInfo index(file);
  ASSERT_EQ(index.FFrameSet.GetCount(), 1u);
  const uint32_t offset = index.FFrameSet.FFrames[0].FOffsets[0];
  EXPECT_EQ(index.FFrameSet.FFrames[0].FLengths[0], length);
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  EXPECT_EQ(in.get(), 0x21);
  EXPECT_EQ(uint64_t(st.st_size), uint64_t{offset} + length);
}

namespace {

bool IsIndexed(const fs::path& path) {
  TanDicomFileObject file;
  return file.LoadFromFile(path.string(), false).empty() && file.FMetaGroup.Find(tag::PrivateInformation) != nullptr;
}

// Images of 160 x 160 pixels (about 50 KiB each), with the Patient ID given (empty: the file
// set derives one, to be written with the save); their bytes by name.
std::map<std::string, std::string> LargeImages(const fs::path& folder, int count, const std::string& patientID) {
  std::map<std::string, std::string> bytes;
  for (int i = 1; i <= count; ++i) {
    TestImage image;
    image.patientID = patientID;
    image.sopInstance = "1.2.3.4.100." + std::to_string(i);
    image.instanceNumber = i;
    image.position = std::vector<double>{0, 0, double(i)};
    image.rows = image.columns = 160;
    const std::string name = "im" + std::to_string(i) + ".dcm";
    EXPECT_TRUE(ORN_dicom::testing::WriteTestImage((folder / name).string(), image));
    bytes[name] = ReadAll(folder / name);
  }
  return bytes;
}

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (platform::HasWriterTemporaryToken(e.path().filename().string())) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

// A real full disk: VISTREL_FULL_DISK names the folder of a 1 MiB file system (the ctest entry
// mounts a tmpfs there). The pixel-data pass keeps each image's rewrite pending until a batch
// is flushed; when the pending rewrites take the last space, the batch replaces its images
// first, which frees their old space, and the image is written again: twelve images of 50 KiB
// that do not fit twice are all indexed. With no room even for one rewrite every image keeps
// its bytes, the pass fails, and no temporary is left.
TEST(FileSetFullDisk, PixelDataPassNeedsRoomForOneImageOnly) {
  const char* disk = std::getenv("VISTREL_FULL_DISK");
  if (disk == nullptr) GTEST_SKIP() << "no small file system given (VISTREL_FULL_DISK)";
  const fs::path folder = fs::path(disk) / "study";
  fs::create_directories(folder);
  const std::map<std::string, std::string> before = LargeImages(folder, 12, "PID1");
  {
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder.string(), false));
    EXPECT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
    for (const auto& [name, bytes] : before) EXPECT_TRUE(IsIndexed(folder / name)) << name;
    EXPECT_TRUE(Temporaries(folder).empty());
  }
  // The rest of the disk taken: no rewrite fits.
  for (const auto& [name, bytes] : before) std::ofstream(folder / name, std::ios::binary) << bytes;
  {
    std::ofstream filler(fs::path(disk) / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder.string(), false));
  EXPECT_FALSE(set.BuildPrivatePixelDataInfo());
  EXPECT_EQ(set.GetLastError(), "Unable to build some Private Pixel Data Info objects.");
  for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder / name), bytes) << name;
  EXPECT_TRUE(Temporaries(folder).empty());
}

namespace {

// The image holds a Patient ID and the pixel-data index.
bool IsSaved(const fs::path& path) {
  TanDicomFileObject file;
  if (!file.LoadFromFile(path.string(), false).empty() || file.FMetaGroup.Find(tag::PrivateInformation) == nullptr)
    return false;
  const iDDE* id = file.FDataSet.Find(tag::PatientID);
  return id != nullptr && !id->GetString().empty();
}

}  // namespace

// A folder's save on a disk that holds its images once but not twice: no image changes, no
// DICOMDIR is written, no temporary is left, and the reason is the disk's. With room, every
// image gets its Patient ID and index and the DICOMDIR is written.
TEST(FileSetFullDisk, AFolderSaveIsAllOrNothing) {
  const char* disk = std::getenv("VISTREL_FULL_DISK");
  if (disk == nullptr) GTEST_SKIP() << "no small file system given (VISTREL_FULL_DISK)";
  // What the test before left on the disk.
  std::error_code ec;
  fs::remove(fs::path(disk) / "filler", ec);
  fs::remove_all(fs::path(disk) / "study", ec);
  const fs::path folder = fs::path(disk) / "save";
  fs::create_directories(folder);
  const std::map<std::string, std::string> before = LargeImages(folder, 12, "");
  {
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder.string(), false));
    EXPECT_FALSE(set.SaveWithImages());
    EXPECT_NE(set.GetLastError().find("There is not enough space on the disk."), std::string::npos) << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("No file was changed."), std::string::npos) << set.GetLastError();
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder / name), bytes) << name;
    EXPECT_FALSE(fs::exists(folder / "DICOMDIR"));
    EXPECT_TRUE(Temporaries(folder).empty());
  }
  // Room for both copies of four images.
  for (int i = 5; i <= 12; ++i) fs::remove(folder / ("im" + std::to_string(i) + ".dcm"));
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder.string(), false));
  EXPECT_TRUE(set.SaveWithImages()) << set.GetLastError();
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(IsSaved(folder / ("im" + std::to_string(i) + ".dcm"))) << i;
  EXPECT_TRUE(fs::exists(folder / "DICOMDIR"));
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // the old images go behind the save
  EXPECT_TRUE(Temporaries(folder).empty());
}

// The loading bar's gauge moves for every image of a folder's save and goes on, one step at a
// time, through the commit: each image's data brought to the disk (no image replaced yet),
// then each swap; it reaches its end only with the save's last step. The old images are
// removed behind the save.
TEST_F(FileSet, AFolderSaveMovesTheGaugeForEveryImageUpToItsEnd) {
  constexpr int32_t kImages = 6;
  for (int i = 0; i < kImages; ++i) Image("im" + std::to_string(i) + ".dcm", "1.2.3.4.1.1", i + 1, i * 2.0);
  std::map<std::string, std::string> original;
  for (const std::string& name : FilesBelow(folder_)) original[name] = ReadAll(folder_ / name);
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
  std::vector<std::pair<int32_t, int32_t>> gauge;
  int32_t replacedAtFlushEnd = -1, replacedAtSwapEnd = -1;
  const auto replaced = [&] {
    int32_t count = 0;
    for (const auto& [name, bytes] : original) count += ReadAll(folder_ / name) != bytes;
    return count;
  };
  set.OnProgress = [&](int32_t, int32_t position, int32_t maximum) {
    gauge.emplace_back(position, maximum);
    // The images and the DICOMDIR: seven files of the commit.
    if (position == kImages + 7) replacedAtFlushEnd = replaced();
    if (position == kImages + 14) replacedAtSwapEnd = replaced();
  };
  ASSERT_TRUE(set.SaveWithImages()) << set.GetLastError();
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int32_t k = 1; k <= kImages; ++k) expected.emplace_back(k, 3 * kImages);
  for (int32_t k = 1; k <= 2 * 7; ++k) expected.emplace_back(kImages + k, kImages + 2 * 7);
  expected.emplace_back(1, 1);
  EXPECT_EQ(gauge, expected);
  EXPECT_EQ(replacedAtFlushEnd, 0);
  EXPECT_EQ(replacedAtSwapEnd, kImages);
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  EXPECT_EQ(FilesBelow(folder_).size(), kImages + 1u) << "the images and the DICOMDIR, nothing left beside";
}

// A folder's save flushes the file system as its images are written (here after every image):
// a flush the disk refuses fails the save with the disk's reason, and nothing changes; without
// the fault the same save succeeds whole.
TEST_F(FileSet, AFolderSaveWhoseFlushAlongTheWayFailsChangesNothing) {
  const std::map<std::string, std::string> before = LargeImages(folder_, 4, "");
  struct Restore {
    ~Restore() {
      TanImageWriteBehind::FFlushEvery = TanImageWriteBehind::kFlushEvery;
      platform::SafeFileWrite::DataFlushFault() = 0;
    }
  } restore;
  TanImageWriteBehind::FFlushEvery = 1;
  {
    platform::SafeFileWrite::DataFlushFault() = EIO;
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
    EXPECT_FALSE(set.SaveWithImages());
    platform::SafeFileWrite::DataFlushFault() = 0;
    EXPECT_EQ(set.GetLastError().rfind("The file \"im", 0), 0u) << set.GetLastError();
    EXPECT_NE(
        set.GetLastError().find("cannot be saved: " + platform::SystemMessage(platform::err::ReadFault)),
        std::string::npos)
        << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("No file was changed."), std::string::npos) << set.GetLastError();
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder_ / name), bytes) << name;
    EXPECT_FALSE(fs::exists(folder_ / "DICOMDIR"));
    EXPECT_TRUE(Temporaries(folder_).empty());
  }
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.SaveWithImages()) << set.GetLastError();
  for (const auto& [name, bytes] : before) EXPECT_TRUE(IsSaved(folder_ / name)) << name;
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // before the folder goes
}

// A user whose state folder cannot be made (a read-only home): a folder's save, whose every file
// needs a record, is refused before it writes anything (it had written every image first, then
// failed naming the first image), the reason naming the writers' folder, and the folder stays
// as it was.
TEST_F(FileSet, AFolderSaveWithoutAStateFolderIsRefusedBeforeItWrites) {
  Image("ct1.dcm", "1.2.3.4.1.1", 1, 0);
  Image("sub/ct2.dcm", "1.2.3.4.1.1", 2, 5);
  std::ofstream(root_ / "not-a-folder") << "";
  const std::string state = (root_ / "not-a-folder" / "state").string();
  const std::map<std::string, std::string> before = {{"ct1.dcm", ReadAll(folder_ / "ct1.dcm")},
                                                     {"sub/ct2.dcm", ReadAll(folder_ / "sub/ct2.dcm")}};
  const int status = vistrel_tests::InChild([&] {
    // The child runs alone: its environment changes while no other thread reads it.
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    TanDicomFileSet set;
    if (!set.BuildFromFolder(folder_.string(), false)) return 10;
    std::atomic<int> writes{0};
    TanDicomFileObject::FWriteFaultHook = [&](uint64_t) {
      ++writes;
      return true;
    };
    const bool saved = set.SaveWithImages();
    TanDicomFileObject::FWriteFaultHook = nullptr;
    const std::string expected = "The file set in \"" + folder_.string() +
                                 "\" cannot be saved: The record of files being written cannot be kept in \"" + state +
                                 "/vistrel/writers\": " + platform::ErrorTextC(ENOTDIR) + ". No file was changed.";
    if (!saved && set.GetLastError() == expected && writes == 0) return 0;
    std::printf("saved %d, %d writes: %s\n", saved ? 1 : 0, writes.load(), set.GetLastError().c_str());
    std::fflush(stdout);
    return 1;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder_ / name), bytes) << name;
  EXPECT_EQ(FilesBelow(folder_), (std::vector<std::string>{"ct1.dcm", "sub/ct2.dcm"}));
}

// The folder cannot be flushed once every file of a folder's save is swapped (a failing disk):
// the save fails with the disk's reason, every image holds its old bytes again, and the
// DICOMDIR the save added where there was none is removed again (it held a Patient ID none of
// the images holds): nothing changed, and nothing is named as not put back.
TEST_F(FileSet, AFolderSaveWhoseFolderCannotBeFlushedLeavesNoNewDicomDir) {
  const std::map<std::string, std::string> before = LargeImages(folder_, 4, "");
  {
    platform::SafeFileWrite::FolderFlushFault() = EIO;
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
    const bool saved = set.SaveWithImages();
    platform::SafeFileWrite::FolderFlushFault() = 0;
    EXPECT_FALSE(saved);
    EXPECT_NE(set.GetLastError().find(platform::SystemMessage(platform::ErrorFromErrno(EIO))), std::string::npos)
        << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("No file was changed."), std::string::npos) << set.GetLastError();
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder_ / name), bytes) << name;
    EXPECT_FALSE(fs::exists(folder_ / "DICOMDIR"));
    EXPECT_TRUE(Temporaries(folder_).empty());
  }
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.SaveWithImages()) << set.GetLastError();
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // before the folder goes
}

// Writing an image on one of the save's writer threads throws (no memory for it:
// std::bad_alloc): the image fails with that reason and the save with it, every file as it was,
// instead of std::terminate ending the program in the middle of the save. The same save then
// succeeds whole.
TEST_F(FileSet, AFolderSaveWhoseWriterThreadThrowsChangesNothing) {
  const std::map<std::string, std::string> before = LargeImages(folder_, 4, "");
  {
    std::atomic<int> writes{0};
    std::atomic<bool> onWriterThread{false};
    const std::thread::id pass = std::this_thread::get_id();
    TanDicomFileObject::FWriteFaultHook = [&](uint64_t) -> bool {
      if (++writes != 2) return true;
      onWriterThread = std::this_thread::get_id() != pass;
      throw std::bad_alloc();
    };
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
    const bool saved = set.SaveWithImages();
    TanDicomFileObject::FWriteFaultHook = nullptr;
    EXPECT_FALSE(saved);
    EXPECT_TRUE(onWriterThread) << "thrown where the save's writers write";
    EXPECT_EQ(set.GetLastError().rfind("The file \"im", 0), 0u) << set.GetLastError();
    EXPECT_NE(set.GetLastError().find(std::bad_alloc().what()), std::string::npos) << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("No file was changed."), std::string::npos) << set.GetLastError();
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder_ / name), bytes) << name;
    EXPECT_FALSE(fs::exists(folder_ / "DICOMDIR"));
    EXPECT_TRUE(Temporaries(folder_).empty());
  }
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.SaveWithImages()) << set.GetLastError();
  for (const auto& [name, bytes] : before) EXPECT_TRUE(IsSaved(folder_ / name)) << name;
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // before the folder goes
}

// A write that fails at any file of a folder's save (each of four images, then the DICOMDIR):
// every image keeps its bytes, there is no DICOMDIR, and the text gives the write's reason and
// says that nothing changed (the writes already under way on the other writers' threads end,
// and their temporaries go too). The same save then succeeds whole.
TEST_F(FileSet, AFolderSaveFailingAtAnyFileChangesNothing) {
  const std::map<std::string, std::string> before = LargeImages(folder_, 4, "");
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE("failing write " + std::to_string(failing));
    std::atomic<int> writes{0};
    TanDicomFileObject::FWriteFaultHook = [&](uint64_t) {
      if (++writes != failing) return true;
      platform::SetLastError(platform::err::DiskFull);
      return false;
    };
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
    EXPECT_FALSE(set.SaveWithImages());
    TanDicomFileObject::FWriteFaultHook = nullptr;
    EXPECT_GE(writes, failing);
    EXPECT_NE(set.GetLastError().find("There is not enough space on the disk."), std::string::npos) << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("No file was changed."), std::string::npos) << set.GetLastError();
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(folder_ / name), bytes) << name;
    EXPECT_FALSE(fs::exists(folder_ / "DICOMDIR"));
    EXPECT_TRUE(Temporaries(folder_).empty());
  }
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
  EXPECT_TRUE(set.SaveWithImages()) << set.GetLastError();
  for (const auto& [name, bytes] : before) EXPECT_TRUE(IsSaved(folder_ / name)) << name;
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // before the folder goes
  TanDicomFileSet reopened;
  ASSERT_TRUE(reopened.OpenDicomDir((folder_ / "DICOMDIR").string())) << reopened.GetLastError();
  EXPECT_EQ(reopened.GetDicomDir()->GetImageCount(), 4);
}

// Frames a file declares but does not hold are not shown: the record and the stack count the
// whole frames present, and a file with no whole frame is left out with the reason.
TEST_F(FileSet, OnlyWholeFramesPresentMakeImages) {
  struct Case {
    const char* name;
    std::optional<std::string> frames;
    uint16_t rows, columns;
    std::optional<uint32_t> pixelBytes;
    int shown;  // images of its stack; 0: left out
  } cases[] = {
      {"declares 65535, holds 100 bytes: one frame", "65535", 5, 10, 100, 1},
      {"declares 65535, holds three frames and a part", "65535", 4, 4, 3 * 32 + 5, 3},
      {"declares 2, holds both", "2", 4, 4, std::nullopt, 2},
      {"declares 65535, holds less than a frame", "65535", 160, 160, 100, 0},
      {"declares none, holds less than a frame", std::nullopt, 160, 160, 100, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    TestImage image;
    image.sopInstance = "1.2.3.4.1.1." + std::to_string(++n);
    image.numberOfFrames = c.frames;
    image.rows = c.rows, image.columns = c.columns;
    image.pixelBytes = c.pixelBytes;
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "multi.dcm").string(), image));
    const std::string bytes = ReadAll(folder_ / "multi.dcm");
    TanDicomFileSet set;
    if (c.shown == 0) {
      EXPECT_FALSE(set.BuildFromFolder(folder_.string(), false) && set.GetDicomDir()->GetImageCount() > 0);
      ASSERT_EQ(set.GetLeftOutFiles().size(), 1u);
      EXPECT_NE(set.GetLeftOutFiles()[0].reason.find("holds no whole frame"), std::string::npos)
          << set.GetLeftOutFiles()[0].reason;
    } else {
      ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
      ASSERT_TRUE(set.BuildStacks(true)) << set.GetLastError();
      ASSERT_EQ(set.GetDicomDir()->GetStackCount(), 1);
      TanSeriesIE* series = set.GetDicomDir()->Patients().At(0)->FStudies.At(0)->FSeries.At(0);
      EXPECT_EQ(series->FImages.At(0)->GetNumberOfFrames(), c.shown);
      EXPECT_EQ(series->Stacks().At(0)->GetStackImageCount(), c.shown);
    }
    EXPECT_EQ(ReadAll(folder_ / "multi.dcm"), bytes);  // the file itself is not changed
  }
}

// A native 4:2:2 YBR image holds Rows x Columns x 2 bytes a frame (Y Y Cb Cr per two pixels):
// pydicom's is an image of one frame, not a file without a whole one.
TEST_F(FileSet, NativeYbr422ImageIsTaken) {
  const fs::path source = fs::path(FILESET_PYDICOM_FILES) / "SC_ybr_full_422_uncompressed.dcm";
  if (!fs::exists(source)) GTEST_SKIP() << "pydicom's test files are not installed";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  fs::copy_file(source, folder_ / "ybr.dcm");
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
  EXPECT_TRUE(set.GetLeftOutFiles().empty()) << set.GetLeftOutFiles()[0].reason;
  ASSERT_TRUE(set.BuildStacks(true)) << set.GetLastError();
  ASSERT_EQ(set.GetDicomDir()->GetStackCount(), 1);
  TanSeriesIE* series = set.GetDicomDir()->Patients().At(0)->FStudies.At(0)->FSeries.At(0);
  EXPECT_EQ(series->Stacks().At(0)->GetStackImageCount(), 1);
}

// A folder of 1,100 images under the usual soft limit of 1,024 open files: the pixel-data pass
// gives every image its index, and the whole save of the folder (every image waiting in its
// temporary until all are written) succeeds.
TEST_F(FileSet, MoreImagesThanTheLimitOfOpenFilesAreEachIndexedAndSaved) {
  constexpr int kImages = 1100;
  for (int i = 0; i < kImages; ++i) Image("im" + std::to_string(i) + ".dcm", "1.2.3.4.1.1", i + 1, i * 2.0);
  const auto indexed = [&] {
    int count = 0;
    for (int i = 0; i < kImages; ++i) {
      TanDicomFileObject file;
      if (file.LoadFromFile((folder_ / ("im" + std::to_string(i) + ".dcm")).string(), false).empty() &&
          file.FMetaGroup.Find(tag::PrivateInformation) != nullptr)
        ++count;
    }
    return count;
  };
  const vistrel_tests::UnderOpenFileLimit limit(1024);
  ASSERT_TRUE(limit.Set());
  for (const bool wholeSave : {false, true}) {
    SCOPED_TRACE(wholeSave ? "the whole save" : "the pixel-data pass");
    if (wholeSave) {
      // The images as they were, without their index.
      for (int i = 0; i < kImages; ++i) Image("im" + std::to_string(i) + ".dcm", "1.2.3.4.1.1", i + 1, i * 2.0);
    }
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
    EXPECT_TRUE(wholeSave ? set.SaveWithImages() : set.BuildPrivatePixelDataInfo()) << set.GetLastError();
    EXPECT_EQ(indexed(), kImages);
  }
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // the old images go behind the save
  EXPECT_EQ(FilesBelow(folder_).size(), kImages + 1u) << "the images and the DICOMDIR, nothing left beside";
}

// The pixel-data pass killed with SIGKILL at a drawn point, 16 times (60 in the long sweep):
// while it writes its temporaries (after the k-th one) or while a batch replaces the images
// (before the k-th rename). Batches of 8 images, so that from the second batch on the temporaries are written
// over the files the batch before replaced. Every image is then byte for byte its original or
// its indexed form, and it exists.
TEST_F(FileSet, PixelDataPassKilledAnywhereLeavesEachImageWhole) {
  constexpr int kImages = 24;
  for (int i = 0; i < kImages; ++i) Image("im" + std::to_string(i) + ".dcm", "1.2.3.4.1.1", i + 1, i * 2.0);
  std::map<std::string, std::string> original;
  for (const std::string& name : FilesBelow(folder_)) original[name] = ReadAll(folder_ / name);
  // The indexed form of each image, from a pass that was not killed.
  const fs::path indexedFolder = root_ / "indexed";
  fs::copy(folder_, indexedFolder, fs::copy_options::recursive);
  {
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(indexedFolder.string(), false));
    ASSERT_TRUE(set.BuildPrivatePixelDataInfo()) << set.GetLastError();
  }
  std::map<std::string, std::string> indexed;
  for (const auto& [name, bytes] : original) {
    indexed[name] = ReadAll(indexedFolder / name);
    ASSERT_NE(indexed[name], bytes) << name;
  }

  std::mt19937 random(vistrel_tests::KillSeed(20261212));
  int partWay = 0;
  const int runs = vistrel_tests::KillRounds(16);
  for (int run = 0; run < runs; ++run) {
    const int point = static_cast<int>(random() % (2 * kImages));
    SCOPED_TRACE("run " + std::to_string(run) + ", point " + std::to_string(point));
    for (const auto& [name, bytes] : original) std::ofstream(folder_ / name, std::ios::binary) << bytes;
    const pid_t child = fork();
    if (child == 0) {
      auto count = std::make_shared<std::atomic<int>>(0);
      auto killAt = [count](int at) {
        if (count->fetch_add(1) == at) ::raise(SIGKILL);
      };
      TanCommitBatch::FFileLimit = 8;
      if (point < kImages)
        TanDicomFileObject::FWriteFaultHook = [=](uint64_t) {
          killAt(point);
          return true;
        };
      else
        TanCommitBatch::FBeforeRename = [=] { killAt(point - kImages); };
      TanDicomFileSet set;
      _exit(set.BuildFromFolder(folder_.string(), false) && set.BuildPrivatePixelDataInfo() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    int replaced = 0;
    for (const auto& [name, bytes] : original) {
      ASSERT_TRUE(fs::exists(folder_ / name)) << name;
      const std::string now = ReadAll(folder_ / name);
      EXPECT_TRUE(now == bytes || now == indexed[name]) << name;
      replaced += now == indexed[name];
    }
    if (replaced > 0 && replaced < kImages) ++partWay;
    // Besides the images, only the killed writer's recorded temporaries, which the clean-up of
    // the next start removes.
    for (const std::string& name : FilesBelow(folder_)) {
      if (original.count(name) == 0) {
        EXPECT_TRUE(platform::HasWriterTemporaryToken(fs::path(name).filename().string())) << name;
      }
    }
    platform::RemoveEndedWritersTemporaries();
    for (const std::string& name : FilesBelow(folder_)) EXPECT_EQ(original.count(name), 1u) << name;
  }
  EXPECT_GT(partWay, 0);  // some kills fell among the renames
}

namespace {

// The folder's files as they are now (a link or anything else but a plain file by its kind).
std::map<std::string, std::string> FolderState(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    if (e.is_symlink()) files[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_fifo()) files[name] = "fifo";
    else if (e.is_regular_file()) files[name] = ReadAll(e.path());
  }
  return files;
}

}  // namespace

// A folder's save of 50 images killed during its swaps (before the first exchange, after 1, 26
// or all 50 images, and once the DICOMDIR is in place too): the next start's clean-up finds
// the batch's record and puts the folder back as it was (a mix), or completes it (all
// replaced); the originals a mix needs are never removed, no temporary is left, and a save
// cut short after it had replaced something is told once.
TEST_F(FileSet, AFolderSaveKilledDuringItsSwapsIsSettledByTheNextStart) {
  constexpr int kImages = 50;
  for (int i = 0; i < kImages; ++i) Image("im" + std::to_string(100 + i) + ".dcm", "1.2.3.4.1.1", i + 1, i * 2.0);
  const std::map<std::string, std::string> original = FolderState(folder_);
  const fs::path savedFolder = root_ / "saved";
  fs::copy(folder_, savedFolder, fs::copy_options::recursive);
  {
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(savedFolder.string(), false));
    ASSERT_TRUE(set.SaveWithImages()) << set.GetLastError();
  }
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));
  std::map<std::string, std::string> saved = FolderState(savedFolder);
  saved.erase("DICOMDIR");  // its Media Storage SOP Instance UID is new with each write

  const struct {
    const char* what;
    int killBeforeExchange;  // 0: after the last one
    bool completed;
    bool told;
  } cases[] = {
      {"before the first exchange", 1, false, false}, {"after one image", 2, false, true},
      {"after 26 images", 27, false, true},           {"after 50 images", 51, false, true},
      {"after the DICOMDIR", 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::copy(root_ / "saved", folder_, fs::copy_options::recursive);  // the folders
    for (const auto& [name, bytes] : original) std::ofstream(folder_ / name, std::ios::binary) << bytes;
    fs::remove(folder_ / "DICOMDIR");
    ASSERT_EQ(FolderState(folder_), original);
    const pid_t child = fork();
    if (child == 0) {
      auto count = std::make_shared<std::atomic<int>>(0);
      TanCommitBatch::FBeforeRename = [count, at = c.killBeforeExchange] {
        if (count->fetch_add(1) + 1 == at) ::raise(SIGKILL);
      };
      if (c.killBeforeExchange == 0) TanCommitBatch::FAfterExchanges = [] { ::raise(SIGKILL); };
      TanDicomFileSet set;
      _exit(set.BuildFromFolder(folder_.string(), false) && set.SaveWithImages() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    platform::RemoveEndedWritersTemporaries();  // the next start of any of the programs
    std::map<std::string, std::string> now = FolderState(folder_);
    EXPECT_EQ(now.count("DICOMDIR"), c.completed ? 1u : 0u);
    now.erase("DICOMDIR");
    EXPECT_TRUE(now == (c.completed ? saved : original)) << "a mix of old and new images is left";
    const std::vector<std::string> told = platform::TakeWriterNotices();
    ASSERT_EQ(told.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_NE(told[0].find(fs::canonical(folder_).string()), std::string::npos) << told[0];
    }
    EXPECT_TRUE(platform::TakeWriterNotices().empty()) << "told once";
  }
}

// An image that another program changes between the save's read and its swap (rewritten in
// place or by a new file, a link or a FIFO put at its name) is not written over: the save stops
// there, names the file, and every file is as it was (that one as the other program left it).
// That holds as well for a change while its new file is written, and for one in the last
// moment, after the save's last look at the image and right before its swap.
TEST_F(FileSet, AFolderSaveStopsAtAnImageChangedSinceItWasRead) {
  for (int i = 0; i < 6; ++i) Image("im" + std::to_string(i) + ".dcm", "1.2.3.4.1.1", i + 1, i * 2.0);
  const std::map<std::string, std::string> original = FolderState(folder_);
  const fs::path changed = folder_ / "im4.dcm";
  const struct {
    const char* what;
    std::function<void()> change;
    std::string left;
  } cases[] = {
      {"rewritten in place", [&] { std::ofstream(changed, std::ios::binary | std::ios::app) << "more"; },
       original.at("im4.dcm") + "more"},
      {"rewritten by a new file",
       [&] {
         std::ofstream(folder_ / "new.part", std::ios::binary) << "another program's";
         fs::rename(folder_ / "new.part", changed);
       },
       "another program's"},
      {"a link",
       [&] {
         fs::remove(changed);
         fs::create_symlink(root_ / "elsewhere", changed);
       },
       "link to " + (root_ / "elsewhere").string()},
      {"a FIFO",
       [&] {
         fs::remove(changed);
         ::mkfifo(changed.c_str(), 0600);
       },
       "fifo"},
  };
  enum class When { WhileWritten, BeforeTheLook, LastMoment };
  for (const When when : {When::WhileWritten, When::BeforeTheLook, When::LastMoment})
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(when == When::WhileWritten    ? "while its new file is written"
                 : when == When::BeforeTheLook ? "before the look"
                                               : "after the last look");
    fs::remove(changed);
    for (const auto& [name, bytes] : original) std::ofstream(folder_ / name, std::ios::binary) << bytes;
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false));
    std::atomic<int> calls{0};
    if (when == When::WhileWritten) {
      // The images are given to the writers in instance order, im4 fifth; the writers are other
      // threads, several at once, so the change may come while im4 or a neighbour is written.
      TanDicomFileObject::FWriteFaultHook = [&](uint64_t) {
        if (++calls == 5) c.change();
        return true;
      };
    } else if (when == When::LastMoment) {
      TanCommitBatch::FBeforeExchange = [&](const std::string& target) {
        if (target.ends_with("/im4.dcm")) c.change();
      };
    } else {
      TanCommitBatch::FBeforeRename = [&] {
        if (++calls == 2) c.change();  // one image is replaced already; im4 comes later
      };
    }
    EXPECT_FALSE(set.SaveWithImages());
    TanDicomFileObject::FWriteFaultHook = nullptr;
    TanCommitBatch::FBeforeRename = nullptr;
    TanCommitBatch::FBeforeExchange = nullptr;
    EXPECT_NE(set.GetLastError().find("im4.dcm"), std::string::npos) << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("No file was changed."), std::string::npos) << set.GetLastError();
    std::map<std::string, std::string> expected = original;
    expected["im4.dcm"] = c.left;
    EXPECT_EQ(FolderState(folder_), expected);
  }
}

// A file that is no image but was given a Patient ID goes into the save's batch as an image does:
// it is swapped only while it is still the file read. Another program's change to it (while the
// save read it, before the swap's look at it, or in the last moment before its swap) stops the
// save, which names it: every file is as it was, that one as the other program left it. Left
// alone, it gets its Patient ID with the save.
TEST_F(FileSet, AFolderSaveStopsAtAnotherObjectChangedSinceItWasRead) {
  Image("im1.dcm", "1.2.3.4.1.1", 1, 0.0);
  Image("im2.dcm", "1.2.3.4.1.1", 2, 2.0);
  TestImage key;
  key.patientID = "";  // given one by the file set, written with the save
  key.sopClass = "1.2.840.10008.5.1.4.1.1.88.59";  // key object selection
  key.modality = "KO";
  key.seriesUID = "1.2.3.4.1.9";
  key.sopInstance = "1.2.3.4.1.9.1";
  ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / "ko.dcm").string(), key));
  const std::map<std::string, std::string> original = FolderState(folder_);
  const fs::path changed = folder_ / "ko.dcm";
  const auto change = [&] { std::ofstream(changed, std::ios::binary | std::ios::app) << "more"; };
  const auto restore = [&] {
    fs::remove(folder_ / "DICOMDIR");
    for (const auto& [name, bytes] : original) std::ofstream(folder_ / name, std::ios::binary) << bytes;
  };
  enum class When { WhileRead, BeforeTheLook, LastMoment };
  const struct {
    const char* what;
    When when;
  } cases[] = {
      {"while the save read it", When::WhileRead},
      {"before the swap's look", When::BeforeTheLook},
      {"after the last look, right before its swap", When::LastMoment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restore();
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
    ASSERT_EQ(set.GetDicomDir()->DirectoryInfo().Tree().PendingPatientIDs().size(), 1u);
    std::atomic<int> calls{0};
    // The batch holds the two images first, then the key object, then the DICOMDIR: one write
    // and one swap each.
    if (c.when == When::WhileRead) {
      TanDicomFileObject::FWriteFaultHook = [&](uint64_t) {
        if (++calls == 3) change();
        return true;
      };
    } else if (c.when == When::BeforeTheLook) {
      TanCommitBatch::FBeforeRename = [&] {
        if (++calls == 3) change();
      };
    } else {
      TanCommitBatch::FBeforeExchange = [&](const std::string& target) {
        if (target.ends_with("/ko.dcm")) change();
      };
    }
    EXPECT_FALSE(set.SaveWithImages());
    TanDicomFileObject::FWriteFaultHook = nullptr;
    TanCommitBatch::FBeforeRename = nullptr;
    TanCommitBatch::FBeforeExchange = nullptr;
    EXPECT_NE(set.GetLastError().find("ko.dcm"), std::string::npos) << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("changed by another program"), std::string::npos) << set.GetLastError();
    EXPECT_NE(set.GetLastError().find("No file was changed."), std::string::npos) << set.GetLastError();
    std::map<std::string, std::string> expected = original;
    expected["ko.dcm"] += "more";
    EXPECT_EQ(FolderState(folder_), expected);
  }
  restore();
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
  EXPECT_TRUE(set.SaveWithImages()) << set.GetLastError();
  ASSERT_TRUE(TanCommitBatch::WaitForOldFiles(std::chrono::minutes(1)));  // before the folder goes
  TanDicomFileObject saved;
  ASSERT_EQ(saved.LoadFromFile(changed.string(), false), "");
  ASSERT_NE(saved.FDataSet.Find(tag::PatientID), nullptr);
  EXPECT_FALSE(saved.FDataSet.Find(tag::PatientID)->GetString().empty());
}

// A shared folder whose file system refuses the folder's lock, where another user made the lock
// file and left it closed to this one: the save is refused with the system's reason, never told
// that another program is writing the file set, and nothing changes. This user is a child process
// with the unprivileged ids 65534 (nobody, nogroup).
TEST_F(FileSet, AFolderSaveRefusedItsLockFileSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  Image("im1.dcm", "1.2.3.4.1.1", 1, 0.0);
  for (const fs::path& folder : {root_, folder_}) fs::permissions(folder, fs::perms(0777));
  const fs::path lockFile = folder_ / platform::kFolderLockFile;
  std::ofstream{lockFile};
  fs::permissions(lockFile, fs::perms(0600));  // another user's, as an earlier version made it
  const std::map<std::string, std::string> original = FolderState(folder_);
  platform::lock_detail::FolderLockCallSlot().store([](int, int) {
    errno = EBADF;  // as NFS answers
    return -1;
  });
  // The second user's own state folder, where its save's records are kept (a save is refused
  // without them before its lock is asked for).
  const fs::path state = root_ / "state";
  fs::create_directory(state);
  ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0);
  fs::permissions(state, fs::perms(0700));
  TanDicomFileSet set;
  ASSERT_TRUE(set.BuildFromFolder(folder_.string(), false)) << set.GetLastError();
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(told[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    // The child runs alone: its environment changes while no other thread reads it.
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    const bool saved = set.SaveWithImages();
    const std::string text = set.GetLastError();
    const bool written = ::write(told[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(saved ? 11 : written ? 0 : 12);
  }
  ::close(told[1]);
  std::string text;
  char chunk[256];
  for (ssize_t got; (got = ::read(told[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  ::close(told[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  platform::lock_detail::FolderLockCallSlot().store(nullptr);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " (10: no second user; 11: saved)";
  EXPECT_EQ(text.find("Another program"), std::string::npos) << text;
  EXPECT_NE(text.find(lockFile.string()), std::string::npos) << text;
  EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
  EXPECT_NE(text.find("No file was changed."), std::string::npos) << text;
  EXPECT_EQ(FolderState(folder_), original);
}
