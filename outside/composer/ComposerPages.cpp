#include "outside/composer/ComposerPages.h"

#include <filesystem>

#include "platform/files/ReadWholeFile.h"

namespace outside_print {

namespace fs = std::filesystem;

void ReadStateNotes(const std::string& xmlPath, std::vector<std::string> (&corners)[4]) {
  std::string text;
  if (platform::ReadWholeFile(xmlPath, kMaxStateFileBytes, text)) ParseStateNotes(text, corners);
}

int TComposerPages::Scan() {
  int added = 0;
  for (const std::string& jobFile : FindJobFiles(FRoot)) {
    if (!FTaken.insert(jobFile).second) continue;
    TPrintJob job;
    std::string error;
    if (!ReadPrintJob(jobFile, job, error)) {
      // Set aside with the reason, so that neither this run nor a later one meets it again. Its
      // name is then free again (the workstation may give it to a new job); one that could not
      // be moved stays where it is and is not met again in this run.
      if (!RejectJob(jobFile, error).empty()) FTaken.erase(jobFile);
      FRejected.push_back(jobFile + ": " + error);
      continue;
    }
    int32_t page = -1;
    for (const TPlacedImage& placed : PlaceImages(job)) {
      if (placed.Page != page) {
        page = placed.Page;
        FPages.push_back({job.Id, job.Type, job.Columns, job.Rows, {}, false});
        ++added;
      }
      TComposerCell cell;
      cell.Row = placed.Row;
      cell.Column = placed.Column;
      const TJobImage& image = job.Images[placed.Image];
      ReadPicture(image.Name, cell.Picture, cell.Error);
      if (!image.Info.empty()) ReadStateNotes(image.Info + ".xml", cell.Corners);
      FPages.back().Cells.push_back(std::move(cell));
    }
  }
  return added;
}

bool TComposerPages::HasUnsavedWork() const {
  for (const TComposerPage& page : FPages)
    if (!page.Printed) return true;
  return false;
}

void TComposerPages::MarkPrinted() {
  for (TComposerPage& page : FPages) page.Printed = true;
}

}  // namespace outside_print
