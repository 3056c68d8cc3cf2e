#include "outside/printjobs/PrintJob.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "engine/Overlay.h"
#include "engine/Renderer.h"
#include "engine/StackImage.h"
#include "platform/core/Clock.h"
#include "platform/files/AppendToLog.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/text/CForm.h"

namespace outside_print {

namespace fs = std::filesystem;

bool ReadPrintJob(const std::string& path, TPrintJob& job, std::string& error) {
  job = TPrintJob{};
  std::string text;
  platform::FileFailure failure;
  if (!platform::ReadWholeFile(path, kMaxJobFileBytes, text, failure)) {
    error = "The job file cannot be read. " + failure.Text();
    return false;
  }
  return ParsePrintJob(text, job, error);
}

bool ReadPicture(const std::string& path, TPicture& picture, std::string& error) {
  std::error_code code;
  if (!fs::is_regular_file(path, code)) {  // a FIFO or a device would be waited on or read without end
    error = "The image file is missing or not a regular file.";
    return false;
  }
  const ORN_engine::ImageHeader header = ORN_engine::ReadImageHeader(path, 0);
  if (!header.Error.empty()) {
    error = header.Error;
    return false;
  }
  picture.Texts.PatientName = ORN_engine::PersonNameText(header.PatientName);
  picture.Texts.PatientId = header.PatientId;
  picture.Texts.BirthDate = ORN_engine::DateText(header.BirthDate);
  picture.Texts.StudyDate = ORN_engine::DateText(header.StudyDate);
  picture.Texts.Institution = header.Institution;
  if (header.InstanceNumber > 0) picture.Texts.ImageNumber = std::to_string(header.InstanceNumber);
  std::shared_ptr<ORN_engine::DecodedImage> image = ORN_engine::DecodeImage(header, error);
  if (!image || image->Columns <= 0 || image->Rows <= 0) return false;
  picture.Width = image->Columns;
  picture.Height = image->Rows;
  picture.Pixels.assign(size_t(picture.Width) * size_t(picture.Height), 0xFF000000u);
  if (image->Colour && image->Rgb.size() >= picture.Pixels.size() * 3) {
    for (size_t i = 0; i < picture.Pixels.size(); ++i)
      picture.Pixels[i] = 0xFF000000u | uint32_t(image->Rgb[3 * i]) << 16 | uint32_t(image->Rgb[3 * i + 1]) << 8 |
                          uint32_t(image->Rgb[3 * i + 2]);
    return true;
  }
  ORN_engine::Cell cell;
  cell.Header = &header;
  cell.Image = image.get();
  ORN_engine::DrawCell(picture.Pixels.data(), picture.Width, 0, 0, picture.Width, picture.Height, cell,
                       ORN_engine::ViewState{});
  return true;
}

std::vector<std::string> FindJobFiles(const std::string& folder) {
  std::vector<std::string> jobs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".JOB" && entry.is_regular_file(error)) jobs.push_back(entry.path().string());
  std::sort(jobs.begin(), jobs.end());
  return jobs;
}

void RemoveJob(const std::string& jobFile, const TPrintJob& job) {
  std::error_code error;
  fs::path folder = fs::absolute(jobFile, error).lexically_normal();
  folder.replace_extension();
  // The files the job names in its own folder, each a plain file (never a link): a name
  // elsewhere, or anything else in the folder, is not the job's to remove.
  if (!error && platform::IsFolderNoLink(folder.string())) {
    auto removeOwn = [&folder](const std::string& name) {
      const fs::path path = fs::path(name).lexically_normal();
      if (path.is_absolute() && path.parent_path() == folder) platform::DeletePlainFile(path.string());
    };
    for (const TJobImage& image : job.Images) {
      removeOwn(image.Name);
      if (!image.Info.empty()) {
        removeOwn(image.Info + ".xml");
        removeOwn(image.Info + ".svg");
      }
    }
    platform::RemoveDirectory(folder.string());  // only when nothing else is left in it
  }
  platform::DeletePlainFile(jobFile);
}

std::string RejectJob(const std::string& jobFile, const std::string& reason, std::string* refusal) {
  const fs::path job(jobFile), rejected = job.parent_path() / kRejectedFolder;
  std::error_code error;
  fs::create_directory(rejected, error);
  // A folder that could not be made (no room, no inodes, no permission) is named with the
  // system's reason; something already at its name is looked at below.
  if (error && error != std::errc::file_exists) {
    if (refusal)
      *refusal = "The rejected-jobs folder " + rejected.string() + " could not be made (" + platform::ErrorTextC(error.value()) +
                 "); nothing is moved there, and the job stays.";
    return std::string();
  }
  // Never through a link: the jobs and the log would go wherever it points.
  const fs::path log = rejected / "Rejected.log";
  const bool linked = !fs::is_directory(fs::symlink_status(rejected, error)) || fs::is_symlink(fs::symlink_status(log, error));
  if (linked) {
    if (refusal)
      *refusal = "The rejected-jobs folder " + rejected.string() + " or its log is a symbolic link or no folder; " +
                 "nothing is moved there, and the job stays.";
    return std::string();
  }
  std::string moved;
  // A free name there: the job's own, else with a number, since the workstation reuses ids.
  for (int n = 0; n < 1000 && moved.empty(); ++n) {
    const std::string stem = job.stem().string() + (n == 0 ? "" : "-" + std::to_string(n));
    const fs::path target = rejected / (stem + job.extension().string());
    if (fs::exists(fs::symlink_status(rejected / stem, error)) || fs::exists(fs::symlink_status(target, error)))
      continue;
    if (!platform::MoveFile(jobFile, target.string(), 0)) break;
    moved = target.string();
    fs::path folder = job;
    folder.replace_extension();
    if (fs::is_directory(fs::symlink_status(folder, error))) platform::MoveFile(folder.string(), (rejected / stem).string(), 0);
  }
  // A job that could not be moved stays: a file that reads as no job is no job of ours to remove.
  if (moved.empty() && refusal)
    *refusal = "The job could not be moved into " + rejected.string() + "; it stays where it is.";
  char stamp[32] = "";
  const std::tm local = platform::LocalTimeNow();
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One line an entry: the path and the reason may come from a hostile job file.
  platform::AppendToLog(log.string(), std::string(stamp) + " " +
                                         platform::LogLineText(jobFile + (moved.empty() ? " could not be moved and stays"
                                                                                        : " set aside as " + moved) +
                                                               ": " + reason) +
                                         "\n");
  return moved;
}

}  // namespace outside_print
