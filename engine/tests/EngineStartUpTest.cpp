// The start-up's reading of the stack's headers: in batches on several threads, each header
// where its image is in the list, and pause and close served between batches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/StackImage.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/process/Process.h"

namespace ORN_engine::testing {
namespace {

using platform::LParam;

// What tells headers apart, and whether one was read whole.
std::string Summary(const ImageHeader& h) {
  std::ostringstream s;
  s << h.Path << " frame " << h.Frame << " of " << h.Frames << " [" << h.Error << "] " << h.Columns << "x" << h.Rows
    << " " << h.Modality << " " << h.SopInstanceUid << " #" << h.InstanceNumber << " at " << h.Position[0] << ","
    << h.Position[1] << "," << h.Position[2] << " plane " << h.HasPlane;
  return s.str();
}

std::string Bad() {
  const std::string bad = Stacks() + "/not-dicom.dcm";
  std::ofstream(bad) << "this is no DICOM file";
  return bad;
}

struct ListCase {
  const char* Name;
  std::vector<std::string> Files;
  std::vector<int32_t> Frames;
};

// Lists whose headers, read in batches on several threads, must be those read one by one in
// the list's order. Each path differs as text (a "/./" more each time round), so a header
// put at another image's place shows.
std::vector<ListCase> Lists() {
  const std::string s = Stacks();
  std::vector<ListCase> cases;
  cases.push_back({"empty", {}, {}});
  cases.push_back({"one", {s + "/ct/ct001.dcm"}, {}});
  std::vector<std::string> mixed;
  const std::vector<std::string> pattern = {"/ct/ct000.dcm", "/missing.dcm", "/ct/ct001.dcm", "/sag/sag000.dcm", "",
                                            "/ct/ct002.dcm", "/rgb/rgb.dcm"};
  std::string dots;
  for (int k = 0; k < 300; ++k) {
    if (k % int(pattern.size()) == 0) dots += "/.";
    const std::string& p = pattern[size_t(k) % pattern.size()];
    mixed.push_back(p.empty() ? Bad() : s + dots + p);
  }
  cases.push_back({"missing and unreadable files among good ones", mixed, {}});
  // Frames of one file, out of order, one not in the file; the frame list shorter than the
  // image list (the rest are frame 0) and a negative frame (frame 0).
  cases.push_back({"frames",
                   {s + "/multiframe/mf.dcm", s + "/multiframe/mf.dcm", s + "/multiframe/mf.dcm",
                    s + "/multiframe/mf.dcm", s + "/multiframe/mf.dcm", s + "/multiframe/mf.dcm"},
                   {3, 1, 7, -2, 2}});
  // Frames of enhanced images, whose planes are in their per-frame functional groups, those
  // of two files taking turns, and a file with fewer per-frame items than frames.
  ListCase enhanced{"frames of enhanced images", {}, {}};
  for (int k = 0; k < 24; ++k) {
    enhanced.Files.push_back(s + (k % 3 == 2 ? "/enhanced/short.dcm" : "/enhanced/mr.dcm"));
    enhanced.Frames.push_back(k % 4);
  }
  cases.push_back(enhanced);
  return cases;
}

TEST(EngineStartUp, HeadersReadOnThreadsAreInTheListsOrder) {
  for (const ListCase& c : Lists()) {
    std::vector<std::string> serial;
    for (size_t i = 0; i < c.Files.size(); ++i)
      serial.push_back(Summary(ReadImageHeader(c.Files[i], i < c.Frames.size() ? c.Frames[i] : 0)));
    for (int threads : {1, 4, 8}) {
      // The whole list, and the list from its middle as a later batch reads it.
      for (size_t first : {size_t(0), c.Files.size() / 2}) {
        const size_t count = c.Files.size() - first;
        std::vector<ImageHeader> out(count + 1);
        out[count].Path = "untouched";
        EXPECT_EQ(ReadImageHeaders(c.Files, c.Frames, first, count, out.data(), threads), count)
            << c.Name << ", " << threads << " threads";
        for (size_t k = 0; k < count; ++k)
          ASSERT_EQ(Summary(out[k]), serial[first + k]) << c.Name << ", " << threads << " threads, image " << first + k;
        EXPECT_EQ(out[count].Path, "untouched") << c.Name << ": nothing is written past the batch";
      }
      // In two batches that keep the files between them, as the engine reads.
      HeaderFiles kept;
      std::vector<ImageHeader> out(c.Files.size());
      const size_t half = c.Files.size() / 2;
      const auto noLimit = std::chrono::steady_clock::time_point::max();
      EXPECT_EQ(ReadImageHeaders(c.Files, c.Frames, 0, half, out.data(), threads, noLimit, &kept), half);
      EXPECT_EQ(ReadImageHeaders(c.Files, c.Frames, half, c.Files.size() - half, out.data() + half, threads, noLimit,
                                 &kept),
                c.Files.size() - half);
      for (size_t k = 0; k < c.Files.size(); ++k)
        ASSERT_EQ(Summary(out[k]), serial[k]) << c.Name << ", " << threads << " threads, kept files, image " << k;
    }
  }
}

// The frames of a multi-frame file come from one reading of its header, also across batches:
// the file, gone after its first frame was read, still gives the others.
TEST(EngineStartUp, TheFramesOfAFileComeFromOneReadingOfIt) {
  const std::string copy = Stacks() + "/enhanced-once.dcm";
  std::filesystem::copy_file(Stacks() + "/enhanced/mr.dcm", copy, std::filesystem::copy_options::overwrite_existing);
  const std::vector<std::string> files(3, copy);
  const std::vector<int32_t> frames = {0, 1, 2};
  std::vector<ImageHeader> out(3);
  HeaderFiles kept;
  const auto noLimit = std::chrono::steady_clock::time_point::max();
  ASSERT_EQ(ReadImageHeaders(files, frames, 0, 1, out.data(), 1, noLimit, &kept), 1u);
  std::filesystem::remove(copy);
  for (int threads : {1, 4}) {
    ASSERT_EQ(ReadImageHeaders(files, frames, 1, 2, out.data() + 1, threads, noLimit, &kept), 2u);
    for (size_t f = 0; f < 3; ++f) {
      EXPECT_EQ(out[f].Error, "") << threads << " threads, frame " << f;
      EXPECT_DOUBLE_EQ(out[f].Position[1], 10.0 * double(f)) << threads << " threads, frame " << f;
    }
  }
  // Without kept files each batch reads the file again.
  EXPECT_NE(ReadImageHeaders(files, frames, 1, 1, out.data() + 1, 1, noLimit, nullptr), 0u);
  EXPECT_NE(out[1].Error, "");
  kept.Clear();
  ASSERT_EQ(ReadImageHeaders(files, frames, 2, 1, out.data() + 2, 1, noLimit, &kept), 1u);
  EXPECT_NE(out[2].Error, "") << "a cleared file is read again";
}

// An explicit little-endian file of `frames` (its Number of Frames as text) 1 x 1 frames of
// 8 bits, without pixel data, whose Per-frame Functional Groups Sequence holds `items` empty
// items of defined length.
std::string FramesFile(const std::string& name, const std::string& frames, uint32_t items) {
  auto u16 = [](std::string& s, uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); };
  auto u32 = [&](std::string& s, uint32_t v) { u16(s, uint16_t(v & 0xFFFF)), u16(s, uint16_t(v >> 16)); };
  auto element = [&](uint16_t g, uint16_t e, const char* vr, std::string value) {
    if (value.size() % 2 != 0) value += std::string(vr) == "UI" ? '\0' : ' ';
    std::string s;
    u16(s, g), u16(s, e), s += vr;
    if (std::string(vr) == "OB" || std::string(vr) == "SQ") {
      u16(s, 0), u32(s, uint32_t(value.size()));
    } else {
      u16(s, uint16_t(value.size()));
    }
    return s + value;
  };
  auto us = [&](uint16_t g, uint16_t e, uint16_t v) {
    std::string value;
    u16(value, v);
    return element(g, e, "US", value);
  };
  const std::string meta = element(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                           element(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.2.1") +
                           element(0x0002, 0x0003, "UI", "1.2.3.4.88") + element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  std::string length;
  u32(length, uint32_t(meta.size()));
  std::string emptyItems;
  for (uint32_t i = 0; i < items; ++i) u16(emptyItems, 0xFFFE), u16(emptyItems, 0xE000), u32(emptyItems, 0);
  const std::string bytes = std::string(128, '\0') + "DICM" + element(0x0002, 0x0000, "UL", length) + meta +
                            element(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2.1") +
                            element(0x0008, 0x0018, "UI", "1.2.3.4.88") + element(0x0008, 0x0060, "CS", "CT") +
                            us(0x0028, 0x0002, 1) + element(0x0028, 0x0004, "CS", "MONOCHROME2") +
                            element(0x0028, 0x0008, "IS", frames) + us(0x0028, 0x0010, 1) + us(0x0028, 0x0011, 1) +
                            us(0x0028, 0x0100, 8) + us(0x0028, 0x0101, 8) + us(0x0028, 0x0102, 7) +
                            us(0x0028, 0x0103, 0) + element(0x5200, 0x9230, "SQ", emptyItems);
  const std::string path = Stacks() + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

// A file may declare at most 50,000 frames and per-frame functional-group items; beyond them
// its images are refused with the reason, at them they are read.
TEST(EngineStartUp, FilesOfTooManyFramesOrFunctionalGroupItemsAreRefused) {
  struct Case {
    const char* Name;
    std::string Frames;
    uint32_t Items;
    int32_t Frame;
    std::string Error;
  };
  const std::vector<Case> cases = {
      {"frames and items at the limits", "50000", 50000, 49999, ""},
      {"one frame more", "50001", 0, 0, "Number of Frames 50001 is more than 50000."},
      {"a great many frames", "2000000000", 0, 7, "Number of Frames 2000000000 is more than 50000."},
      {"one item more", "2", 50001, 1,
       "The Per-frame Functional Groups Sequence has 50001 items, more than 50000."},
  };
  for (const Case& c : cases) {
    const std::string path = FramesFile("frames-limit.dcm", c.Frames, c.Items);
    EXPECT_EQ(ReadImageHeader(path, c.Frame).Error, c.Error) << c.Name;
    std::vector<ImageHeader> out(1);
    ASSERT_EQ(ReadImageHeaders({path}, {c.Frame}, 0, 1, out.data(), 4), 1u) << c.Name;
    EXPECT_EQ(out[0].Error, c.Error) << c.Name;
  }
}

// A batch whose time is up begins no image but its first: the loop that reads batch after
// batch always gets on, and what a batch read is its first images.
TEST(EngineStartUp, ABatchOutOfTimeReadsItsFirstImagesOnly) {
  std::vector<std::string> files;
  for (int k = 0; k < 40; ++k) files.push_back(Stacks() + "/ct/ct00" + std::to_string(k % 3) + ".dcm");
  for (int threads : {1, 4}) {
    std::vector<ImageHeader> out(files.size());
    const size_t read = ReadImageHeaders(files, {}, 10, 30, out.data(), threads, std::chrono::steady_clock::now());
    ASSERT_EQ(read, 1u) << threads;
    for (size_t k = 0; k < out.size(); ++k)
      EXPECT_EQ(out[k].Path, k < read ? files[10 + k] : std::string()) << threads << ", " << k;
  }
}

// Through the engine: a long list of images with and without planes, and unreadable ones; at
// positions across many batches the plane record (or none) is that of the image listed there.
TEST(EngineStartUp, EveryImageIsWhereTheListPutsIt) {
  const std::string s = Stacks();
  struct Entry {
    std::string File;
    bool Plane;
    double X, Z;
  };
  const std::vector<Entry> pattern = {{s + "/ct/ct000.dcm", true, -100, 0},  {s + "/sag/sag000.dcm", true, -86, 10},
                                      {s + "/missing.dcm", false, 0, 0},     {s + "/ct/ct001.dcm", true, -100, 2.5},
                                      {Bad(), false, 0, 0},                  {s + "/ct/ct002.dcm", true, -100, 5},
                                      {s + "/sag/sag001.dcm", true, -72, 10}, {s + "/multiframe/mf.dcm", false, 0, 0}};
  constexpr int kImages = 1000;
  std::vector<std::string> files, frames;
  for (int k = 0; k < kImages; ++k) {
    files.push_back(pattern[size_t(k) % pattern.size()].File);
    frames.push_back(std::to_string(k % 4));
  }
  EngineHarness e;
  ASSERT_TRUE(e.Open(files, 64, 64, frames));
  EXPECT_EQ(e.Last(msg::kImageCount)->L, kImages);
  for (int position : {1, 3, 5, 6, 255, 256, 257, 300, 511, 517, 768, 998, 999}) {
    e.Clear();
    ASSERT_TRUE(e.Request(msg::kGoToImage, 0, position));
    ASSERT_NE(e.Last(msg::kImageChanged), nullptr) << position;
    EXPECT_EQ(e.Last(msg::kImageChanged)->L, position);
    const Entry& want = pattern[size_t(position) % pattern.size()];
    const Record* plane = e.LastRecord(msg::kImagePlane);
    ASSERT_EQ(plane != nullptr, want.Plane) << position;
    if (plane == nullptr) continue;
    msg::ImagePlaneRecord record;
    ASSERT_EQ(plane->Bytes.size(), sizeof record);
    std::memcpy(&record, plane->Bytes.data(), sizeof record);
    EXPECT_EQ(record.ImageIndex, position);
    EXPECT_EQ(record.FrameNumber, position % 4) << position;
    EXPECT_DOUBLE_EQ(record.Position[0], want.X) << position;
    EXPECT_DOUBLE_EQ(record.Position[2], want.Z) << position;
  }
}

// With the panel's size known before readiness, the first picture is posted before the
// modality and plane records, which wait on the frame's GUI thread.
TEST(EngineStartUp, TheFirstPictureComesBeforeTheRecordsThatWaitOnTheFrame) {
  std::vector<std::string> files;
  for (int k = 0; k < 3000; ++k) files.push_back(Stacks() + "/ct/ct00" + std::to_string(k % 3) + ".dcm");
  EngineHarness e;
  ASSERT_TRUE(e.Start(files));
  platform::PostMessage(e.Engine(), msg::kSize, platform::WParam(63 | (63 << 16)), 0);
  ASSERT_TRUE(e.WaitReady());
  ASSERT_TRUE(e.Settle());
  ASSERT_GE(e.Frames(), 1u);
  ASSERT_NE(e.LastRecord(msg::kModalityText), nullptr);
  ASSERT_NE(e.LastRecord(msg::kImagePlane), nullptr);
  EXPECT_TRUE(e.LastRecord(msg::kModalityText)->AfterPicture);
  EXPECT_TRUE(e.LastRecord(msg::kImagePlane)->AfterPicture);
}

// A panel that posted no size (its sizes came before it knew the engine's window, which the
// engine's report of its window answers with nothing): the first picture still comes, at the
// size the panel tells when asked, and a later 0x8003 sizes it anew.
TEST(EngineStartUp, TheFirstPictureTakesThePanelsSizeWithoutASizeMessage) {
  EngineHarness e;
  e.SetClientSize(96, 72);
  ASSERT_TRUE(e.Start({Stacks() + "/ct/ct000.dcm", Stacks() + "/ct/ct001.dcm"}));
  ASSERT_TRUE(e.WaitReady());
  // The presets answer comes after everything the ready sequence posted.
  const size_t before = e.Count(msg::kPresetInEffect);
  platform::PostMessage(e.Engine(), msg::kIgnoredRecord, platform::WParam(e.Panel()), 0);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kPresetInEffect) > before; }));
  EXPECT_EQ(e.Count(msg::kSize), 0u);
  ASSERT_GE(e.Frames(), 1u) << "a picture without any size message";
  EXPECT_EQ(e.Width(), 96);
  EXPECT_EQ(e.Height(), 72);
  e.SetClientSize(64, 48);
  ASSERT_TRUE(e.Request(msg::kSize, platform::WParam(63 | (47 << 16)), 0));
  EXPECT_EQ(e.Width(), 64);
  EXPECT_EQ(e.Height(), 48);
  // A panel resized while the engine could not be told: its next repaint brings the size.
  e.SetClientSize(80, 40);
  ASSERT_TRUE(e.Request(msg::kPaint, 0, 0));
  EXPECT_EQ(e.Width(), 80);
  EXPECT_EQ(e.Height(), 40);
}

// A close posted while a long list is read ends the engine before the list is read: the
// loop serves the messages of other processes between batches, also those that come once the
// reading is under way (a message the engine posts to itself would come before them).
class EngineStartUpClose : public ::testing::TestWithParam<bool> {};

TEST_P(EngineStartUpClose, IsServedBeforeAllHeadersAreRead) {
  const bool underWay = GetParam();
  constexpr int kImages = 20000;
  std::vector<std::string> files;
  for (int k = 0; k < kImages; ++k) files.push_back(Stacks() + "/ct/ct00" + std::to_string(k % 3) + ".dcm");
  EngineHarness e;
  ASSERT_TRUE(e.Start(files));
  if (underWay) {
    ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kInitProgress) > 0; }));
  }
  platform::PostMessage(e.Engine(), platform::kWmClose, 0, 0);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return !e.Launcher().IsRunning(); }));
  EXPECT_EQ(e.Count(msg::kEngineReady), 0u);
  const Posted* last = e.Last(msg::kInitProgress);
  if (last != nullptr) {
    EXPECT_LT(last->L & 0xFFFF, kImages & 0xFFFF) << "every header was read before the close";
  }
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndUnderWay, EngineStartUpClose, ::testing::Bool());

}  // namespace
}  // namespace ORN_engine::testing
