// How a file hand-off with a stack's engine ended: the one list of its ends and the one text of
// each, which the hand-off writes to its log and the print and reconstruction runs show to the
// user, so that both say the same.
#pragma once

namespace vistrel::handoff {

enum class THandoffEnd {
  Done,          // every file taken and the engine reported success
  EngineError,   // the engine's error marker
  Cancelled,     // the user's cancel request or the engine's cancel marker
  EngineGone,    // the engine's process ended
  FileRefused,   // the receiving side did not take a file
  FileLate,      // a file did not come within its time limit
  EndLate,       // no final marker came within its time limit
  NoFiles,       // asked for no file
};

// The log line of an end (these texts are what the print and reconstruction logs have always
// held for them).
const char* HandoffEndText(THandoffEnd end);

}  // namespace vistrel::handoff
