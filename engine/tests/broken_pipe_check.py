#!/usr/bin/env python3
"""The engine whose error stream's reader has gone still ends as it means to: a refused command
line ends with its own exit code 2, not with SIGPIPE from the write of its message."""
import os
import subprocess
import sys

engine = sys.argv[1]
read_end, write_end = os.pipe()
os.close(read_end)  # nobody will read what the engine writes
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
done = subprocess.run([engine, "not-a-pid", "not-a-window", "end"], stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL, stderr=write_end, env=env, timeout=300)
os.close(write_end)
if done.returncode != 2:
    sys.exit(f"the engine ended with {done.returncode} (negative: killed by that signal), not 2")
print("refused command line: exit code 2 with its error stream's reader gone")
