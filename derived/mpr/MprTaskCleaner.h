// The remove-only cleaning of what the secondary MPR runs of an ended process left in its
// process folder below the MPR root. Each run made a task folder there (eight upper-case
// hexadecimal digits) holding its slices as key-image files ("<number>.ornkitmp", the number as
// the task's), the slice it was writing (the bare number, renamed when complete) and the
// engine's folder ("TEM_" and a number) with the engine's slices (the bare number), the slice
// it was writing ("<number>.part") and its end marker ("success", "cancel", "error").
#pragma once

#include <string>

namespace vistrel {

// The prefix of the engine's folder in a task folder.
constexpr const char* kMprEngineFolderPrefix = "TEM_";

// In every task folder of the process folder: the engine's folders lose the engine's files
// and go when empty; the half-written slice goes; the slices go as key-image files that are
// done with (stored, discarded or transient; those marked for saving stay); then the task
// folder goes when empty. Anything else stays, and with it its folders: it is someone's work.
// Links are neither followed nor removed. Only for the folder of a process that has ended.
// Returns the number of files deleted.
int RemoveEndedMprTasks(const std::string& processFolder);

// The remove-only cleaning of an ended process's folder below the key-image or the MPR root:
// its MPR tasks as above, then its key-image files that are done with (stored, discarded or
// transient), and the folder when empty. Nothing happens to a folder the program did not record
// as a run's own (MakeProcessFolder) or that is a link. Returns the number of files deleted.
int RemoveWhatAnEndedRunLeft(const std::string& processFolder);

}  // namespace vistrel
