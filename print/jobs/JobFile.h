// The XML job file an outside program (the composer or the print manager) reads: written under
// "<job folder>.TMP" beside the job folder while the images arrive, then given its final name
// "<job folder>.JOB" only when complete. One element a line, CR LF after every line, texts
// escaped where XML reserves a character. The file is written through the handle that made it,
// never reopened by its name: whatever takes the name meanwhile (a link, another file) gets none
// of the job, and Commit refuses to give it the job file's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/FileHandle.h"
#include "platform/files/OwnFolders.h"

namespace vistrel::print {

inline constexpr const char* kJobTypePrint = "PRINT";
inline constexpr const char* kJobTypePrintPreview = "PRINT_PREVIEW";
inline constexpr const char* kJobTypePreviewImage = "PREVIEW_IMAGE";

struct TJobPage {
  int32_t Number = 1;  // 1-based
  int32_t Count = 1;
};

// One File line: the image's path; for composer images with presentation-state files the info
// path and the default ("info" or "name"); the cell position when the image has one.
struct TJobFileEntry {
  std::string Name;
  std::optional<std::string> Info;
  std::string Default;
  std::optional<int32_t> Row, Column;
};

// The lines of a job file, as text.
std::string JobHeader(const std::string& id, const std::string& type, int32_t columns, int32_t rows,
                      const std::optional<TJobPage>& page);
std::string JobFileLine(const TJobFileEntry& entry);
std::string JobFooter();

// The temporary job file of one job folder (a path without a trailing separator).
class TJobFile {
 public:
  explicit TJobFile(std::string jobFolder);
  ~TJobFile();
  TJobFile(const TJobFile&) = delete;
  TJobFile& operator=(const TJobFile&) = delete;

  const std::string& TemporaryPath() const { return FTemporary; }
  const std::string& JobPath() const { return FJobPath; }
  // The job id: the folder's own name.
  std::string Id() const;

  // False when anything is at the temporary file's name already (also a link) or it cannot be
  // made.
  bool Create();
  bool WriteHeader(const std::string& type, int32_t columns, int32_t rows, const std::optional<TJobPage>& page);
  bool WriteFile(const TJobFileEntry& entry);
  // Writes the closing lines, puts the data on the disk and closes; false when any write or the
  // flush failed.
  bool Finish();
  // Open, and no write failed.
  bool Good() const { return FHandle != platform::kInvalidFileHandle && !FFailed; }

  // Gives the temporary file its final name; with replaceExisting an existing job file is
  // replaced in the same step, else it makes the rename fail. False, with nothing renamed, when
  // the file at the temporary name is no longer the one Create made.
  bool Commit(bool replaceExisting);
  // Removes the temporary file (after a failure): only the one Create made, never a file that
  // was at its name before.
  void Discard();

 private:
  std::string FFolder, FTemporary, FJobPath;
  platform::FileHandle FHandle = platform::kInvalidFileHandle;  // the temporary Create made
  platform::FileIdentity FCreated;                                 // and its identity
  bool FFailed = false;                                            // a write or flush failed

  bool Write(const std::string& text);
  void Close();
};

}  // namespace vistrel::print
