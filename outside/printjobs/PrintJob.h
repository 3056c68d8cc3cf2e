// A print job as the outside programs read it: the job file's matrix, page and images, and the
// pictures of its secondary-capture files. Shared by the composer and the print manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/printjobs/JobText.h"

namespace outside_print {

// Reads a job file; false with `error` when it cannot be read or is not a print job.
bool ReadPrintJob(const std::string& path, TPrintJob& job, std::string& error);

// Whose picture it is, as its file says, in the words a printed page shows them: the name as
// "Family, Given", dates as YYYY-MM-DD; empty where the file gives nothing.
struct TPictureTexts {
  std::string PatientName, PatientId, BirthDate, StudyDate, Institution, ImageNumber;
  bool operator==(const TPictureTexts&) const = default;
};

// The picture of a DICOM image file, 0xAARRGGBB, top row first, at its own size, with its texts.
struct TPicture {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  TPictureTexts Texts;
};
bool ReadPicture(const std::string& path, TPicture& picture, std::string& error);

// The job files (".JOB") directly below a folder, oldest name first.
std::vector<std::string> FindJobFiles(const std::string& folder);
// Removes a finished job as read: its job file, the files it names in its folder (the folder
// beside the job file, of the job file's name without ".JOB"), and that folder when it is then
// empty. Only plain files go, never a link; a file the job names elsewhere, and anything else in
// the folder, stay.
void RemoveJob(const std::string& jobFile, const TPrintJob& job);

// The folder beside the jobs where jobs that cannot be taken are set aside.
inline constexpr const char* kRejectedFolder = "Rejected";
// Sets a job that cannot be taken aside, so that it is never tried again: its job file and its
// folder move into the rejected-jobs folder beside the jobs (a name taken there gets a number),
// and a line with the reason goes to that folder's "Rejected.log". The job file's new path, or
// empty when it could not be moved: the job then stays where it is (a file that reads as no job
// is not known to be a job of the workstation's), and `refusal` gets the reason. A rejected-jobs
// folder that is a symbolic link (or no folder) leads elsewhere: nothing is moved, written or
// removed, the job stays where it is, and `refusal` gets the reason.
std::string RejectJob(const std::string& jobFile, const std::string& reason, std::string* refusal = nullptr);

}  // namespace outside_print
