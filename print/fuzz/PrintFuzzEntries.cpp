/*
 * Runs the print-job and corner-note readers on raw bytes and aborts when a result breaks one of
 * their rules, because a fuzzer reports an abort as a crash. A refusal is an ordinary outcome and
 * returns false.
 */
#include "print/fuzz/PrintFuzzEntries.h"

#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "outside/printjobs/JobText.h"

namespace print_fuzz {

bool ReadPrintJobInput(const uint8_t* data, size_t size) {
  outside_print::TPrintJob job;
  std::string error;
  if (!outside_print::ParsePrintJob(std::string(reinterpret_cast<const char*>(data), size), job, error)) {
    // A refusal must give its reason, so an empty error text counts as a finding.
    if (error.empty()) std::abort();
    return false;
  }
  if (job.Columns < 1 || job.Rows < 1 || job.Columns > 64 || job.Rows > 64) std::abort();
  if (job.Images.size() > outside_print::kMaxJobImages) std::abort();
  const std::vector<outside_print::TPlacedImage> placed = outside_print::PlaceImages(job);
  if (placed.size() != job.Images.size()) std::abort();
  std::set<size_t> images;
  std::set<std::tuple<int32_t, int32_t, int32_t>> cells;
  for (const outside_print::TPlacedImage& p : placed) {
    if (p.Image >= job.Images.size() || p.Page < 0 || p.Row < 0 || p.Row >= job.Rows || p.Column < 0 ||
        p.Column >= job.Columns)
      std::abort();
    // A failed insert means an image placed twice or two images in one cell. With the equal counts
    // checked above, each image then has exactly one cell.
    if (!images.insert(p.Image).second || !cells.insert({p.Page, p.Row, p.Column}).second) std::abort();
  }
  return true;
}

bool ReadPresentationStateInput(const uint8_t* data, size_t size) {
  std::vector<std::string> corners[4];
  outside_print::ParseStateNotes(std::string(reinterpret_cast<const char*>(data), size), corners);
  bool any = false;
  for (const auto& notes : corners) {
    if (notes.size() > outside_print::kMaxCornerNotes) std::abort();
    any = any || !notes.empty();
  }
  return any;
}

}  // namespace print_fuzz
