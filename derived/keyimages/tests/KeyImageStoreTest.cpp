// The key-image operations over a file set of pydicom's CT_small and MR_small: key images made
// from capture blocks start and join the study's key-image series as transient files of the
// run's folder, are read back by path, marked, discarded and taken back with the later ones
// renumbered; a renumbering whose write fails leaves the file, and its record, as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "derived/capture/TgbSCDataReader.h"
#include "derived/keyimages/KeyImageFiles.h"
#include "derived/keyimages/KeyImageStore.h"
#include "derived/tests/DerivedFilesTest.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/files/FileAttributes.h"

namespace fs = std::filesystem;
using namespace ORN_dicom;
using namespace ORN_key_images;

namespace {

using Bytes = std::vector<uint8_t>;

// A 16 x 16 grey block of the engine naming one source image.
Bytes GreyBlock(const std::string& classUid, const std::string& instanceUid, uint8_t shade) {
  ORN_image::TgbSCHeader h{};
  h.Rows = h.Columns = 16;
  h.SamplesPerPixel = 1;
  h.BitsAllocated = h.BitsStored = 8;
  h.LargestValue = 255;
  std::strncpy(h.PhotometricInterpretation, "MONOCHROME2", sizeof h.PhotometricInterpretation - 1);
  h.RowSpacing = h.ColumnSpacing = 0.5;
  const int32_t n = 1;
  ORN_image::TgbSCImageID id{};
  std::strncpy(id.SOPClassUID, classUid.c_str(), 64);
  std::strncpy(id.SOPInstanceUID, instanceUid.c_str(), 64);
  // Sized once and filled in place (inserts after a copy, inlined, make gcc 12 warn falsely of
  // copies out of bounds inside std::vector).
  Bytes block(sizeof h + 4 + sizeof id + 256);
  std::memcpy(block.data(), &h, sizeof h);
  std::memcpy(block.data() + sizeof h, &n, 4);
  std::memcpy(block.data() + sizeof h + 4, &id, sizeof id);
  uint8_t* pixel = block.data() + sizeof h + 4 + sizeof id;
  for (int i = 0; i < 256; ++i) pixel[i] = uint8_t(i == 0 ? 0 : i == 255 ? 255 : shade);
  return block;
}

std::string InstanceNumberOf(const std::string& path) {
  TanDicomFileObject file;
  if (!file.LoadHeaderFromFile(path, false).empty()) return "<unreadable>";
  iDDE* e = file.FDataSet.Find(tag::InstanceNumber);
  return e ? e->GetString() : "<absent>";
}

class KeyImageStore : public derived_testing::DerivedFilesTest {
 protected:
  void SetUp() override {
    MakeSources("vistrel_kis", "capture/tests/make_sources.py");
    run_ = (folder_ / "temp" / OwnProcessFolderName()).string();
    fs::create_directories(run_);
    // The CT's stack.
    auto& patients = set_->GetDicomDir()->Patients();
    for (int32_t p = 0; p < patients.Count(); ++p)
      for (int32_t s = 0; s < patients[p]->FStudies.Count(); ++s)
        for (int32_t r = 0; r < patients[p]->FStudies[s]->FSeries.Count(); ++r) {
          TanSeriesIE* series = patients[p]->FStudies[s]->FSeries[r];
          if (series->GetModality() != "CT") continue;
          at_ = {p, s, r, 0};
          ctClass_ = series->FImages[0]->GetReferencedSOPClassUID();
          ctInstance_ = series->FImages[0]->GetReferencedSOPInstanceUID();
        }
    ASSERT_TRUE(at_.Known());
  }

  TanStudyIE& Study() { return *set_->GetDicomDir()->Patients()[at_.Patient]->FStudies[at_.Study]; }
  TanSeriesIE& KeySeries() { return *Study().FSeries[Study().FindKeyImageSeries()]; }

  // Makes a key image of the CT; its path.
  std::string Add(TanKeyImageStore& store, uint8_t shade, uint8_t* created = nullptr, int32_t* position = nullptr) {
    const Bytes block = GreyBlock(ctClass_, ctInstance_, shade);
    uint8_t newSeries = 0;
    int32_t at = -1;
    std::string path;
    EXPECT_EQ(store.Create(*set_, at_, block.data(), int64_t(block.size()), run_, newSeries, at, nullptr, &path),
              TKeyImageError::None);
    if (created) *created = newSeries;
    if (position) *position = at;
    return path;
  }

