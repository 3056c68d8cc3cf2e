"""Runs a command in a process group of its own, in the same session.

    own_process_group.py COMMAND [ARGUMENT...]

A test whose steps stop a program (SIGSTOP) runs them so: in the test runner's process group,
the stopped program would be sent SIGHUP and SIGCONT by the kernel the moment that group lost its
last parent outside it (a run started in the background whose shell ended), and would run on in
the middle of the step. The new group keeps its parent (the caller) in the runner's group. Not a
session of its own: the kernel would then schedule the programs apart from the rest of the test
(an autogroup of their own), ahead of the test's X server.
"""
import os
import sys

os.setpgid(0, 0)
os.execvp(sys.argv[1], sys.argv[1:])
