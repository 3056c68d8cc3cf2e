// The secondary reconstruction series through the real engine: the projection record of 0x80D3,
// the slices of 0x80D4 (one MPR data file each, renamed when complete, then one marker), the
// cancel of 0x80D5 and the refused requests. The slices' pixels are checked by
// mpr_series_check.py against a scipy resampling at the geometry each file states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "derived/mpr/SecondaryMprData.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/windows/tests/Pump.h"
#include "protocol/MprRecords.h"

namespace ORN_engine::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> VolumeFiles(const std::string& name) {
  static const std::string folder = [] {
    const std::string f = Stacks() + "/series-volumes";
    const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/make_volume.py " + f;
    if (std::system(command.c_str()) != 0) std::abort();
    return f;
  }();
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder + "/" + name)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// A fresh engine folder for one run.
std::string EngineFolder(const std::string& name) {
  const fs::path f = fs::path(Stacks()) / ("series-" + name);
  fs::remove_all(f);
  fs::create_directories(f);
  return f.string();
}

platform::LResult RequestSeries(EngineHarness& e, const std::string& folder, double first, double second,
                                double spacing, int32_t slices, uint32_t size = sizeof(msg::MprSeriesRequest)) {
  msg::MprSeriesRequest r;
  r.FirstBoundary = first;
  r.SecondBoundary = second;
  r.SliceSpacing = spacing;
  r.Slices = slices;
  std::memcpy(r.Folder, folder.data(), std::min(folder.size(), sizeof r.Folder - 1));
  platform::CopyDataStruct cds{msg::kReconstructionSeries, size, &r};
  return platform::SendMessage(e.Engine(), platform::kWmCopyData, platform::WParam(e.Panel()),
                               platform::LParam(&cds));
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitForMarker(const std::string& folder) {
  return platform::testing::PumpUntil([&] {
    for (const char* m : {"success", "cancel", "error"})
      if (fs::exists(fs::path(folder) / m)) return true;
    return false;
  });
}

msg::MprProjectionRecord AskProjection(EngineHarness& e, int x, int y, int width, int height) {
  const size_t before = e.Records().size();
  platform::PostMessage(e.Engine(), msg::kMprProjection, platform::WParam(uint32_t(x) | uint32_t(y) << 16),
                        platform::LParam(uint32_t(width) | uint32_t(height) << 16));
  e.Settle();
  msg::MprProjectionRecord record;
  std::string error;
  const Record* r = e.LastRecord(msg::kMprProjection);
  EXPECT_TRUE(r != nullptr && e.Records().size() > before);
  if (r != nullptr) {
    EXPECT_TRUE(msg::ReadMprProjectionRecord(r->Bytes.data(), r->Bytes.size(), record, error)) << error;
  }
  return record;
}

TEST(EngineMprSeries, ProjectionRecordPreviewsThePlaneUnderTheMenuPoint) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(VolumeFiles("volume"), 96, 80));
  const msg::MprProjectionRecord r = AskProjection(engine, 48, 40, 64, 48);
  // Across an axial stack: the coronal plane, seen edge-on from above and from the side.
  EXPECT_EQ(r.Previews[0].Kind, msg::kProjectionCoronal);
  EXPECT_EQ(r.Previews[1].Kind, msg::kProjectionAxial);
  EXPECT_EQ(r.Previews[2].Kind, msg::kProjectionSagittal);
  for (const auto& p : r.Previews) {
    EXPECT_EQ(p.Width, 64);
    EXPECT_EQ(p.Height, 48);
  }
  EXPECT_DOUBLE_EQ(r.SliceThickness, 0.7);  // no slab: the smallest voxel spacing
  EXPECT_GT(r.PixelSize2, 0);
  EXPECT_DOUBLE_EQ(r.Previews[1].Line[1], 24);
  EXPECT_DOUBLE_EQ(r.Previews[2].Line[0], 32);
  EXPECT_GT(r.Previews[1].FirstExtent, 0);
  EXPECT_GT(r.Previews[1].SecondExtent, 0);

  // A size of 0 asks for the default previews.
  EXPECT_EQ(AskProjection(engine, 10, 10, 0, 0).Previews[0].Width, 256);
}

