// The texts the outside programs read from files that others place: the print-job file (and
// where its images go on its pages) and the corner notes of a presentation-state file. Both are read by a plain scanner whose cost is
// linear in the text, within fixed limits, so that a hostile file is refused, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace outside_print {

// Limits of a job file: its size, a line's length and its number of images.
inline constexpr size_t kMaxJobFileBytes = 16u << 20;
inline constexpr size_t kMaxJobLineBytes = 64u << 10;
inline constexpr size_t kMaxJobImages = 100000;
// Limits of a presentation-state file and of the notes taken from one corner.
inline constexpr size_t kMaxStateFileBytes = 4u << 20;
inline constexpr size_t kMaxCornerNotes = 100;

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

// The attributes of a line that holds the element `element` first ("<Matrix columns=...>"),
// values unescaped, in the order written; false when the line starts with another element.
bool ReadElement(const std::string& line, const std::string& element,
                 std::vector<std::pair<std::string, std::string>>& attributes);

// A job file's text; false with `error` when it is not a print job or exceeds the limits.
bool ParsePrintJob(const std::string& text, TPrintJob& job, std::string& error);

// The cell of each image on its page: the image's own row and column when it has them and they
// lie in the matrix, else the next free cell in reading order; a full page starts the next.
struct TPlacedImage {
  size_t Image = 0;
  int32_t Page = 0, Row = 0, Column = 0;
};
std::vector<TPlacedImage> PlaceImages(const TPrintJob& job);

// The notes of the four corners (top-left, top-right, bottom-left, bottom-right) of the first
// ScreenInfo element of a presentation state's text; corners without notes stay empty.
void ParseStateNotes(const std::string& text, std::vector<std::string> (&corners)[4]);

}  // namespace outside_print