  std::string run_;
  ORN_image::TStackPosition at_;
  std::string ctClass_, ctInstance_;
};

TEST_F(KeyImageStore, KeyImagesStartTheSeriesThenJoinItAsTransientFilesOfTheRun) {
  TanKeyImageStore store;
  uint8_t created = 0;
  int32_t position = -1;
  const std::string first = Add(store, 40, &created, &position);
  EXPECT_EQ(created, 1);
  // The series before the key-image series hold this many stacks.
  int32_t before = 0;
  for (int32_t i = 0; i < Study().FindKeyImageSeries(); ++i) before += Study().FSeries[i]->Stacks().Count();
  EXPECT_EQ(position, before);
  const std::string second = Add(store, 80, &created, &position);
  EXPECT_EQ(created, 0);
  for (const std::string& path : {first, second}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(run_));
    EXPECT_TRUE(IsTransientKeyImage(path));
  }
  ASSERT_EQ(KeySeries().FImages.Count(), 2);
  EXPECT_EQ(KeySeries().Stacks().Count(), 1);
  // The stack reads its images by their own paths.
  std::string uid, path;
  const int32_t keySeries = Study().FindKeyImageSeries();
  ASSERT_TRUE(TanKeyImageStore::GetStackImageKeys(*set_, at_.Patient, at_.Study, keySeries, 0, 1, uid, path));
  EXPECT_TRUE(path == first || path == second) << path;
  EXPECT_FALSE(TanKeyImageStore::GetStackImageKeys(*set_, at_.Patient, at_.Study, keySeries, 0, 2, uid, path));
  EXPECT_FALSE(TanKeyImageStore::GetStackImageKeys(*set_, at_.Patient, at_.Study, keySeries, 1, 0, uid, path));
  ExpectChecked(first, [] {
    Bytes pixels(256, 40);
    // Rows come bottom-up in the block: the first sample ends in the last row.
    pixels[240] = 0;
    pixels[15] = 255;
    return pixels;
  }());

  // Marked for saving, they no longer count as transient; discarding leaves them alone.
  EXPECT_EQ(TanKeyImageStore::MarkStackForSaving(*set_, at_.Patient, at_.Study, keySeries, 0), 2);
  for (const std::string& path : {first, second}) EXPECT_FALSE(IsTransientKeyImage(path)) << path;
  EXPECT_EQ(TanKeyImageStore::DiscardTransient(run_), 0);
  EXPECT_EQ(platform::GetFileAttributes(first), platform::attr::ReadOnly | platform::attr::Archive);
}

TEST_F(KeyImageStore, UnusableFoldersPositionsAndComponentsWriteNothing) {
  const Bytes block = GreyBlock(ctClass_, ctInstance_, 1);
  uint8_t created = 0;
  int32_t position = -1;
  // First, while no other maker lives: a maker is made only with the component loaded.
  {
    TanKeyImageStore without("NoSuchUidsmith.dll");
    std::string why;
    EXPECT_EQ(without.Create(*set_, at_, block.data(), int64_t(block.size()), run_, created, position, &why),
              TKeyImageError::UidGeneration);
  }
  TanKeyImageStore store;
  EXPECT_EQ(store.Create(*set_, at_, block.data(), int64_t(block.size()), "", created, position),
            TKeyImageError::TempFolder);
  ORN_image::TStackPosition unknown = at_;
  unknown.Stack = -1;
  EXPECT_EQ(store.Create(*set_, unknown, block.data(), int64_t(block.size()), run_, created, position),
            TKeyImageError::Saving);
  EXPECT_EQ(store.Create(*set_, at_, block.data(), 10, run_, created, position), TKeyImageError::Saving);
  EXPECT_TRUE(fs::is_empty(run_));
  EXPECT_EQ(position, -1);
  EXPECT_EQ(Study().FindKeyImageSeries(), -1);
}

