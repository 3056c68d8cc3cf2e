// The desktop's opener stood in for by scripts on PATH alone: every file has a type with a
// default program, and the opener writes down the file it was given. What the main window
// hands to the shell's "open" is then read back without a real program starting.
#pragma once

#include "platform/process/tests/StandInDesktop.h"

namespace vistrel_main::testing {

class StandInOpener : public platform::testing::StandInDesktop {
 public:
  StandInOpener() {
    EveryTypeHasAProgram();
    Opener(0);
  }
};

}  // namespace vistrel_main::testing
