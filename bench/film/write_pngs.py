#!/usr/bin/python3
"""Writes the bench stack's 300 CT slices as 8-bit PNG files (000.png ...) with the files'
own window, the pictures ffmpeg encodes beside the engine's film."""
import os
import sys

import numpy as np
import pydicom
from PIL import Image

source, target = sys.argv[1], sys.argv[2]
os.makedirs(target, exist_ok=True)
for k in range(300):
    ds = pydicom.dcmread(os.path.join(source, "ct%03d.dcm" % k))
    v = ds.pixel_array.astype(np.float64) * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
    c, w = float(ds.WindowCenter), float(ds.WindowWidth)
    g = np.clip(((v - (c - 0.5)) / (w - 1) + 0.5) * 255, 0, 255).astype(np.uint8)
    Image.fromarray(g, "L").convert("RGB").save(os.path.join(target, "%03d.png" % k))
