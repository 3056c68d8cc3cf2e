// The secondary reconstruction series: the projection record that previews the plane
// (0x80D3) and the run that writes one MPR data file per slice of the slab into the named
// folder (0x80D4), each under a temporary name until it is complete, then exactly one marker,
// "success", "cancel" (0x80D5) or "error".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/mpr/Slab.h"
#include "engine/mpr/Volume.h"
#include "protocol/MprRecords.h"

namespace ORN_engine::mpr {

// The three previews of `plane` in pictures of width x height (a size of 0 takes 256): the
// plane itself with the view's slab, and two edge-on views with the plane's line across their
// centre. `kindCode` is the plane's projection kind.
ORN_image::engine_msg::MprProjectionRecord MakeProjectionRecord(const Volume& volume, const SlabView& plane,
                                                                 int kindCode, int width, int height);

// Where slice i of a series lies and what it covers.
struct SeriesSlice {
  Vec3 Position;  // the centre of its first pixel
  int Columns = 0, Rows = 0;
  double PixelMm = 1;
  double Location = 0;  // along the normal
  int FirstSource = 0, SourceCount = 0;  // stack positions the slab touches
};

class SeriesRun {
 public:
  // Checks the request (slices, spacing, an existing folder) and starts; false with the reason.
  bool Start(const ORN_image::engine_msg::MprSeriesRequest& request, std::shared_ptr<const Volume> volume,
             const SlabView& plane, std::string& reason);
  bool Running() const { return running_; }
  // Computes and writes the next slice; at the last one writes "success", on a failure "error".
  void Step();
  // Stops a running series and writes "cancel".
  void Cancel();

  SeriesSlice SliceAt(int index) const;
  std::string SlicePath(int index) const;

 private:
  void End(const char* marker);

  bool running_ = false;
  std::shared_ptr<const Volume> volume_;
  SlabView plane_;
  std::string folder_;
  double first_ = 0, spacing_ = 0;
  int slices_ = 0, next_ = 0;
};

}  // namespace ORN_engine::mpr
