"""Counts the key-image files (*.ornkitmp one folder below FOLDER) in STATE: the stored attribute
bits as the program writes them (for example 0x00000002, transient), or "ready" (read-only,
no stored bits). A file being made or changed has no state yet, and one gone since the listing
is not counted.

Usage: key_image_states.py FOLDER STATE"""
import glob
import os
import sys


def state(path):
    try:
        return os.getxattr(path, "user.vistrel.attributes").decode()
    except OSError:
        try:
            return "ready" if not os.stat(path).st_mode & 0o222 else None
        except OSError:
            return None


print(sum(1 for f in glob.glob(sys.argv[1] + "/*/*.ornkitmp") if state(f) == sys.argv[2]))
