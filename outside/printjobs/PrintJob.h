// A print job as the outside programs read it: the job file's matrix, page and images, and the
// pictures of its secondary-capture files. Shared by the composer and the print manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace outside_print {

struct TJobImage {
  std::string Name;              // the secondary-capture file
  std::string Info;              // its presentation-state base path, empty when none
  std::optional<int32_t> Row, Column;
};

struct TPrintJob {
  std::string Id, Type;
  int32_t Columns = 1, Rows = 1;
  int32_t PageNumber = 0, PageCount = 0;  // 0 when the job names no page
  std::vector<TJobImage> Images;
};

// An attribute value as written: the five named entities and character references decoded.
std::string UnescapeXml(const std::string& text);

// Reads a job file; false with `error` when it is not one.
bool ReadPrintJob(const std::string& path, TPrintJob& job, std::string& error);

// The cell of each image on its page: the image's own row and column when it has them and they
// lie in the matrix, else the next free cell in reading order; a full page starts the next.
struct TPlacedImage {
  size_t Image = 0;
  int32_t Page = 0, Row = 0, Column = 0;
};
std::vector<TPlacedImage> PlaceImages(const TPrintJob& job);

// The picture of a DICOM image file, 0xAARRGGBB, top row first, at its own size.
struct TPicture {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};
bool ReadPicture(const std::string& path, TPicture& picture, std::string& error);

// The job files (".JOB") directly below a folder, oldest name first.
std::vector<std::string> FindJobFiles(const std::string& folder);
// Removes a finished job: its job file and its folder.
void RemoveJob(const std::string& jobFile);

}  // namespace outside_print
