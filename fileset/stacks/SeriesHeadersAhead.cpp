/*
 * Joins the files of every series into one list for a single read-ahead and remembers where each
 * run starts in it. A Scope makes such an object current for its thread, and the grouping then
 * asks for one series' run at a time. Runs may be passed over but not returned to.
 */
#include "fileset/stacks/SeriesHeadersAhead.h"

namespace ORN_dicom {

namespace {
thread_local TanSeriesHeadersAhead* t_current = nullptr;
}  // namespace

std::string TanSeriesHeadersAhead::Load(TanDicomFileObject& file, const std::string& path) {
  return file.LoadHeaderFromFile(path, false);
}

std::vector<std::string> TanSeriesHeadersAhead::Joined(const std::vector<TRun>& runs) {
  std::vector<std::string> all;
  for (const TRun& run : runs) all.insert(all.end(), run.paths.begin(), run.paths.end());
  return all;
}

TanSeriesHeadersAhead::TanSeriesHeadersAhead(const std::vector<TRun>& runs)
    : FAhead(Joined(runs), &TanSeriesHeadersAhead::Load) {
  std::size_t at = 0;
  for (const TRun& run : runs) {
    FRunOf.emplace(run.series, FStarts.size());
    FStarts.push_back(at);
    at += run.paths.size();
  }
  // The closing entry gives the last run an end too: runs of 3 and 2 files give 0, 3, 5.
  FStarts.push_back(at);
}

TanSeriesHeadersAhead::Scope::Scope(TanSeriesHeadersAhead& ahead) : FPrevious(t_current) {
  t_current = &ahead;
}
// Putting back the previous pointer, not null, lets scopes nest on one thread.
TanSeriesHeadersAhead::Scope::~Scope() { t_current = FPrevious; }
TanSeriesHeadersAhead* TanSeriesHeadersAhead::Current() { return t_current; }

TanHeaderReadAhead* TanSeriesHeadersAhead::At(const void* series, std::size_t count) {
  const auto found = FRunOf.find(series);
  if (found == FRunOf.end()) return nullptr;
  const std::size_t r = found->second;
  const std::size_t start = FStarts[r];
  // A run passed, or one the grouping took part of, is behind it.
  if (r < FNextRun || start < FAhead.Taken() || FStarts[r + 1] - start != count) return nullptr;
  FAhead.Skip(start - FAhead.Taken());
  FNextRun = r + 1;
  return &FAhead;
}

}  // namespace ORN_dicom
