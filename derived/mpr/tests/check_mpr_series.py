"""Checks the CT images a secondary MPR run made: each passes dciodvfy without errors, reads in
pydicom, carries Instance Numbers 1..n in slice order, one Series Instance UID, and the Image
Position and Orientation of its slice (from the expected file) within 0.01 mm.

usage: check_mpr_series.py EXPECTED FILE...
EXPECTED: one line per slice: x y z rx ry rz cx cy cz
"""
import subprocess
import sys

import pydicom

expected = [list(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
files = sys.argv[2:]
if len(files) != len(expected):
    sys.exit(f"{len(files)} files for {len(expected)} slices")
series = set()
for i, (path, want) in enumerate(zip(files, expected)):
    run = subprocess.run(["dciodvfy", "-new", path], capture_output=True, text=True, errors="replace")
    errors = [l for l in (run.stdout + run.stderr).splitlines() if l.startswith("Error")]
    if errors:
        sys.exit(f"{path}: {errors}")
    ds = pydicom.dcmread(path)
    if ds.SOPClassUID != "1.2.840.10008.5.1.4.1.1.2":
        sys.exit(f"{path}: not a CT image")
    if int(ds.InstanceNumber) != i + 1:
        sys.exit(f"{path}: Instance Number {ds.InstanceNumber}, expected {i + 1}")
    series.add(ds.SeriesInstanceUID)
    got = [float(v) for v in ds.ImagePositionPatient] + [float(v) for v in ds.ImageOrientationPatient]
    for g, w in zip(got, want):
        if abs(g - w) > 0.01:
            sys.exit(f"{path}: geometry {got}, expected {want}")
if len(series) != 1:
    sys.exit(f"{len(series)} series")
print(f"{len(files)} images checked")
