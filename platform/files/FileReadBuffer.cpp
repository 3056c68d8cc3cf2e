/*
 * Fills a stream's get area from a regular file with pread and keeps the read position in memory,
 * not in the descriptor. The position is bufferStart_ plus the distance of gptr from eback, so
 * bufferStart_ and the get area have to change together at a refill or a jump. Short reads go
 * through underflow, long ones bypass the buffer, and seeks either shift gptr or empty the get
 * area. The length taken at open bounds the reads, so bytes appended later are not seen.
 */
#include "platform/files/FileReadBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

// A failed open leaves fd_ at -1 and size_ at 0, so reads meet the end at once and seeks fail. The
// buffer holds at least one byte; with none, underflow would ask for zero bytes and report the
// end.
FileReadBuffer::FileReadBuffer(const std::string& path, std::size_t bufferSize)
    : buffer_(std::max<std::size_t>(bufferSize, 1)) {
  setg(buffer_.data(), buffer_.data(), buffer_.data());
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it changes nothing for a
  // regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  size_ = st.st_size;
}

FileReadBuffer::~FileReadBuffer() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because pread may return less than asked; an error after some progress still returns the
// bytes already read.
std::size_t FileReadBuffer::ReadAt(int64_t offset, char* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count && fd_ >= 0) {
    const ssize_t n = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const int64_t at = Position();
  if (at >= size_) return traits_type::eof();
  // With a buffer of 8192 bytes and a file of 10000, the second refill asks for 1808.
  const auto wanted = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(buffer_.size()), size_ - at));
  const std::size_t got = ReadAt(at, buffer_.data(), wanted);
  bufferStart_ = at;
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize FileReadBuffer::xsgetn(char* s, std::streamsize n) {
  if (n <= 0) return 0;
  std::streamsize done = std::min<std::streamsize>(n, egptr() - gptr());
  std::copy(gptr(), gptr() + done, s);
  gbump(static_cast<int>(done));
  if (done == n) return done;
  const auto rest = static_cast<std::size_t>(n - done);
  if (rest >= buffer_.size()) {
    // A long read goes straight into the caller's memory, the buffer left empty behind it.
    const int64_t at = Position();
    const std::size_t got = at < size_ ? ReadAt(at, s + done, static_cast<std::size_t>(std::min<int64_t>(
                                                                  static_cast<int64_t>(rest), size_ - at)))
                                       : 0;
    bufferStart_ = at + static_cast<int64_t>(got);
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return done + static_cast<std::streamsize>(got);
  }
  while (done < n && underflow() != traits_type::eof()) {
    const std::streamsize step = std::min<std::streamsize>(n - done, egptr() - gptr());
    std::copy(gptr(), gptr() + step, s + done);
    gbump(static_cast<int>(step));
    done += step;
  }
  return done;
}

// Streams take -1 as no more characters, which covers both a closed file and a position at or past
// the end.
std::streamsize FileReadBuffer::showmanyc() {
  if (fd_ < 0) return -1;
  const int64_t left = size_ - Position();
  return left > 0 ? static_cast<std::streamsize>(left) : -1;
}

FileReadBuffer::pos_type FileReadBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  int64_t base = 0;
  if (dir == std::ios_base::cur)
    base = Position();
  else if (dir == std::ios_base::end)
    base = size_;
  return seekpos(pos_type(off_type(base + off)), which);
}

FileReadBuffer::pos_type FileReadBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
  const auto target = static_cast<int64_t>(off_type(pos));
  if (fd_ < 0 || !(which & std::ios_base::in) || target < 0) return pos_type(off_type(-1));
  // Inside the buffered bytes the buffer stays; elsewhere it empties and the next read starts
  // at the new position.
  if (target >= bufferStart_ && target <= bufferStart_ + (egptr() - eback())) {
    // The end itself counts as inside: with 8192 bytes buffered from offset 8192, a target of
    // 16384 keeps them and the next read refills from there.
    setg(eback(), eback() + (target - bufferStart_), egptr());
  } else {
    // A target past size_ is accepted too; the next read then meets the end.
    bufferStart_ = target;
    setg(buffer_.data(), buffer_.data(), buffer_.data());
  }
  return pos;
}

}  // namespace platform
