/*
 * Reads, writes and compares one time of a file. The calendar getters and setters go through
 * ReadSystemTime and WriteSystemTime, which the derived kinds route to ReadCalendar and
 * WriteCalendar; these convert and pass on to ReadTime and WriteTime. Each of those two brackets
 * its platform call with Acquire and Release, so a closed file is opened just for that call. The
 * error text is shared with the creator of the object and is rewritten by Release and by a failed
 * conversion.
 */
#include "base/files/TanFileDateTime.h"

#include <stdexcept>

#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"

namespace ORN_std {

using platform::FileTime;
using platform::SystemTime;

namespace {
// Marks a time of day that could not be read, where 0 would be a valid hour, minute, second or
// millisecond; SetField refuses it as a value.
constexpr uint16_t kUnset = 0xFFFF;
}

// The pointer to member picks the field out of a complete read. Two getters in a row are two
// separate reads, so use GetDateTime when the fields must belong to the same moment.
uint16_t TanFileDateTimeBasis::Field(uint16_t SystemTime::*field, uint16_t failure) {
  SystemTime time{};
  return ReadSystemTime(time) ? time.*field : failure;
}

// Reads the whole time, replaces one field and writes it all back, because the file stores a
// single value. Fields that are valid only together belong in one SetDateTime call, since each
// single change is converted and written on its own. kUnset is refused before the file is touched,
// which leaves the error text as it was.
bool TanFileDateTimeBasis::SetField(uint16_t SystemTime::*field, uint16_t value) {
  if (value == kUnset) return false;
  SystemTime time{};
  if (!ReadSystemTime(time)) return false;
  time.*field = value;
  return WriteSystemTime(time);
}

// The date getters return 0 on failure, the time of day getters from GetHour on return kUnset.
uint16_t TanFileDateTimeBasis::GetYear() { return Field(&SystemTime::year, 0); }
bool TanFileDateTimeBasis::SetYear(uint16_t v) { return SetField(&SystemTime::year, v); }
uint16_t TanFileDateTimeBasis::GetMonth() { return Field(&SystemTime::month, 0); }
bool TanFileDateTimeBasis::SetMonth(uint16_t v) { return SetField(&SystemTime::month, v); }
uint16_t TanFileDateTimeBasis::GetDayOfWeek() { return Field(&SystemTime::dayOfWeek, 0); }
uint16_t TanFileDateTimeBasis::GetDay() { return Field(&SystemTime::day, 0); }
bool TanFileDateTimeBasis::SetDay(uint16_t v) { return SetField(&SystemTime::day, v); }
uint16_t TanFileDateTimeBasis::GetHour() { return Field(&SystemTime::hour, kUnset); }
bool TanFileDateTimeBasis::SetHour(uint16_t v) { return SetField(&SystemTime::hour, v); }
uint16_t TanFileDateTimeBasis::GetMinute() { return Field(&SystemTime::minute, kUnset); }
bool TanFileDateTimeBasis::SetMinute(uint16_t v) { return SetField(&SystemTime::minute, v); }
uint16_t TanFileDateTimeBasis::GetSecond() { return Field(&SystemTime::second, kUnset); }
bool TanFileDateTimeBasis::SetSecond(uint16_t v) { return SetField(&SystemTime::second, v); }
uint16_t TanFileDateTimeBasis::GetMilliseconds() {
  return Field(&SystemTime::milliseconds, kUnset);
}
bool TanFileDateTimeBasis::SetMilliseconds(uint16_t v) {
  return SetField(&SystemTime::milliseconds, v);
}

// One read fills all the fields asked for; a null pointer skips its field. On failure no output is
// written.
bool TanFileDateTimeBasis::GetDateTime(uint16_t* year, uint16_t* month, uint16_t* day,
                                       uint16_t* hour, uint16_t* minute, uint16_t* second,
                                       uint16_t* milliseconds) {
  SystemTime time{};
  if (!ReadSystemTime(time)) return false;
  if (year) *year = time.year;
  if (month) *month = time.month;
  if (day) *day = time.day;
  if (hour) *hour = time.hour;
  if (minute) *minute = time.minute;
  if (second) *second = time.second;
  if (milliseconds) *milliseconds = time.milliseconds;
  return true;
}

// A null pointer keeps the field as the file has it, which is why the current time is read first.
// kUnset has no special meaning here.
bool TanFileDateTimeBasis::SetDateTime(const uint16_t* year, const uint16_t* month,
                                       const uint16_t* day, const uint16_t* hour,
                                       const uint16_t* minute, const uint16_t* second,
                                       const uint16_t* milliseconds) {
  SystemTime time{};
  if (!ReadSystemTime(time)) return false;
  if (year) time.year = *year;
  if (month) time.month = *month;
  if (day) time.day = *day;
  if (hour) time.hour = *hour;
  if (minute) time.minute = *minute;
  if (second) time.second = *second;
  if (milliseconds) time.milliseconds = *milliseconds;
  return WriteSystemTime(time);
}

// Compares the raw file times, not the calendar fields. A failed read on either side throws, so
// the six tests below throw too instead of returning a misleading false.
int TanFileDateTimeBasis::Compare(iFILETIME& other) {
  FileTime own;
  FileTime theirs;
  if (!ReadFileTime(own)) throw std::runtime_error("invalid-own-object");
  if (!other.ReadFileTime(theirs)) throw std::runtime_error("invalid-smb-object");
  return platform::CompareFileTime(own, theirs);
}

// These tests rely on CompareFileTime giving exactly -1, 0 or 1.
bool TanFileDateTimeBasis::IsEqual(iFILETIME& other) { return Compare(other) == 0; }
bool TanFileDateTimeBasis::IsNotEqual(iFILETIME& other) { return Compare(other) != 0; }
bool TanFileDateTimeBasis::IsNotEarlier(iFILETIME& other) { return Compare(other) != -1; }
bool TanFileDateTimeBasis::IsNotLater(iFILETIME& other) { return Compare(other) != 1; }
bool TanFileDateTimeBasis::IsLater(iFILETIME& other) { return Compare(other) == 1; }
bool TanFileDateTimeBasis::IsEarlier(iFILETIME& other) { return Compare(other) == -1; }

// Keeps references to the handle, path and error text, so all three must outlive this object. The
// handle is looked at again on each call, so a file opened or closed later is followed.
TanFileDateTime::TanFileDateTime(platform::FileHandle& fileHandle, const std::string& path,
                                 std::string& errorText)
    : FHandle(platform::kInvalidFileHandle),
      FFileHandle(fileHandle),
      FPath(path),
      FLastErrorText(errorText),
      FOwnsHandle(false) {
  if (fileHandle == platform::kInvalidFileHandle && path.empty())
    throw std::runtime_error("invalid-parameters");
}

// Release has normally closed an own handle already; this covers one still held.
TanFileDateTime::~TanFileDateTime() {
  if (FOwnsHandle) platform::CloseFile(FHandle);
}

// An open file's handle is borrowed, whatever access it was opened with, and must not be closed
// here. Otherwise the existing file is opened by path without sharing; access 0 is enough to query
// times, while setting them needs write access.
bool TanFileDateTime::Acquire(bool forWriting) {
  if (FFileHandle != platform::kInvalidFileHandle) {
    FHandle = FFileHandle;
    FOwnsHandle = false;
    return true;
  }
  FHandle = platform::CreateFile(FPath, forWriting ? platform::access::GenericWrite : 0,
                                 platform::share::None, platform::Disposition::OpenExisting, 0);
  FOwnsHandle = FHandle != platform::kInvalidFileHandle;
  return FOwnsHandle;
}

void TanFileDateTime::Release(bool ok) {
  // Taken first, because CloseFile may replace the error code of the call being reported.
  const uint32_t code = platform::GetLastError();
  if (FOwnsHandle) platform::CloseFile(FHandle);
  FOwnsHandle = false;
  FHandle = platform::kInvalidFileHandle;
  FLastErrorText = ok ? std::string() : platform::SystemMessage(code);
}

// Only the chosen member gets a pointer; null tells the platform to skip the other two. Release
// also runs after a failed Acquire, so the text then explains the failed opening.
bool TanFileDateTime::ReadTime(Member member, FileTime& time) {
  bool ok = Acquire(false);
  if (ok) {
    ok = platform::GetFileTime(FHandle, member == Member::Creation ? &time : nullptr,
                               member == Member::LastAccess ? &time : nullptr,
                               member == Member::LastWrite ? &time : nullptr);
  }
  Release(ok);
  return ok;
}

// The null members keep their stored times.
bool TanFileDateTime::WriteTime(Member member, const FileTime& time) {
  bool ok = Acquire(true);
  if (ok) {
    ok = platform::SetFileTime(FHandle, member == Member::Creation ? &time : nullptr,
                               member == Member::LastAccess ? &time : nullptr,
                               member == Member::LastWrite ? &time : nullptr);
  }
  Release(ok);
  return ok;
}

// A failed calendar conversion keeps its reason in the file's error text, as a failed call.
bool TanFileDateTime::ReadCalendar(Member member, SystemTime& time) {
  FileTime fileTime;
  if (!ReadTime(member, fileTime)) return false;
  if (platform::FileTimeToSystemTime(fileTime, &time)) return true;
  // ReadTime succeeded and cleared the text, so the reason for the failed conversion has to be set
  // after it.
  FLastErrorText = platform::SystemMessage(platform::GetLastError());
  return false;
}

// Converts before anything is opened, so a calendar time that cannot be converted leaves the file
// untouched.
bool TanFileDateTime::WriteCalendar(Member member, const SystemTime& time) {
  FileTime fileTime;
  if (platform::SystemTimeToFileTime(time, &fileTime)) return WriteTime(member, fileTime);
  FLastErrorText = platform::SystemMessage(platform::GetLastError());
  return false;
}

}  // namespace ORN_std
