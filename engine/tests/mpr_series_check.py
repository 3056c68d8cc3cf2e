#!/usr/bin/python3
"""Checks the MPR data files a series run wrote against the volume they came from: each
file's pixels equal a scipy resampling of the volume at the geometry the file states (its
position, orientation and spacing, the slab's thickness and projection) within 1 unit.
Usage: mpr_series_check.py <folder> <count> <thickness> <average|mip> <volume folder>"""
import glob
import math
import struct
import sys

import numpy as np
import pydicom
from scipy import ndimage


def read_data_file(path):
    b = open(path, "rb").read()
    rows, cols, spp, alloc, stored, high, spare, rep = struct.unpack_from("<8h", b, 0)
    end = b.index(b"\0", 16)
    t = end + 1
    vals = struct.unpack_from("<13d", b, t)
    first, count = struct.unpack_from("<2i", b, t + 104)
    width, centre = struct.unpack_from("<2d", b, t + 112)
    (size,) = struct.unpack_from("<I", b, t + 128)
    pix = np.frombuffer(b, dtype="<i2", count=size // 2, offset=t + 132).reshape(rows, cols)
    return {"pos": np.array(vals[0:3]), "row": np.array(vals[3:6]), "col": np.array(vals[6:9]),
            "rs": vals[9], "cs": vals[10], "thick": vals[11], "pix": pix.astype(np.float64)}


def main():
    folder, count, thickness, proj, volume = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
    dss = [pydicom.dcmread(f) for f in glob.glob(volume + "/*.dcm")]
    ori = np.array(dss[0].ImageOrientationPatient, float)
    vrow, vcol = ori[:3], ori[3:]
    normal = np.cross(vrow, vcol)
    dss.sort(key=lambda d: float(np.dot(np.array(d.ImagePositionPatient, float), normal)))
    vol = np.stack([d.pixel_array.astype(np.float64) + float(d.RescaleIntercept) for d in dss])
    origin = np.array(dss[0].ImagePositionPatient, float)
    cs, rs = float(dss[0].PixelSpacing[1]), float(dss[0].PixelSpacing[0])
    ss = (np.dot(np.array(dss[-1].ImagePositionPatient, float), normal) - np.dot(origin, normal)) / (len(dss) - 1)
    nk, nj, ni = vol.shape
    worst = 0
    for n in range(count):
        f = read_data_file("%s/%08X" % (folder, n))
        rows, cols = f["pix"].shape
        plane_normal = np.cross(f["row"], f["col"])
        if thickness > 0:
            m = max(1, math.ceil(thickness / min(cs, rs, ss) - 1e-9))
            offsets = [-thickness / 2 + (k + 0.5) * thickness / m for k in range(m)]
        else:
            offsets = [0.0]
        jj, ii = np.mgrid[0:rows, 0:cols]
        samples, oks = [], []
        for t in offsets:
            p = f["pos"] + ii[..., None] * f["cs"] * f["row"] + jj[..., None] * f["rs"] * f["col"] + t * plane_normal
            q = p - origin
            i, j, k = (q @ vrow) / cs, (q @ vcol) / rs, (q @ normal) / ss
            e = 1e-6
            ok = (i >= -e) & (j >= -e) & (k >= -e) & (i <= ni - 1 + e) & (j <= nj - 1 + e) & (k <= nk - 1 + e)
            samples.append(ndimage.map_coordinates(vol, [k.ravel(), j.ravel(), i.ravel()], order=1,
                                                   mode="nearest").reshape(rows, cols))
            oks.append(ok)
        s, ok = np.stack(samples), np.stack(oks)
        if proj == "mip":
            value = np.where(ok, s, -np.inf).max(0)
        else:
            value = np.where(ok, s, 0).sum(0) / np.maximum(ok.sum(0), 1)
        expected = np.where(ok.any(0), np.round(value), vol.min())
        diff = np.abs(expected - f["pix"])
        worst = max(worst, diff.max())
        if ok.any(0).sum() < rows * cols // 4:
            print("slice %d lies mostly outside the volume" % n)
            return 1
    print("largest difference %g over %d slices" % (worst, count))
    return 0 if worst <= 1 else 1


if __name__ == "__main__":
    sys.exit(main())
