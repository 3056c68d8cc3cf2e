"""Checks a secondary-capture file the writers made: dciodvfy reports no error, dcmdump,
gdcmdump and pydicom read it, and its pixels (decompressed by gdcmconv when encapsulated)
equal the expected raw sample bytes; with a TOLERANCE (a lossy picture), their mean absolute
difference is at most that.

usage: check_capture.py FILE EXPECTED_RAW [TOLERANCE]
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import pydicom

path, expected_path = sys.argv[1], sys.argv[2]
tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else None
problems = []

verify = subprocess.run(["dciodvfy", "-new", path], capture_output=True, text=True, errors="replace")
errors = [line for line in (verify.stdout + verify.stderr).splitlines() if line.startswith("Error")]
problems += ["dciodvfy: " + line for line in errors]
for tool in (["dcmdump", "-E"], ["gdcmdump"]):
    run = subprocess.run(tool + [path], capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        problems.append(f"{tool[0]} failed: {run.stderr.strip()[:300]}")

ds = pydicom.dcmread(path)
raw_path = path
if ds.file_meta.TransferSyntaxUID.is_compressed:
    raw_path = os.path.join(tempfile.mkdtemp(), "raw.dcm")
    subprocess.run(["gdcmconv", "--raw", path, raw_path], check=True)
    ds = pydicom.dcmread(raw_path)

with open(expected_path, "rb") as f:
    expected = f.read()
samples = ds.SamplesPerPixel
dtype = {8: "u1", 16: "u2"}[ds.BitsAllocated]
if ds.PixelRepresentation == 1:
    dtype = dtype.replace("u", "i")
frames = int(ds.get("NumberOfFrames", 1))
shape = (frames * ds.Rows, ds.Columns, samples)
want = np.frombuffer(expected, dtype="<" + dtype).reshape(shape)
got = np.frombuffer(ds.PixelData, dtype="<" + dtype)[: want.size].reshape(shape)
if tolerance is not None:
    mean = float(np.abs(got.astype(np.int64) - want.astype(np.int64)).mean())
    if mean > tolerance:
        problems.append(f"pixels differ by {mean:.2f} on average, more than {tolerance}")
elif not np.array_equal(got, want):
    problems.append(f"pixels differ at {int(np.argmax((got != want).ravel()))}")
if len(ds.PixelData) not in (len(expected), len(expected) + 1):
    problems.append(f"pixel data of {len(ds.PixelData)} bytes, expected {len(expected)}")

for line in problems[:30]:
    print(line)
if problems:
    print(verify.stdout + verify.stderr)
sys.exit(1 if problems else 0)
