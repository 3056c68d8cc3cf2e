// Without an engine process: the volume check's verdicts and reasons over stacks of headers,
// and the projection record read back, whole and cut at every field.
#include <gtest/gtest.h>

#include <functional>

#include "engine/mpr/Volume.h"
#include "protocol/MprRecords.h"

namespace ORN_engine::mpr {
namespace {

namespace msg = ORN_image::engine_msg;

std::vector<ImageHeader> Stack(int n, double spacing) {
  std::vector<ImageHeader> headers(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    ImageHeader& h = headers[size_t(k)];
    h.Columns = 8, h.Rows = 6, h.Samples = 1, h.Photometric = "MONOCHROME2";
    h.HasPlane = true;
    h.Spacing[0] = 0.5, h.Spacing[1] = 0.6;
    h.Position[0] = -4, h.Position[1] = -3, h.Position[2] = spacing * (n - 1 - k);  // last file first
    h.FrameOfReferenceUid = "1.2";
  }
  return headers;
}

TEST(MprVolumeCheck, StacksThatFormAVolumeAndThoseThatDoNot) {
  const struct {
    const char* Name;
    std::function<void(std::vector<ImageHeader>&)> Change;
    const char* Reason;  // empty: a volume
  } cases[] = {
      {"sorted by position", [](auto&) {}, ""},
      {"one image", [](auto& h) { h.resize(1); }, "fewer than two images"},
      {"unreadable", [](auto& h) { h[2].Error = "no pixel data"; }, "image 3 cannot be read: no pixel data"},
      {"colour", [](auto& h) { h[1].Samples = 3; }, "image 2 is not a grey image"},
      {"no plane", [](auto& h) { h[0].HasPlane = false; }, "image 1 has no position or orientation"},
      {"size", [](auto& h) { h[3].Rows = 7; }, "image 4 differs in size"},
      {"frame of reference", [](auto& h) { h[1].FrameOfReferenceUid = "1.3"; }, "image 2 lies in another frame of reference"},
      {"spacing", [](auto& h) { h[1].Spacing[1] = 0.7; }, "image 2 differs in pixel spacing"},
      {"orientation", [](auto& h) { h[2].Orientation[4] = 0.9; }, "image 3 differs in orientation"},
      {"tilt", [](auto& h) { for (size_t k = 0; k < h.size(); ++k) h[k].Position[1] += 0.3 * double(k); },
       "slice 2 is shifted 0.3 mm across the normal (a tilted gantry or a moved table)"},
      {"gap", [](auto& h) { h.erase(h.begin() + 2); },
       "uneven slice spacing: a gap of 2.5 mm before slice 4 where 1.25 mm is expected"},
      {"shared position", [](auto& h) { h[1].Position[2] = h[2].Position[2]; }, "two images share the position"},
      {"all at one place", [](auto& h) { for (auto& i : h) i.Position[2] = 0; }, "the images share one position"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<ImageHeader> headers = Stack(6, 1.25);
    c.Change(headers);
    VolumeGeometry g;
    std::string reason;
    const bool volume = CheckVolume(headers, g, reason);
    EXPECT_EQ(volume, std::string(c.Reason).empty()) << reason;
    EXPECT_EQ(reason.substr(0, std::string(c.Reason).size()), c.Reason);
    if (volume) {
      EXPECT_EQ(g.Order, (std::vector<int>{5, 4, 3, 2, 1, 0}));
      EXPECT_DOUBLE_EQ(g.SliceSpacing, 1.25);
      EXPECT_DOUBLE_EQ(g.ColumnSpacing, 0.6);
      EXPECT_DOUBLE_EQ(g.RowSpacing, 0.5);
    }
  }
}

msg::MprProjectionRecord Sample() {
  msg::MprProjectionRecord r;
  r.SliceThickness = 2.5, r.PixelSize2 = 0.5, r.PixelSize3 = 0.75;
  for (int p = 0; p < 3; ++p) {
    msg::MprPreview& v = r.Previews[p];
    v.Kind = p, v.Width = 3 + p, v.Height = 2;
    for (int i = 0; i < v.Width * v.Height * 3; ++i) v.Rgb.push_back(uint8_t(i * 7 + p));
    if (p > 0) v.Line[0] = 1, v.Line[1] = 2, v.Line[2] = 3, v.Line[3] = 4, v.FirstExtent = 5, v.SecondExtent = -6;
  }
  return r;
}

TEST(MprProjectionRecord, ReadsWhatWasWrittenAndRefusesEveryCut) {
  const std::vector<uint8_t> bytes = msg::WriteMprProjectionRecord(Sample());
  // 24 + (12 + 18) + (12 + 24 + 48) + (12 + 30 + 48)
  ASSERT_EQ(bytes.size(), 228u);
  msg::MprProjectionRecord back;
  std::string error;
  ASSERT_TRUE(msg::ReadMprProjectionRecord(bytes.data(), bytes.size(), back, error)) << error;
  EXPECT_EQ(back.PixelSize3, 0.75);
  EXPECT_EQ(back.Previews[2].Rgb, Sample().Previews[2].Rgb);
  EXPECT_EQ(back.Previews[1].SecondExtent, -6);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(msg::ReadMprProjectionRecord(bytes.data(), cut, back, error)) << cut;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(msg::ReadMprProjectionRecord(nullptr, 0, back, error));
}

TEST(MprProjectionRecord, SizesThatCannotBeRealAreRefusedBeforeAnyRead) {
  for (const auto& size : {std::pair<int32_t, int32_t>{-1, 2}, {2, -1}, {0x7FFFFFFF, 0x7FFFFFFF}, {100000, 100000}}) {
    msg::MprProjectionRecord r = Sample();
    r.Previews[0].Width = size.first, r.Previews[0].Height = size.second;
    const std::vector<uint8_t> bytes = msg::WriteMprProjectionRecord(r);
    msg::MprProjectionRecord back;
    std::string error;
    EXPECT_FALSE(msg::ReadMprProjectionRecord(bytes.data(), bytes.size(), back, error));
    EXPECT_NE(error.find("projection 1"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ORN_engine::mpr
