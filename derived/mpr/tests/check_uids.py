"""Checks a file of UIDs, one a line: each valid for pydicom's UI validator (digits and dots, no
leading zero in a component, at most 64 characters), all distinct, and as many as expected.

usage: check_uids.py FILE COUNT
"""
import sys

from pydicom.valuerep import validate_value

RAISE = 2

path, expected = sys.argv[1], int(sys.argv[2])
with open(path) as f:
    uids = f.read().split("\n")
uids = [u for u in uids if u]
problems = []
if len(uids) != expected:
    problems.append(f"{len(uids)} UIDs, expected {expected}")
if len(set(uids)) != len(uids):
    problems.append(f"{len(uids) - len(set(uids))} duplicates")
for uid in uids:
    try:
        validate_value("UI", uid, RAISE)
    except ValueError as error:
        problems.append(str(error))
    if len(uid) > 64:
        problems.append(f"too long: {uid}")
for line in problems[:20]:
    print(line)
sys.exit(1 if problems else 0)
