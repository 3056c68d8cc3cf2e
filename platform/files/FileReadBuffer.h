// An input stream buffer over a file opened for reading only, for readers that ask their stream
// for its position and size as they go (the DICOM readers do, element by element).
//
// std::filebuf asks the system for the position at every tellg and drops its buffer at every
// seek; this buffer takes the size once when the file opens and keeps the position itself, so
// tellg, seeks inside the buffered bytes and the size make no system call. Reads of at least a
// buffer's length go straight into the caller's memory; every read names its offset (pread).
// Only regular files open: a folder, FIFO or device is refused at once, never waited for.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace platform {

class FileReadBuffer : public std::streambuf {
 public:
  static constexpr std::size_t kDefaultBufferSize = 8192;

  explicit FileReadBuffer(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
  ~FileReadBuffer() override;
  FileReadBuffer(const FileReadBuffer&) = delete;
  FileReadBuffer& operator=(const FileReadBuffer&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The file's length when it was opened.
  int64_t Size() const { return size_; }

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  std::streamsize showmanyc() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  int64_t Position() const { return bufferStart_ + (gptr() - eback()); }
  // Reads up to count bytes at offset; the bytes read, 0 at the end or on an error.
  std::size_t ReadAt(int64_t offset, char* into, std::size_t count);

  int fd_ = -1;
  int64_t size_ = 0;
  int64_t bufferStart_ = 0;  // the file offset of eback()
  std::vector<char> buffer_;
};

}  // namespace platform
