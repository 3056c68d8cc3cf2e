// While one of these lives, this process stands in a process group of its own, and so does
// every child it starts meanwhile (they keep that group). A test that stops a child (SIGSTOP)
// holds one: left in the test runner's group, the stopped child would get SIGHUP and SIGCONT
// from the kernel the moment that group lost its last parent outside it (the shell that started
// the runner in the background ended), and would run on in the middle of the test. The child's
// own group stays linked through this process, whose parent is in the runner's group, for as
// long as the test runs. Where this process cannot move (it leads a group or a session already)
// nothing changes: its own group is then the one its children share.
#pragma once

#include <unistd.h>

namespace platform::testing {

class OwnProcessGroup {
 public:
  OwnProcessGroup() : previous_(::getpgrp()) { ::setpgid(0, 0); }
  ~OwnProcessGroup() { ::setpgid(0, previous_); }
  OwnProcessGroup(const OwnProcessGroup&) = delete;
  OwnProcessGroup& operator=(const OwnProcessGroup&) = delete;

 private:
  pid_t previous_;
};

}  // namespace platform::testing
