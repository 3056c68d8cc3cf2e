// Kernel object names shared by the processes of this user on this machine.
//
// A named object is a file in one per-user folder (on tmpfs): a FIFO for an event, a plain
// file for a file mapping. Every process that holds the object keeps a shared flock on it, so
// the object lives exactly as long as some process holds it, as a Win32 named object does:
// the last holder to leave removes the file, and a file left behind by a crashed process (no
// lock on it any more) is taken as free and started afresh by the next creator. Joining and
// leaving are serialised by an exclusive lock on a guard file of the folder (platform::Lock), waited
// for at most a minute: a join that does not get it fails with err::Timeout.
#pragma once

#include <atomic>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace platform::named {

// The per-user folder, created on first use ("/dev/shm/vistrel-<uid>"), used only when it is a
// real folder of this user closed to others; otherwise a fresh folder of this process's making,
// named to the processes it starts by the environment variable below. Every clean-up in it
// (stale objects, window entries of ended processes) relies on that: nobody else can put a file
// there.
const std::string& Folder();
constexpr const char* kFolderVariable = "VISTREL_NAMED_FOLDER";

// The folder's entry of a child's environment ("VISTREL_NAMED_FOLDER=<folder>"), given with its
// start: the process's own environment is never changed for it (another thread may be reading
// the environment meanwhile, Process.h).
std::string FolderEntryForChildren();

// The PID namespace of this process (the inode of /proc/self/ns/pid; "0" when unreadable):
// process ids, and names made from them, mean something only within one namespace.
const std::string& NamespaceTag();

// The path of the window-message socket of a process of this namespace:
// "<Folder()>/q-<namespace>-<process id>". The sweep of stale objects removes those of ended
// processes.
std::string SocketPath(uint32_t pid);

// The file path for an object of the given kind ("event", "map") and name; any character of
// the name may be used, "/" and "%" are escaped.
std::string PathOf(const std::string& kind, const std::string& name);

struct Joined {
  int fd = -1;         // -1: failed, last error set
  bool fresh = false;  // no other process holds it: the caller initialises it
};

// Opens the object's file with `open` (which creates it when asked and returns -1 with errno
// set on failure) and joins its holders. For a fresh object, `init` runs before any other
// process can join; it returns false to give up (errno set).
Joined Join(const std::string& path, const std::function<int()>& open,
            const std::function<bool(int fd)>& init);

// Leaves the object: closes fd, and removes the file when no other process holds it.
void Leave(int fd, const std::string& path);

// How long a join or leave waits for the guard (60 s; tests shorten it).
std::atomic<uint32_t>& GuardWaitMs();

}  // namespace platform::named
