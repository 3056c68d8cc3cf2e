#!/usr/bin/python3
"""The peer of the reconstruction benchmark: loads a folder of CT slices with pydicom into a
numpy volume and reformats a coronal 512 x 512 picture with scipy's trilinear interpolation,
once as a plane and once as a 10 mm maximum-intensity slab (14 samples at 0.7 mm).
Prints seconds: loading, one plane, one slab."""
import glob
import sys
import time

import numpy as np
import pydicom
from scipy import ndimage

t0 = time.perf_counter()
dss = sorted((pydicom.dcmread(f) for f in glob.glob(sys.argv[1] + "/*.dcm")), key=lambda d: float(d.ImagePositionPatient[2]))
vol = np.stack([d.pixel_array.astype(np.float32) + float(d.RescaleIntercept) for d in dss])
t1 = time.perf_counter()
nk, nj, ni = vol.shape
ys, xs = np.mgrid[0:512, 0:512].astype(np.float64)
i = xs * (ni - 1) / 511.0
k = (511 - ys) * (nk - 1) / 511.0


def plane(j):
    return ndimage.map_coordinates(vol, [k.ravel(), np.full(i.size, j), i.ravel()], order=1).reshape(512, 512)


t2 = time.perf_counter()
plane(nj / 2)
t3 = time.perf_counter()
np.max([plane(nj / 2 + (s - 6.5) * 1.0) for s in range(14)], axis=0)
t4 = time.perf_counter()
print(t1 - t0, t3 - t2, t4 - t3)
