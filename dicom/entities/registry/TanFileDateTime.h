#pragma once

#include <cstdint>
#include <string>

namespace ORN_utility {

// One time of one file, read once, in local time. The comparisons look at the stored times only:
// a file that cannot be opened keeps time zero and so ranks before every file that can; two such
// files, or two files of one time, are equal. A file system without birth times gives the last
// write time as the creation time (the platform's rule).
class TanFileDateTime {
 public:
  enum Kind { kCreation = 0, kLastAccess = 1, kLastWrite = 2 };

  TanFileDateTime(const std::string& fileName, int kind);

  // A strictly before B.
  static bool IsEarlier(const TanFileDateTime& a, const TanFileDateTime& b);
  // A not after B.
  static bool IsNotLater(const TanFileDateTime& a, const TanFileDateTime& b);

  uint64_t FileTime() const { return FFileTime; }  // local time, Windows ticks; 0 when not read
  bool Valid() const { return FValid; }
  const std::string& Path() const { return FPath; }

  // True when both names lead to one file (same device and inode).
  static bool IsSameFile(const std::string& a, const std::string& b);

 private:
  uint64_t FFileTime = 0;
  bool FValid = false;
  std::string FPath;  // the trimmed name

  static int Compare(const TanFileDateTime& a, const TanFileDateTime& b);
};

}  // namespace ORN_utility
