// File > "open folder" answered Yes, in process: the folder's file set is built and its stacks
// formed as the program does (not timed), then SaveWithImages writes every image with its
// pixel-data index and the DICOMDIR, all or none (timed). The loading bar's gauge closure is
// watched during the save: when it reached the last image written, how often it moved, and the
// longest time it stood still (up to which move: position/maximum, -1/-1 for the save's end).
//   bench_save_folder FOLDER
// The old files a save lets go of may be removed after it returns; the bench then watches the
// folder until no writer's temporary is left in it, and prints when that was (by the folder,
// not the program's own wait: the "before" build, which has none, runs this bench too).
// Prints one line: "save <ms> ms (images written <ms>, then <ms>); gauge <n> moves, longest
// still <ms> ms (up to <position>/<maximum>); old files gone <ms> ms after". Exit status 1 when
// the folder does not open or the save fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "dicom/io/iod/TanDDEFactory.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/WriterJournal.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool HoldsTemporaries(const std::string& folder) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    if (platform::HasWriterTemporaryToken(it->path().filename().string())) return true;
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_save_folder FOLDER\n");
    return 2;
  }
  ORN_dicom::EnsureDDERegistry();
  ORN_dicom::TanDicomFileSet set;
  set.BuildFromFolder(argv[1], false);
  if (!set.FValid || !set.BuildStacks(true)) {
    std::fprintf(stderr, "the folder does not open: %s\n", set.GetLastError().c_str());
    return 1;
  }
  const int32_t images = set.GetDicomDir()->GetImageCount();

  // The gauge moves when the position or the range it is given changes
  // (TFormLoadingBar::SetProgress repaints on a change of its percentage).
  int moves = 0;
  int32_t shown = -1, shownMaximum = -1;
  Clock::time_point start, last, written;
  double longestStill = 0;
  int32_t stillUntil = 0, stillMaximum = 0;  // the move that ended the longest stillness
  set.OnProgress = [&](int32_t, int32_t position, int32_t maximum) {
    if (position == shown && maximum == shownMaximum) return;
    const Clock::time_point now = Clock::now();
    if (Ms(now - last) > longestStill) {
      longestStill = Ms(now - last);
      stillUntil = position;
      stillMaximum = maximum;
    }
    last = now;
    if (position == images && shown != images) written = now;
    shown = position;
    shownMaximum = maximum;
    ++moves;
  };
  set.OnFileDone = [](int32_t, int32_t, const char*) {};
  start = last = written = Clock::now();
  const bool saved = set.SaveWithImages();
  const Clock::time_point end = Clock::now();
  if (Ms(end - last) > longestStill) {
    longestStill = Ms(end - last);
    stillUntil = stillMaximum = -1;  // the end of the save
  }
  if (!saved) {
    std::fprintf(stderr, "the save failed: %s\n", set.GetLastError().c_str());
    return 1;
  }
  // Each removal ends on the disk's word; two minutes is far past any seen.
  while (HoldsTemporaries(argv[1]) && Clock::now() - end < std::chrono::minutes(2))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const Clock::time_point gone = Clock::now();
  std::printf(
      "save %6.0f ms (images written %5.0f, then %5.0f); %d images, gauge %d moves, longest still %4.0f ms"
      " (up to %d/%d); old files gone %5.0f ms after\n",
      Ms(end - start), Ms(written - start), Ms(end - written), images, moves, longestStill, stillUntil,
      stillMaximum, Ms(gone - end));
  return 0;
}
