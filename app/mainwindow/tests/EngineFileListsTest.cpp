/*
 * Checks the image, frame and presentation-state lists, and the stack key, that
 * FillEngineFileLists produces for one stack, and which absolute IDs OwnKeyImagePath accepts. The
 * fixture writes five real images to a temporary folder, builds a file set from them and appends a
 * hand-made stack after the formed ones. Tests go through Fill, which gathers the streams into
 * strings, and compare these with golden files or with the untouched starting values. Cases that
 * need a spoiled folder or record change the fixture after SetUp and before Fill.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "app/mainwindow/EngineFileLists.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/testing/TestImages.h"
#include "tests/tools/ReadAll.h"

using namespace ORN_dicom;
namespace fs = std::filesystem;

namespace {

// Golden files hold @FOLDER@ where the run's random folder belongs; 8 is the length of that
// placeholder. The search restarts at the beginning after each replacement, so the folder's own
// name must not contain the placeholder. An empty text counts as a failure, which also reports a
// golden file that could not be read.
std::string Golden(const std::string& name, const std::string& folder) {
  std::string text = vistrel_tests::ReadAll(fs::path(ENGINE_LISTS_GOLDEN) / name);
  EXPECT_FALSE(text.empty()) << name;
  for (size_t at; (at = text.find("@FOLDER@")) != std::string::npos;) text.replace(at, 8, folder);
  return text;
}

// A file set of five images of one series, built from a folder, with one stack made by hand
// (order, frames and presentation states chosen to reach every rule of the lists) after the
// stacks the file set formed itself.
class EngineFileLists : public ::testing::Test {
 protected:
  // Also called by hand, once for each refused case, so it has to work repeatedly on the same
  // fixture object. The random number gives every call its own pair of folders. The stacks must be
  // formed before the hand-made one is appended, as the tests rely on it being last.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("engine_lists_" + std::to_string(std::random_device{}()));
    outside_ = folder_.string() + "_outside";
    fs::remove_all(folder_);
    fs::remove_all(outside_);
    fs::create_directories(outside_);
    fs::create_directories(folder_ / "DICOM");
    const char* names[] = {"DICOM/IM1", "DICOM/IM2", "DICOM/IM3", "IM0", "KEY1.ornkitmp"};
    for (int i = 0; i < 5; ++i) {
      ORN_dicom::testing::TestImage image;
      image.seriesUID = "1.2.3.1";
      image.sopInstance = "1.2.3.1." + std::to_string(i + 1);
      image.instanceNumber = i + 1;
      // Each image gets its own place along z, from 0 to 4, besides its own UID and number.
      image.position = std::vector<double>{0, 0, static_cast<double>(i)};
      ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / names[i]).string(), image));
    }
    ASSERT_TRUE(fileSet_.BuildFromFolder(folder_.string(), false)) << fileSet_.GetLastError();
    ASSERT_TRUE(fileSet_.BuildStacks(true)) << fileSet_.GetLastError();
    ASSERT_EQ(fileSet_.GetFolderWithSeparator(), folder_.string() + "/");

    series_ = fileSet_.GetDicomDir()->Patients().At(0)->FStudies.At(0)->FSeries.At(0);
    ASSERT_EQ(series_->FImages.Count(), 5);
    // Counted before the hand-made stack is appended, so the count is also that stack's index.
    // With one formed stack it is 1: index 0 is the formed stack, 1 the hand-made one and 2 the
    // first index outside.
    builtStacks_ = series_->Stacks().Count();
    ASSERT_GE(builtStacks_, 1);

    auto state = [&](const char* id) {
      auto record = series_->FPresentations.Append(ntl::auto_ptr<TanPresentationIE>(new TanPresentationIE(nullptr)));
      record->SetReferencedFileID(id);
    };
    state("PR\\PS1");
    // From PR the first step up reaches the file set's folder and the second leaves it, so this ID
    // names something beside the folder.
    state("PR\\..\\..\\ESCAPE");

    stack_ = series_->Stacks().Append(ntl::auto_ptr<TanPrivateIE>(new TanPrivateIE(nullptr)));
    // The order differs from that in which the files were written, and the frame numbers vary, so
    // a list in series order or with frames paired to the wrong images can't match the golden
    // bytes.
    const std::pair<const char*, int32_t> order[] = {
        {"DICOM\\IM3", -1}, {"DICOM\\IM1", 2}, {"IM0", 0}, {"KEY1.ornkitmp", -1}, {"DICOM\\IM2", 7}};
    for (int32_t j = 0; j < 5; ++j) {
      // The stack stores positions in the series, not IDs. They are looked up, so the fixture
      // doesn't depend on the order in which the file set took in the files.
      stack_->SetStackImageIndex(j, static_cast<uint16_t>(ImageIndex(order[j].first)));
      stack_->SetStackFrameNumber(j, order[j].second);
    }
    ASSERT_TRUE(stack_->AddPresentationRef(0, 0));
    ASSERT_TRUE(stack_->AddPresentationRef(0, 1));
    // Points past the two states appended above.
    ASSERT_TRUE(stack_->AddPresentationRef(0, 9));
    // The key test needs a stack that starts without a key.
    ASSERT_EQ(stack_->GetStackKey(), "");
  }
  void TearDown() override {
    fs::remove_all(folder_);
    fs::remove_all(outside_);
  }

  // Expects the ID as the record holds it, with backslashes. An unknown ID fails the test but
  // still returns 0, so the caller goes on with the first image.
  int32_t ImageIndex(const std::string& id) {
    for (int32_t i = 0; i < series_->FImages.Count(); ++i)
      if (series_->FImages.At(i)->GetReferencedFileID() == id) return i;
    ADD_FAILURE() << "no image " << id;
    return 0;
  }

  struct Lists {
    bool ok;
    std::string images, states, frames, key;
  };
  // The key starts as "before", so a caller can tell whether it was written. A null file set
  // stands for the fixture's own; the test of a real null therefore calls FillEngineFileLists
  // directly.
  Lists Fill(int32_t stack, bool lossy, TanDicomFileSet* fileSet = nullptr) {
    std::ostringstream images, states, frames;
    Lists lists;
    lists.key = "before";
    lists.ok = vistrel_main::FillEngineFileLists(fileSet ? fileSet : &fileSet_, 0, 0, 0, stack, lossy, images,
                                                 states, frames, lists.key);
    lists.images = images.str();
    lists.states = states.str();
    lists.frames = frames.str();
    return lists;
  }

  fs::path folder_, outside_;
  TanDicomFileSet fileSet_;
  TanSeriesIE* series_ = nullptr;
  TanPrivateIE* stack_ = nullptr;
  int32_t builtStacks_ = 0;
};

TEST_F(EngineFileLists, ListsAreTheHandMadeBytes) {
  const std::string folder = folder_.string();
  for (bool lossy : {false, true}) {
    const Lists lists = Fill(builtStacks_, lossy);
    ASSERT_TRUE(lists.ok);
    // Only the image list has a lossy variant; frames and states must be the same bytes in both
    // passes.
    EXPECT_EQ(lists.images, Golden(lossy ? "images-lossy.bin" : "images.bin", folder)) << "lossy " << lossy;
    EXPECT_EQ(lists.frames, Golden("frames.bin", folder));
    EXPECT_EQ(lists.states, Golden("presentation-states.bin", folder));
  }
}

TEST_F(EngineFileLists, AStackWithoutKeyKeepsTheKeyItIsGiven) {
  const Lists first = Fill(builtStacks_, false);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.key.size(), 36u) << first.key;
  EXPECT_EQ(stack_->GetStackKey(), first.key);
  // A second fill has to find the key stored in the stack by the first instead of making another.
  EXPECT_EQ(Fill(builtStacks_, false).key, first.key);

  // A formed stack has its key already, and without presentation states its list is one NUL.
  const std::string formedKey = series_->Stacks().At(0)->GetStackKey();
  // Index 0 is a formed stack, since the hand-made one comes after them.
  const Lists formed = Fill(0, false);
  ASSERT_TRUE(formed.ok);
  EXPECT_EQ(formed.key, formedKey);
  EXPECT_EQ(formed.states, Golden("empty.bin", folder_.string()));
  EXPECT_EQ(formed.images.back(), '\0');
}

TEST_F(EngineFileLists, RefusedStacksWriteNothing) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"an image ID that climbs out", [&] { series_->FImages.At(ImageIndex("IM0"))->SetReferencedFileID("..\\..\\etc\\passwd"); }},
      {"an absolute image ID", [&] { series_->FImages.At(ImageIndex("IM0"))->SetReferencedFileID("\\etc\\passwd"); }},
      {"an image index outside the series", [&] { stack_->SetStackImageIndex(1, 200); }},
      {"an image that is a link out of the folder",
       [&] {
         // The link leads to a complete copy of the image, so the refusal comes from where the
         // file lies and not from a missing or broken one.
         fs::copy_file(folder_ / "IM0", outside_ / "IM0");
         fs::remove(folder_ / "IM0");
         fs::create_symlink(outside_ / "IM0", folder_ / "IM0");
       }},
      {"an image in a folder linked out of the folder",
       [&] {
         // The image itself is an ordinary file here and only its parent folder is a link, so
         // checking the last part of the path would not be enough.
         fs::rename(folder_ / "DICOM", outside_ / "DICOM");
         fs::create_directory_symlink(outside_ / "DICOM", folder_ / "DICOM");
       }},
      {"an image that is a FIFO",
       [&] {
         // Opening a FIFO for reading normally blocks until a writer appears, so code that simply
         // opened the image could hang here.
         fs::remove(folder_ / "IM0");
         ASSERT_EQ(std::system(("mkfifo '" + (folder_ / "IM0").string() + "'").c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh folder and file set, so one spoiling can't cause the next
    // refusal. The lambdas reach the fixture's members by reference and thus see the renewed ones.
    TearDown();
    fileSet_.Close();
    SetUp();
    c.spoil();
    const Lists lists = Fill(builtStacks_, false);
    EXPECT_FALSE(lists.ok) << c.what;
    // The joined text is empty only if all three lists are.
    EXPECT_EQ(lists.images + lists.states + lists.frames, "") << c.what;
    EXPECT_EQ(lists.key, "before") << c.what;
  }
}

// A presentation state the file set's passes would not open is left out of its list.
TEST_F(EngineFileLists, PresentationStateLinkedOutOfTheFolderIsLeftOut) {
  std::ofstream(outside_ / "PS1") << "outside";
  fs::create_directories(folder_ / "PR");
  fs::create_symlink(outside_ / "PS1", folder_ / "PR" / "PS1");
  const Lists lists = Fill(builtStacks_, false);
  ASSERT_TRUE(lists.ok);
  // No reference survives: PS1 is a link out of the folder, the second state climbs out and index
  // 9 has no state. What remains is the single NUL of an empty list.
  EXPECT_EQ(lists.states, std::string(1, '\0'));
}

TEST_F(EngineFileLists, NoOpenFileSetAndIndexesOutsideTheSets) {
  TanDicomFileSet none;
  const Lists closed = Fill(0, false, &none);
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.images + closed.states + closed.frames, "");
  std::ostringstream a, b, c;
  std::string key;
  EXPECT_FALSE(vistrel_main::FillEngineFileLists(nullptr, 0, 0, 0, 0, false, a, b, c, key));
  // A stack index past the end throws, while a file set that isn't open gives false.
  EXPECT_THROW(Fill(builtStacks_ + 1, false), std::out_of_range);
  fileSet_.Close();
  EXPECT_FALSE(Fill(0, false).ok);
}

// The absolute IDs an engine may read: this run's transient key images directly in its key-image
// folder, and its secondary MPR slices in a task folder directly below its MPR folder.
TEST(OwnKeyImagePath, OnlyThisRunsTemporaryObjects) {
  const std::string keys = "/tmp/keys/0001", mpr = "/tmp/mpr/0002";
  struct Case {
    const char* id;
    bool taken;
  } cases[] = {
      {"\\tmp\\keys\\0001\\K1.ornkitmp", true},
      {"\\tmp\\keys\\0001\\sub\\K1.ornkitmp", false},   // not directly in the folder
      {"\\tmp\\keys\\0001\\K1.dcm", false},               // not a temporary object
      {"\\tmp\\keys\\00011\\K1.ornkitmp", false},         // a folder of another name
      {"\\tmp\\mpr\\0002\\00000000\\00000003.ornkitmp", true},
      {"\\tmp\\mpr\\0002\\00000003.ornkitmp", false},     // not in a task folder
      {"\\tmp\\mpr\\0002\\a\\b\\00000003.ornkitmp", false},
      {"\\tmp\\mpr\\0002\\..\\00000003.ornkitmp", false},
      {"\\tmp\\mpr\\0002\\00000000\\.ornkitmp", false},
      {"\\tmp\\mpr\\0003\\00000000\\00000003.ornkitmp", false},
      {"tmp\\mpr\\0002\\00000000\\00000003.ornkitmp", false},  // a relative ID
      {"", false},
  };
  // An accepted ID comes back as the same path with slashes, so \tmp\keys\0001\K1.ornkitmp gives
  // /tmp/keys/0001/K1.ornkitmp; a refused one gives an empty string.
  for (const Case& c : cases) {
    std::string expected = c.id;
    for (char& ch : expected)
      if (ch == '\\') ch = '/';
    EXPECT_EQ(vistrel_main::OwnKeyImagePath(c.id, keys, mpr), c.taken ? expected : std::string()) << c.id;
  }
  // Without the folders nothing absolute is taken.
  EXPECT_EQ(vistrel_main::OwnKeyImagePath("\\tmp\\mpr\\0002\\00000000\\00000003.ornkitmp", keys, ""), "");
  // The table above accepts this same ID, so the empty folder alone makes the difference.
  EXPECT_EQ(vistrel_main::OwnKeyImagePath("\\tmp\\keys\\0001\\K1.ornkitmp", "", mpr), "");
}

}  // namespace
