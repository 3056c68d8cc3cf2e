#!/usr/bin/python3
"""Reformats a CT volume independently with numpy and scipy and compares the result with
the engine's reconstruction picture. Usage: mpr_check.py <view.json>
The view names the files of the stack, the surface dump (raw 0xAARRGGBB words), its size, the
plane ("axial", "coronal", "sagittal", "oblique"), a tilt [across, down] in degrees, the
position along the normal and the slab's thickness in mm, the projection ("average",
"weighted average", "mip", "weighted mip"), the window [centre, width] (absent: the first
file's), zoom (null: fit; else screen pixels per source pixel), pan and inverse.
Exit 0 when every pixel is within 1 grey level; prints the largest difference."""
import json
import math
import sys

import numpy as np
import pydicom
from scipy import ndimage

PLANES = {
    "axial": ((1, 0, 0), (0, 1, 0)),
    "coronal": ((1, 0, 0), (0, 0, -1)),
    "sagittal": ((0, 1, 0), (0, 0, -1)),
    "oblique": ((1, 0, 0), (0, 1 / math.sqrt(2), -1 / math.sqrt(2))),
}


def load(files):
    dss = [pydicom.dcmread(f) for f in files]
    ori = np.array(dss[0].ImageOrientationPatient, float)
    row, col = ori[:3] / np.linalg.norm(ori[:3]), ori[3:] / np.linalg.norm(ori[3:])
    normal = np.cross(row, col)
    normal /= np.linalg.norm(normal)
    dss.sort(key=lambda d: float(np.dot(np.array(d.ImagePositionPatient, float), normal)))
    vol = np.stack([d.pixel_array.astype(np.float64) * float(d.RescaleSlope) + float(d.RescaleIntercept) for d in dss])
    d0 = np.dot(np.array(dss[0].ImagePositionPatient, float), normal)
    d1 = np.dot(np.array(dss[-1].ImagePositionPatient, float), normal)
    geo = {
        "origin": np.array(dss[0].ImagePositionPatient, float), "row": row, "col": col, "normal": normal,
        "cs": float(dss[0].PixelSpacing[1]), "rs": float(dss[0].PixelSpacing[0]), "ss": (d1 - d0) / (len(dss) - 1),
    }
    return vol, geo, dss[0]


def turned(v, axis, angle):
    c, s = math.cos(angle), math.sin(angle)
    return c * v + s * np.cross(axis, v) + (1 - c) * np.dot(axis, v) * axis


def main():
    view = json.load(open(sys.argv[1]))
    vol, g, first = load(view["files"])
    nk, nj, ni = vol.shape
    w, h = view["width"], view["height"]
    right, down = (np.array(v, float) for v in PLANES[view["plane"]])
    across, tilt_down = view.get("tilt", [0, 0])
    if across or tilt_down:
        r = turned(right, down, math.radians(across))
        d = turned(down, r, math.radians(tilt_down))
        right = r / np.linalg.norm(r)
        d = d - np.dot(d, right) * right
        down = d / np.linalg.norm(d)
    normal = np.cross(right, down)
    ext = np.array([(ni - 1) * g["cs"], (nj - 1) * g["rs"], (nk - 1) * g["ss"]])
    axes = [g["row"], g["col"], g["normal"]]
    centre = g["origin"] + sum(0.5 * e * a for e, a in zip(ext, axes))

    def reach(u):
        return 0.5 * sum(e * abs(np.dot(u, a)) for e, a in zip(ext, axes))

    pixel = min(g["cs"], g["rs"])
    if view.get("zoom") is None:
        scale = min(w / (2 * reach(right)), h / (2 * reach(down)))
    else:
        scale = view["zoom"] / pixel
    pan = view.get("pan", [0, 0])
    position = view.get("position", 0.0)
    thickness = view.get("thickness", 0.0)
    if thickness > 0:
        step = min(g["cs"], g["rs"], g["ss"])
        n = max(1, math.ceil(thickness / step - 1e-9))
        offsets = np.array([-thickness / 2 + (k + 0.5) * thickness / n for k in range(n)])
        weights = 1 - np.abs(offsets) / (thickness / 2)
    else:
        offsets, weights = np.array([0.0]), np.array([1.0])

    ys, xs = np.mgrid[0:h, 0:w]
    sx = (xs + 0.5 - w / 2 - pan[0]) / scale
    sy = (ys + 0.5 - h / 2 - pan[1]) / scale
    base = centre + position * normal
    samples, inside = [], []
    for t in offsets:
        p = base + t * normal + sx[..., None] * right + sy[..., None] * down
        q = p - g["origin"]
        i, j, k = (q @ g["row"]) / g["cs"], (q @ g["col"]) / g["rs"], (q @ g["normal"]) / g["ss"]
        e = 1e-6
        ok = (i >= -e) & (j >= -e) & (k >= -e) & (i <= ni - 1 + e) & (j <= nj - 1 + e) & (k <= nk - 1 + e)
        v = ndimage.map_coordinates(vol, [k.ravel(), j.ravel(), i.ravel()], order=1, mode="nearest").reshape(h, w)
        samples.append(v)
        inside.append(ok)
    s, ok = np.stack(samples), np.stack(inside)
    wts = weights[:, None, None] * ok
    proj = view.get("projection", "mip")
    lowest = vol.min()
    if proj in ("average", "weighted average"):
        wv = wts if proj == "weighted average" else ok.astype(float)
        value = np.where(wv.sum(0) > 0, (s * wv).sum(0) / np.maximum(wv.sum(0), 1e-30), 0)
    elif proj == "mip":
        value = np.where(ok, s, -np.inf).max(0)
    else:
        value = np.where(ok, lowest + weights[:, None, None] * (s - lowest), -np.inf).max(0)
    any_inside = ok.any(0)

    if view.get("window") == "full":
        c, wd = (vol.min() + vol.max()) / 2 + 0.5, vol.max() - vol.min() + 1
    else:
        c, wd = view.get("window") or [float(first.WindowCenter), float(first.WindowWidth)]
    if wd <= 1:
        y = np.where(value <= c - 0.5, 0.0, 255.0)
    else:
        y = ((value - (c - 0.5)) / (wd - 1) + 0.5) * 255.0
        y = np.where(value <= c - 0.5 - (wd - 1) / 2, 0.0, y)
        y = np.where(value > c - 0.5 + (wd - 1) / 2, 255.0, y)
    grey = np.clip(np.floor(y + 0.5), 0, 255).astype(np.int64)
    if view.get("inverse"):
        grey = 255 - grey
    grey = np.where(any_inside, grey, 0)

    raw = np.fromfile(view["surface"], dtype="<u4").reshape(h, w)
    got = ((raw >> 16) & 0xFF).astype(np.int64)
    diff = np.abs(got - grey)
    worst = int(diff.max())
    print("largest difference %d over %d pixels (%d inside the volume)" % (worst, w * h, int(any_inside.sum())))
    if worst > 1:
        yy, xx = np.unravel_index(np.argmax(diff), diff.shape)
        print("at (%d, %d): engine %d, reformat %d" % (xx, yy, got[yy, xx], grey[yy, xx]))
        return 1
    if int(any_inside.sum()) < w * h // 4 or len(np.unique(grey)) < 8:
        print("the picture shows too little of the volume to compare")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
