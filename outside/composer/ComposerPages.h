// What the composer holds: the jobs found below its root, made into pages of the job's matrix,
// each image with its picture and the overlay texts of its presentation state. Pages not yet
// printed are the composer's unsaved work.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "outside/printjobs/PrintJob.h"

namespace outside_print {

struct TComposerCell {
  int32_t Row = 0, Column = 0;
  TPicture Picture;
  std::string Error;                   // why the picture could not be read
  std::vector<std::string> Corners[4];  // top-left, top-right, bottom-left, bottom-right notes
};

struct TComposerPage {
  std::string JobId, Type;
  int32_t Columns = 1, Rows = 1;
  std::vector<TComposerCell> Cells;
  bool Printed = false;
};

// The notes of the four corners of an image's presentation state ("<base>.xml": the first
// ScreenInfo element); empty when the file is missing, too large or holds none.
void ReadStateNotes(const std::string& xmlPath, std::vector<std::string> (&corners)[4]);

class TComposerPages {
 public:
  explicit TComposerPages(std::string root) : FRoot(std::move(root)) {}
  // Takes the job files below the root it has not taken yet; the number of pages added. A job
  // file that cannot be read is set aside into the rejected-jobs folder.
  int Scan();
  // What was set aside so far, one "<job file>: <reason>" each.
  const std::vector<std::string>& Rejected() const { return FRejected; }
  const std::vector<TComposerPage>& Pages() const { return FPages; }
  bool HasUnsavedWork() const;
  void MarkPrinted();

 private:
  std::string FRoot;
  std::set<std::string> FTaken;
  std::vector<TComposerPage> FPages;
  std::vector<std::string> FRejected;
};

}  // namespace outside_print
