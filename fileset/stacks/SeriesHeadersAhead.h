// The headers of a file set's stack building read ahead in one pass over every series: the
// grouping reads each image's header, series by series, and a read-ahead of its own for each
// series (about a hundred images in a CT folder) began with workers that, on a busy machine,
// had no processor yet, so the grouping read the first part of every series itself. Here the
// workers read on across the series' ends. While a Scope is open on a thread, the grouping of
// that thread takes a series' headers from here when the series has a run at or after the
// current one (the files between are passed over, what was read of them dropped); a series without one (grouped a
// second time, its run already passed) reads its files as before. The runs are made, and
// taken, within one pass of the stack building over a tree that does not change meanwhile.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/set/TanHeaderReadAhead.h"

namespace ORN_dicom {

class TanSeriesHeadersAhead {
 public:
  // The grouping's read of one image's header.
  static std::string Load(TanDicomFileObject& file, const std::string& path);

  struct TRun {
    const void* series;  // the series record
    std::vector<std::string> paths;
  };
  // The files of each series in the order the series will be grouped.
  explicit TanSeriesHeadersAhead(const std::vector<TRun>& runs);
  TanSeriesHeadersAhead(const TanSeriesHeadersAhead&) = delete;
  TanSeriesHeadersAhead& operator=(const TanSeriesHeadersAhead&) = delete;

  class Scope {
   public:
    explicit Scope(TanSeriesHeadersAhead& ahead);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TanSeriesHeadersAhead* FPrevious;
  };
  // The read-ahead of the open scope on this thread; null when none is open.
  static TanSeriesHeadersAhead* Current();

  // The read-ahead with its next file the first of the series' run of count files; null
  // (nothing moved) when the series has no such run from the current one on.
  TanHeaderReadAhead* At(const void* series, std::size_t count);

 private:
  static std::vector<std::string> Joined(const std::vector<TRun>& runs);

  std::unordered_map<const void*, std::size_t> FRunOf;  // a series' run
  std::vector<std::size_t> FStarts;  // of each run in the joined list, and its end last
  std::size_t FNextRun = 0;
  TanHeaderReadAhead FAhead;
};

}  // namespace ORN_dicom
