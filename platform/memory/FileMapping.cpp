/*
 * Maps memory files and ordinary files into the address space as shared, writable views. The two
 * create functions obtain a descriptor, settle the size and hand both to NewMapping, which wraps
 * them in a reference-counted Backing. MapView copies that reference into a process-wide table
 * keyed by start address, and UnmapView takes it out again. The descriptor is let go with the last
 * reference, so handles and views may be closed in either order.
 */
#include "platform/memory/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/core/LastError.h"
#include "platform/process/NamedObjects.h"

namespace platform {

namespace {

// The bytes of a mapping: our own descriptor of the memory file or file, and for a named
// mapping its object, which this process holds while a handle or a view holds the backing.
struct Backing {
  int fd = -1;
  std::string path;  // the named object's file; empty for an unnamed mapping
  // A named backing goes through named::Leave, which needs the path as well as the descriptor; an
  // unnamed one is simply closed, and -1 means there is nothing to close.
  ~Backing() {
    if (!path.empty()) named::Leave(fd, path);
    else if (fd >= 0) close(fd);
  }
};

struct View {
  std::size_t length = 0;
  std::shared_ptr<Backing> backing;
};

// Live views by start address, so that UnmapView can take an address inside a view.
std::mutex g_lock;
std::map<uintptr_t, View>& Views() {
  static auto* table = new std::map<uintptr_t, View>();
  return *table;
}

}  // namespace

struct FileMapping {
  std::shared_ptr<Backing> backing;
  uint64_t size = 0;
};

namespace {

// Takes over the descriptor (and the named object at path): they are let go on failure.
FileMapping* NewMapping(int fd, const std::string& path, uint64_t size) {
  std::shared_ptr<Backing> backing;
  try {
    backing = std::make_shared<Backing>();
  } catch (const std::bad_alloc&) {
    Backing release{fd, path};  // lets them go
    SetLastError(err::NotEnoughMemory);
    return nullptr;
  }
  backing->fd = fd;
  backing->path = path;
  // If this allocation fails, the local backing still owns the descriptor and lets it go on
  // return, so callers must not close it after NewMapping.
  auto* mapping = new (std::nothrow) FileMapping{std::move(backing), size};
  if (mapping == nullptr) SetLastError(err::NotEnoughMemory);
  return mapping;
}

}  // namespace

FileMapping* CreateFileMapping(int file, uint64_t size) {
  int fd = -1;
  if (file == kNoFile) {
    if (size == 0) {
      SetLastError(err::InvalidParameter);
      return nullptr;
    }
    fd = memfd_create("vistrel-mapping", MFD_CLOEXEC);
  } else {
    // A duplicate of its own lets the caller close file while the mapping lives on.
    fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
  }
  if (fd < 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    SetLastErrorFromErrno();
    close(fd);
    return nullptr;
  }
  const auto current = static_cast<uint64_t>(st.st_size);
  if (size == 0) size = current;
  if (size == 0 || size > static_cast<uint64_t>(INT64_MAX)) {
    SetLastError(err::InvalidParameter);
    close(fd);
    return nullptr;
  }
  // A file is grown but not cut: 4096 asked of a 10000-byte file leaves its length alone and
  // limits the views to 4096 bytes.
  if (size > current && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    SetLastErrorFromErrno();
    close(fd);
    return nullptr;
  }
  return NewMapping(fd, std::string(), size);
}

FileMapping* CreateFileMapping(int file, uint64_t size, const std::string& name) {
  if (name.empty()) return CreateFileMapping(file, size);
  if (file != kNoFile) {
    SetLastError(err::NotSupported);
    return nullptr;
  }
  if (named::Folder().empty()) {
    SetLastError(err::PathNotFound);
    return nullptr;
  }
  const std::string path = named::PathOf("map", name);
  // The length of the file name alone, the 1 being the separator: a 270-character path in a
  // 10-character folder leaves 259, past the 255 of NAME_MAX.
  if (path.size() - named::Folder().size() - 1 > NAME_MAX) {
    SetLastError(err::FilenameExcedRange);
    return nullptr;
  }
  const auto open = [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); };
  // A fresh name, or one left by a crashed process: zeros at the asked length.
  const auto init = [&](int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
      errno = EEXIST;
      return false;
    }
    if (size == 0 || size > static_cast<uint64_t>(INT64_MAX)) {
      errno = EINVAL;
      return false;
    }
    // Cutting to 0 first drops any old bytes, so that the regrown file reads as zeros.
    return ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
  };
  const named::Joined joined = named::Join(path, open, init);
  if (joined.fd < 0) {
    if (GetLastError() == err::DiskFull) SetLastError(err::CommitmentLimit);
    return nullptr;
  }
  // An existing object may have another length than the one asked for, so the mapping takes the
  // real one.
  struct stat st {};
  if (fstat(joined.fd, &st) != 0) {
    SetLastErrorFromErrno();
    named::Leave(joined.fd, path);
    return nullptr;
  }
  FileMapping* mapping = NewMapping(joined.fd, path, static_cast<uint64_t>(st.st_size));
  if (mapping != nullptr) SetLastError(joined.fresh ? err::Success : err::AlreadyExists);
  return mapping;
}

bool CloseFileMapping(FileMapping* mapping) {
  if (mapping == nullptr) {
    SetLastError(err::InvalidHandle);
    return false;
  }
  delete mapping;
  return true;
}

void* MapView(FileMapping* mapping, uint64_t offset, std::size_t bytes) {
  if (mapping == nullptr) {
    SetLastError(err::InvalidHandle);
    return nullptr;
  }
  if (offset % kAllocationGranularity != 0) {
    SetLastError(err::InvalidParameter);
    return nullptr;
  }
  // Subtracting avoids the overflow that offset + bytes could have. With size 100000 and offset
  // 65536, 34464 bytes fit and 34465 are refused.
  if (offset >= mapping->size || bytes > mapping->size - offset) {
    SetLastError(err::AccessDenied);
    return nullptr;
  }
  if (bytes == 0) bytes = static_cast<std::size_t>(mapping->size - offset);
  void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, mapping->backing->fd,
                    static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  Views()[reinterpret_cast<uintptr_t>(view)] = View{bytes, mapping->backing};
  return view;
}

bool UnmapView(const void* address) {
  const auto a = reinterpret_cast<uintptr_t>(address);
  uintptr_t start = 0;
  std::size_t length = 0;
  std::shared_ptr<Backing> backing;  // released after the lock: leaving a name takes a while
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto& views = Views();
    auto it = views.upper_bound(a);
    // Only the last view starting at or below the address can hold it: a view at 0x10000 of length
    // 0x3000 holds 0x12FFF but not 0x13000.
    if (address == nullptr || it == views.begin() || a >= std::prev(it)->first + std::prev(it)->second.length) {
      SetLastError(err::InvalidAddress);
      return false;
    }
    --it;
    start = it->first;
    length = it->second.length;
    backing = std::move(it->second.backing);
    // Erased before munmap: once unmapped, the address may go to a new view of another thread,
    // whose entry a later erase would remove.
    views.erase(it);
  }
  if (munmap(reinterpret_cast<void*>(start), length) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

}  // namespace platform
