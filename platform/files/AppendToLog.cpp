#include "platform/files/AppendToLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/LastError.h"

namespace platform {

namespace {

bool Fail(int errnoValue) {
  SetLastErrorFromErrno(errnoValue);
  return false;
}

// 0 when every byte is written, else the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;  // no progress: never loop for ever
    next += written;
    left -= size_t(written);
  }
  return 0;
}

}  // namespace

std::string LogLineText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    line += escaped;
  }
  return line;
}

bool AppendToLog(const std::string& path, std::string_view bytes) {
  if (path.empty()) {
    SetLastError(err::PathNotFound);
    return false;
  }
  // O_NONBLOCK: opening a pipe without a reader fails at once instead of waiting for one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return Fail(errno);
  struct stat st {};
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(st.st_mode)) error = EACCES;
  if (error == 0) error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return Fail(error);
  SetLastError(err::Success);
  return true;
}

bool RemoveLog(const std::string& path) {
  struct stat st {};
  if (path.empty()) {
    SetLastError(err::PathNotFound);
    return false;
  }
  if (::lstat(path.c_str(), &st) != 0) return Fail(errno);
  if (!S_ISREG(st.st_mode)) {
    SetLastError(err::AccessDenied);
    return false;
  }
  // unlink never removes a folder, should one take the name meanwhile, nor what a link that
  // took it points at.
  if (::unlink(path.c_str()) != 0) return Fail(errno);
  SetLastError(err::Success);
  return true;
}

}  // namespace platform
