// How a picture file reaches the disk: a symbolic link at the name is replaced by the picture
// (the file it pointed to stays as it was), and a write that fails part-way (the file-size
// limit standing in for a full disk) keeps the picture that was there byte for byte, leaves
// no temporary behind and says why.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "derived/export/ExportPaths.h"
#include "derived/export/PictureFile.h"
#include "platform/vcl/Graphics.h"
#include "tests/tools/ReadAll.h"

namespace fs = std::filesystem;

namespace {

using vistrel_tests::ReadAll;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A picture of noise, so that its JPEG file is large enough to cross a small file-size limit.
struct Noise {
  int Width = 400, Height = 300;
  std::vector<uint8_t> Pixels;
  Noise() : Pixels(ORN_export::PictureByteCount(Width, Height)) {
    uint32_t state = 12345;
    for (uint8_t& b : Pixels) b = uint8_t((state = state * 1103515245u + 12345u) >> 24);
  }
  ORN_export::PictureReply Reply() const { return {Width, Height, Pixels.data(), Pixels.size()}; }
};

// Whether the file decodes completely as the picture of that size.
bool Decodes(const fs::path& file, bool jpeg, int width, int height) {
  const std::string bytes = ReadAll(file);
  if (jpeg) {
    TJPEGImage image;
    return image.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())) && image.Width() == width &&
           image.Height() == height;
  }
  TBitmap bitmap;
  return bitmap.LoadFromStream(std::vector<uint8_t>(bytes.begin(), bytes.end())) && bitmap.Width() == width &&
         bitmap.Height() == height;
}

class PictureFileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("picture_write_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "pictures");
    fs::create_directories(root_ / "elsewhere");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

struct Format {
  bool Jpeg;
  const char* Name;
};
constexpr Format kFormats[] = {{true, "shot.jpg"}, {false, "shot.bmp"}};

TEST_F(PictureFileWrite, ALinkAtTheNameIsReplacedAndItsTargetKept) {
  const Noise noise;
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.Name);
    const fs::path outside = root_ / "elsewhere" / "precious.txt", target = root_ / "pictures" / f.Name;
    std::ofstream(outside, std::ios::binary) << "not a picture";
    fs::create_symlink(outside, target);
    std::string error;
    ASSERT_TRUE(ORN_export::WritePictureFile(noise.Reply(), nullptr, L"", f.Jpeg, 90, false,
                                             ORN_export::Widen(target.string()), error))
        << error;
    EXPECT_EQ(ReadAll(outside), "not a picture");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(Decodes(target, f.Jpeg, noise.Width, noise.Height));
    EXPECT_EQ(Names(root_ / "pictures"), (std::set<std::string>{f.Name}));
    fs::remove(target);
  }
}

TEST_F(PictureFileWrite, AFailedWriteKeepsTheOldPictureAndLeavesNoTemporary) {
  const Noise noise;
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.Name);
    const fs::path target = root_ / "pictures" / f.Name;
    std::string error;
    ASSERT_TRUE(ORN_export::WritePictureFile(noise.Reply(), nullptr, L"", f.Jpeg, 90, false,
                                             ORN_export::Widen(target.string()), error));
    const std::string old = ReadAll(target);
    ASSERT_GT(old.size(), 64u * 1024);
    // The new write in a child whose files may not grow past 16 KiB, as a disk that fills.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{16 * 1024, 16 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::string reason;
      const bool written = ORN_export::WritePictureFile(noise.Reply(), nullptr, L"", f.Jpeg, 100, false,
                                                        ORN_export::Widen(target.string()), reason);
      // The reason is the failing write's own (the file-size limit), never the text of success.
      const bool named = reason.find(target.string()) != std::string::npos;
      const bool why = reason.find("File too large") != std::string::npos;
      ::_exit(written ? 3 : !named ? 4 : !why ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(Names(root_ / "pictures"), (std::set<std::string>{f.Name}));
    fs::remove(target);
  }
}

// A picture written and flushed ahead of its turn leaves the picture at its name as it was until
// it is committed; then it is there whole, and no temporary is left either way.
TEST_F(PictureFileWrite, APreparedPictureTakesItsNameOnlyWhenCommitted) {
  const fs::path target = root_ / "pictures" / "shot.jpg";
  std::ofstream(target, std::ios::binary) << "earlier picture";
  const std::vector<uint8_t> bytes(200000, 0x5A);
  std::string error;
  {
    ORN_export::PictureFileWrite dropped(target.string());
    ASSERT_TRUE(dropped.Prepare(bytes, error)) << error;
  }
  EXPECT_EQ(ReadAll(target), "earlier picture");
  ORN_export::PictureFileWrite file(target.string());
  ASSERT_TRUE(file.Prepare(bytes, error)) << error;
  EXPECT_EQ(ReadAll(target), "earlier picture");
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadAll(target), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Names(root_ / "pictures"), (std::set<std::string>{"shot.jpg"}));
  ORN_export::PictureFileWrite nowhere((root_ / "gone" / "shot.jpg").string());
  EXPECT_FALSE(nowhere.Prepare(bytes, error));
  EXPECT_EQ(error, "cannot write " + (root_ / "gone" / "shot.jpg").string() + ": No such file or directory");
}

}  // namespace
