#!/usr/bin/python3
"""Tells when a program writing into a folder makes its first recorded temporary, and how long its
temporaries last, from the file system's events (inotify) rather than by looking again and again.

usage: await_temporary.py FOLDER, with its input and output joined to the caller (a coprocess):
it watches FOLDER and its subfolders and writes "ready"; then it reads the process id of the
writer, and writes "pass" when a temporary is made in the folder or "ended" when the writer ends
first. When the writer ends it writes "pass-us N": the microseconds from the first temporary's
making to the last one's end (0 without temporaries), and exits. A temporary is a file named as
the writers record theirs: ".NAME.vtmp-" and sixteen hex digits. Every wait is bounded by a
generous outer limit (exit 1 when it passes)."""
import ctypes
import os
import re
import select
import struct
import sys
import time

LIMIT = 900  # seconds; the test's own limit is the one that normally ends a hung run
IN_CREATE, IN_MOVED_FROM, IN_MOVED_TO, IN_DELETE, IN_Q_OVERFLOW = 0x100, 0x40, 0x80, 0x200, 0x4000
IN_NONBLOCK = os.O_NONBLOCK
TEMPORARY = re.compile(r"^\.(.+\.)?vtmp-[0-9a-f]{16}$")
HEADER = struct.Struct("iIII")


def watch(folder):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(IN_NONBLOCK)
    if fd < 0:
        sys.exit("inotify: %s" % os.strerror(ctypes.get_errno()))
    for path, _, _ in os.walk(folder):
        if libc.inotify_add_watch(fd, path.encode(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE) < 0:
            sys.exit("inotify on %s: %s" % (path, os.strerror(ctypes.get_errno())))
    return fd


def any_temporary(folder):
    return any(TEMPORARY.match(f) for _, _, files in os.walk(folder) for f in files)


def events(fd):
    """(mask, name) of every event queued on fd."""
    while True:
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            return
        at = 0
        while at < len(data):
            _, mask, _, length = HEADER.unpack_from(data, at)
            name = data[at + HEADER.size:at + HEADER.size + length].rstrip(b"\0").decode(errors="replace")
            at += HEADER.size + length
            yield mask, name


def main():
    folder = sys.argv[1]
    fd = watch(folder)
    print("ready", flush=True)
    pid = int(sys.stdin.readline())
    try:
        ended = os.pidfd_open(pid)
    except ProcessLookupError:
        ended = None  # already gone: its events are queued all the same
    deadline = time.monotonic() + LIMIT
    first = last = None
    said_pass = False
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            sys.exit("await_temporary: process %d did not end within %d s" % (pid, LIMIT))
        waits = [fd] if ended is None else [fd, ended]
        readable, _, _ = select.select(waits, [], [], 0 if ended is None else left)
        # The writer's events are queued before its end is seen: read them all first.
        for mask, name in events(fd):
            now = time.monotonic()
            if mask & IN_Q_OVERFLOW:  # events were lost: look at what is there
                if first is None and any_temporary(folder):
                    first = now
            elif TEMPORARY.match(name):
                if mask & (IN_CREATE | IN_MOVED_TO):
                    first = now if first is None else first
                else:
                    last = now
        if first is not None and not said_pass:
            print("pass", flush=True)
            said_pass = True
        if ended is None or ended in readable:
            break
    if first is None:
        print("ended", flush=True)
    span = last - first if first is not None and last is not None and last > first else 0
    print("pass-us %d" % int(span * 1e6), flush=True)


if __name__ == "__main__":
    main()
