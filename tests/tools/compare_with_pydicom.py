#!/usr/bin/python3
"""Compares dicom_dump with pydicom (pydicom_dump.py) and dcmdump over a folder of test files.

usage: compare_with_pydicom.py DICOM_DUMP FOLDER

Per file, one of:
- both read it: the lines must agree ("?" in pydicom's lines matches any length), and dcmdump
  must show the same elements (nesting and tags, and VRs in explicit VR data);
- dicom_dump refuses it with the transfer syntax outside the system's kinds: not compared;
- dicom_dump refuses it and pydicom or dcmdump refuses it too;
- a difference listed in DIFFERENCES with its reason.
Anything else is a failure; exit status 1.
"""
import os
import re
import subprocess
import sys
import warnings

import pydicom_dump  # beside this script: pydicom is imported once for every file

# Files whose reading legitimately differs, and why.
DIFFERENCES = {
    # Transfer Syntax UID says JPEG baseline (explicit VR) but the data set is encoded in
    # implicit VR; pydicom guesses the encoding from the first element, dcmdump fails like us.
    "SC_rgb_jpeg.dcm": "data set not in the encoding its transfer syntax names",
    # The meta group has no Transfer Syntax UID: the file object refuses such a file with
    # "Transfer Syntax UID is not presented."; pydicom and dcmdump assume a transfer syntax.
    "meta_missing_tsyntax.dcm": "no Transfer Syntax UID in the meta group",
}


def run(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=120)
    return p.returncode, p.stdout.splitlines()


def same(ours, theirs):
    if len(ours) != len(theirs):
        return False
    for a, b in zip(ours, theirs):
        if a == b:
            continue
        pattern = re.escape(b).replace(r"len=\?", r"len=\d+")
        if not re.fullmatch(pattern, a):
            return False
    return True


def first_difference(ours, theirs):
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if not same([a], [b]):
            return "line %d:\n  dicom_dump: %s\n  pydicom:    %s" % (i + 1, a, b)
    return "line counts %d and %d" % (len(ours), len(theirs))


DCMDUMP_LINE = re.compile(r"^( *)\(([0-9a-f]{4}),([0-9a-f]{4})\) (\S\S)")
OUR_LINE = re.compile(r"^( *)\(([0-9a-f]{4}),([0-9a-f]{4})\) (\S\S) len=")
EXPLICIT = ("1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2", "1.2.840.10008.1.2.4.", "1.2.840.10008.1.2.5")


def structure(lines, pattern, with_vr):
    """Nesting level, tag and (for explicit VR) VR of every element, delimiters left out."""
    out = []
    for text in lines:
        m = pattern.match(text)
        if not m or (m.group(2) == "fffe" and m.group(3) in ("e00d", "e0dd")):
            continue
        vr = {"pi": "na"}.get(m.group(4), m.group(4))
        if m.group(2) + m.group(3) == "7fe00010" and vr == "OW":
            vr = "OB"  # dcmdump shows every pixel sequence as OB, also one stored as OW
        out.append((len(m.group(1)) // 2, m.group(2) + m.group(3), vr if with_vr or m.group(2) == "0002" else ""))
    return out


def dcmdump_difference(path, ours):
    """Where dcmdump's elements differ from ours, or None."""
    explicit = any(l.startswith("(0002,0010)") and l.split(" ", 3)[3].startswith(EXPLICIT) for l in ours)
    try:
        _, theirs = run(["dcmdump", "-q", path])
    except (OSError, subprocess.TimeoutExpired) as e:
        return str(e)
    a = structure(ours, OUR_LINE, explicit)
    b = structure(theirs, DCMDUMP_LINE, explicit)
    if a == b:
        return None
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "element %d: dicom_dump %s, dcmdump %s" % (i + 1, x, y)
    return "element counts %d and %d" % (len(a), len(b))


def dcmdump_refuses(path):
    try:
        code, _ = run(["dcmdump", "-q", path])
    except (OSError, subprocess.TimeoutExpired):
        return False
    return code != 0


def pydicom_lines(path):
    """pydicom_dump.py's output for one file, read in this process; pydicom's warnings go
    unseen as they did when pydicom_dump.py ran as a program."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return ("\n".join(pydicom_dump.dump_lines(path)) + "\n").splitlines()  # as print() wrote them


def main():
    dump, folder = sys.argv[1], sys.argv[2]
    failures = 0
    counts = {"agree": 0, "unsupported": 0, "both refuse": 0, "listed": 0}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        code, ours = run([dump, path])
        if code not in (0, 1) or (code == 1 and not (ours and ours[0].startswith("error: "))):
            print("FAIL %s: dicom_dump exit %d, %s" % (name, code, ours[:1]))
            failures += 1
            continue
        theirs = pydicom_lines(path)
        if name in DIFFERENCES:
            counts["listed"] += 1
            print("listed %s: %s" % (name, DIFFERENCES[name]))
            continue
        if code == 0 and same(ours, theirs):
            difference = dcmdump_difference(path, ours)
            if difference is None:
                counts["agree"] += 1
            else:
                failures += 1
                print("FAIL %s: pydicom agrees, dcmdump differs at %s" % (name, difference))
        elif code == 1 and ours[0].startswith("error: Unsupported representation type"):
            counts["unsupported"] += 1
            print("unsupported %s: %s" % (name, ours[0]))
        elif code == 1 and (theirs[:1] and theirs[0].startswith("error: ") or dcmdump_refuses(path)):
            counts["both refuse"] += 1
            who = "pydicom" if theirs[:1] and theirs[0].startswith("error: ") else "dcmdump"
            print("both refuse %s (%s too): %s" % (name, who, ours[0]))
        else:
            failures += 1
            if code == 1:
                print("FAIL %s: dicom_dump %s; pydicom and dcmdump read it" % (name, ours[0]))
            else:
                print("FAIL %s: %s" % (name, first_difference(ours, theirs)))
    print(", ".join("%s %d" % kv for kv in counts.items()) + ", failures %d" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
