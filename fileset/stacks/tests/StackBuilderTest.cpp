#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/SeriesWork.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/set/FileSetFiles.h"
#include "fileset/set/TanDicomFileSet.h"
#include "fileset/stacks/StackGaps.h"
#include "fileset/stacks/TanStackBuilder.h"
#include "fileset/stacks/iSTACK_IMAGES.h"
#include "fileset/testing/TestImages.h"
#include "tests/tools/DesktopLocale.h"

using namespace ORN_dicom;
using ORN_dicom::testing::TestImage;
namespace fs = std::filesystem;

namespace {

iDDE* Sequence(iDDEFactory& f, uint16_t g, uint16_t e, std::vector<iDDE*> items) {
  iDDE* sq = f.MakeSequence(g, e, 0);
  for (iDDE* item : items) sq->GetSequence()->Append(item);
  return sq;
}

iDDE* Item(iDDEFactory& f, std::vector<iDDE*> elements) {
  iDDE* item = f.MakeItem(0);
  for (iDDE* x : elements) item->GetItem()->Insert(x);
  return item;
}

class StackBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("fileset_stackbuilder_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(std::random_device{}()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  TestImage Ct(const std::string& series, int number, double z) {
    TestImage image;
    image.seriesUID = series;
    image.sopInstance = series + "." + std::to_string(number);
    image.instanceNumber = number;
    image.position = std::vector<double>{0, 0, z};
    return image;
  }
  void Write(const std::string& name, const TestImage& image) {
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / name).string(), image));
  }
  // Builds the file set of the folder with its stacks.
  TanDicomFileSet& Build() {
    EXPECT_TRUE(set_.BuildFromFolder(folder_.string(), true)) << set_.GetLastError();
    EXPECT_TRUE(set_.BuildStacks(true));
    return set_;
  }
  TanSeriesIE* Series(const std::string& uid) {
    for (TanPatientIE* p : set_.GetDicomDir()->Patients())
      for (TanStudyIE* s : p->FStudies)
        for (TanSeriesIE* r : s->FSeries)
          if (r->GetSeriesInstanceUID() == uid) return r;
    return nullptr;
  }
  static std::vector<std::vector<int32_t>> Stacks(TanSeriesIE& series) {
    std::vector<std::vector<int32_t>> stacks;
    for (TanPrivateIE* stack : series.FPrivateRecords) {
      std::vector<int32_t> entries;
      for (int32_t i = 0; i < stack->GetStackImageCount(); ++i)
        entries.push_back(stack->GetStackImageIndex(i) * 100 + stack->GetStackFrameNumber(i));
      stacks.push_back(entries);
    }
    return stacks;
  }

  fs::path folder_;
  TanDicomFileSet set_;
};

}  // namespace

TEST_F(StackBuilder, RegularSeriesAndTheSecondPassWithoutSpatialTests) {
  for (int i = 0; i < 3; ++i) Write("a" + std::to_string(i), Ct("1.2.3.4.1.1", i + 1, 5.0 * i));
  // Two pairs far apart: pass 1 gives stacks of 2 and 2, pass 2 one stack of all four.
  Write("b0", Ct("1.2.3.4.1.2", 1, 0));
  Write("b1", Ct("1.2.3.4.1.2", 2, 5));
  Write("b2", Ct("1.2.3.4.1.2", 3, 100));
  Write("b3", Ct("1.2.3.4.1.2", 4, 105));
  Build();
  TanSeriesIE* a = Series("1.2.3.4.1.1");
  TanSeriesIE* b = Series("1.2.3.4.1.2");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Stacks(*a), (std::vector<std::vector<int32_t>>{{0, 100, 200}}));
  EXPECT_EQ(Stacks(*b), (std::vector<std::vector<int32_t>>{{0, 100, 200, 300}}));
  const std::string key = a->FPrivateRecords.At(0)->GetStackKey();
  EXPECT_EQ(key.size(), 36u);
  EXPECT_EQ(key[8], '-');
  EXPECT_EQ(a->FPrivateRecords.At(0)->GetText(tag::PrivateRecordUID), "1.3.51.99999.1.1.1");
  // The icon of the middle image, 128 x 128.
  iDDE* icon = a->FPrivateRecords.At(0)->GetIconImageSequence();
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->GetSequence(), nullptr);
  ASSERT_EQ(icon->GetSequence()->Count(), 1u);
  iDDE* rows = icon->GetSequence()->At(0)->GetItem()->Find(tag::Rows);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->GetUShort(), 128);
  // A rebuild makes new keys. The records name their files relative to the file-set folder.
  ORN_dicom::fileset_files::TanCurrentFolder current(folder_.string());
  EXPECT_TRUE(a->FStackBuilder.RebuildStacks());
  EXPECT_NE(a->FPrivateRecords.At(0)->GetStackKey(), key);
}

