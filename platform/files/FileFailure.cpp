/*
 * Turns a failed file call into one value, and that value into one piece of text. Of makes
 * failures whose code CodeOf derives from the kind; System makes refusals by the system, whose
 * code comes from the errno or from the caller. Text reads the stored fields and not the current
 * errno, so it can be called long after the failure.
 */
#include "platform/files/FileFailure.h"

#include <string>

#include "platform/core/LastError.h"
#include "platform/text/CForm.h"

namespace platform {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Whole seconds are given in seconds and the rest in milliseconds: 5000 gives "5 s", 1500 gives
// "1500 ms", 0 gives "0 s".
std::string Wait(uint64_t waitMs) {
  return waitMs % 1000 == 0 ? std::to_string(waitMs / 1000) + " s" : std::to_string(waitMs) + " ms";
}

uint32_t CodeOf(FileFailure::Kind kind) {
  switch (kind) {
    case FileFailure::Kind::None: return err::Success;
    case FileFailure::Kind::Missing: return err::FileNotFound;
    case FileFailure::Kind::Link: return err::CantResolveFilename;
    case FileFailure::Kind::NotRegular: return err::AccessDenied;
    case FileFailure::Kind::TooLarge: return err::FileTooLarge;
    case FileFailure::Kind::OtherStart: return err::InvalidData;
    case FileFailure::Kind::LockHeld: return err::Timeout;
    // These kinds have no fixed code, since it depends on the errno. They belong to System; made
    // through Of they would carry InvalidFunction.
    case FileFailure::Kind::OpenRefused:
    case FileFailure::Kind::ReadRefused:
    case FileFailure::Kind::WriteRefused:
    case FileFailure::Kind::RecordRefused:
    case FileFailure::Kind::LockRefused: break;
  }
  return err::InvalidFunction;
}

}  // namespace

FileFailure FileFailure::Of(Kind kind, const std::string& path, uint64_t limit) {
  FileFailure failure;
  failure.kind = kind;
  failure.code = CodeOf(kind);
  failure.path = path;
  failure.limit = limit;
  return failure;
}

FileFailure FileFailure::System(Kind kind, const std::string& path, int systemError) {
  return System(kind, path, systemError, ErrorFromErrno(systemError));
}

FileFailure FileFailure::System(Kind kind, const std::string& path, int systemError, uint32_t code) {
  FileFailure failure;
  failure.kind = kind;
  failure.code = code;
  failure.systemError = systemError;
  failure.path = path;
  return failure;
}

std::string FileFailure::Text() const {
  // Stays empty for an errno of 0, which is how a WriteRefused without a reason comes to have an
  // empty text.
  const std::string system = systemError != 0 ? ErrorTextC(systemError) : "";
  switch (kind) {
    case Kind::None: return std::string();
    case Kind::Missing: return "The file " + Quoted(path) + " does not exist.";
    case Kind::Link: return "The file " + Quoted(path) + " is a symbolic link, which is not followed.";
    case Kind::NotRegular: return Quoted(path) + " is not a regular file (a folder, pipe or device is not read).";
    case Kind::TooLarge:
      return "The file " + Quoted(path) + " is larger than the limit of " + std::to_string(limit) + " bytes.";
    case Kind::OtherStart: return "The file " + Quoted(path) + " does not start as a file of its kind does.";
    case Kind::OpenRefused: return "The file " + Quoted(path) + " cannot be opened: " + system + ".";
    case Kind::ReadRefused: return "The file " + Quoted(path) + " cannot be read: " + system + ".";
    case Kind::WriteRefused: return system;
    case Kind::RecordRefused:
      return "The record of files being written cannot be kept in " + Quoted(path) + ": " + system + ".";
    case Kind::LockHeld:
      return "The lock of " + Quoted(path) + " is held by another program (waited " + Wait(limit) + ").";
    case Kind::LockRefused: return Quoted(path) + " cannot be locked: " + system + ".";
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return std::string();
}

}  // namespace platform