TEST_F(KeyImageStore, RemovingTheSecondOfThreeRenumbersTheThirdOnly) {
  TanKeyImageStore store;
  const std::string first = Add(store, 10), second = Add(store, 20), third = Add(store, 30);
  ASSERT_EQ(InstanceNumberOf(third), "3");
  const std::string secondUid = KeySeries().FImages[1]->GetReferencedSOPInstanceUID();
  // The first is no longer transient (marked for saving): it keeps its number and file.
  ASSERT_TRUE(MarkForSaving(first));
  ASSERT_TRUE(TanKeyImageStore::Remove(*set_, secondUid));
  EXPECT_FALSE(fs::exists(second));
  ASSERT_EQ(KeySeries().FImages.Count(), 2);
  EXPECT_EQ(InstanceNumberOf(third), "2");
  EXPECT_EQ(KeySeries().FImages[1]->GetInstanceNumber(), 2);
  EXPECT_TRUE(IsTransientKeyImage(third));
  EXPECT_EQ(InstanceNumberOf(first), "1");
  EXPECT_EQ(platform::GetFileAttributes(first), platform::attr::ReadOnly | platform::attr::Archive);
  // Nothing but the two key images is left in the run's folder (no temporary of the rewrite).
  EXPECT_EQ(std::distance(fs::directory_iterator(run_), fs::directory_iterator()), 2);
  EXPECT_FALSE(TanKeyImageStore::Remove(*set_, secondUid));  // gone already
  EXPECT_FALSE(TanKeyImageStore::Remove(*set_, "1.2.3.4"));
}

// Only a transient key image is removed: an image of the user's file set, a key image marked for
// saving and a link in a key image's place are refused, and their files and records stay.
TEST_F(KeyImageStore, OnlyATransientKeyImageIsRemoved) {
  TanKeyImageStore store;
  const std::string marked = Add(store, 10), linked = Add(store, 20);
  ASSERT_TRUE(MarkForSaving(marked));
  std::string ctUid, ctPath;
  ASSERT_TRUE(TanKeyImageStore::GetStackImageKeys(*set_, at_.Patient, at_.Study, at_.Series, 0, 0, ctUid, ctPath));
  const std::string markedUid = KeySeries().FImages[0]->GetReferencedSOPInstanceUID();
  const std::string linkedUid = KeySeries().FImages[1]->GetReferencedSOPInstanceUID();
  fs::remove(linked);
  fs::create_symlink(ctPath, linked);
  struct Case {
    const char* name;
    std::string uid, path;
  } cases[] = {
      {"the user's image", ctUid, ctPath},
      {"marked for saving", markedUid, marked},
      {"a link", linkedUid, linked},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(TanKeyImageStore::Remove(*set_, c.uid)) << c.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(c.path))) << c.name;
    int32_t image = -1, series = -1, study = -1, patient = -1;
    TanIEKind kind{};
    EXPECT_TRUE(set_->FindInstance(c.uid, &image, &series, &study, &patient, &kind)) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_TRUE(fs::is_regular_file(ctPath));
}

TEST_F(KeyImageStore, AFailedRenumberingWriteLosesNothing) {
  TanKeyImageStore store;
  const std::string first = Add(store, 10), second = Add(store, 20);
  const auto before = fs::file_size(second);
  TanDicomFileObject::FWriteFaultHook = [](uint64_t) { return false; };
  EXPECT_FALSE(RenumberKeyImage(second, 7));
  TanDicomFileObject::FWriteFaultHook = nullptr;
  EXPECT_EQ(InstanceNumberOf(second), "2");
  EXPECT_EQ(fs::file_size(second), before);
  EXPECT_TRUE(IsTransientKeyImage(second));
  EXPECT_EQ(std::distance(fs::directory_iterator(run_), fs::directory_iterator()), 2);
  // Removing the first then fails at the renumbering of the second, which stays whole.
  TanDicomFileObject::FWriteFaultHook = [](uint64_t) { return false; };
  EXPECT_FALSE(TanKeyImageStore::Remove(*set_, KeySeries().FImages[0]->GetReferencedSOPInstanceUID()));
  TanDicomFileObject::FWriteFaultHook = nullptr;
  EXPECT_EQ(InstanceNumberOf(second), "2");
  EXPECT_TRUE(IsTransientKeyImage(second));
  // The record in memory keeps the number its file still holds.
  ASSERT_EQ(KeySeries().FImages.Count(), 1);
  EXPECT_EQ(KeySeries().FImages[0]->GetInstanceNumber(), 2);
}

}  // namespace
