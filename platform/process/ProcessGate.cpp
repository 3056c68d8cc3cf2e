// ProcessGate: the first stage of a child process started suspended. Process::Start spawns it
// (without copying the parent's memory, as a fork would) with the gate pipe as descriptor 3; it
// waits for the one byte of Resume, then becomes the program in the same process:
//   ProcessGate PROGRAM ARGV0 [ARGS...]
// A gate closed without that byte ends it with exit code 0, a program that cannot be run with 127.
#include <unistd.h>

#include <cerrno>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) return 127;
  char go = 0;
  ssize_t n;
  while ((n = ::read(3, &go, 1)) < 0 && errno == EINTR) {
  }
  if (n != 1) ::_exit(0);  // the parent closed the handle without resuming
  ::close(3);
  ::execve(argv[1], argv + 2, environ);
  ::_exit(127);
}
