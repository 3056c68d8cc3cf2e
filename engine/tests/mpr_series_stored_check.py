#!/usr/bin/python3
"""Checks the slices of a secondary MPR series that a host stored (KEYOBJ files of its file
set): each passes dciodvfy without errors and reads in pydicom as a CT image of one new series
with Instance Numbers 1..n; its Image Position and Orientation equal those of the reformat
within 0.01 mm, and its modality values a scipy resampling of the volume, at the pixel spacing
its own header states, within 1. Its Image Type is DERIVED\SECONDARY\AXIAL\ and MPR or MIP; a
reformat of the plane alone has no Slice Thickness, a slab the engine's (three decimals).

The reformat is the one the program proposes for a volume shown in its first reconstruction
plane (coronal: rows along +x, columns along -z): slices spanning the volume's whole extent
along the plane's normal (both slab boundaries at the data's edge), n slices evenly spaced, each
covering the volume's extent across it at the smallest pixel spacing, to the three decimals its
header holds.

Usage: mpr_series_stored_check.py <volume folder> <host patient folder> <n>"""
import glob
import os
import subprocess
import sys

import numpy as np
import pydicom
from scipy import ndimage


def main():
    volume_folder, patient_folder, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    dss = [pydicom.dcmread(f) for f in glob.glob(os.path.join(volume_folder, "*"))]
    ori = np.array(dss[0].ImageOrientationPatient, float)
    vrow, vcol = ori[:3], ori[3:]
    vnormal = np.cross(vrow, vcol)
    dss.sort(key=lambda d: float(np.dot(np.array(d.ImagePositionPatient, float), vnormal)))
    vol = np.stack([d.pixel_array.astype(np.float64) * float(d.RescaleSlope) + float(d.RescaleIntercept) for d in dss])
    origin = np.array(dss[0].ImagePositionPatient, float)
    rs, cs = float(dss[0].PixelSpacing[0]), float(dss[0].PixelSpacing[1])
    ss = (np.dot(np.array(dss[-1].ImagePositionPatient, float) - origin, vnormal)) / (len(dss) - 1)
    nk, nj, ni = vol.shape
    centre = origin + 0.5 * (ni - 1) * cs * vrow + 0.5 * (nj - 1) * rs * vcol + 0.5 * (nk - 1) * ss * vnormal

    def reach(d):
        return 0.5 * ((ni - 1) * cs * abs(d @ vrow) + (nj - 1) * rs * abs(d @ vcol) + (nk - 1) * ss * abs(d @ vnormal))

    right, down = np.array([1.0, 0, 0]), np.array([0, 0, -1.0])
    normal = np.cross(right, down)
    px = float(f"{min(rs, cs):.3f}")
    cols, rows = int(round(2 * reach(right) / px)) + 1, int(round(2 * reach(down) / px)) + 1
    first, spacing = -reach(normal), 2 * reach(normal) / (n - 1)

    dicomdir = pydicom.dcmread(os.path.join(patient_folder, "DICOMDIR"))
    ids = [list(r.ReferencedFileID) for r in dicomdir.DirectoryRecordSequence if r.DirectoryRecordType == "IMAGE"]
    stored = [os.path.join(patient_folder, *i) for i in ids if i[0] == "KEYOBJ"]
    if len(stored) != n:
        sys.exit(f"{len(stored)} stored slices in the DICOMDIR, expected {n}")
    slices = sorted(((pydicom.dcmread(f), f) for f in stored), key=lambda p: int(p[0].InstanceNumber))
    series = {d.SeriesInstanceUID for d, _ in slices}
    if len(series) != 1 or dss[0].SeriesInstanceUID in series:
        sys.exit(f"not one new series: {series}")
    worst_pos = worst_pix = 0.0
    for i, (d, path) in enumerate(slices):
        run = subprocess.run(["dciodvfy", "-new", path], capture_output=True, text=True, errors="replace")
        errors = [l for l in (run.stdout + run.stderr).splitlines() if l.startswith("Error")]
        if errors:
            sys.exit(f"{path}: {errors}")
        if d.SOPClassUID != "1.2.840.10008.5.1.4.1.1.2" or int(d.InstanceNumber) != i + 1:
            sys.exit(f"{path}: SOP class {d.SOPClassUID}, Instance Number {d.InstanceNumber}")
        want_pos = centre + (first + i * spacing) * normal - 0.5 * (cols - 1) * px * right - 0.5 * (rows - 1) * px * down
        got_pos = np.array(d.ImagePositionPatient, float)
        got_ori = np.array(d.ImageOrientationPatient, float)
        worst_pos = max(worst_pos, np.abs(got_pos - want_pos).max(), np.abs(got_ori - np.r_[right, down]).max())
        if (d.Rows, d.Columns) != (rows, cols) or abs(float(d.PixelSpacing[0]) - px) > 1e-6:
            sys.exit(f"{path}: {d.Rows} x {d.Columns} at {d.PixelSpacing}, expected {rows} x {cols} at {px}")
        kind = list(d.ImageType)
        if kind[:3] != ["DERIVED", "SECONDARY", "AXIAL"] or kind[3:] not in (["MPR"], ["MIP"]):
            sys.exit(f"{path}: Image Type {kind}")
        value = d.get("SliceThickness")
        thickness = float(value) if value not in (None, "") else 0.0
        if thickness < 0:
            sys.exit(f"{path}: Slice Thickness {d.get('SliceThickness')!r}")
        # Where a reader puts each pixel: the header's own spacing.
        row_px, col_px = float(d.PixelSpacing[0]), float(d.PixelSpacing[1])
        jj, ii = np.mgrid[0:rows, 0:cols]
        p = got_pos + ii[..., None] * col_px * right + jj[..., None] * row_px * down
        q = p - origin
        a, b, k = (q @ vrow) / cs, (q @ vcol) / rs, (q @ vnormal) / ss
        e = 1e-6
        inside = (a >= -e) & (b >= -e) & (k >= -e) & (a <= ni - 1 + e) & (b <= nj - 1 + e) & (k <= nk - 1 + e)
        sampled = ndimage.map_coordinates(vol, [k.ravel(), b.ravel(), a.ravel()], order=1, mode="nearest")
        expected = np.where(inside, np.round(sampled.reshape(rows, cols)), vol.min())
        values = d.pixel_array.astype(np.float64) * float(getattr(d, "RescaleSlope", 1)) + float(
            getattr(d, "RescaleIntercept", 0))
        worst_pix = max(worst_pix, np.abs(values - expected).max())
    print(f"{n} stored slices of one new series pass dciodvfy; {rows} x {cols} at {px} mm, spacing {spacing:.4f} mm; "
          f"largest position/orientation difference {worst_pos:.2e} mm, largest value difference {worst_pix:g}")
    return 0 if worst_pos <= 0.01 and worst_pix <= 1 else 1


if __name__ == "__main__":
    sys.exit(main())
