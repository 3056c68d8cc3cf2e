// The stack icons made on a thread of their own: each record gets the icon the builder would
// have made itself, however many wait, and a maker left with icons still waiting joins its
// worker and frees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDEItemValue.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/stacks/StackIconMaker.h"
#include "fileset/testing/TestImages.h"

using namespace ORN_dicom;
namespace fs = std::filesystem;

namespace {

class StackIconMaker : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("fileset_icons_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    for (int i = 0; i < 3; ++i) {
      ORN_dicom::testing::TestImage image;
      image.rows = image.columns = static_cast<uint16_t>(16 << i);
      image.numberOfFrames = "2";
      image.sopInstance += "." + std::to_string(i);
      ASSERT_TRUE(ORN_dicom::testing::WriteTestImage((folder_ / ("i" + std::to_string(i))).string(), image));
    }
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The icon's size and rows as text; "none" without one.
  static std::string Describe(iDDE* icon) {
    if (icon == nullptr) return "none";
    iDDE* rows = icon->GetSequence() && icon->GetSequence()->Count() == 1
                           ? icon->GetSequence()->At(0)->GetItem()->Find(tag::Rows)
                           : nullptr;
    return std::to_string(icon->Size()) + " bytes, rows " + (rows ? std::to_string(rows->GetUShort()) : "-");
  }

  fs::path folder_;
};

struct TanIconCase {
  std::string file;
  int32_t size;
  int32_t frame;
};

}  // namespace

TEST_F(StackIconMaker, EachRecordGetsTheIconItsOwnMakingGives) {
  // Readable images, frames that exist and one that does not, a file that is missing.
  const std::vector<TanIconCase> cases = {{"i0", 128, 0}, {"i1", 64, 1}, {"i2", 128, 0}, {"gone", 128, 0},
                                          {"i1", 128, 5}, {"i2", 32, 1}};
  std::vector<std::string> expected;
  for (const TanIconCase& c : cases) {
    iDDE* icon = nullptr;
    MakeStackIconOfFile((folder_ / c.file).string(), c.size, c.size, c.frame, icon);
    expected.push_back(Describe(icon));
    delete icon;
  }
  ASSERT_NE(expected[0], "none");
  ASSERT_EQ(expected[3], "none");

  // More than wait at once, so that handing over waits for the worker too.
  const int rounds = static_cast<int>(3 * TanStackIconMaker::kDepth / cases.size() + 1);
  TanDicomFileObject none;
  std::vector<std::unique_ptr<TanPrivateIE>> records;
  {
    TanStackIconMaker maker;
    EXPECT_EQ(TanStackIconMaker::Current(), nullptr);
    const TanStackIconMaker::Scope scope(maker);
    EXPECT_EQ(TanStackIconMaker::Current(), &maker);
    TanStackIconMaker* seenElsewhere = &maker;
    std::thread([&] { seenElsewhere = TanStackIconMaker::Current(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);  // another thread makes its icons itself
    for (int r = 0; r < rounds; ++r)
      for (const TanIconCase& c : cases) {
        records.push_back(std::make_unique<TanPrivateIE>(none));
        maker.Put(*records.back(), (folder_ / c.file).string(), c.size, c.size, c.frame);
      }
    maker.Attach(true);
  }
  EXPECT_EQ(TanStackIconMaker::Current(), nullptr);
  for (size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(Describe(records[i]->GetIconImageSequence()), expected[i % cases.size()]) << "record " << i;
}

TEST_F(StackIconMaker, AMakerLeftWithIconsWaitingJoinsAndFreesThem) {
  TanDicomFileObject none;
  std::vector<std::unique_ptr<TanPrivateIE>> records;
  for (const int put : {1, 5, static_cast<int>(TanStackIconMaker::kDepth) + 3}) {
    TanStackIconMaker maker;
    for (int i = 0; i < put; ++i) {
      records.push_back(std::make_unique<TanPrivateIE>(none));
      maker.Put(*records.back(), (folder_ / "i2").string(), 128, 128, 0);
    }
    // No Attach(true): the records may hold some icons; none is attached after this.
  }
  for (const auto& record : records) {
    const std::string icon = Describe(record->GetIconImageSequence());
    EXPECT_TRUE(icon == "none" || icon.find("rows 128") != std::string::npos) << icon;
  }
}
