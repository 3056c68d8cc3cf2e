// How a file call failed, as one value: which failure (`kind`), the file it concerns, the
// system's errno where the system refused, and the Win32 code the call leaves as the last error.
// Text() is the failure's one description, made from those fields alone, so that a caller never
// holds two accounts of one failure that could differ.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct FileFailure {
  enum class Kind {
    None,          // no failure
    Missing,       // nothing at the name
    Link,          // a symbolic link at the name, not followed
    NotRegular,    // a folder, pipe, device or socket where a plain file is read
    TooLarge,      // larger than `limit` bytes
    OtherStart,    // not the start a file of its kind has
    OpenRefused,   // the system refused to open it (systemError)
    ReadRefused,   // the system refused to read it (systemError)
    WriteRefused,  // a step of a write failed (systemError; 0 when the system gave no reason)
    RecordRefused,  // the record a write's named temporary needs cannot be kept in `path`, the
                    // writers' folder in the state folder (systemError)
    LockHeld,      // another holder kept the lock past a wait of `limit` ms
    LockRefused,   // the system refused the lock (systemError)
  };

  Kind kind = Kind::None;
  uint32_t code = 0;    // the Win32 code, as the failing call sets the last error
  int systemError = 0;  // errno, for the system's refusals
  std::string path;     // the file or folder concerned
  uint64_t limit = 0;   // the size limit (TooLarge) or the wait in ms (LockHeld)

  // A failure of a kind with its own code (the code follows from the kind).
  static FileFailure Of(Kind kind, const std::string& path, uint64_t limit = 0);
  // A refusal by the system: the code is the errno's unless given (a refusal the calls it stands
  // for on Windows give another code for, as ERROR_PATH_NOT_FOUND for a missing folder).
  static FileFailure System(Kind kind, const std::string& path, int systemError);
  static FileFailure System(Kind kind, const std::string& path, int systemError, uint32_t code);

  // The one description. It names the file, except for a write's failure, which is the system's
  // wording alone ("No space left on device"; empty when the system gave none): a writer names
  // the file it writes in its own message.
  std::string Text() const;
};

}  // namespace platform
