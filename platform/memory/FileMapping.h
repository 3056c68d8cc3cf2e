// File mappings, in place of CreateFileMapping / MapViewOfFile / UnmapViewOfFile.
// A mapping lives in the paging file (an anonymous memory file) or on an open file, which it
// grows to the mapping's size. Views start at multiples of 64 KiB, the allocation granularity
// of Win32 that callers round their offsets to. Unmapping accepts any address inside a view.
// A named mapping on the paging file is a named object of platform/process/NamedObjects.h (the
// same names as NamedFileMapping): every handle and view of that name, in any of our processes,
// shares its bytes, and the name goes with the last handle or view that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

constexpr uint64_t kAllocationGranularity = 65536;
constexpr int kNoFile = -1;  // the paging file instead of a file

struct FileMapping;  // opaque mapping handle

// A read-write mapping of size bytes on the file (kNoFile: the paging file). A size of 0 takes
// the file's size; it fails (InvalidParameter) for the paging file or an empty file.
// Null on failure, with the last error set.
FileMapping* CreateFileMapping(int file, uint64_t size);

// The mapping of that name on the paging file: the existing one, whatever its size, with the
// last error err::AlreadyExists, or else a new zero-filled one of size bytes (err::Success).
// An empty name gives an unnamed mapping. Refused: a name whose object name would pass the
// longest file name (err::FilenameExcedRange), and a named mapping on a file (err::NotSupported:
// the name could not take other processes to that file). Null on failure, with the last error set.
FileMapping* CreateFileMapping(int file, uint64_t size, const std::string& name);

// Closes the handle; views mapped from it stay valid (and keep a name) until they are unmapped.
bool CloseFileMapping(FileMapping* mapping);

// A read-write view of bytes bytes from offset (a multiple of 64 KiB); bytes 0 maps to the end
// of the mapping. Null on failure (InvalidParameter for a misaligned offset, AccessDenied for a
// window beyond the mapping).
void* MapView(FileMapping* mapping, uint64_t offset, std::size_t bytes);

// Unmaps the view that holds address; false (InvalidAddress) when no view does.
bool UnmapView(const void* address);

}  // namespace platform
