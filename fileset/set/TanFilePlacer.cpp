/*
 * Places a list of files into the record tree one after another and hands each outcome to the
 * caller in the same order. Run fills FOutcomes on its own thread through PlaceOne, and Next hands
 * them out, with FMutex guarding the outcomes, the counts and the stop flag. Without a thread,
 * Next calls PlaceOne directly and its exceptions go straight to the caller.
 */
#include "fileset/set/TanFilePlacer.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace ORN_dicom {

TanFilePlacer::TanFilePlacer(TanGeneralDirectoryInfo& tree, std::vector<std::string> entries,
                             std::size_t readers)
    : FTree(tree),
      FAhead(std::move(entries), &TanGeneralDirectoryInfo::ReadForAdding, readers),
      FOutcomes(FAhead.Count()) {
  if (FAhead.Count() < 2) return;  // nothing to overlap
  try {
    FThread = std::thread(&TanFilePlacer::Run, this);
  } catch (const std::system_error&) {
    // No thread: Next places each file itself.
  }
}

TanFilePlacer::~TanFilePlacer() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
  }
  FThread.join();
}

TanFilePlacer::TanPlaced TanFilePlacer::PlaceOne(std::size_t index) {
  TanHeaderReadAhead::TanRead read;
  std::exception_ptr thrown;
  try {
    read = FAhead.Take();
  } catch (...) {
    // A failed load still goes to AddReadFile, which gets the exception; the fresh object is there
    // because read.file is dereferenced below.
    thrown = std::current_exception();
    read.file = std::make_unique<TanDicomFileObject>();
  }
  TanPlaced placed;
  placed.error = FTree.AddReadFile(FAhead.Path(index), *read.file, read.error, thrown);
  FAhead.GiveBack(std::move(read.file));
  // Asked before the next add, since both answers concern the file just added.
  placed.duplicate = FTree.LastAddRefusedAsDuplicate();
  placed.displaced = FTree.TakeDuplicateFiles();
  return placed;
}

void TanFilePlacer::Run() {
  for (std::size_t index = 0; index < FAhead.Count(); ++index) {
    TanPlaced placed;
    std::exception_ptr thrown;
    try {
      placed = PlaceOne(index);
    } catch (...) {
      thrown = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(FMutex);
    if (thrown) {
      // FPlacedCount stays at this index, so Next still gives the earlier outcomes before it
      // rethrows.
      FThrown = thrown;
    } else {
      FOutcomes[index] = std::move(placed);
      ++FPlacedCount;
    }
    const bool ended = thrown || FPlacedCount == FAhead.Count();
    if (FWaitingFor != 0 && (ended || FPlacedCount >= FWaitingFor)) FPlacedMore.notify_one();
    if (ended || FStopping) return;
  }
}

TanFilePlacer::TanPlaced TanFilePlacer::Next() {
  const std::size_t index = FNextToGive++;
  if (!FThread.joinable()) return PlaceOne(index);
  std::unique_lock<std::mutex> lock(FMutex);
  if (index >= FPlacedCount && !FThrown) {
    // The placer only reads and places; each read is bounded by the reader's own limits, so
    // it places the next files or ends with what it threw.
    FWaitingFor = std::min(index + kBatch, FAhead.Count());
    FPlacedMore.wait(lock, [&] { return FPlacedCount >= FWaitingFor || FThrown; });
    FWaitingFor = 0;
  }
  if (index >= FPlacedCount) std::rethrow_exception(FThrown);
  return std::move(FOutcomes[index]);
}

}  // namespace ORN_dicom
