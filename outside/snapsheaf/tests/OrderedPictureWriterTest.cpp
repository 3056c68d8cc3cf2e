// The pictures of a job written by several workers: each file takes its name in the job's order
// (its name's change time never before an earlier picture's), the log's lines come in the job's
// order whatever finished first, failures are counted and said in their turn, and the pixel
// buffers go round instead of being made anew for each picture. Without workers the same.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outside/snapsheaf/OrderedPictureWriter.h"
#include "platform/vcl/Graphics.h"

namespace fs = std::filesystem;

namespace {

class OrderedPictureWriterTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("ordered_writer_" + std::to_string(::getpid()) + "_" +
                                           std::to_string(GetParam()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// The change time of a file's name, in nanoseconds.
int64_t NamedAt(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return -1;
  return int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

TEST_P(OrderedPictureWriterTest, NamesAndLinesInTheJobsOrder) {
  const uint32_t workers = GetParam();
  std::ostringstream log;
  std::vector<std::string> expectedLines, written;
  {
    snapsheaf::OrderedPictureWriter writer(true, 90, false, log, workers);
    for (int i = 0; i < 40; ++i) {
      if (i % 9 == 4) {
        writer.Fail("image " + std::to_string(i) + " not read");
        expectedLines.push_back("image " + std::to_string(i) + " not read");
        continue;
      }
      if (i % 13 == 6) {
        writer.Note("note before picture " + std::to_string(i));
        expectedLines.push_back("note before picture " + std::to_string(i));
      }
      snapsheaf::OrderedPictureWriter::Picture picture;
      // Sizes that differ, so that encoding times differ and workers finish out of order.
      picture.Width = 64 + (i % 5) * 40, picture.Height = 48 + (i % 3) * 30;
      picture.Pixels = writer.Buffer();
      picture.Pixels.resize(size_t(picture.Width) * size_t(picture.Height));
      for (size_t k = 0; k < picture.Pixels.size(); ++k) picture.Pixels[k] = 0xFF000000u | uint32_t(k * 2654435761u >> 8);
      if (i == 20) {
        picture.Target = (folder_ / "missing" / "p.jpg").string();  // no such folder
        expectedLines.push_back("Picture " + picture.Target + " not written: cannot write " + picture.Target +
                                ": No such file or directory");
      } else {
        picture.Target = (folder_ / ("p" + std::to_string(100 + i) + ".jpg")).string();
        written.push_back(picture.Target);
      }
      writer.Add(std::move(picture));
    }
    writer.Finish();
    EXPECT_EQ(writer.Written(), int32_t(written.size()));
    EXPECT_EQ(writer.Failed(), 4 + 1);  // the four images not read and the picture without its folder
  }
  std::string lines;
  for (const std::string& line : expectedLines) lines += line + "\n";
  EXPECT_EQ(log.str(), lines);
  int64_t previous = 0;
  for (const std::string& path : written) {
    TJPEGImage image;
    EXPECT_TRUE(image.LoadFromFile(path)) << path;
    const int64_t at = NamedAt(path);
    EXPECT_GE(at, previous) << path << " took its name before an earlier picture";
    previous = at;
  }
  // The pictures' files and nothing else: no temporary is left.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) files += entry.is_regular_file();
  EXPECT_EQ(files, written.size());
}

TEST_P(OrderedPictureWriterTest, AFewPixelBuffersGoRound) {
  const uint32_t workers = GetParam();
  std::ostringstream log;
  std::set<const uint32_t*> buffers;
  snapsheaf::OrderedPictureWriter writer(false, 100, false, log, workers);
  for (int i = 0; i < 30; ++i) {
    snapsheaf::OrderedPictureWriter::Picture picture;
    picture.Width = 200, picture.Height = 150;
    picture.Pixels = writer.Buffer();
    picture.Pixels.resize(200 * 150, 0xFF336699u);
    buffers.insert(picture.Pixels.data());
    picture.Target = (folder_ / ("b" + std::to_string(i) + ".bmp")).string();
    writer.Add(std::move(picture));
  }
  writer.Finish();
  EXPECT_EQ(writer.Written(), 30);
  EXPECT_LE(buffers.size(), workers + 2);
  EXPECT_EQ(log.str(), "");
}

// A picture whose making throws (no memory for one large picture) fails alone, told and counted
// in its turn as a picture that cannot be encoded; the others are written whole.
TEST_P(OrderedPictureWriterTest, APictureThatThrowsFailsAloneAndTheOthersAreWritten) {
  const uint32_t workers = GetParam();
  std::ostringstream log;
  std::vector<std::string> written;
  std::string thrower;
  {
    snapsheaf::OrderedPictureWriter writer(true, 90, false, log, workers);
    writer.SetEncoder([](const snapsheaf::OrderedPictureWriter::Picture& p, std::vector<uint8_t>& bytes) -> bool {
      if (p.Target.find("throws") != std::string::npos) throw std::bad_alloc();
      return ORN_export::EncodePicture(p.Pixels.data(), p.Width, p.Height, nullptr, true, 90, false, bytes);
    });
    for (int i = 0; i < 12; ++i) {
      snapsheaf::OrderedPictureWriter::Picture picture;
      picture.Width = 80, picture.Height = 60;
      picture.Pixels = writer.Buffer();
      picture.Pixels.assign(80 * 60, 0xFF000000u | uint32_t(i * 0x00101010u));
      picture.Target = (folder_ / ("p" + std::to_string(100 + i) + (i == 5 ? "_throws" : "") + ".jpg")).string();
      if (i == 5)
        thrower = picture.Target;
      else
        written.push_back(picture.Target);
      writer.Add(std::move(picture));
    }
    writer.Finish();
    EXPECT_EQ(writer.Written(), 11);
    EXPECT_EQ(writer.Failed(), 1);
  }
  EXPECT_EQ(log.str(), "Picture " + thrower + " not written: cannot encode the picture for " + thrower + "\n");
  for (const std::string& path : written) {
    TJPEGImage image;
    EXPECT_TRUE(image.LoadFromFile(path)) << path;
  }
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) files += entry.is_regular_file();
  EXPECT_EQ(files, written.size());  // no file and no temporary of the failed picture
}

INSTANTIATE_TEST_SUITE_P(Workers, OrderedPictureWriterTest, ::testing::Values(0u, 1u, 4u));

}  // namespace
