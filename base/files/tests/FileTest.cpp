/*
 * Checks the behaviour of a file object built from a path, mostly against real files in a
 * temporary folder that each test makes for itself. The path is split when the object is built,
 * and the object then hands out helpers for transfers, attributes, times and mapped views. These
 * helpers share its handle and report failures through its one error text, so most checks pair a
 * result with GetLastErrorText. Transfers and views need an open file and throw without one, while
 * attributes, times and sizes also work on a closed file. Several tests use a second object on the
 * same path to see what was really stored, locked or closed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/files/TanFileImpl.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"
#include "platform/files/tests/TempFolder.h"

namespace ORN_std {
namespace {

using vistrel_test::ReadAll;
using vistrel_test::TempFolder;

// These are access words for the three-argument Open. kReadWrite is kRead with one more bit,
// 0x80000000 + 0x40000000, so a test for the read bit also holds for it.
constexpr uint32_t kRead = 0x80000000;
constexpr uint32_t kReadWrite = 0xC0000000;
// The lock test needs two files open on one path at once, so it passes this to both opens. The
// tests that pass 0 instead work with a single open file.
constexpr uint8_t kShareReadWrite = 0x3;
const std::string kEofText =
    "The operation completed successfully.\r\nHowever EOF has been reached.";

std::string Message(uint32_t code) { return platform::SystemMessage(code); }

// Turns an exception into its text so that a test can compare it with a plain EXPECT_EQ. An f that
// returns normally gives a text no test expects, which makes a missing throw show up as a readable
// mismatch. A thrown type not derived from std::exception passes through and fails the test.
template <class F>
std::string ThrownText(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "nothing thrown";
}

// The parts keep their separators: the folder ends with its slash and the extension begins with
// its dot, so folder + name gives the path again. The extension starts at the last dot of the name
// only. "archive.tar.gz" therefore gives ".gz", and the dot in "/data.d/file" gives no extension
// at all.
TEST(TanFileImplTest, SplitsThePath) {
  const struct {
    std::string path, name, folder, extension;
  } cases[] = {
      {"/data/sub/a.dcm", "a.dcm", "/data/sub/", ".dcm"},
      {"/data/sub/IM0001", "IM0001", "/data/sub/", ""},
      {"/data.d/file", "file", "/data.d/", ""},
      {"/data/archive.tar.gz", "archive.tar.gz", "/data/", ".gz"},
      {"sub/a.dcm", "a.dcm", "sub/", ".dcm"},
      {"a.dcm", "a.dcm", "", ".dcm"},
  };
  for (const auto& c : cases) {
    TanFileImpl file(c.path);
    EXPECT_EQ(file.GetPath(), c.path);
    EXPECT_EQ(file.GetName(), c.name) << c.path;
    EXPECT_EQ(file.GetFolder(), c.folder) << c.path;
    EXPECT_EQ(file.GetExtension(), c.extension) << c.path;
  }
  // An empty path is refused by the constructor itself, so no file object without a path comes
  // into being this way.
  EXPECT_EQ(ThrownText([] { TanFileImpl file(""); }), "invalid-argument-value");
}

// Only a folder that begins with a dot is resolved against the current folder. "sub/a.dcm" and
// "a.dcm" in the test above stay relative.
TEST(TanFileImplTest, FolderBeginningWithDotBecomesAbsolute) {
  const std::string cwd = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::current_path().parent_path().string();
  TanFileImpl here("./sub/a.dcm");
  EXPECT_EQ(here.GetFolder(), cwd + "/sub/");
  EXPECT_EQ(here.GetPath(), cwd + "/sub/a.dcm");
  EXPECT_EQ(here.GetName(), "a.dcm");
  TanFileImpl up("../b.dcm");
  // At the root the parent text is already "/", and adding "/b.dcm" to it would give "//b.dcm". An
  // empty prefix is used there instead.
  EXPECT_EQ(up.GetPath(), (parent == "/" ? "" : parent) + "/b.dcm");
}

TEST(TanFileImplTest, SizeInUnitsAndUnknownSize) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.bin", std::string(3000, 'x')));
  EXPECT_EQ(file.GetSize(0), 3000);
  // The argument counts divisions by 1024, each rounded down: 3000 / 1024 gives 2, and a further
  // division gives 0. A small file can thus have size 0 in a larger unit without any error.
  EXPECT_EQ(file.GetSize(1), 2);
  EXPECT_EQ(file.GetSize(2), 0);
  EXPECT_EQ(file.GetLastErrorText(), "");

  // A file that cannot be opened gives 0, with the reason in the error text.
  TanFileImpl missing(dir / "missing.bin");
  EXPECT_EQ(missing.GetSize(0), 0);
  EXPECT_EQ(missing.GetLastErrorText(), Message(platform::err::FileNotFound));
}

TEST(TanFileImplTest, SizeOfAClosedFileKeepsTheAttachedObjects) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "abc");
  TanFileImpl file(path);
  // The pointer is taken before GetSize, which opens and closes the file on its own. Comparing it
  // afterwards shows that this round trip does not replace the attribute object a caller may still
  // hold.
  iFILEATTR* attributes = file.GetAttributes();
  EXPECT_EQ(file.GetSize(0), 3);
  EXPECT_EQ(file.GetAttributes(), attributes);
  EXPECT_TRUE(attributes->IsArchive());
  // And the file is closed again: an exclusive open elsewhere succeeds.
  TanFileImpl other(path);
  EXPECT_TRUE(other.General.Open(false));
}

// Existence is decided by opening. An empty file counts as existing, while a folder does not,
// although its path is there.
TEST(TanFileImplTest, ExistsOnlyForFilesThatOpen) {
  TempFolder dir;
  EXPECT_TRUE(TanFileImpl(dir.Write("a.bin", "")).Exists());
  EXPECT_FALSE(TanFileImpl(dir / "missing").Exists());
  EXPECT_FALSE(TanFileImpl(dir.Path()).Exists());
}

TEST(TanFileImplTest, ServicesNeedAnOpenFile) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.bin", "abc"));
  EXPECT_EQ(ThrownText([&] { file.Service.GetIOService(); }), "invalid-handle-value");
  EXPECT_EQ(ThrownText([&] { file.Service.GetMappingService(); }), "invalid-handle-value");
  ASSERT_TRUE(file.General.Open(false));
  EXPECT_NE(file.Service.GetIOService(), nullptr);
  // Asking twice gives the same object, so callers need not keep the pointer and must not delete
  // it.
  EXPECT_EQ(file.Service.GetIOService(), file.Service.GetIOService());
  // The const slots of each pair hand out the same objects.
  const iFILE& constant = file;
  EXPECT_EQ(constant.GetIOService(), file.GetIOService());
  EXPECT_EQ(constant.GetMappingService(), file.GetMappingService());
  EXPECT_EQ(constant.GetAttributes(), file.GetAttributes());
  EXPECT_FALSE(TanFileImpl(dir / "missing").General.Open(false));
}

// Open(false) takes the file for itself: a second object gets a sharing violation while the first
// is alive. The inner block ends the first object without a Close call, so the open that follows
// succeeds only if the destructor released the handle.
TEST(TanFileImplTest, DestroyingAnOpenFileClosesIt) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "abc");
  {
    auto file = std::make_unique<TanFileImpl>(path);
    ASSERT_TRUE(file->Open(false));
    TanFileImpl second(path);
    EXPECT_FALSE(second.Open(false));
    EXPECT_EQ(second.GetLastErrorText(), Message(platform::err::SharingViolation));
  }
  EXPECT_TRUE(TanFileImpl(path).Open(false));
}

// Runs each transfer test in two modes. The same flag goes to the open or create and to every Read
// and Write after it, so a file opened for one mode is never used in the other here.
class FileIoTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Overlapped() const { return GetParam(); }
  TempFolder dir;
};

TEST_P(FileIoTest, WritesAndReadsWholeRequests) {
  TanFileImpl file(dir / "a.bin");
  ASSERT_TRUE(file.General.Create(Overlapped()));
  iFILE_IO* io = file.Service.GetIOService();
  std::string data(300000, '\0');
  // 7 and 256 have no common factor, so the byte pattern repeats only after 256 bytes. A block of
  // the large transfer that landed a few bytes off would differ from the data.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_EQ(io->Write(data.data(), static_cast<uint32_t>(data.size()), Overlapped()), 300000);
  EXPECT_EQ(file.GetLastErrorText(), "");
  EXPECT_EQ(io->GetPosition(), 300000);
  // The write left the position at 300000, the end of the file. Without going back, the read would
  // find nothing.
  EXPECT_EQ(io->Seek(0, 0), 0);
  std::string back(data.size(), '\0');
  EXPECT_EQ(io->Read(back.data(), static_cast<uint32_t>(back.size()), Overlapped()), 300000);
  EXPECT_EQ(back, data);
  EXPECT_EQ(io->GetPosition(), 300000);
}

TEST_P(FileIoTest, ShortReadAtTheEndIsNotAnError) {
  TanFileImpl file(dir.Write("a.bin", std::string(1000, 'x')));
  ASSERT_TRUE(file.General.Open(Overlapped()));
  iFILE_IO* io = file.Service.GetIOService();
  ASSERT_EQ(io->Seek(960, 0), 960);
  char buffer[100];
  // From 960 only 1000 - 960 = 40 bytes are left. The count tells how much of the buffer is
  // filled, and the text tells why it is less than asked.
  EXPECT_EQ(io->Read(buffer, 100, Overlapped()), 40);
  EXPECT_EQ(file.GetLastErrorText(), kEofText);
  io->Seek(0, 2);
  // At the very end the result is 0 and not -1, which is kept for real failures such as the
  // refused write in the next test. Callers can tell the two apart without reading the text.
  EXPECT_EQ(io->Read(buffer, 100, Overlapped()), 0);
  EXPECT_EQ(file.GetLastErrorText(), kEofText);
  EXPECT_EQ(io->Seek(0, 0), 0);
  EXPECT_EQ(io->Read(buffer, 100, Overlapped()), 100);
  // A full read empties the error text, so the end-of-file message of an earlier call does not
  // linger.
  EXPECT_EQ(file.GetLastErrorText(), "");
}

// The file opens for reading without trouble, and the missing right shows only at the write. That
// call gives -1 and leaves the content as it was.
TEST_P(FileIoTest, WriteWithoutWriteAccessFails) {
  TanFileImpl file(dir.Write("a.bin", "abc"));
  ASSERT_TRUE(file.General.Open(kRead, 0, Overlapped()));
  EXPECT_EQ(file.Service.GetIOService()->Write("xyz", 3, Overlapped()), -1);
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::AccessDenied));
  EXPECT_EQ(ReadAll(file.GetPath()), "abc");
}

INSTANTIATE_TEST_SUITE_P(PlainAndOverlapped, FileIoTest, ::testing::Bool());

// The rows run in order on one open file, and each starts where the one before stopped. Origin 0
// counts from the beginning, 1 from the current position and 2 from the end. An unknown origin
// such as 7 acts like 1: 110 - 5 = 105. A position past the end is allowed, and the remaining size
// is then negative: 100 - 110 = -10.
TEST(TanFileIOServiceTest, SeekFromEveryOrigin) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.bin", std::string(100, 'x')));
  ASSERT_TRUE(file.Open(false));
  iFILE_IO* io = file.GetIOService();
  const struct {
    int64_t distance;
    uint8_t origin;
    int64_t position;
    int64_t remaining;
  } cases[] = {
      {30, 0, 30, 70},   {-10, 1, 20, 80}, {70, 0, 70, 30},
      {10, 2, 110, -10}, {-5, 7, 105, -5}, {0, 0, 0, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(io->Seek(c.distance, c.origin), c.position) << c.distance << " " << int(c.origin);
    EXPECT_EQ(io->GetPosition(), c.position);
    EXPECT_EQ(io->GetRemainingSize(), c.remaining);
  }
  // The last row left the position at 0, so one byte back would be negative and is refused.
  EXPECT_EQ(io->Seek(-1, 1), -1);
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::NegativeSeek));
  // From the beginning and from the end the sign bit is dropped: -10 is 2^63 - 10 bytes on.
  EXPECT_EQ(io->Seek(-10, 2), -1);
  EXPECT_EQ(io->Seek(-(INT64_MAX - 4), 0), 5);
  // Truncate cuts at the current position, so this seek must have worked before it is called. The
  // size 25 below comes from here.
  ASSERT_EQ(io->Seek(25, 0), 25);
  EXPECT_TRUE(io->Truncate());
  EXPECT_EQ(file.GetSize(0), 25);
}

TEST(TanFileIOServiceTest, LocksBetweenTwoFiles) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", std::string(100, 'x'));
  TanFileImpl first(path), second(path);
  ASSERT_TRUE(first.Open(kReadWrite, kShareReadWrite, false));
  ASSERT_TRUE(second.Open(kReadWrite, kShareReadWrite, false));
  // This locks bytes 10 to 29. The request at 29 overlaps by its first byte and is refused, while
  // the one at 30 begins right after the range and is granted.
  ASSERT_TRUE(first.GetIOService()->Lock(10, 20));
  EXPECT_FALSE(second.GetIOService()->Lock(29, 5));
  EXPECT_EQ(second.GetLastErrorText(), Message(platform::err::LockViolation));
  EXPECT_TRUE(second.GetIOService()->Lock(30, 5));
  // A lock is released only as the whole range that was locked. Asking for its first half fails
  // and leaves the lock in place until the exact range is given.
  EXPECT_FALSE(first.GetIOService()->Unlock(10, 10));
  EXPECT_EQ(first.GetLastErrorText(), Message(platform::err::NotLocked));
  EXPECT_TRUE(first.GetIOService()->Unlock(10, 20));
  EXPECT_TRUE(second.GetIOService()->Lock(10, 20));
  EXPECT_EQ(second.GetLastErrorText(), "");
}

TEST(TabFileAttrubutesTest, BitsPersistAndAreSeenByOtherObjects) {
  TempFolder dir;
  const std::string path = dir.Write("a.dcm", "x");
  TanFileImpl file(path);
  iFILEATTR* attributes = file.GetAttributes();
  EXPECT_TRUE(attributes->IsArchive());
  EXPECT_FALSE(attributes->HasNoAttributes());
  // Each setter returns the attribute object, so calls can be chained. The change reaches the file
  // itself, which is why an object made afterwards on the same path sees it.
  attributes->SetHidden(true).SetSystem(true).SetOffline(true).SetArchive(false);
  TabFileAttrubutes fresh(path);
  EXPECT_TRUE(fresh.IsHidden());
  EXPECT_TRUE(fresh.IsSystem());
  EXPECT_TRUE(fresh.IsOffline());
  EXPECT_FALSE(fresh.IsArchive());
  EXPECT_FALSE(fresh.IsReadOnly());
  fresh.SetReadOnly(true);
  // The change was made through another object after this one had already been used, so a getter
  // must not answer from what it read earlier.
  EXPECT_TRUE(attributes->IsReadOnly());
  // Open(false) asks for more than reading, and so fails on a read-only file. The open with kRead
  // alone in the next line succeeds.
  EXPECT_FALSE(file.Open(false)) << "a read-only file opens for reading only";
  EXPECT_TRUE(file.Open(kRead, 0, false));
  file.Close();
  TabFileAttrubutes clearing(path);
  clearing.ClearAttributes();
  EXPECT_TRUE(clearing.HasNoAttributes());
  EXPECT_FALSE(TabFileAttrubutes(path).HasNoAttributes()) << "a cleared word reads back as normal";
  EXPECT_FALSE(TabFileAttrubutes(path).IsReadOnly());
}

TEST(TabFileAttrubutesTest, UnreadablePathChangesNothing) {
  TempFolder dir;
  TabFileAttrubutes missing(dir / "missing");
  // An unreadable file is not the same as one without attributes: the answer is false, just as for
  // the single bits. The setter then has no effect and does not create the file.
  EXPECT_FALSE(missing.HasNoAttributes());
  missing.SetHidden(true);
  EXPECT_FALSE(missing.IsHidden());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(TanFileDateTimeTest, SetAndReadTheFields) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.bin", "x"));
  iFILETIME* modified = file.GetFileTime(2);
  const uint16_t year = 2011, month = 3, day = 14, hour = 9, minute = 26, second = 53, ms = 589;
  ASSERT_TRUE(modified->SetDateTime(&year, &month, &day, &hour, &minute, &second, &ms));
  EXPECT_EQ(file.GetLastErrorText(), "");
  uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, m = 0;
  ASSERT_TRUE(modified->GetDateTime(&y, &mo, &d, &h, &mi, &s, &m));
  EXPECT_EQ((std::vector<uint16_t>{y, mo, d, h, mi, s, m}),
            (std::vector<uint16_t>{2011, 3, 14, 9, 26, 53, 589}));
  EXPECT_EQ(modified->GetDayOfWeek(), 1);  // a Monday
  // Fields whose pointer is null are skipped, so a caller can ask for the day alone.
  EXPECT_TRUE(modified->GetDateTime(nullptr, nullptr, &d, nullptr, nullptr, nullptr, nullptr));

  // 0xFFFF is what GetHour gives when the time cannot be read. Setting it is refused, and the
  // stored hour stays.
  EXPECT_FALSE(modified->SetHour(0xFFFF));
  EXPECT_EQ(modified->GetHour(), 9);
  EXPECT_TRUE(modified->SetHour(23));
  EXPECT_EQ(modified->GetHour(), 23);
  // One field out of range makes the whole time invalid, so nothing is written and the month
  // remains 3.
  EXPECT_FALSE(modified->SetMonth(13));
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::InvalidParameter));
  EXPECT_EQ(modified->GetMonth(), 3);

  // The creation time is kept apart from the others.
  iFILETIME* created = file.GetFileTime(0);
  // Asking for another time destroys the object behind modified, as the death test below shows.
  // From here on each time is fetched again instead of being read through the old pointer.
  ASSERT_TRUE(created->SetYear(2001));
  EXPECT_EQ(file.GetFileTime(0)->GetYear(), 2001);
  EXPECT_EQ(file.GetFileTime(2)->GetYear(), 2011);
}

// Two files are needed because one file does not keep two different time objects alive at once.
// The pointers a and b stay usable because neither file is asked for another time afterwards.
TEST(TanFileDateTimeTest, ComparesTimesOfTwoFiles) {
  TempFolder dir;
  TanFileImpl older(dir.Write("old.bin", "x")), newer(dir.Write("new.bin", "y"));
  ASSERT_TRUE(older.GetFileTime(2)->SetYear(2005));
  ASSERT_TRUE(newer.GetFileTime(2)->SetYear(2006));
  iFILETIME* a = older.GetFileTime(2);
  iFILETIME* b = newer.GetFileTime(2);
  EXPECT_TRUE(a->IsEarlier(*b));
  EXPECT_TRUE(a->IsNotLater(*b));
  EXPECT_TRUE(a->IsNotEqual(*b));
  EXPECT_FALSE(a->IsLater(*b));
  EXPECT_FALSE(a->IsNotEarlier(*b));
  EXPECT_TRUE(b->IsLater(*a));
  EXPECT_TRUE(a->IsEqual(*a));
  EXPECT_TRUE(a->IsNotEarlier(*a));

  TanFileImpl gone(dir / "gone.bin");
  iFILETIME* missing = gone.GetFileTime(2);
  // Both times must be readable for a comparison. The text tells which side failed: the object the
  // method was called on, or the one passed in.
  EXPECT_EQ(ThrownText([&] { missing->IsEqual(*a); }), "invalid-own-object");
  EXPECT_EQ(ThrownText([&] { a->IsEqual(*missing); }), "invalid-smb-object");
  EXPECT_EQ(missing->GetYear(), 0);
  // 0 is a real hour, midnight, so a failed read needs a value no clock gives. For the year, 0
  // serves that purpose.
  EXPECT_EQ(missing->GetHour(), 0xFFFF);
  EXPECT_EQ(gone.GetLastErrorText(), Message(platform::err::FileNotFound));
}

TEST(TanFileDateTimeTest, UsesTheOpenHandleOfItsFile) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.bin", "x"));
  ASSERT_TRUE(file.Open(kRead, 0, false));
  // The file's own handle has no write access, so the time cannot be written through it.
  EXPECT_FALSE(file.GetFileTime(2)->SetYear(2003));
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::AccessDenied));
  EXPECT_NE(file.GetFileTime(2)->GetYear(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
// The pointer from GetFileTime belongs to the file and ends when another time is requested. The
// test is built only with the address sanitizer, since the expected text is that tool's own
// report.
TEST(TanFileDateTimeDeathTest, SecondTimeObjectDestroysTheFirst) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.bin", "x"));
  iFILETIME* first = file.GetFileTime(2);
  file.GetFileTime(1);
  EXPECT_DEATH(first->GetYear(), "heap-use-after-free");
}
#endif

TEST(TanFileMappingServiceTest, MapsViewsAtTheAlignedOffset) {
  TempFolder dir;
  std::string content(0x30000, '\0');
  // The pattern repeats every 253 bytes, which does not divide 65536. A view begun 65536 bytes too
  // early or too late would be shifted by 9 within the pattern, so the comparison would notice it.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 253);
  TanFileImpl file(dir.Write("a.bin", content));
  ASSERT_TRUE(file.Open(false));
  iFILE_MAPPING* mapping = file.GetMappingService();

  // Views begin at a multiple of 65536. Offset 70000 is rounded down to 65536, and the returned
  // pointer is moved on by the difference, 70000 - 65536 = 4464. The view therefore holds 4464 +
  // 10 = 4474 bytes.
  auto* p = static_cast<const char*>(mapping->MapForReading(70000, 10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(file.GetLastErrorText(), "");
  EXPECT_EQ(std::memcmp(p, content.data() + 70000, 10), 0);
  EXPECT_EQ(std::memcmp(p - 4464, content.data() + 65536, 4474), 0)
      << "the view begins at 65536 and holds 4474 bytes";

  // The mapping made by the first call (up to 70010) is reused: a range past it and writing
  // through it are refused; a range inside it is served.
  EXPECT_EQ(mapping->MapForReading(0x28000, 0x100), nullptr);
  EXPECT_NE(file.GetLastErrorText(), "");
  EXPECT_EQ(mapping->MapForWriting(100, 4), nullptr);
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::AccessDenied));
  auto* near = static_cast<const char*>(mapping->MapForReading(200, 10));
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(std::memcmp(near, content.data() + 200, 10), 0);
  // The flag decides about the mapping behind the view. With false only this view goes and the
  // read-only mapping stays for later calls, while true closes the mapping as well.
  mapping->Unmap(const_cast<char*>(near), false);

  // Once closed, the next call makes a new mapping for what it asks.
  mapping->Unmap(const_cast<char*>(p), true);
  auto* w = static_cast<char*>(mapping->MapForWriting(100, 4));
  ASSERT_NE(w, nullptr);
  std::memcpy(w, "MAPS", 4);
  // Closing the mapping here matters for the next call: it was made for bytes 100 to 103 only and
  // could not serve a read at 0x28000.
  mapping->UnmapWritten(w, true);
  auto* far = static_cast<const char*>(mapping->MapForReading(0x28000, 0x100));
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(std::memcmp(far, content.data() + 0x28000, 0x100), 0);
  mapping->Unmap(const_cast<char*>(far), true);
  mapping->Unmap(nullptr, false);
  file.Close();
  EXPECT_EQ(ReadAll(file.GetPath()).substr(100, 4), "MAPS");
}

TEST(TanFileMappingServiceTest, ReadingBeyondTheFileFails) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.bin", std::string(100, 'x')));
  ASSERT_TRUE(file.Open(kRead, 0, false));
  EXPECT_EQ(file.GetMappingService()->MapForReading(0, 200), nullptr);
  EXPECT_NE(file.GetLastErrorText(), "");
  EXPECT_EQ(file.GetMappingService()->MapForWriting(0, 10), nullptr);
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::AccessDenied));
  // The two refused calls leave nothing behind that limits this one: the whole file, exactly 100
  // bytes, can still be mapped.
  EXPECT_NE(file.GetMappingService()->MapForReading(0, 100), nullptr);
}

TEST(TanFileImplTest, CopyMoveRenameDelete) {
  TempFolder dir;
  TanFileImpl file(dir.Write("a.dcm", "data"));
  const std::string other = dir.Write("b.dcm", "other");

  // The flags of CopyTo and MoveTo work in opposite ways. In CopyTo true means refuse when the
  // target exists and false overwrites it. In MoveTo, below, false is the value that refuses.
  EXPECT_FALSE(file.CopyTo(other.c_str(), true));
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::FileExists));
  EXPECT_TRUE(file.CopyTo(other.c_str(), false));
  EXPECT_EQ(ReadAll(other), "data");

  EXPECT_FALSE(file.MoveTo(other.c_str(), false));
  EXPECT_EQ(file.GetLastErrorText(), Message(platform::err::AlreadyExists));
  EXPECT_TRUE(file.MoveTo((dir / "c.dcm").c_str(), false));
  EXPECT_EQ(file.GetPath(), dir / "a.dcm") << "the object keeps its own path";
  EXPECT_FALSE(file.Exists());

  // A move does not change the path held by the object, so each step builds a new object for the
  // new place. Rename takes a bare name and keeps the file in its folder.
  TanFileImpl c(dir / "c.dcm");
  EXPECT_TRUE(c.Rename("d.dcm"));
  EXPECT_EQ(ReadAll(dir / "d.dcm"), "data");
  EXPECT_FALSE(c.Rename(nullptr));
  EXPECT_NE(c.GetLastErrorText(), "");

  TanFileImpl d(dir / "d.dcm");
  EXPECT_TRUE(d.Delete());
  EXPECT_FALSE(d.Exists());
  EXPECT_FALSE(d.Delete());
  EXPECT_EQ(d.GetLastErrorText(), Message(platform::err::FileNotFound));
}

TEST(TanFileImplTest, AssignTakesTheOtherPath) {
  TempFolder dir;
  TanFileImpl a(dir.Write("a.dcm", "a")), b(dir.Write("sub/b.txt", "b"));
  ASSERT_TRUE(a.Open(false));
  a.Assign(b);
  EXPECT_EQ(a.GetPath(), b.GetPath());
  EXPECT_EQ(a.GetName(), "b.txt");
  EXPECT_EQ(a.GetFolder(), dir.Path() + "/sub/");
  EXPECT_EQ(a.GetExtension(), ".txt");
  EXPECT_EQ(ThrownText([&] { a.GetIOService(); }), "invalid-handle-value") << "Assign closes";
  // Assigning an object to itself must not lose the path it is about to copy.
  a.Assign(a);
  EXPECT_EQ(a.GetName(), "b.txt");
}

}  // namespace
}  // namespace ORN_std