// A slightly turned CT whose writer printed every digit of the orientation and positions (18
// and 19 characters, over a DS's 16): one stack of its three images, as pydicom reads them,
// not one stack per image.
TEST_F(StackBuilder, OverLongDecimalStringsStackTogether) {
  const char* positions[] = {"-124.75585937500000\\-127.43945312500001\\-40.000000000000000",
                             "-124.75585937500000\\-127.43945312500001\\-37.500000000000000",
                             "-124.75585937500000\\-127.43945312500001\\-35.000000000000000"};
  for (int i = 0; i < 3; ++i) {
    TestImage image = Ct("1.2.3.4.1.7", i + 1, 0);
    image.extra = [&, i](TanDDESet<iDDE>& data, iDDEFactory& f) {
      const std::pair<uint32_t, const char*> values[] = {
          {tag::ImagePositionPatient, positions[i]},
          {tag::ImageOrientationPatient,
           "0.9998476951563913\\0.0174524064372835\\0\\-0.017452406437284\\0.9998476951563913\\0"},
          {tag::PixelSpacing, "0.48828125000000000\\0.48828125000000000"}};
      for (const auto& [tag, text] : values) {
        delete data.Remove(uint32_t(data.IndexOf(tag)));
        data.Insert(f.MakeDDE(uint16_t(tag >> 16), uint16_t(tag & 0xFFFF), 1, text));
      }
    };
    Write("t" + std::to_string(i), image);
  }
  Build();
  TanSeriesIE* series = Series("1.2.3.4.1.7");
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(Stacks(*series), (std::vector<std::vector<int32_t>>{{0, 100, 200}}));
}

// A key-image series is one stack of all its images in set order, frame 0 each, made from the
// records alone: no icon, and its files need not be there. A description that differs in case
// is no key-image series.
TEST_F(StackBuilder, KeyImageSeriesIsOneStackOfAllItsImagesWithoutReadingThem) {
  struct Case {
    const char* description;
    bool filesRemoved;
  } cases[] = {{"Key Image Series", false}, {"Key Image Series", true}, {"key image series", false}};
  for (const Case& c : cases) {
    const std::string name = std::string(c.description) + (c.filesRemoved ? ", files removed" : "");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const std::string uid = "1.2.3.2.25.40263187551.0.7";
    for (int i = 0; i < 3; ++i) {
      TestImage image = Ct(uid, i + 1, 50.0 * i * i);
      image.seriesDescription = c.description;
      if (i == 1) image.numberOfFrames = "2";
      Write("k" + std::to_string(i), image);
    }
    TanDicomFileSet set;
    ASSERT_TRUE(set.BuildFromFolder(folder_.string(), true));
    if (c.filesRemoved)
      for (int i = 0; i < 3; ++i) fs::remove(folder_ / ("k" + std::to_string(i)));
    ASSERT_TRUE(set.BuildStacks(true)) << name;
    TanSeriesIE* series = set.GetDicomDir()->Patients().At(0)->FStudies.At(0)->FSeries.At(0);
    if (std::string(c.description) == "Key Image Series") {
      EXPECT_EQ(Stacks(*series), (std::vector<std::vector<int32_t>>{{0, 100, 200}})) << name;
      EXPECT_EQ(series->FPrivateRecords.At(0)->GetStackKey().size(), 36u) << name;
      EXPECT_EQ(series->FPrivateRecords.At(0)->GetIconImageSequence(), nullptr) << name;
      EXPECT_EQ(series->FPrivateRecords.At(0)->GetPresentationRefCount(), 0) << name;
    } else {
      EXPECT_GT(series->FPrivateRecords.Count(), 1) << name;
    }
  }
}

