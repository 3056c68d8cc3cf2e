// A file failure's one text and its code follow from the failure alone: the texts are the
// messages users read (a refused system call in the system's own words), and the code is the
// last error the failing call leaves.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/core/LastError.h"
#include "platform/files/FileFailure.h"

namespace {

using platform::FileFailure;
using Kind = FileFailure::Kind;

TEST(FileFailure, GivesOneTextAndCodeForEachFailure) {
  const struct {
    FileFailure failure;
    std::string text;
    uint32_t code;
  } cases[] = {
      {FileFailure(), "", platform::err::Success},
      {FileFailure::Of(Kind::Missing, "/a/b"), "The file \"/a/b\" does not exist.", platform::err::FileNotFound},
      {FileFailure::Of(Kind::Link, "/a/b"), "The file \"/a/b\" is a symbolic link, which is not followed.",
       platform::err::CantResolveFilename},
      {FileFailure::Of(Kind::NotRegular, "/a/b"), "\"/a/b\" is not a regular file (a folder, pipe or device is not read).",
       platform::err::AccessDenied},
      {FileFailure::Of(Kind::TooLarge, "/a/b", 4096), "The file \"/a/b\" is larger than the limit of 4096 bytes.",
       platform::err::FileTooLarge},
      {FileFailure::Of(Kind::OtherStart, "/a/b"), "The file \"/a/b\" does not start as a file of its kind does.",
       platform::err::InvalidData},
      {FileFailure::System(Kind::OpenRefused, "/a/b", EACCES), "The file \"/a/b\" cannot be opened: Permission denied.",
       platform::err::AccessDenied},
      {FileFailure::System(Kind::ReadRefused, "/a/b", EIO), "The file \"/a/b\" cannot be read: Input/output error.",
       platform::ErrorFromErrno(EIO)},
      // A write's failure is the system's wording alone (its writer names the file), with the
      // code the refused call stands for.
      {FileFailure::System(Kind::WriteRefused, "/a/b", ENOSPC), "No space left on device", platform::err::DiskFull},
      {FileFailure::System(Kind::WriteRefused, "/a/b", ENOENT, platform::err::PathNotFound), "No such file or directory",
       platform::err::PathNotFound},
      {FileFailure::System(Kind::WriteRefused, "/a/b", 0, platform::err::AccessDenied), "", platform::err::AccessDenied},
      // A wait is told in seconds where it is whole ones.
      {FileFailure::Of(Kind::LockHeld, "/a", 5000), "The lock of \"/a\" is held by another program (waited 5 s).",
       platform::err::Timeout},
      {FileFailure::Of(Kind::LockHeld, "/a", 250), "The lock of \"/a\" is held by another program (waited 250 ms).",
       platform::err::Timeout},
      {FileFailure::System(Kind::LockRefused, "/a", ENOLCK), "\"/a\" cannot be locked: No locks available.",
       platform::ErrorFromErrno(ENOLCK)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.failure.Text(), c.text);
    EXPECT_EQ(c.failure.code, c.code);
  }
}

}  // namespace
