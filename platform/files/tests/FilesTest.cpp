/*
 * Exercises the file layer on real files in temporary folders: handles and share modes, transfers
 * and locks, attributes, times, copying, moving, listing and mapping, then the removal of
 * temporaries at a signal and the limit of open files. A refused call is usually checked in two
 * steps, its result first and GetLastError right after, because a later call may leave another
 * code. What another process must see, or what would end or restrict this one, runs in a child
 * whose exit code carries the answer. Handles close with their scope, so the inner braces in a
 * test decide when a handle's hold on the file ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileIo.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FileTime.h"
#include "platform/files/FindFiles.h"
#include "platform/files/MappingOnFile.h"
#include "platform/files/OpenFileLimit.h"
#include "tests/tools/DesktopLocale.h"
#include "tests/tools/InChild.h"
#include "tests/tools/UnderFileSizeLimit.h"
#include "platform/files/RemoveOnInterrupt.h"
#include "platform/files/tests/TempFolder.h"

namespace platform {
namespace {

using vistrel_test::ReadAll;
using vistrel_test::TempFolder;

constexpr uint32_t kReadWrite = access::GenericRead | access::GenericWrite;

// Runs a check in a child process and returns its exit code: what another process sees.
template <class Check>
int InChildProcess(Check check) {
  const int status = vistrel_tests::InChild(check);
  // An exit code has eight bits, so a check's answer must lie between 0 and 255. A child ended by
  // a signal gives -1, which no exit code can equal, so a crash never passes for an answer.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A handle closed when the test ends.
struct Handle {
  // A test that closes the handle itself must put kInvalidFileHandle here, or the destructor
  // closes it a second time. For the same reason a Handle is not to be copied: both copies would
  // close the one value.
  FileHandle value;
  explicit Handle(FileHandle h) : value(h) {}
  ~Handle() {
    if (value != kInvalidFileHandle) CloseFile(value);
  }
  operator FileHandle() const { return value; }
};

TEST(FileHandleTest, DispositionsAndTheirErrors) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "hello");
  {
    Handle h(CreateFile(path, kReadWrite, 0, Disposition::CreateNew, 0));
    EXPECT_EQ(h.value, kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), err::FileExists);
  }
  {
    Handle h(CreateFile(dir / "missing", access::GenericRead, 0, Disposition::OpenExisting, 0));
    EXPECT_EQ(h.value, kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), err::FileNotFound);
  }
  {
    // A missing folder on the way gives PathNotFound, where the missing last name above gave
    // FileNotFound. CreateAlways makes the file but none of the folders that lead to it.
    Handle h(
        CreateFile(dir / "no/such/folder", access::GenericWrite, 0, Disposition::CreateAlways, 0));
    EXPECT_EQ(h.value, kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), err::PathNotFound);
  }
  {
    Handle h(CreateFile(dir.Path(), 0, 0, Disposition::OpenExisting, 0));
    EXPECT_EQ(h.value, kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), err::AccessDenied);
  }
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  // Nothing writes to this FIFO, so an open that waited would hang the test instead of failing it.
  // An open that asks for no data access is refused in the same way as one for reading.
  for (const uint32_t access : {0u, access::GenericRead}) {
    Handle h(CreateFile(dir / "fifo", access, 0, Disposition::OpenExisting, 0));
    EXPECT_EQ(h.value, kInvalidFileHandle) << "a FIFO is refused, not waited for";
    EXPECT_EQ(GetLastError(), err::AccessDenied);
  }
  {
    Handle h(CreateFile(path, kReadWrite, 0, Disposition::CreateAlways, 0));
    ASSERT_NE(h.value, kInvalidFileHandle);
    // A successful open leaves a code too: AlreadyExists tells that CreateAlways replaced a file.
    // Callers must therefore judge success by the handle and not by the last error. The size then
    // shows that the five bytes of "hello" are gone.
    EXPECT_EQ(GetLastError(), err::AlreadyExists);
    int64_t size = -1;
    ASSERT_TRUE(GetFileSize(h, &size));
    EXPECT_EQ(size, 0);
  }
  EXPECT_FALSE(CloseFile(kInvalidFileHandle));
  EXPECT_EQ(GetLastError(), err::InvalidHandle);
}

TEST(FileHandleTest, ShareModesRefuseConflictingOpens) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "content");
  Handle exclusive(CreateFile(path, kReadWrite, share::None, Disposition::OpenExisting, 0));
  ASSERT_NE(exclusive.value, kInvalidFileHandle);

  // This open shares reading and writing, which is all the first handle uses, so the refusal can
  // only come from the first handle's share::None. A conflict on either side is enough to refuse.
  Handle second(CreateFile(path, access::GenericRead, share::Read | share::Write,
                           Disposition::OpenExisting, 0));
  EXPECT_EQ(second.value, kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), err::SharingViolation);

  // A refused "create always" leaves the content alone.
  Handle truncating(CreateFile(path, kReadWrite, 0, Disposition::CreateAlways, 0));
  // The share check has to come before the file is emptied. Truncating as part of the open would
  // lose the seven bytes of "content" although the caller gets no handle.
  EXPECT_EQ(truncating.value, kInvalidFileHandle);
  EXPECT_EQ(ReadAll(path), "content");

  // Opens without data access (sizes, times) are not checked against share modes.
  Handle query(CreateFile(path, 0, share::None, Disposition::OpenExisting, 0));
  EXPECT_NE(query.value, kInvalidFileHandle);
}

TEST(FileHandleTest, SharedReadersMayOpenTogether) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "content");
  Handle a(CreateFile(path, access::GenericRead, share::Read, Disposition::OpenExisting, 0));
  Handle b(CreateFile(path, access::GenericRead, share::Read, Disposition::OpenExisting, 0));
  EXPECT_NE(a.value, kInvalidFileHandle);
  EXPECT_NE(b.value, kInvalidFileHandle);
  // A writer is refused: the readers did not share writing.
  Handle w(CreateFile(path, access::GenericWrite, share::Read, Disposition::OpenExisting, 0));
  // The writer itself shares reading, so it has nothing against the two readers. It fails because
  // each open handle must allow the new one's access, and theirs allow only share::Read.
  EXPECT_EQ(w.value, kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), err::SharingViolation);
}

TEST(FileIoTest, ReadsAndWritesMoveThePosition) {
  TempFolder dir;
  Handle h(CreateFile(dir / "a.bin", kReadWrite, 0, Disposition::CreateAlways, 0));
  ASSERT_NE(h.value, kInvalidFileHandle);
  uint32_t moved = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &moved, nullptr));
  EXPECT_EQ(moved, 10u);
  int64_t pos = -1;
  ASSERT_TRUE(SetFilePointer(h, 2, MoveMethod::Begin, &pos));
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, 4, &moved, nullptr));
  EXPECT_EQ(std::string(buf, moved), "2345");
  // Moving by 0 from the current position is the way to ask for it: the seek went to 2 and the
  // read took 4 bytes, so the answer is 6.
  ASSERT_TRUE(SetFilePointer(h, 0, MoveMethod::Current, &pos));
  EXPECT_EQ(pos, 6);
  // At the end a plain read succeeds with 0 bytes.
  ASSERT_TRUE(SetFilePointer(h, 0, MoveMethod::End, &pos));
  ASSERT_TRUE(ReadFile(h, buf, 4, &moved, nullptr));
  EXPECT_EQ(moved, 0u);
}

TEST(FileIoTest, OverlappedTransfersUseTheRecordsOffset) {
  TempFolder dir;
  Handle h(
      CreateFile(dir / "a.bin", kReadWrite, 0, Disposition::CreateAlways, kFileFlagOverlapped));
  ASSERT_NE(h.value, kInvalidFileHandle);
  Overlapped record;
  // The file is still empty, so a write at offset 4 leaves a gap of four bytes before it. The six
  // letters then fill bytes 4 to 9 and the file ends at 10, which the reads below depend on.
  record.offset = 4;
  uint32_t moved = 0;
  ASSERT_TRUE(WriteFile(h, "abcdef", 6, &moved, &record));
  EXPECT_EQ(moved, 6u);
  int64_t pos = -1;
  ASSERT_TRUE(SetFilePointer(h, 0, MoveMethod::Current, &pos));
  EXPECT_EQ(pos, 0) << "an overlapped transfer leaves the file position";
  ASSERT_TRUE(GetOverlappedResult(h, &record, &moved, true));
  EXPECT_EQ(moved, 6u);

  char buf[16] = {};
  Overlapped read;
  read.offset = 6;
  // From offset 6 only 4 of the 10 bytes asked for exist. With a record, such a short read returns
  // false with HandleEof, yet the buffer and the count are filled, so a caller must look at the
  // count before dropping the data. A plain read at the end succeeds instead.
  EXPECT_FALSE(ReadFile(h, buf, 10, &moved, &read));
  EXPECT_EQ(GetLastError(), err::HandleEof);
  EXPECT_EQ(std::string(buf, moved), "cdef");
  // The outcome stays with the record: asking for it later repeats the failure of the read and
  // does not turn it into a success.
  EXPECT_FALSE(GetOverlappedResult(h, &read, &moved, true));
  EXPECT_EQ(GetLastError(), err::HandleEof);

  // An offset exactly at the end, 10, is the edge case: it gives the same HandleEof, with no bytes
  // moved.
  read.offset = 10;
  EXPECT_FALSE(ReadFile(h, buf, 10, &moved, &read));
  EXPECT_EQ(GetLastError(), err::HandleEof);
  EXPECT_EQ(moved, 0u);
}

TEST(FileIoTest, SeekFromEveryOrigin) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", std::string(100, 'x'));
  Handle h(CreateFile(path, kReadWrite, 0, Disposition::OpenExisting, 0));
  // The rows run in order on one handle, so the Current rows build on the row before: 30 - 10 =
  // 20, and 110 + 5 = 115. The End rows count from the size of 100, and a position past the end is
  // allowed.
  const struct {
    int64_t distance;
    MoveMethod method;
    int64_t expected;
  } cases[] = {
      {30, MoveMethod::Begin, 30}, {-10, MoveMethod::Current, 20}, {-10, MoveMethod::End, 90},
      {10, MoveMethod::End, 110},  {5, MoveMethod::Current, 115},  {0, MoveMethod::Begin, 0},
  };
  for (const auto& c : cases) {
    int64_t pos = -1;
    ASSERT_TRUE(SetFilePointer(h, c.distance, c.method, &pos)) << c.distance;
    EXPECT_EQ(pos, c.expected) << c.distance;
  }
  int64_t pos = -1;
  // The earlier moves to 110 and 115 did not grow the file, so this lands at 100 - 101 = -1 and is
  // refused. Had the file grown to 115 bytes, the same move would have reached 14.
  EXPECT_FALSE(SetFilePointer(h, -101, MoveMethod::End, &pos));
  EXPECT_EQ(GetLastError(), err::NegativeSeek);
  EXPECT_FALSE(SetFilePointer(h, -1, MoveMethod::Begin, &pos));
  EXPECT_EQ(GetLastError(), err::NegativeSeek);
}

TEST(FileIoTest, TruncateAtThePosition) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "0123456789");
  Handle h(CreateFile(path, kReadWrite, 0, Disposition::OpenExisting, 0));
  ASSERT_TRUE(SetFilePointer(h, 4, MoveMethod::Begin, nullptr));
  // The file is cut at the handle's current position and takes no size of its own, so the seek to
  // 4 must come first. Bytes 0 to 3 remain.
  ASSERT_TRUE(SetEndOfFile(h));
  ASSERT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(ReadAll(path), "0123");
}

TEST(FileIoTest, LocksConflictBetweenHandlesAndProcesses) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", std::string(100, 'x'));
  // All four handles are open on the file at once, so each must share both reading and writing.
  // Otherwise the opens would fail before a lock is tried.
  const uint32_t shareAll = share::Read | share::Write;
  Handle a(CreateFile(path, kReadWrite, shareAll, Disposition::OpenExisting, 0));
  Handle b(CreateFile(path, kReadWrite, shareAll, Disposition::OpenExisting, 0));
  Handle readOnly1(CreateFile(path, access::GenericRead, shareAll, Disposition::OpenExisting, 0));
  Handle readOnly2(CreateFile(path, access::GenericRead, shareAll, Disposition::OpenExisting, 0));

  // The arguments are a start and a length, so this locks bytes 10 to 29. The next tries follow
  // from that: 25 to 34 overlaps it, 29 is its last byte, and 30 to 39 begins just after it.
  ASSERT_TRUE(LockFile(a, 10, 20));
  EXPECT_FALSE(LockFile(b, 25, 10));
  EXPECT_EQ(GetLastError(), err::LockViolation);
  EXPECT_FALSE(LockFile(a, 29, 1)) << "a handle's own range is locked against it too";
  EXPECT_EQ(GetLastError(), err::LockViolation);
  EXPECT_TRUE(LockFile(b, 30, 10)) << "adjacent ranges do not overlap";
  // The child opens the file for itself and asks for bytes 0 to 14, which meet the lock at 10 to
  // 14. Its last error travels back as the exit code, and 0 would mean that the lock was wrongly
  // granted.
  EXPECT_EQ(InChildProcess([&] {
              const auto h = CreateFile(path, kReadWrite, shareAll, Disposition::OpenExisting, 0);
              const bool locked = LockFile(h, 0, 15);
              return locked ? 0 : static_cast<int>(GetLastError());
            }),
            static_cast<int>(err::LockViolation));

  // An unlock must name a range just as it was locked. Bytes 10 to 14 are only part of the locked
  // 10 to 29, so nothing is released until the full range is given.
  EXPECT_FALSE(UnlockFile(a, 10, 5));
  EXPECT_EQ(GetLastError(), err::NotLocked);
  ASSERT_TRUE(UnlockFile(a, 10, 20));
  EXPECT_TRUE(LockFile(b, 10, 5));

  // Handles without write access still lock exclusively.
  ASSERT_TRUE(LockFile(readOnly1, 60, 10));
  // Byte 65 lies inside the 60 to 69 held by the other reader. A plain fcntl write lock needs a
  // descriptor open for writing, so a lock built on that alone would fail for both of these
  // handles.
  EXPECT_FALSE(LockFile(readOnly2, 65, 1));
  EXPECT_EQ(GetLastError(), err::LockViolation);
  // Closing a handle releases its locks.
  CloseFile(readOnly1.value);
  // The handle was closed by hand to test the release of its locks, so its destructor must find
  // nothing left to close.
  readOnly1.value = kInvalidFileHandle;
  EXPECT_TRUE(LockFile(readOnly2, 65, 1));
}

TEST(FileAttributesTest, WordPersistsForOtherProcesses) {
  TempFolder dir;
  const std::string path = dir.Write("a.dcm", "x");
  EXPECT_EQ(GetFileAttributes(path), attr::Archive) << "a new file is marked for archiving";
  ASSERT_TRUE(
      SetFileAttributes(path, attr::Hidden | attr::System | attr::ReadOnly | attr::Offline));
  // The new word replaces the old one and is not merged with it: the Archive bit of the new file
  // is gone because it was not given again.
  EXPECT_EQ(GetFileAttributes(path), attr::Hidden | attr::System | attr::ReadOnly | attr::Offline);
  const uint32_t expected = attr::Hidden | attr::System | attr::ReadOnly | attr::Offline;
  // A fresh process has none of this one's memory, so the same answer there shows that the word is
  // kept with the file.
  EXPECT_EQ(InChildProcess([&] { return GetFileAttributes(path) == expected ? 0 : 1; }), 0);

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only is the absence of write permission";
  Handle writer(CreateFile(path, access::GenericWrite, 0, Disposition::OpenExisting, 0));
  EXPECT_EQ(writer.value, kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), err::AccessDenied);

  // Clearing ReadOnly must also give the owner's write permission back, or the file would stay
  // closed to writers. A word with no bits set is reported as Normal and not as 0.
  ASSERT_TRUE(SetFileAttributes(path, 0));
  EXPECT_EQ(GetFileAttributes(path), attr::Normal);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST(FileAttributesTest, FoldersAndMissingPaths) {
  TempFolder dir;
  EXPECT_EQ(GetFileAttributes(dir.Path()), attr::Directory);
  ASSERT_TRUE(SetFileAttributes(dir.Path(), attr::ReadOnly | attr::Hidden));
  EXPECT_EQ(GetFileAttributes(dir.Path()), attr::Directory | attr::ReadOnly | attr::Hidden);
  // On a folder ReadOnly is only a mark, unlike on a file: new entries can still be made in it.
  // Taking away the folder's write permission would break this.
  EXPECT_NE(dir.Write("new.txt", "still writable"), "");
  EXPECT_EQ(ReadAll(dir / "new.txt"), "still writable");

  EXPECT_EQ(GetFileAttributes(dir / "missing"), kInvalidFileAttributes);
  EXPECT_EQ(GetLastError(), err::FileNotFound);
  EXPECT_FALSE(SetFileAttributes(dir / "missing", attr::Hidden));
}

// Local time by the zone rules in force at that moment: winter and summer in Berlin, and a
// fixed zone west of UTC. The zone is set for this test and put back afterwards.
TEST(FileTimeTest, LocalTimeFollowsTheZoneAtThatMoment) {
  const char* before = std::getenv("TZ");
  // The text is copied before the zone is changed, because setenv may invalidate what getenv
  // returned. An unset TZ and an empty one mean different zones, so the null test on the pointer
  // is kept for the restoring step.
  const std::string saved = before != nullptr ? before : "";
  // File times count units of 100 ns, so an hour is 3600 s times 10,000,000. From January to July
  // 2024, a leap year, there are 31 + 29 + 31 + 30 + 31 + 30 = 182 days.
  constexpr uint64_t kHour = 36'000'000'000ull;
  const uint64_t january = 133'485'408'000'000'000ull;  // 2024-01-01 00:00 UTC
  const uint64_t july = january + 182ull * 24 * kHour;   // 2024-07-01 00:00 UTC
  const struct {
    const char* zone;
    uint64_t utc;
    int64_t offsetHours;
  } cases[] = {
      {"Europe/Berlin", january, 1}, {"Europe/Berlin", july, 2}, {"UTC", july, 0}, {"EST5", january, -5}};
  for (const auto& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    FileTime local;
    ASSERT_TRUE(FileTimeToLocalFileTime(FileTime{c.utc}, &local)) << c.zone;
    // The ticks are unsigned, so west of UTC the difference wraps; the cast turns it back into a
    // negative number. POSIX zone text counts westwards, which is why "EST5" stands for -5 hours.
    EXPECT_EQ(static_cast<int64_t>(local.ticks - c.utc), c.offsetHours * static_cast<int64_t>(kHour)) << c.zone;
  }
  if (before != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  FileTime ignored;
  // 2^63 is the first tick count that does not fit a signed 64-bit number, and it is refused
  // rather than converted to a wrong date.
  EXPECT_FALSE(FileTimeToLocalFileTime(FileTime{uint64_t{1} << 63}, &ignored));
  EXPECT_EQ(GetLastError(), err::InvalidParameter);
}

TEST(FileTimeTest, CalendarConversions) {
  // Ticks start at 1601-01-01, a Monday. The third field of a SystemTime is the day of the week,
  // counted from Sunday as 0, and the day of the month follows it: {1970, 1, 4, 1} is Thursday, 1
  // January. The third row adds 10,000 ticks for each millisecond of 13:14:15.016, and the last is
  // the leap day of 2000.
  const struct {
    uint64_t ticks;
    SystemTime time;
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125911584000000000ull + 10'000ull * (13 * 3600'000ull + 14 * 60'000 + 15'000 + 16),
       {2000, 1, 6, 1, 13, 14, 15, 16}},
      {125962560000000000ull, {2000, 2, 2, 29, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SystemTime out;
    ASSERT_TRUE(FileTimeToSystemTime(FileTime{c.ticks}, &out)) << c.ticks;
    EXPECT_EQ(out.year, c.time.year);
    EXPECT_EQ(out.month, c.time.month);
    EXPECT_EQ(out.day, c.time.day);
    EXPECT_EQ(out.dayOfWeek, c.time.dayOfWeek) << c.ticks;
    EXPECT_EQ(out.hour, c.time.hour);
    EXPECT_EQ(out.minute, c.time.minute);
    EXPECT_EQ(out.second, c.time.second);
    EXPECT_EQ(out.milliseconds, c.time.milliseconds);
    FileTime back;
    ASSERT_TRUE(SystemTimeToFileTime(c.time, &back));
    EXPECT_EQ(back.ticks, c.ticks);
  }
  FileTime ignored;
  // Each value breaks one rule: 2001 has no 29 February, 1600 lies before the first tick, and
  // month 13, hour 24 and millisecond 1000 are each one past their range. None may roll over into
  // the next unit.
  for (const SystemTime bad :
       {SystemTime{2001, 2, 0, 29, 0, 0, 0, 0}, SystemTime{1600, 12, 0, 31, 0, 0, 0, 0},
        SystemTime{2000, 13, 0, 1, 0, 0, 0, 0}, SystemTime{2000, 1, 0, 1, 24, 0, 0, 0},
        SystemTime{2000, 1, 0, 1, 0, 0, 0, 1000}}) {
    EXPECT_FALSE(SystemTimeToFileTime(bad, &ignored)) << bad.year << "-" << bad.month;
    EXPECT_EQ(GetLastError(), err::InvalidParameter);
  }
  EXPECT_EQ(CompareFileTime(FileTime{1}, FileTime{2}), -1);
  EXPECT_EQ(CompareFileTime(FileTime{2}, FileTime{2}), 0);
  EXPECT_EQ(CompareFileTime(FileTime{3}, FileTime{2}), 1);
}

TEST(FileTimeTest, SetAndReadBackTheThreeTimes) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "x");
  // The day of the week is given as 0, a Sunday, though 14 March 2011 was a Monday. The conversion
  // still succeeds, so that field is ignored when going to ticks.
  SystemTime t{2011, 3, 0, 14, 9, 26, 53, 589};
  FileTime creation, access, write;
  ASSERT_TRUE(SystemTimeToFileTime(t, &creation));
  // The three times lie one second apart, 10,000,000 ticks, so a mix-up between them shows in the
  // comparison below.
  access.ticks = creation.ticks + 10'000'000;
  write.ticks = creation.ticks + 20'000'000;
  {
    Handle h(CreateFile(path, access::GenericWrite, 0, Disposition::OpenExisting, 0));
    ASSERT_TRUE(SetFileTime(h, &creation, &access, &write));
  }
  // The writing handle is closed by now, so its closing must not have stamped newer times over
  // those set. Opening without data access is enough to read times, but not to set them.
  Handle reader(CreateFile(path, 0, 0, Disposition::OpenExisting, 0));
  FileTime c, a, w;
  ASSERT_TRUE(GetFileTime(reader, &c, &a, &w));
  EXPECT_EQ(c.ticks, creation.ticks);
  EXPECT_EQ(a.ticks, access.ticks);
  EXPECT_EQ(w.ticks, write.ticks);
  EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &write)) << "needs write access";
  EXPECT_EQ(GetLastError(), err::AccessDenied);

  FindData found;
  const auto search = FindFirstFile(path, &found);
  ASSERT_NE(search, kInvalidFindHandle);
  FindClose(search);
  EXPECT_EQ(found.creationTime.ticks, creation.ticks);
  EXPECT_EQ(found.lastWriteTime.ticks, write.ticks);
}

TEST(FileOperationsTest, CopyKeepsContentAttributesAndRefusesExisting) {
  TempFolder dir;
  const std::string from = dir.Write("a.bin", "data");
  const std::string to = dir.Write("b.bin", "old");
  ASSERT_TRUE(SetFileAttributes(from, attr::Hidden | attr::Archive));
  // The third argument refuses a target that exists. The target must then keep its own bytes, and
  // only the call with false replaces both its content and its attributes.
  EXPECT_FALSE(CopyFile(from, to, true));
  EXPECT_EQ(GetLastError(), err::FileExists);
  EXPECT_EQ(ReadAll(to), "old");
  ASSERT_TRUE(CopyFile(from, to, false));
  EXPECT_EQ(ReadAll(to), "data");
  EXPECT_EQ(GetFileAttributes(to), attr::Hidden | attr::Archive);
  EXPECT_FALSE(CopyFile(dir / "missing", dir / "c.bin", false));
  EXPECT_EQ(GetLastError(), err::FileNotFound);
  // No temporary copy is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// A copy cut short (here by a file-size limit, in a child process) keeps the target as it was
// and leaves nothing of its own in the folder; a link at the target's name is replaced by the
// copy, never written through.
TEST(FileOperationsTest, ACopyCutShortKeepsTheTargetAndALinkIsNotWrittenThrough) {
  TempFolder dir;
  const std::string from = dir.Write("big.bin", std::string(64 * 1024, 'x'));
  const std::string to = dir.Write("b.bin", "old");
  // The source is 64 KiB and the limit 4096 bytes, so the copy must fail midway. Writing straight
  // into b.bin would already have destroyed "old": the target's name may change hands only once
  // the copy is complete.
  EXPECT_EQ(vistrel_tests::WriteUnderFileSizeLimit(4096, [&] { return CopyFile(from, to, false); }), 0);
  EXPECT_EQ(ReadAll(to), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

  const std::string users = dir.Write("users.txt", "the user's");
  const std::string link = dir / "link.bin";
  std::filesystem::create_symlink(users, link);
  ASSERT_TRUE(CopyFile(to, link, false));
  // The name now holds a plain file: the copy took the link's place. Writing through the link
  // would have put "old" into users.txt.
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(link), "old");
  EXPECT_EQ(ReadAll(users), "the user's");
}

// A pipe put at the source's name between the copy's look at the name and its open is refused,
// never waited on: the name goes to and fro between a plain file and a pipe while copies run,
// and each copy returns (as a copy of the file or a refusal). A copy that waits after all is
// woken, once a generous limit has passed, by a writer's open of the pipe, and the test fails.
TEST(FileOperationsTest, APipeSwappedInAtTheSourceIsNeverWaitedOn) {
  TempFolder dir;
  const std::string source = dir.Write("source.bin", "data");
  const std::string pipe = dir / "pipe";
  const std::string target = dir / "copy.bin";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE);
  });
  // These are plain counters because only the copying task changes them. They may be read once
  // copies.get() has returned, which orders its writes before the reads here.
  int copied = 0, refused = 0;
  // Copies for a few seconds at most (a busy machine makes fewer), then the loop ends.
  auto copies = std::async(std::launch::async, [&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < end; ++i)
      CopyFile(source, target, false) ? ++copied : ++refused;
  });
  const bool returned = copies.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  // The swapping has to stop before the waking below, or the pipe could move between the two opens
  // and be missed at both names.
  stop = true;
  swapper.join();
  if (!returned) {
    // The pipe is at one of the two names now: a writer's open wakes the copy waiting on it.
    for (const std::string& name : {source, pipe}) {
      // Without a reader, a nonblocking open of a pipe for writing fails at once instead of
      // waiting in turn. On the name that holds the plain file it opens and closes without
      // changing a byte.
      const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
  }
  copies.get();
  EXPECT_TRUE(returned) << "a copy waited on the pipe after " << copied << " copies and " << refused
                        << " refusals";
  // The two names are exchanged in one step, so the source name is never empty. At least one
  // refusal is needed to show that copies really met the pipe; without it the test would prove
  // nothing.
  EXPECT_GT(refused, 0);
  if (copied > 0) {
    EXPECT_EQ(ReadAll(target), "data");
  }
}

TEST(FileOperationsTest, MoveWithAndWithoutReplacing) {
  TempFolder dir;
  const std::string a = dir.Write("a.bin", "A");
  const std::string b = dir.Write("b.bin", "B");
  EXPECT_FALSE(MoveFile(a, b, 0));
  // A taken name gives AlreadyExists here, but FileExists from CopyFile, so code that handles both
  // calls must know both codes.
  EXPECT_EQ(GetLastError(), err::AlreadyExists);
  EXPECT_EQ(ReadAll(b), "B");
  ASSERT_TRUE(MoveFile(a, b, move_flags::ReplaceExisting));
  EXPECT_EQ(ReadAll(b), "A");
  EXPECT_FALSE(std::filesystem::exists(a));
  ASSERT_TRUE(MoveFile(b, dir / "c.bin", 0));
  EXPECT_EQ(ReadAll(dir / "c.bin"), "A");
}

TEST(FileOperationsTest, OnlyAPlainFileOfOursIsReadiedForReuse) {
  TempFolder dir;
  // The mask can only be read by setting it, so it is set and put back at once. It belongs to the
  // whole process, and a file made in between would get other permissions.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const std::string plain = dir.Write("plain.bin", "x");
  // The narrow 0600 makes the change visible: with a mask of 022 a reused file must come out as
  // 0644, like a newly created one.
  ASSERT_EQ(::chmod(plain.c_str(), 0600), 0);
  EXPECT_TRUE(ReadyForReuse(plain));
  struct stat st {};
  ASSERT_EQ(::stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);  // the permission bits of a new file
  // Files whose content someone else still reaches or that carry more than their bytes.
  const std::string linked = dir.Write("linked.bin", "x");
  std::filesystem::create_hard_link(linked, dir / "second-link.bin");
  const std::string attributed = dir.Write("attributed.bin", "x");
  ASSERT_TRUE(SetFileAttributes(attributed, attr::Hidden));
  std::filesystem::create_symlink(plain, dir / "symlink.bin");
  // The hard-linked file has a second name that would show any new content, the next carries
  // stored attributes, and the link must be refused although the file it leads to has just been
  // accepted.
  for (const std::string& refused :
       std::vector<std::string>{linked, attributed, dir / "symlink.bin", dir.Path(), dir / "missing.bin"})
    EXPECT_FALSE(ReadyForReuse(refused)) << refused;
  // A file that a reader still has open, in this process or another, keeps its bytes.
  const int reader = ::open(plain.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(ReadyForReuse(plain));
  EXPECT_EQ(InChildProcess([&] { return ReadyForReuse(plain) ? 1 : 0; }), 0);
  ::close(reader);
  // The answer holds only for the moment of the call: the same file is refused while the reader is
  // open and accepted again once it is closed.
  EXPECT_TRUE(ReadyForReuse(plain));
}

TEST(FileOperationsTest, MoveAcrossFileSystemsNeedsCopying) {
  TempFolder dir;
  const std::string a = dir.Write("a.bin", "A");
  FileId here, shm;
  // The test needs two different devices: within one file system a move is a plain rename and the
  // copying is never reached.
  if (!GetFileId("/dev/shm", &shm) || !GetFileId(dir.Path(), &here) || here.device == shm.device)
    GTEST_SKIP() << "no second file system at /dev/shm";
  const std::string target = "/dev/shm/vistrel-move-" + std::to_string(::getpid());
  // The refused move must leave the source in place, since the next call moves the same file. With
  // CopyAllowed the file is copied and its source then removed.
  EXPECT_FALSE(MoveFile(a, target, 0));
  EXPECT_EQ(GetLastError(), err::NotSameDevice);
  ASSERT_TRUE(MoveFile(a, target, move_flags::CopyAllowed));
  EXPECT_EQ(ReadAll(target), "A");
  EXPECT_FALSE(std::filesystem::exists(a));
  ::unlink(target.c_str());
}

TEST(FileOperationsTest, DeleteRefusesFoldersReadOnlyAndOpenFiles) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "x");
  EXPECT_FALSE(DeleteFile(dir.Path()));
  EXPECT_EQ(GetLastError(), err::AccessDenied);
  // On Linux, removing a name needs write permission on the folder and not on the file, so
  // DeleteFile itself has to look for ReadOnly and refuse.
  ASSERT_TRUE(SetFileAttributes(path, attr::ReadOnly));
  EXPECT_FALSE(DeleteFile(path));
  EXPECT_EQ(GetLastError(), err::AccessDenied);
  ASSERT_TRUE(SetFileAttributes(path, 0));
  {
    Handle open(CreateFile(path, access::GenericRead, share::Read, Disposition::OpenExisting, 0));
    EXPECT_FALSE(DeleteFile(path));
    EXPECT_EQ(GetLastError(), err::SharingViolation);
  }
  {
    // The handle is open as before, but share::Delete lets the file be deleted under it. Sharing
    // reading alone led to SharingViolation.
    Handle open(CreateFile(path, access::GenericRead, share::Read | share::Delete,
                           Disposition::OpenExisting, 0));
    EXPECT_TRUE(DeleteFile(path));
  }
  EXPECT_FALSE(DeleteFile(path));
  EXPECT_EQ(GetLastError(), err::FileNotFound);
}

TEST(FileOperationsTest, CreateDirectoryMakesOneLevel) {
  TempFolder dir;
  EXPECT_TRUE(CreateDirectory(dir / "one"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "one"));
  EXPECT_FALSE(CreateDirectory(dir / "one"));
  EXPECT_EQ(GetLastError(), err::FileExists);
  // A missing parent is told apart from a taken name by its code, and it is not created on the
  // way.
  EXPECT_FALSE(CreateDirectory(dir / "missing/two"));
  EXPECT_EQ(GetLastError(), err::PathNotFound);
  EXPECT_FALSE(CreateDirectory(""));
}

TEST(FileOperationsTest, FullPathResolvesDotsByText) {
  // With a null buffer, getcwd allocates the text with malloc, so it must be released with free.
  char* cwdText = ::getcwd(nullptr, 0);
  const std::string cwd = cwdText;
  std::free(cwdText);
  const std::string parent = cwd.substr(0, cwd.rfind('/'));
  // The paths need not exist, because dots are resolved in the text alone and links are not
  // followed. A closing slash is kept: "./sub/" ends in one and "." does not. If the working
  // folder lies directly under the root, its parent is the empty text and "../x/" becomes "/x/".
  const struct {
    std::string in, out;
  } cases[] = {
      {"./sub/", cwd + "/sub/"},
      {"./a/../b", cwd + "/b"},
      {"../x/", (parent.empty() ? "" : parent) + "/x/"},
      {"/abs/./p/../q", "/abs/q"},
      {"/", "/"},
      {".", cwd},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(FullPath(c.in, &out)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(FindFilesTest, MasksMatchLikeWindows) {
  const struct {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "noext", true},       {"*.*", "a.b.c", true},       {"*", ".hidden", true},
      {"*.dcm", "A.DCM", true},     {"*.dcm", "a.dcmx", false},   {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},   {"a*b*c", "aXbYc", true},     {"a*b*c", "aXbY", false},
      {"IM_????", "IM_0001", true}, {"IM_????", "IM_001", false}, {"*.INI", "vistrel.ini", true},
  };
  // Letters match by ASCII case under every locale: under Turkish ones the C library's lower
  // case of 'I' is 'I' itself.
  for (const char* locale : {static_cast<const char*>(nullptr), vistrel_tests::kTurkishLocale}) {
    const vistrel_tests::DesktopLocale desktop(locale);
    ASSERT_TRUE(desktop.Installed()) << "scripts/install-deps.sh makes " << locale;
    for (const auto& c : cases)
      EXPECT_EQ(MaskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name << " " << (locale ? locale : "");
  }
}

TEST(FindFilesTest, ListsSortedEntriesWithAttributesAndSizes) {
  TempFolder dir;
  // The files are not written in alphabetical order, so the sorted names expected below come from
  // the search and not from the order of creation.
  dir.Write("b.dcm", "bb");
  dir.Write("a.dcm", "a");
  dir.Write("c.txt", "ccc");
  dir.MakeFolder("sub");
  ASSERT_TRUE(SetFileAttributes(dir / "a.dcm", attr::Hidden));

  std::vector<FindData> entries;
  FindData data;
  const auto search = FindFirstFile(dir / "*.*", &data);
  ASSERT_NE(search, kInvalidFindHandle);
  // The first search call has already filled in an entry, so it is stored before the next is asked
  // for; a plain while loop would lose it. The end of the list shows only as false with
  // NoMoreFiles, read before FindClose can change the code.
  do entries.push_back(data);
  while (FindNextFile(search, &data));
  EXPECT_EQ(GetLastError(), err::NoMoreFiles);
  EXPECT_TRUE(FindClose(search));

  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.dcm", "b.dcm", "c.txt", "sub"}));
  EXPECT_EQ(entries[2].attributes, attr::Hidden);
  EXPECT_EQ(entries[3].size, 2u);
  EXPECT_EQ(entries[5].attributes & attr::Directory, attr::Directory);

  // An existing folder without a match gives FileNotFound, and a folder that is not there gives
  // PathNotFound.
  EXPECT_EQ(FindFirstFile(dir / "*.none", &data), kInvalidFindHandle);
  EXPECT_EQ(GetLastError(), err::FileNotFound);
  EXPECT_EQ(FindFirstFile(dir / "missing/*.*", &data), kInvalidFindHandle);
  EXPECT_EQ(GetLastError(), err::PathNotFound);
}

// The type-only answers (a check over many files, a walk that needs names and types) agree
// with the whole word on every bit they give, for every kind of entry, and read nothing else.
TEST(FindFilesTest, TypeOnlyAnswersAgreeWithTheWholeWord) {
  TempFolder dir;
  dir.Write("hidden.dcm", "hh");
  dir.Write("plain.dcm", "ppp");
  dir.MakeFolder("sub");
  ASSERT_TRUE(SetFileAttributes(dir / "hidden.dcm", attr::Hidden | attr::ReadOnly));
  std::filesystem::create_symlink(dir / "plain.dcm", dir / "link.dcm");
  std::filesystem::create_directory_symlink(dir / "sub", dir / "link_sub");
  std::filesystem::create_symlink(dir / "missing.dcm", dir / "dangling.dcm");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  constexpr uint32_t kTypeBits = attr::Directory | attr::ReadOnly | attr::Device | attr::ReparsePoint;
  // Turns a whole word into what a type-only call should give. The invalid value passes through
  // first, as masking would make it look like an ordinary word. Hidden with ReadOnly becomes
  // ReadOnly, while a plain file's Archive leaves no bit and so becomes Normal.
  const auto typeOnly = [&](uint32_t word) {
    if (word == kInvalidFileAttributes) return word;
    return (word & kTypeBits) == 0 ? attr::Normal : word & kTypeBits;
  };
  for (const char* name : {"hidden.dcm", "plain.dcm", "sub", "link.dcm", "link_sub", "dangling.dcm", "pipe",
                           "missing.dcm"}) {
    const uint32_t whole = GetFileAttributes(dir / name);
    // The code is kept now because the next call may overwrite it. The cheaper call must leave the
    // same one, so that a caller can switch between the two.
    const uint32_t wholeError = GetLastError();
    EXPECT_EQ(GetFileTypeAttributes(dir / name), typeOnly(whole)) << name;
    EXPECT_EQ(GetLastError(), wholeError) << name;
  }
  EXPECT_EQ(GetFileTypeAttributes(dir / "hidden.dcm"), attr::ReadOnly) << "the stored bits are not read";

  // The same entries listed in full and with the basic detail.
  std::vector<FindData> full, basic;
  for (auto* into : {&full, &basic}) {
    FindData data;
    const auto search = FindFirstFile(dir / "*.*", &data, into == &full ? FindDetail::Full : FindDetail::Basic);
    ASSERT_NE(search, kInvalidFindHandle);
    do into->push_back(data);
    while (FindNextFile(search, &data));
    FindClose(search);
  }
  // The loop uses one index for both lists, so a difference in length has to end the test here.
  // The basic listing still gives sizes and leaves out only the stored bits and the times.
  ASSERT_EQ(full.size(), basic.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    EXPECT_EQ(basic[i].name, full[i].name);
    EXPECT_EQ(basic[i].size, full[i].size) << full[i].name;
    EXPECT_EQ(basic[i].attributes, typeOnly(full[i].attributes)) << full[i].name;
    EXPECT_EQ(basic[i].lastWriteTime.ticks, 0u) << "no times are read";
  }
}

TEST(FindFilesTest, SizesAreSixtyFourBit) {
  TempFolder dir;
  const std::string path = dir / "big.bin";
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 3 GiB is 3,221,225,472 bytes, beyond the 2,147,483,647 of a signed 32-bit number, so a size
  // kept in one would come out negative.
  const int64_t threeGiB = int64_t{3} << 30;
  ASSERT_EQ(::ftruncate(fd, threeGiB), 0);  // sparse: no disk use
  ::close(fd);
  FindData data;
  const auto search = FindFirstFile(path, &data);
  ASSERT_NE(search, kInvalidFindHandle);
  FindClose(search);
  EXPECT_EQ(data.size, static_cast<uint64_t>(threeGiB));
  Handle h(CreateFile(path, 0, 0, Disposition::OpenExisting, 0));
  int64_t size = 0;
  ASSERT_TRUE(GetFileSize(h, &size));
  EXPECT_EQ(size, threeGiB);
}

TEST(MappingOnFileTest, ViewsReadAndWriteTheFile) {
  TempFolder dir;
  std::string content(0x20000, '\0');
  // The pattern repeats every 251 bytes, which does not divide the view's offset: byte 0x10000
  // holds 25 and byte 0 holds 0. A view mapped from the wrong place therefore fails the
  // comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  const std::string path = dir.Write("a.bin", content);
  Handle h(CreateFile(path, kReadWrite, 0, Disposition::OpenExisting, 0));

  const auto readOnly = CreateMappingOnFile(h, page::ReadOnly, 0);
  ASSERT_NE(readOnly, kNoMappingOnFile);
  // A view may not ask for more than its mapping allows, and its offset must be aligned: 100 is
  // refused and 0x10000 is accepted.
  EXPECT_EQ(MapViewOnFile(readOnly, view_access::ReadWrite, 0, 16), nullptr);
  EXPECT_EQ(GetLastError(), err::AccessDenied);
  EXPECT_EQ(MapViewOnFile(readOnly, view_access::Read, 100, 16), nullptr);
  EXPECT_EQ(GetLastError(), err::MappedAlignment);
  auto* view = static_cast<const char*>(MapViewOnFile(readOnly, view_access::Read, 0x10000, 16));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::memcmp(view, content.data() + 0x10000, 16), 0);
  EXPECT_TRUE(CloseMappingOnFile(readOnly));
  EXPECT_EQ(view[3], content[0x10003]) << "a view outlives its mapping";
  EXPECT_TRUE(UnmapViewOnFile(const_cast<char*>(view) + 5)) << "any address inside the view";
  EXPECT_FALSE(UnmapViewOnFile(const_cast<char*>(view)));
  EXPECT_EQ(GetLastError(), err::InvalidAddress);

  // A read-only mapping cannot grow the file, so asking for 0x30000 bytes of a file of 0x20000
  // fails. The writable one below succeeds with the same size.
  EXPECT_EQ(CreateMappingOnFile(h, page::ReadOnly, 0x30000), kNoMappingOnFile);
  const auto writable = CreateMappingOnFile(h, page::ReadWrite, 0x30000);
  ASSERT_NE(writable, kNoMappingOnFile);
  int64_t size = 0;
  ASSERT_TRUE(GetFileSize(h, &size));
  EXPECT_EQ(size, 0x30000) << "a larger writable mapping grows the file";
  // The offset 0x20000 is the old end of the file, so these four bytes lie wholly in the part that
  // the mapping added.
  auto* out = static_cast<char*>(MapViewOnFile(writable, view_access::ReadWrite, 0x20000, 4));
  ASSERT_NE(out, nullptr);
  std::memcpy(out, "MAPS", 4);
  EXPECT_TRUE(FlushViewOnFile(out, 0));
  EXPECT_TRUE(UnmapViewOnFile(out));
  EXPECT_TRUE(CloseMappingOnFile(writable));
  EXPECT_EQ(ReadAll(path).substr(0x20000, 4), "MAPS");
}

TEST(MappingOnFileTest, RefusesWhatTheHandleCannotDo) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "abc");
  Handle reader(CreateFile(path, access::GenericRead, share::Read, Disposition::OpenExisting, 0));
  EXPECT_EQ(CreateMappingOnFile(reader, page::ReadWrite, 0), kNoMappingOnFile);
  EXPECT_EQ(GetLastError(), err::AccessDenied);
  const std::string empty = dir.Write("empty.bin", "");
  Handle e(CreateFile(empty, access::GenericRead, share::Read, Disposition::OpenExisting, 0));
  // A size of 0 means the file's own size. For an empty file that leaves nothing to map, and the
  // call fails with a code of its own.
  EXPECT_EQ(CreateMappingOnFile(e, page::ReadOnly, 0), kNoMappingOnFile);
  EXPECT_EQ(GetLastError(), err::FileInvalid);
}

}  // namespace
}  // namespace platform

// A batch of temporaries registered at once, short paths and one of a long name, is removed
// when SIGTERM ends the process; a path given back with KeepOnInterrupt stays.
TEST(RemoveOnInterrupt, RemovesABatchOfShortAndLongPathsOnSigterm) {
  vistrel_test::TempFolder folder;
  std::vector<std::string> removed;
  // Appended piece by piece: gcc 12 warns (-Wrestrict) about "text" + number inlined.
  for (int i = 0; i < 1100; ++i) removed.push_back(folder.Write(std::string("t").append(std::to_string(i)), "x"));
  // Each of the two names stays within the usual limit of 255 bytes, but the path they form is
  // over 450 characters long, so a store of short fixed slots could not hold it.
  removed.push_back(folder.Write(std::string(250, 'l') + "/" + std::string(200, 'm'), "x"));
  const std::string kept = folder.Write("kept", "x");
  const pid_t child = fork();
  // The child leaves only through the signal or _exit, which skips destructors: the folder and the
  // test run belong to the parent. Code 3 means that a path could not be registered, and 4 that
  // SIGTERM did not end the process.
  if (child == 0) {
    for (const std::string& path : removed)
      if (platform::RemoveOnInterrupt(path) < 0) _exit(3);
    platform::KeepOnInterrupt(platform::RemoveOnInterrupt(kept));
    ::raise(SIGTERM);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child must die of SIGTERM itself and not exit normally after the removal, so that whoever
  // waits for it still sees why it ended.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  for (const std::string& path : removed) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(kept));
}

// A program started under the usual soft limit of open files raises it to the hard limit.
TEST(OpenFileLimit, TheSoftLimitIsRaisedToTheHardLimit) {
  // The limit belongs to the whole process, so it is lowered and raised in a child and the other
  // tests keep theirs. The exit codes tell the cases apart: 2 for nothing to raise, 3 for a failed
  // setup, 4 for a refused raise and 1 for a limit still below the hard one.
  const int status = vistrel_tests::InChild([] {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max <= 256) return 2;  // nothing to raise
    limit.rlim_cur = 256;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    if (!platform::RaiseOpenFileLimit()) return 4;
    rlimit raised{};
    ::getrlimit(RLIMIT_NOFILE, &raised);
    return raised.rlim_cur == limit.rlim_max ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the hard limit is the usual soft one";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