// A series this program derived, still named by the full paths of its temporary files (a
// secondary MPR series before it is saved), is grouped by the two passes like any other: its
// stacks are those of the same images in the file set's folder, each with its icon.
TEST_F(StackBuilder, OwnTemporarySeriesIsGroupedLikeAnyOther) {
  const auto image = [this](const std::string& series, int number) {
    TestImage made = Ct(series, number, 40.0 * number);
    made.position = std::vector<double>{0, 0, 40.0 * number * number};  // no even spacing
    return made;
  };
  for (int number : {3, 1, 2}) Write("b" + std::to_string(number), image("1.2.3.4.7", number));
  Build();
  const fs::path temporary = fs::path(folder_.string() + "_tmp") / "00000000";
  fs::create_directories(temporary);
  for (int number : {3, 1, 2}) {
    const fs::path file = temporary / ("2.25.40263187551.0.42_" + std::to_string(number) + ".ornkitmp");
    ASSERT_TRUE(ORN_dicom::testing::WriteTestImage(file.string(), image("2.25.40263187551.0.42", number)));
    ASSERT_TRUE(set_.AddFile(file.string())) << set_.GetLastError();
  }
  ASSERT_TRUE(set_.Refresh());
  TanSeriesIE* own = Series("2.25.40263187551.0.42");
  TanSeriesIE* regular = Series("1.2.3.4.7");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(regular, nullptr);
  EXPECT_TRUE(own->FStackBuilder.RebuildStacks());
  EXPECT_EQ(own->FImages.At(0)->GetReferencedFileID()[0], '\\');
  const auto numbers = [](TanSeriesIE& series) {
    std::vector<std::vector<int32_t>> stacks;
    for (TanPrivateIE* stack : series.FPrivateRecords) {
      std::vector<int32_t> entries;
      for (int32_t i = 0; i < stack->GetStackImageCount(); ++i)
        entries.push_back(series.FImages.At(stack->GetStackImageIndex(i))->GetInstanceNumber());
      stacks.push_back(entries);
    }
    return stacks;
  };
  ASSERT_FALSE(numbers(*regular).empty());
  EXPECT_EQ(numbers(*own), numbers(*regular));
  for (TanPrivateIE* stack : own->FPrivateRecords) {
    ASSERT_NE(stack->GetIconImageSequence(), nullptr);
    EXPECT_EQ(stack->GetStackKey().size(), 36u);
  }
  fs::remove_all(temporary.parent_path());
}

