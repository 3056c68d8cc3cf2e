// The files of a folder placed in the record tree on a thread of its own, in the list's order,
// while the caller shows each file placed, logs the refused ones and moves them to the reject
// folder. Placing a file's records and repainting the loading bar's line for it take about the
// same time on the GUI thread; done on two threads they overlap, which matters most when every
// core is busy and the GUI thread gets only part of one.
//
// The placer reads the files ahead (TanHeaderReadAhead) and alone takes from that read-ahead;
// only the placer touches the tree until it is destroyed, which stops it after the file under
// way and joins it on every path, before its read-ahead goes. Where no thread can be started,
// each file is placed by Next on the caller's thread, as before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"
#include "fileset/set/TanHeaderReadAhead.h"

namespace ORN_dicom {

class TanFilePlacer {
 public:
  // What placing one file gave.
  struct TanPlaced {
    std::string error;                        // the refusal; empty when the file was placed
    bool duplicate = false;                   // refused because a stored file holds its instance
    std::vector<TanDuplicateFile> displaced;  // files that left the tree for this one
  };

  // The caller, once it has caught up, waits until this many more files are placed (or the
  // last one): one wake for several files rather than one a file, since on a busy machine
  // each wake may wait milliseconds for a processor.
  static constexpr std::size_t kBatch = 16;

  // Places the files named by `entries` (the names they are added with), read ahead by
  // `readers` workers (0: the read-ahead's own choice).
  TanFilePlacer(TanGeneralDirectoryInfo& tree, std::vector<std::string> entries, std::size_t readers = 0);
  ~TanFilePlacer();
  TanFilePlacer(const TanFilePlacer&) = delete;
  TanFilePlacer& operator=(const TanFilePlacer&) = delete;

  // The outcome of the next file in the list's order, waited for; throws what placing it
  // threw. Not called after the last one.
  TanPlaced Next();

 private:
  void Run();
  // Takes the next file from the read-ahead and places it.
  TanPlaced PlaceOne(std::size_t index);

  TanGeneralDirectoryInfo& FTree;
  TanHeaderReadAhead FAhead;

  std::mutex FMutex;
  std::condition_variable FPlacedMore;
  std::vector<TanPlaced> FOutcomes;  // by index, filled in order up to FPlacedCount
  std::size_t FPlacedCount = 0;
  std::size_t FNextToGive = 0;
  std::size_t FWaitingFor = 0;  // the count the caller waits for; 0 when it does not wait
  std::exception_ptr FThrown;   // what placing the file at FPlacedCount threw
  bool FStopping = false;
  std::thread FThread;
};

}  // namespace ORN_dicom