TEST(EngineMprSeries, SlicesAreWrittenCompleteThenOneSuccessMarker) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(VolumeFiles("volume"), 96, 80));
  // In reconstruction mode: a coronal 4 mm maximum slab, moved off the centre.
  ASSERT_TRUE(engine.Request(msg::kStartReconstruction2, 0, 0));
  ASSERT_TRUE(engine.Request(msg::kProjectionMaximum, 0, 0));
  ASSERT_TRUE(engine.Request(msg::kMprThickness, 0, 0));
  platform::PostMessage(engine.Engine(), msg::kWmLButtonDown, msg::kMkLButton, msg::PackPoint(40, 40));
  ASSERT_TRUE(engine.Request(msg::kWmMouseMove, msg::kMkLButton, msg::PackPoint(40, 32)));
  ASSERT_TRUE(engine.Request(msg::kWmLButtonUp, 0, msg::PackPoint(40, 32)));
  AskProjection(engine, 1, 1, 32, 32);
  const std::string folder = EngineFolder("success");
  ASSERT_NE(RequestSeries(engine, folder, 3, 3, 1.5, 5), 0);
  ASSERT_TRUE(WaitForMarker(folder));
  engine.Settle();
  EXPECT_EQ(Names(folder),
            (std::vector<std::string>{"00000000", "00000001", "00000002", "00000003", "00000004", "success"}));

  // The slices lie along the coronal normal (0, 1, 0) from 3 mm before the plane, 1.5 mm apart,
  // rows along +x and columns down -z, with the slab's thickness and the window shown.
  double y0 = 0;
  for (int i = 0; i < 5; ++i) {
    ORN_vistrel::TanSecondaryMprData data;
    char name[16];
    std::snprintf(name, sizeof name, "%08X", i);
    ASSERT_TRUE(ORN_vistrel::ReadMprDataFile(data, folder + "/" + name));
    const auto& p = *data.FImagePlane;
    if (i == 0) y0 = p.FPosition->GetY();
    EXPECT_NEAR(p.FPosition->GetY() - y0, 1.5 * i, 1e-9);
    EXPECT_NEAR(p.FOrientation->FRowVector->GetX(), 1, 1e-12);
    EXPECT_NEAR(p.FOrientation->FColumnVector->GetZ(), -1, 1e-12);
    EXPECT_DOUBLE_EQ(p.GetSliceThickness(), 4);
    EXPECT_DOUBLE_EQ(p.FPixelSpacing->GetRowSpacing(), 0.7);
    EXPECT_DOUBLE_EQ(data.FWindowLevel->GetCenter(), 100);
    EXPECT_DOUBLE_EQ(data.FWindowLevel->GetWidth(), 1400);
    EXPECT_EQ(data.FPixelMacro->GetBitsAllocated(), 16);
    EXPECT_EQ(data.FPixelData->GetSize(), uint32_t(data.FPixelMacro->GetRows() * data.FPixelMacro->GetColumns() * 2));
    EXPECT_GT(data.FSourceImageIndxes->GetCount(), 0);
  }
  // The volume's centre is at y = -20 + 27.5 x 0.7 / ... : the first slice 3 mm before it.
  EXPECT_NEAR(y0, -20 + 0.5 * 55 * 0.7 - 3, 1e-9);

  const std::string command = "/usr/bin/python3 " + std::string(ENGINE_TEST_DIR) + "/mpr_series_check.py " + folder +
                              " 5 4 mip " + fs::path(VolumeFiles("volume")[0]).parent_path().string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(EngineMprSeries, CancelStopsTheRunWithOneCancelMarker) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(VolumeFiles("volume"), 96, 80));
  const std::string folder = EngineFolder("cancel");
  ASSERT_NE(RequestSeries(engine, folder, 20, 20, 0.5, 80), 0);
  // The cancel arrives while the first slices are written: those stay, whole, and no others.
  platform::PostMessage(engine.Engine(), msg::kReconstructionSeriesCreated, 0, 0);
  ASSERT_TRUE(WaitForMarker(folder));
  engine.Settle();
  std::vector<std::string> names = Names(folder);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "cancel");
  names.pop_back();
  EXPECT_LT(names.size(), 80u);
  for (size_t i = 0; i < names.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X", unsigned(i));
    EXPECT_EQ(names[i], name);
  }
  // A second cancel after the end writes nothing more.
  ASSERT_TRUE(engine.Request(msg::kReconstructionSeriesCreated, 0, 0));
  EXPECT_EQ(Names(folder).size(), names.size() + 1);
}

TEST(EngineMprSeries, AFailedSliceEndsTheRunWithOneErrorMarker) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(VolumeFiles("volume"), 96, 80));
  const std::string folder = EngineFolder("error");
  fs::create_directories(fs::path(folder) / "00000001");  // slice 1 cannot take its name
  ASSERT_NE(RequestSeries(engine, folder, 2, 2, 1, 4), 0);
  ASSERT_TRUE(WaitForMarker(folder));
  engine.Settle();
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"00000000", "00000001", "error"}));
  EXPECT_TRUE(fs::is_directory(fs::path(folder) / "00000001"));
}

// A link planted at the marker's name (here to a file not yet there) is replaced by the marker,
// never written through: nothing is made where it points.
TEST(EngineMprSeries, TheMarkerReplacesALinkAtItsName) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(VolumeFiles("volume"), 96, 80));
  const std::string folder = EngineFolder("linked");
  const fs::path elsewhere = fs::path(Stacks()) / "series-linked-elsewhere";
  fs::remove(elsewhere);
  fs::create_symlink(elsewhere, fs::path(folder) / "success");
  ASSERT_NE(RequestSeries(engine, folder, 2, 2, 1, 2), 0);
  ASSERT_TRUE(WaitForMarker(folder));
  engine.Settle();
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"00000000", "00000001", "success"}));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(folder) / "success")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
}

TEST(EngineMprSeries, RequestsThatCannotBeServedAreRefused) {
  EngineHarness engine;
  ASSERT_TRUE(engine.Open(VolumeFiles("volume"), 96, 80));
  const std::string folder = EngineFolder("refused");
  EXPECT_EQ(RequestSeries(engine, folder, 2, 2, 1, 0), 0);                          // no slices
  EXPECT_EQ(RequestSeries(engine, folder, 2, 2, 0, 3), 0);                          // no spacing
  EXPECT_EQ(RequestSeries(engine, folder + "/missing", 2, 2, 1, 3), 0);             // no folder
  EXPECT_EQ(RequestSeries(engine, folder, 2, 2, 1, 3, 287), 0);                     // short record
  EXPECT_EQ(RequestSeries(engine, folder, 2, 2, std::nan(""), 3), 0);               // not a number
  engine.Settle();
  EXPECT_TRUE(Names(folder).empty());

  // A stack that is no volume answers no projection record and takes no series.
  EngineHarness gap;
  ASSERT_TRUE(gap.Open(VolumeFiles("gap"), 64, 64));
  platform::PostMessage(gap.Engine(), msg::kMprProjection, 0, 0);
  gap.Settle();
  EXPECT_EQ(gap.LastRecord(msg::kMprProjection), nullptr);
  EXPECT_EQ(RequestSeries(gap, folder, 2, 2, 1, 3), 0);
}

}  // namespace
}  // namespace ORN_engine::testing