// A full path is read only when it names one of the program's temporary files, a plain file.
TEST(OwnTemporaryFiles, OnlyPlainFilesOfTheTemporaryExtensionAreReadByTheirFullPaths) {
  const fs::path folder = fs::temp_directory_path() / ("own-temporary-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  std::ofstream(folder / "a.ornkitmp") << "x";
  std::ofstream(folder / "b.dcm") << "x";
  fs::create_symlink(folder / "a.ornkitmp", folder / "link.ornkitmp");
  const auto id = [](const fs::path& path) {
    std::string text = path.string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  };
  EXPECT_EQ(PathOfOwnTemporaryFileID(id(folder / "a.ornkitmp")), (folder / "a.ornkitmp").string());
  EXPECT_EQ(PathOfOwnTemporaryFileID(id(folder / "b.dcm")), "");
  EXPECT_EQ(PathOfOwnTemporaryFileID(id(folder / "link.ornkitmp")), "");
  EXPECT_EQ(PathOfOwnTemporaryFileID(id(folder / "sub" / ".." / "a.ornkitmp")), "");
  EXPECT_EQ(PathOfOwnTemporaryFileID("a.ornkitmp"), "");
  fs::remove_all(folder);
}

TEST_F(StackBuilder, UnreadableImagesAndEmptySeries) {
  Write("a0", Ct("1.2.3.4.1.1", 1, 0));
  Write("a1", Ct("1.2.3.4.1.1", 2, 5));
  Write("c0", Ct("1.2.3.4.1.3", 1, 0));
  EXPECT_TRUE(set_.BuildFromFolder(folder_.string(), true));
  fs::remove(folder_ / "a0");
  fs::remove(folder_ / "c0");
  EXPECT_TRUE(set_.BuildStacks(true));
  EXPECT_EQ(Stacks(*Series("1.2.3.4.1.1")), (std::vector<std::vector<int32_t>>{{100}}));
  EXPECT_TRUE(Series("1.2.3.4.1.3")->FPrivateRecords.IsEmpty());
  {
    ORN_dicom::fileset_files::TanCurrentFolder current(folder_.string());
    EXPECT_FALSE(Series("1.2.3.4.1.3")->FStackBuilder.RebuildStacks());
  }

  // A series with images that gets no stacks stops the DICOMDIR: no file is written.
  const auto dicomdir = folder_ / "DICOMDIR";
  fs::remove(dicomdir);
  EXPECT_EQ(set_.GetDicomDir()->SaveToFile(dicomdir.string(), false), "Cannot build any stack.");
  EXPECT_EQ(set_.GetDicomDir()->SaveToBlob(nullptr), "Cannot build any stack.");
  EXPECT_EQ(set_.GetDicomDir()->GetFileLength(), 0u);
  EXPECT_FALSE(fs::exists(dicomdir));
  EXPECT_FALSE(set_.SaveDicomDir(false));
  EXPECT_FALSE(fs::exists(dicomdir));

  TanSeriesIE empty(static_cast<iDDE*>(nullptr));
  EXPECT_TRUE(empty.FStackBuilder.RebuildStacks());
  EXPECT_TRUE(empty.FPrivateRecords.IsEmpty());
}

// A series with images but no stacks (none formed yet, or dropped with a removed record) gets
// them when the DICOMDIR is written, and they are written with it.
TEST_F(StackBuilder, WritingTheDicomDirFormsMissingStacks) {
  Write("a0", Ct("1.2.3.4.1.1", 1, 0));
  Write("a1", Ct("1.2.3.4.1.1", 2, 5));
  ASSERT_TRUE(set_.BuildFromFolder(folder_.string(), true));
  ASSERT_TRUE(Series("1.2.3.4.1.1")->FPrivateRecords.IsEmpty());
  ASSERT_TRUE(set_.SaveDicomDir(false)) << set_.GetLastError();
  EXPECT_EQ(Stacks(*Series("1.2.3.4.1.1")), (std::vector<std::vector<int32_t>>{{0, 100}}));
  TanDicomFileSet back;
  ASSERT_TRUE(back.OpenDicomDir((folder_ / "DICOMDIR").string())) << back.GetLastError();
  EXPECT_EQ(back.GetDicomDir()->GetStackCount(), 1);
}

// A failure raised while the stacks of a series are built passes out of the DICOMDIR object's
// file writers and length (the blob answers it); the file set, their caller, answers it with a
// failed save or a length of 0 and the reason, the old DICOMDIR and the images stay as they
// were, and once stacks can be built the same file set is saved whole.
TEST_F(StackBuilder, FailureWhileStacksAreBuiltPassesToTheFileSet) {
  Write("a0", Ct("1.2.3.4.1.1", 1, 0));
  Write("a1", Ct("1.2.3.4.1.1", 2, 5));
  ASSERT_TRUE(set_.BuildFromFolder(folder_.string(), true));
  ASSERT_TRUE(Series("1.2.3.4.1.1")->FPrivateRecords.IsEmpty());
  const fs::path dicomdir = folder_ / "DICOMDIR";
  std::ofstream(dicomdir, std::ios::binary) << "the old DICOMDIR";
  auto bytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string oldDicomDir = bytes(dicomdir), oldImage = bytes(folder_ / "a0");

  struct Failing : iSERIES_WORK {
    iSERIES_WORK* kept = InstalledSeriesWork();
    bool RebuildStacks(TanSeriesIE&) override { throw std::runtime_error("no stacks here"); }
    void OrganizeSeries(TanStudyIE& study) override { kept->OrganizeSeries(study); }
    ~Failing() override { InstallSeriesWork(kept); }
  };
  {
    Failing failing;
    InstallSeriesWork(&failing);
    TanDicomDirObject& object = *set_.GetDicomDir();
    EXPECT_THROW(object.SaveToFile(dicomdir.string(), false), std::runtime_error);
    EXPECT_THROW(object.GetFileLength(), std::runtime_error);
    std::string blob(64, '\0');
    EXPECT_EQ(object.SaveToBlob(blob.data()), "Cannot save the blob.");

    EXPECT_FALSE(set_.SaveDicomDir(false));
    EXPECT_EQ(set_.GetLastError(), "The file \"" + dicomdir.string() + "\" cannot be written: no stacks here.");
    EXPECT_EQ(set_.GetDicomDirLength(), 0u);
    EXPECT_EQ(set_.GetLastError(), "The DICOMDIR cannot be rendered: no stacks here.");
    EXPECT_EQ(bytes(dicomdir), oldDicomDir);
    EXPECT_EQ(bytes(folder_ / "a0"), oldImage);
    for (const auto& entry : fs::directory_iterator(folder_))
      EXPECT_TRUE(entry.path().filename() == "a0" || entry.path().filename() == "a1" ||
                  entry.path().filename() == "DICOMDIR")
          << entry.path();
  }
  ASSERT_TRUE(set_.SaveDicomDir(false)) << set_.GetLastError();
  TanDicomFileSet back;
  ASSERT_TRUE(back.OpenDicomDir(dicomdir.string())) << back.GetLastError();
  EXPECT_EQ(back.GetDicomDir()->GetImageCount(), 2);
  EXPECT_EQ(back.GetDicomDir()->GetStackCount(), 1);
}

TEST_F(StackBuilder, PresentationStatesGetPairsInTheStacksTheyApplyTo) {
  for (int i = 0; i < 3; ++i) Write("a" + std::to_string(i), Ct("1.2.3.4.1.1", i + 1, 5.0 * i));
  // A multi-frame image without functional groups: a stack of its own frames.
  TestImage multi = Ct("1.2.3.4.1.1", 9, 0);
  multi.numberOfFrames = "4";
  Write("m", multi);
  struct State {
    const char* name;
    const char* image;  // referenced SOP instance, or null for the whole series
    const char* frame;  // referenced frame number, or null
  } states[] = {{"p0", nullptr, nullptr}, {"p1", "1.2.3.4.1.1.9", "3"}, {"p2", "1.2.3.4.1.1.2", nullptr}};
  int n = 0;
  for (const State& s : states) {
    TestImage pr;
    pr.sopClass = "1.2.840.10008.5.1.4.1.1.11.1";
    pr.modality = "PR";
    pr.seriesUID = "1.2.3.4.1.9";
    pr.sopInstance = std::string("1.2.3.4.1.9.") + std::to_string(++n);
    pr.instanceNumber = n;
    pr.seriesNumber = "9";
    pr.position.reset();
    pr.extra = [s](TanDDESet<iDDE>& data, iDDEFactory& f) {
      std::vector<iDDE*> series = {f.MakeDDE(0x0020, 0x000E, 1, "1.2.3.4.1.1")};
      if (s.image) {
        std::vector<iDDE*> image = {f.MakeDDE(0x0008, 0x1150, 1, "1.2.840.10008.5.1.4.1.1.2"),
                                    f.MakeDDE(0x0008, 0x1155, 1, s.image)};
        if (s.frame) image.push_back(f.MakeDDE(0x0008, 0x1160, 1, s.frame));
        series.push_back(Sequence(f, 0x0008, 0x1140, {Item(f, image)}));
      }
      data.Insert(Sequence(f, 0x0008, 0x1115, {Item(f, series)}));
      data.DeleteByTag(tag::PixelData);
    };
    Write(s.name, pr);
  }
  Build();
  TanSeriesIE* ct = Series("1.2.3.4.1.1");
  ASSERT_NE(ct, nullptr);
  ASSERT_EQ(Series("1.2.3.4.1.9")->FPresentations.Count(), 3);
  const int32_t prSeries = ct->GetStudy()->FindSeriesByUID("1.2.3.4.1.9");
  ASSERT_EQ(ct->FPrivateRecords.Count(), 2);
  auto pairs = [&](TanPrivateIE& stack) {
    std::vector<int32_t> presentations;
    for (int32_t k = 0; k < stack.GetPresentationRefCount(); ++k) {
      int32_t s = -1, p = -1;
      EXPECT_TRUE(stack.GetPresentationRef(k, s, p));
      EXPECT_EQ(s, prSeries);
      presentations.push_back(p);
    }
    return presentations;
  };
  // The stack that holds image 2 gets p0 and p2; the frame stack gets p0 and p1 (frame 3 is
  // the stack's frame number 2).
  TanPrivateIE* single = ct->FPrivateRecords.At(0)->GetStackImageCount() == 3 ? ct->FPrivateRecords.At(0)
                                                                              : ct->FPrivateRecords.At(1);
  TanPrivateIE* frames = single == ct->FPrivateRecords.At(0) ? ct->FPrivateRecords.At(1) : ct->FPrivateRecords.At(0);
  const int32_t p2 = Series("1.2.3.4.1.9")->FPresentations.FindByReferencedSOPInstanceUID("1.2.3.4.1.9.3");
  const int32_t p1 = Series("1.2.3.4.1.9")->FPresentations.FindByReferencedSOPInstanceUID("1.2.3.4.1.9.2");
  const int32_t p0 = Series("1.2.3.4.1.9")->FPresentations.FindByReferencedSOPInstanceUID("1.2.3.4.1.9.1");
  auto sorted = [](std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(pairs(*single)), sorted({p0, p2}));
  EXPECT_EQ(sorted(pairs(*frames)), sorted({p0, p1}));
  EXPECT_EQ(frames->GetStackImageCount(), 4);
}

// A series of parallel slices with slices missing is split at the gap; the gap between its
// stacks is told by the images either side and the missing slices' locations.
TEST_F(StackBuilder, GapsBetweenTheStacksOfASeriesWithMissingSlices) {
  struct Case {
    const char* Name;
    std::vector<int> Numbers;  // instance numbers; slice n lies at z = 5 (n - 1)
    size_t Stacks;
    std::vector<std::array<double, 5>> Gaps;  // image before, image after, missing, from, to
  };
  const Case cases[] = {
      {"whole", {1, 2, 3, 4, 5}, 1, {}},
      {"one missing", {1, 2, 3, 5, 6}, 2, {{3, 5, 1, 15, 15}}},
      {"two missing", {1, 2, 3, 6, 7}, 2, {{3, 6, 2, 15, 20}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string uid = "1.2.3.4.1." + std::to_string(++n);
    for (int number : c.Numbers) Write(uid + "_" + std::to_string(number), Ct(uid, number, 5.0 * (number - 1)));
  }
  Build();
  n = 0;
  for (const Case& c : cases) {
    TanSeriesIE* series = Series("1.2.3.4.1." + std::to_string(++n));
    ASSERT_NE(series, nullptr) << c.Name;
    EXPECT_EQ(size_t(series->Stacks().Count()), c.Stacks) << c.Name;
    const std::vector<TStackGap> gaps = StackGapsOf(*series);
    ASSERT_EQ(gaps.size(), c.Gaps.size()) << c.Name;
    for (size_t i = 0; i < gaps.size(); ++i) {
      EXPECT_EQ(gaps[i].StackBefore, int32_t(i)) << c.Name;
      EXPECT_EQ(gaps[i].StackAfter, int32_t(i + 1)) << c.Name;
      EXPECT_EQ(gaps[i].ImageBefore, c.Gaps[i][0]) << c.Name;
      EXPECT_EQ(gaps[i].ImageAfter, c.Gaps[i][1]) << c.Name;
      EXPECT_EQ(gaps[i].Missing, c.Gaps[i][2]) << c.Name;
      EXPECT_NEAR(gaps[i].From, c.Gaps[i][3], 1e-9) << c.Name;
      EXPECT_NEAR(gaps[i].To, c.Gaps[i][4], 1e-9) << c.Name;
    }
  }
}

// The gaps read the images' positions in the C form whatever the desktop's locale (a decimal
// comma read "0.3" as 0), and positions whose steps overflow a double give no gap, not a count
// made of a step that is no number.
TEST_F(StackBuilder, GapsReadPositionsAlikeUnderEveryLocaleAndRefuseStepsThatOverflow) {
  struct Case {
    const char* Name;
    const char* Locale;  // the desktop's while the gaps are read; nullptr: the environment's
    std::vector<int> Numbers;  // instance numbers; slice n lies at z = First + Step (n - 1)
    double First, Step;
    std::vector<std::array<double, 5>> Gaps;  // image before, image after, missing, from, to
  };
  const Case cases[] = {
      {"decimal positions", nullptr, {1, 2, 3, 5, 6}, 0.3, 2.5, {{3, 5, 1, 7.8, 7.8}}},
      {"decimal positions, decimal-comma desktop", vistrel_tests::kDecimalCommaLocale, {1, 2, 3, 5, 6}, 0.3, 2.5,
       {{3, 5, 1, 7.8, 7.8}}},
      // One step only (the stack after it holds one image), whose square overflows: no count.
      {"steps that overflow", nullptr, {1, 2, 3, 5}, 0, 1e307, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string uid = "1.2.3.4.3." + std::to_string(++n);
    for (int number : c.Numbers)
      Write(uid + "_" + std::to_string(number), Ct(uid, number, c.First + c.Step * (number - 1)));
  }
  Build();
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TanSeriesIE* series = Series("1.2.3.4.3." + std::to_string(++n));
    ASSERT_NE(series, nullptr);
    const vistrel_tests::DesktopLocale desktop(c.Locale);
    ASSERT_TRUE(desktop.Installed()) << "scripts/install-deps.sh makes " << c.Locale;
    const std::vector<TStackGap> gaps = StackGapsOf(*series);
    EXPECT_EQ(gaps.size(), c.Gaps.size());
    for (size_t i = 0; i < gaps.size() && i < c.Gaps.size(); ++i) {
      EXPECT_EQ(gaps[i].ImageBefore, c.Gaps[i][0]);
      EXPECT_EQ(gaps[i].ImageAfter, c.Gaps[i][1]);
      EXPECT_EQ(gaps[i].Missing, c.Gaps[i][2]);
      EXPECT_NEAR(gaps[i].From, c.Gaps[i][3], 1e-9);
      EXPECT_NEAR(gaps[i].To, c.Gaps[i][4], 1e-9);
    }
  }
}

// Stacks that do not continue one line of slices have no gap between them: two pairs of
// slices far apart and a localizer across the slices.
TEST_F(StackBuilder, StacksOfOtherLinesHaveNoGap) {
  Write("a0", Ct("1.2.3.4.2.1", 1, 0));
  Write("a1", Ct("1.2.3.4.2.1", 2, 5));
  Write("a2", Ct("1.2.3.4.2.1", 3, 10));
  TestImage localizer = Ct("1.2.3.4.2.1", 4, 0);
  localizer.orientation = {1, 0, 0, 0, 0, -1};
  Write("a3", localizer);
  Write("a4", Ct("1.2.3.4.2.1", 5, 100));
  Write("a5", Ct("1.2.3.4.2.1", 6, 107));
  Build();
  TanSeriesIE* series = Series("1.2.3.4.2.1");
  ASSERT_NE(series, nullptr);
  EXPECT_GE(series->Stacks().Count(), 3);
  EXPECT_TRUE(StackGapsOf(*series).empty());
}
