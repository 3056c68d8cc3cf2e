#include "platform/files/ReadWholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/LastError.h"

namespace platform {

namespace {

constexpr std::size_t kGrowthStep = 1 << 20;

bool Refuse(FileFailure refusal, FileFailure& failure) {
  failure = std::move(refusal);
  SetLastError(failure.code);
  return false;
}

// Reads until count bytes or the end of the file, a read a signal interrupts repeated; false on
// an error (errno tells it).
bool ReadUpTo(int fd, char* into, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

template <typename Bytes>
bool ReadInto(const std::string& path, uint64_t maxBytes, Bytes& bytes, FileFailure& failure,
              std::string_view requiredStart) {
  bytes.clear();
  failure = FileFailure();
  // O_NONBLOCK: the open of a FIFO does not wait for a writer (it is refused below); it
  // changes nothing for a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == ELOOP) return Refuse(FileFailure::Of(FileFailure::Kind::Link, path), failure);
    if (e == ENOENT) return Refuse(FileFailure::Of(FileFailure::Kind::Missing, path), failure);
    return Refuse(FileFailure::System(FileFailure::Kind::OpenRefused, path, e), failure);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Refuse(FileFailure::System(FileFailure::Kind::ReadRefused, path, errno), failure);
  if (!S_ISREG(st.st_mode)) return Refuse(FileFailure::Of(FileFailure::Kind::NotRegular, path), failure);
  const FileFailure overLimit = FileFailure::Of(FileFailure::Kind::TooLarge, path, maxBytes);
  const uint64_t size = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
  if (size > maxBytes) return Refuse(overLimit, failure);

  // Given a start to check, only its bytes are read first.
  std::size_t done = 0;
  if (!requiredStart.empty()) {
    bytes.resize(requiredStart.size());
    if (!ReadUpTo(fd, reinterpret_cast<char*>(bytes.data()), bytes.size(), done)) {
      const int e = errno;
      bytes.clear();
      return Refuse(FileFailure::System(FileFailure::Kind::ReadRefused, path, e), failure);
    }
    if (done < requiredStart.size() || std::memcmp(bytes.data(), requiredStart.data(), requiredStart.size()) != 0) {
      bytes.clear();
      return Refuse(FileFailure::Of(FileFailure::Kind::OtherStart, path), failure);
    }
  }
  // One byte beyond the size meets the end in the next read; a file that grows (or a system
  // file whose size reads 0) gets more room as it needs, never beyond maxBytes + 1 (the byte
  // that tells a file over the limit).
  const uint64_t ceiling = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;
  bytes.resize(static_cast<std::size_t>(std::max<uint64_t>(size + 1, done)));
  for (;;) {
    if (done > maxBytes) {
      bytes.clear();
      return Refuse(overLimit, failure);
    }
    if (done == bytes.size()) {
      // Doubling keeps the copies of a growing buffer linear in all.
      const uint64_t room = std::max<uint64_t>(done + kGrowthStep, uint64_t(done) * 2);
      bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(ceiling, room)));
    }
    std::size_t got = 0;
    if (!ReadUpTo(fd, reinterpret_cast<char*>(bytes.data()) + done, bytes.size() - done, got)) {
      const int e = errno;
      bytes.clear();
      return Refuse(FileFailure::System(FileFailure::Kind::ReadRefused, path, e), failure);
    }
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  SetLastError(err::Success);
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& bytes, FileFailure& failure,
                   std::string_view requiredStart) {
  return ReadInto(path, maxBytes, bytes, failure, requiredStart);
}

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, FileFailure& failure,
                   std::string_view requiredStart) {
  return ReadInto(path, maxBytes, bytes, failure, requiredStart);
}

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  FileFailure failure;
  return ReadWholeFile(path, maxBytes, bytes, failure);
}

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
  FileFailure failure;
  return ReadWholeFile(path, maxBytes, bytes, failure);
}

bool ReadWholeFileOrNothing(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  if (ReadWholeFile(path, maxBytes, bytes)) return true;
  return GetLastError() == err::FileNotFound;
}

}  // namespace platform
