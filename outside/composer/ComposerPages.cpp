#include "outside/composer/ComposerPages.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace outside_print {

namespace fs = std::filesystem;

void ReadStateNotes(const std::string& xmlPath, std::vector<std::string> (&corners)[4]) {
  std::ifstream file(xmlPath, std::ios::binary);
  if (!file) return;
  static const char* names[4] = {"<TopLeftCorner>", "<TopRightCorner>", "<BottomLeftCorner>", "<BottomRightCorner>"};
  static const std::regex note(R"re(<InfoNote text="([^"]*)")re");
  int corner = -1, screenInfos = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.find("<ScreenInfo ") != std::string::npos && ++screenInfos > 1) break;  // the current one only
    for (int i = 0; i < 4; ++i)
      if (line.find(names[i]) != std::string::npos) corner = i;
    std::smatch match;
    if (corner >= 0 && std::regex_search(line, match, note)) corners[corner].push_back(UnescapeXml(match[1].str()));
  }
}

int TComposerPages::Scan() {
  int added = 0;
  for (const std::string& jobFile : FindJobFiles(FRoot)) {
    if (!FTaken.insert(jobFile).second) continue;
    TPrintJob job;
    std::string error;
    if (!ReadPrintJob(jobFile, job, error)) continue;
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
