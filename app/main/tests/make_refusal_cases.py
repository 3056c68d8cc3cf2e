#!/usr/bin/python3
"""Writes the folders of run_refusals_told.sh, each from pydicom's example CT (128 x 128):
tilted: 8 slices of a gantry tilted 15 degrees (5 mm apart along z, each shifted 1.34 mm in y
across the slices' normal), which stack but form no volume; long_ds: 6 axial slices whose
orientation, positions, spacing and thickness are written with every digit (18 and 19
characters a value, over a DS's 16, as common writers do); refused: 7 files the program does
not read (4 JPEG 2000, 3 JPEG-LS), so nothing of the folder can be added.
Usage: make_refusal_cases.py FOLDER"""
import copy
import math
import os
import sys
import warnings

import numpy as np
import pydicom
from pydicom.data import get_testdata_file
from pydicom.encaps import encapsulate
from pydicom.uid import generate_uid
from pydicom.valuerep import DS

warnings.filterwarnings("ignore", message=".*exceeds the maximum length of 16")  # as intended
out = sys.argv[1]
source = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
pixels = source.pixel_array


def slice_of(k, series, frame):
    ds = copy.deepcopy(source)
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
    ds.SeriesInstanceUID, ds.FrameOfReferenceUID = series, frame
    ds.InstanceNumber = k + 1
    ds.WindowCenter, ds.WindowWidth = 40, 400
    ds.PixelData = np.roll(pixels, 3 * k, axis=1).astype(pixels.dtype).tobytes()
    return ds


def texts(values):
    """DS values exactly as written (no formatting to 16 characters)."""
    return [DS(v, auto_format=False) for v in values]


# A tilted gantry: the slices step 5 mm along z and 5 tan(15 deg) mm along y.
folder = os.path.join(out, "tilted")
os.makedirs(folder, exist_ok=True)
series, frame = generate_uid(), generate_uid()
shift = 5 * math.tan(math.radians(15))
for k in range(8):
    ds = slice_of(k, series, frame)
    ds.SeriesDescription = "Tilted gantry"
    ds.GantryDetectorTilt = 15
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.ImagePositionPatient = [-158.135803, float("%.6f" % (-179.035797 + shift * k)), -75.0 + 5 * k]
    ds.SliceLocation = -75.0 + 5 * k
    ds.save_as(os.path.join(folder, "t%03d.dcm" % k), write_like_original=False)

# Every digit of the doubles: 18 and 19 characters.
folder = os.path.join(out, "long_ds")
os.makedirs(folder, exist_ok=True)
series, frame = generate_uid(), generate_uid()
for k in range(6):
    ds = slice_of(k, series, frame)
    ds.SeriesDescription = "Long decimal strings"
    ds.ImageOrientationPatient = texts(["0.9998476951563913", "0.0174524064372835", "0",
                                        "-0.017452406437284", "0.9998476951563913", "0"])
    ds.ImagePositionPatient = texts(["-158.13580300000001", "-179.03579700000001", "%.15f" % (-75.0 + 2.5 * k)])
    ds.PixelSpacing = texts(["0.66114000000000004", "0.66114000000000004"])
    ds.SliceThickness = DS("2.5000000000000000", auto_format=False)
    ds.SliceLocation = DS("%.15f" % (-75.0 + 2.5 * k), auto_format=False)
    ds.save_as(os.path.join(folder, "l%03d.dcm" % k), write_like_original=False)

# Transfer syntaxes the program does not read.
folder = os.path.join(out, "refused")
os.makedirs(folder, exist_ok=True)
for k, (name, syntax) in enumerate([("j2k", "1.2.840.10008.1.2.4.90")] * 4 + [("jls", "1.2.840.10008.1.2.4.80")] * 3):
    ds = slice_of(k, generate_uid(), generate_uid())
    ds.file_meta.TransferSyntaxUID = syntax
    ds.PixelData = encapsulate([b"\xff\x4f\xff\x51" + bytes(60)])
    ds["PixelData"].VR = "OB"
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(os.path.join(folder, "%s_%d.dcm" % (name, k + 1)), write_like_original=False)
