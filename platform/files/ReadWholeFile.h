// The one way a program reads a whole file into memory. Any file read may be hostile, so the
// read is bounded and refuses, with a message naming the file, whatever is not a plain file of
// at most maxBytes:
// - a symbolic link at the name is never followed (folders on the way to it may be links);
// - a FIFO, device, socket or folder is refused at once: the open never waits for a writer and
//   nothing but a regular file is read;
// - a file larger than maxBytes is refused before anything is allocated for it;
// - a file is read to its end, so one that grows while it is read is taken whole as long as it
//   stays within maxBytes, and refused once it passes it (never cut short); one that shrinks is
//   taken as it ends. The cost is linear in the bytes read, at most maxBytes + 1.
// - given requiredStart (a format's magic), a file that does not begin with those bytes is
//   refused once they are read, before the rest is (a program where a module was expected).
// On a refusal the bytes are left empty, `failure` tells which (its Text names the file) and the
// last error is its code (FileNotFound, CantResolveFilename for a link, AccessDenied for anything
// but a regular file, FileTooLarge, InvalidData for another start, or the system's code).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileFailure.h"

namespace platform {

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& bytes, FileFailure& failure,
                   std::string_view requiredStart = {});
bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, FileFailure& failure,
                   std::string_view requiredStart = {});
// The same for a caller that reports the last error alone.
bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& bytes);
bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes);
// ReadWholeFile of a record that may not have been written yet: also true, with no bytes, when
// nothing is at the name; false, with the last error, when something is there that does not read
// (a link, a pipe, a file over the limit, one that cannot be read), which the caller must then
// never write over with what it would add: the entries in it would be lost.
bool ReadWholeFileOrNothing(const std::string& path, uint64_t maxBytes, std::string& bytes);

}  // namespace platform
