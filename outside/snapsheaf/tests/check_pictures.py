#!/usr/bin/python3
"""Compares exported pictures with a pydicom rendering of their images under the same window:
the image's first window, else the full range of its modality values. Usage:
check_pictures.py <list.json>, the list holding {"picture", "dicom", "frame"} per picture at the
image's own size, and "overlay": true when the information overlay was asked for: its
text lines (the top and bottom 24 rows, the platform font's line with its outline and margin) are then left out of the comparison and must hold
the overlay's white text; "window": [centre, width] when the picture was made under that window
instead of the image's; "band": true when the warning band stands above the image: it must be
white with dark (red) text, and is left out of the comparison.
Exit 0 when every picture has the image's size and every pixel is within 2
grey levels; prints the largest difference."""
import json
import sys

import numpy as np
import pydicom
from PIL import Image


def linear(x, c, w):
    if w <= 1:
        return np.where(x <= c - 0.5, 0.0, 255.0)
    y = ((x - (c - 0.5)) / (w - 1) + 0.5) * 255.0
    y = np.where(x <= c - 0.5 - (w - 1) / 2, 0.0, y)
    return np.where(x > c - 0.5 + (w - 1) / 2, 255.0, y)


def expected(path, frame, window=None):
    ds = pydicom.dcmread(path)
    arr = ds.pixel_array
    if int(getattr(ds, "NumberOfFrames", 1) or 1) > 1:
        arr = arr[frame]
    values = arr.astype(np.float64) * float(getattr(ds, "RescaleSlope", 1) or 1) + float(
        getattr(ds, "RescaleIntercept", 0) or 0)
    if window:
        c, w = float(window[0]), float(window[1])
    elif "WindowCenter" in ds and "WindowWidth" in ds:
        c = ds.WindowCenter[0] if ds["WindowCenter"].VM > 1 else ds.WindowCenter
        w = ds.WindowWidth[0] if ds["WindowWidth"].VM > 1 else ds.WindowWidth
        c, w = float(c), float(w)
    else:
        lo, hi = values.min(), values.max()
        w, c = hi - lo + 1, (lo + hi) / 2 + 0.5
    grey = np.clip(np.floor(linear(values, c, w) + 0.5), 0, 255)
    if ds.PhotometricInterpretation == "MONOCHROME1":
        grey = 255 - grey
    return grey


def main():
    worst = 0
    for entry in json.load(open(sys.argv[1])):
        want = expected(entry["dicom"], entry.get("frame", 0), entry.get("window"))
        picture = Image.open(entry["picture"])
        got = np.asarray(picture.convert("L"), dtype=np.float64)
        if entry.get("band"):
            band = got[:got.shape[0] - want.shape[0]]
            if band.shape[0] < 6 or band[0, 0] < 250 or band.min() > 200:
                print(f"{entry['picture']}: no warning band above the image ({band.shape[0]} rows)")
                return 1
            got = got[band.shape[0]:]
        if got.shape != want.shape:
            print(f"{entry['picture']}: size {got.shape} but the image is {want.shape}")
            return 1
        if entry.get("overlay"):
            bands = np.concatenate([got[:24], got[-24:]])
            if bands.max() < 250 or np.abs(bands - np.concatenate([want[:24], want[-24:]])).max() < 50:
                print(f"{entry['picture']}: no overlay text in its top and bottom lines")
                return 1
            got, want = got[24:-24], want[24:-24]
        diff = int(np.abs(got - want).max())
        print(f"{entry['picture']}: {picture.format} {picture.mode} {picture.size}, largest difference {diff}")
        worst = max(worst, diff)
    print(f"largest difference {worst}")
    return 0 if worst <= 2 else 1


if __name__ == "__main__":
    sys.exit(main())
