// Reading a whole file: a plain file up to the limit is read byte for byte; anything else at the
// name (a link, a pipe, a folder, nothing, a file over the limit) is refused at once with a
// message that names the file, and nothing of it is kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/files/tests/BoundedFifoRead.h"
#include "platform/files/tests/TempFolder.h"

namespace fs = std::filesystem;
using vistrel_test::TempFolder;

namespace {

TEST(ReadWholeFile, ReadsAPlainFileWithinTheLimitAndRefusesAnythingElse) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> plant;  // what is at "file" before the read
    uint64_t limit;
    bool read;
    std::string bytes;      // what was read
    std::string message;    // a part of the refusal's message
    uint32_t lastError;
  };
  const std::string text("a\0b\r\nline", 9);
  const std::vector<Case> cases = {
      {"a plain file", [&](const TempFolder& f) { f.Write("file", text); }, 100, true, text, "", platform::err::Success},
      {"an empty file", [](const TempFolder& f) { f.Write("file", ""); }, 100, true, "", "", platform::err::Success},
      {"an empty file, limit 0", [](const TempFolder& f) { f.Write("file", ""); }, 0, true, "", "",
       platform::err::Success},
      {"exactly at the limit", [](const TempFolder& f) { f.Write("file", "12345"); }, 5, true, "12345", "",
       platform::err::Success},
      {"one byte over the limit", [](const TempFolder& f) { f.Write("file", "123456"); }, 5, false, "",
       "is larger than the limit of 5 bytes", platform::err::FileTooLarge},
      {"a link to a plain file",
       [](const TempFolder& f) {
         f.Write("target", "kept");
         fs::create_symlink(f / "target", f / "file");
       },
       100, false, "", "is a symbolic link", platform::err::CantResolveFilename},
      {"a link to nothing", [](const TempFolder& f) { fs::create_symlink(f / "target", f / "file"); }, 100, false, "",
       "is a symbolic link", platform::err::CantResolveFilename},
      {"a folder", [](const TempFolder& f) { f.MakeFolder("file"); }, 100, false, "", "is not a regular file",
       platform::err::AccessDenied},
      {"nothing", [](const TempFolder&) {}, 100, false, "", "does not exist", platform::err::FileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.plant(folder);
    std::string bytes = "left over";
    platform::FileFailure failure = platform::FileFailure::Of(platform::FileFailure::Kind::Missing, "left over");
    EXPECT_EQ(platform::ReadWholeFile(folder / "file", c.limit, bytes, failure), c.read);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(platform::GetLastError(), c.lastError);
    EXPECT_EQ(failure.code, c.lastError);
    if (c.read) {
      EXPECT_EQ(failure.Text(), "");
    } else {
      EXPECT_NE(failure.Text().find(c.message), std::string::npos) << failure.Text();
      EXPECT_NE(failure.Text().find(folder / "file"), std::string::npos) << failure.Text();
    }
    // The byte vector form reads the same.
    std::vector<uint8_t> data{1, 2, 3};
    EXPECT_EQ(platform::ReadWholeFile(folder / "file", c.limit, data, failure), c.read);
    EXPECT_EQ(std::string(data.begin(), data.end()), c.bytes);
  }
}

// Given the start a file must have, a file with another start is refused, and so is one too
// short to hold it; a file with it is read whole.
TEST(ReadWholeFile, RefusesAFileWithoutTheRequiredStart) {
  const struct {
    const char* what;
    std::string content;
    bool read;
  } cases[] = {
      {"the start and more", "MAGIC+rest", true},
      {"only the start", "MAGIC", true},
      {"another start", "MAGIK+rest", false},
      {"shorter than the start", "MAG", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.Write("file", c.content);
    std::vector<uint8_t> bytes;
    platform::FileFailure failure;
    EXPECT_EQ(platform::ReadWholeFile(path, 100, bytes, failure, "MAGIC"), c.read);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read ? c.content : "");
    if (!c.read) {
      EXPECT_EQ(platform::GetLastError(), platform::err::InvalidData);
      EXPECT_NE(failure.Text().find(path), std::string::npos) << failure.Text();
    }
  }
}

// A file larger than one growth step is read whole: the size taken at the open is only where
// the reading starts from.
TEST(ReadWholeFile, ReadsALargeFileWhole) {
  TempFolder folder;
  std::string large(3 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4093);
  const std::string path = folder.Write("file", large);
  std::string bytes;
  platform::FileFailure failure;
  ASSERT_TRUE(platform::ReadWholeFile(path, large.size(), bytes, failure)) << failure.Text();
  EXPECT_TRUE(bytes == large);
}

// A file is read to its end, not to the size its status gave: a system file whose size reads 0
// is read whole, and refused once it passes the limit (the path a file growing while read takes).
TEST(ReadWholeFile, ReadsToTheEndWhateverTheSizeSaidAndStopsAtTheLimit) {
  std::string bytes;
  platform::FileFailure failure;
  ASSERT_TRUE(platform::ReadWholeFile("/proc/self/status", 1 << 20, bytes, failure)) << failure.Text();
  EXPECT_NE(bytes.find("Name:"), std::string::npos);
  EXPECT_FALSE(platform::ReadWholeFile("/proc/self/status", 10, bytes, failure));
  EXPECT_EQ(platform::GetLastError(), platform::err::FileTooLarge);
  EXPECT_NE(failure.Text().find("is larger than the limit of 10 bytes"), std::string::npos) << failure.Text();
  EXPECT_TRUE(bytes.empty());
}

// A FIFO is refused at once: an open that waited for a writer would wait for ever.
TEST(ReadWholeFile, RefusesAFifoWithoutWaiting) {
  TempFolder folder;
  const std::string fifo = folder / "file";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  bool read = true;
  uint32_t lastError = 0;
  std::string bytes;
  platform::FileFailure failure;
  EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(fifo, [&] {
    read = platform::ReadWholeFile(fifo, 100, bytes, failure);
    lastError = platform::GetLastError();  // the reading thread's
  }));
  EXPECT_FALSE(read);
  EXPECT_NE(failure.Text().find("is not a regular file"), std::string::npos) << failure.Text();
  EXPECT_EQ(lastError, platform::err::AccessDenied);
}

// A device that never ends (a /dev/zero) is refused before a byte is read from it.
TEST(ReadWholeFile, RefusesADevice) {
  std::string bytes;
  platform::FileFailure failure;
  EXPECT_FALSE(platform::ReadWholeFile("/dev/zero", 1 << 20, bytes, failure));
  EXPECT_NE(failure.Text().find("is not a regular file"), std::string::npos) << failure.Text();
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
