#!/usr/bin/python3
"""Writes CT volumes of known geometry for the reconstruction tests, one subfolder each:
volume (48 axial slices of 56 x 64, pixel spacing 0.7 x 0.8 mm, 1.25 mm apart, files in a
shuffled order), turned (40 slices whose plane is turned 20 degrees about z and 10 about x,
spacing 0.9 mm, 1.5 mm apart), and stacks that are no volume: tilted (each slice shifted
across its normal, as a tilted gantry does), gap (one slice missing), mixed (one slice of
another orientation). With --big N: N slices of 512 x 512 in the folder "big"; with --example N:
pydicom's example CT made into N slices in the folder "example". With --host: the
volume alone, straight into <folder>, for a host's patient (its Patient ID and Name, Study and
Series Instance UIDs).
Usage: make_volume.py <folder> [--big N | --example N | --host PATIENT_ID NAME STUDY_UID SERIES_UID]"""
import math
import os
import random
import sys

import numpy as np
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

CT = "1.2.840.10008.5.1.4.1.1.2"


def field(points):
    """Deterministic HU values at patient points (..., 3): soft tissue, two spheres, a rod."""
    x, y, z = points[..., 0], points[..., 1], points[..., 2]
    v = 40 + 30 * np.sin(x / 6.0) + 25 * np.cos(y / 5.0 + z / 9.0)
    v = np.where((x - 4) ** 2 + (y + 3) ** 2 + (z - 30) ** 2 < 64, 700.0, v)
    v = np.where((x + 8) ** 2 + (y - 6) ** 2 + (z - 22) ** 2 < 25, -600.0, v)
    v = np.where((np.abs(x - 10) < 1.2) & (np.abs(y - 10) < 1.2), 1200.0, v)
    return v


def write_series(folder, rows, cols, spacing, row, col, positions, uid, shuffle=True, orientations=None, ids=None):
    os.makedirs(folder, exist_ok=True)
    order = list(range(len(positions)))
    if shuffle:
        random.Random(7).shuffle(order)
    ids = ids or {}
    series = ids.get("series", generate_uid())
    for n, k in enumerate(order):
        r, c = (orientations[k] if orientations else (row, col))
        r, c = np.array(r, float), np.array(c, float)
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = CT
        meta.MediaStorageSOPInstanceUID = generate_uid()
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        # A host's file IDs are DICOM ones: upper case, at most eight characters.
        path = os.path.join(folder, ("IM%d" % (n + 1)) if ids else ("s%03d.dcm" % n))
        ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
        ds.is_little_endian, ds.is_implicit_VR = True, False
        ds.SOPClassUID, ds.SOPInstanceUID = CT, meta.MediaStorageSOPInstanceUID
        ds.Modality = "CT"
        ds.PatientName, ds.PatientID = ids.get("name", "Volume^Test"), ids.get("patient", "V1")
        ds.StudyInstanceUID, ds.SeriesInstanceUID = ids.get("study", "1.2.3.9"), series
        ds.FrameOfReferenceUID = uid
        ds.InstanceNumber = k + 1
        ds.Rows, ds.Columns = rows, cols
        ds.PixelSpacing = [spacing[0], spacing[1]]
        ds.ImageOrientationPatient = [float("%.10f" % v) for v in list(r) + list(c)]
        p = np.array(positions[k], float)
        ds.ImagePositionPatient = [float("%.6f" % v) for v in p]
        ds.SliceThickness = 1.0
        ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
        ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 16, 15, 1
        ds.RescaleIntercept, ds.RescaleSlope = -1024, 1
        ds.WindowCenter, ds.WindowWidth = 100, 1400
        j, i = np.mgrid[0:rows, 0:cols]
        pts = p + i[..., None] * spacing[1] * r + j[..., None] * spacing[0] * c
        stored = np.round(field(pts)).astype(np.int32) + 1024
        ds.PixelData = stored.astype("<i2").tobytes()
        ds.save_as(path, write_like_original=False)


def unit(v):
    v = np.array(v, float)
    return v / np.linalg.norm(v)


def write_example(folder, n):
    """pydicom's example CT slice made into a volume of n slices 2.5 mm apart: slice k is the
    example's picture moved k pixels across, so that every plane shows the scan's anatomy."""
    from pydicom.data import get_testdata_file
    import pydicom
    source = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
    os.makedirs(folder, exist_ok=True)
    series, frame = generate_uid(), generate_uid()
    origin = np.array(source.ImagePositionPatient, float)
    for k in range(n):
        ds = source.copy()
        ds.file_meta = source.file_meta.copy()
        ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
        ds.SeriesInstanceUID, ds.FrameOfReferenceUID = series, frame
        ds.InstanceNumber = k + 1
        ds.ImagePositionPatient = [float("%.6f" % v) for v in origin + (0, 0, 2.5 * k)]
        ds.SliceLocation = float(origin[2] + 2.5 * k)
        ds.WindowCenter, ds.WindowWidth = 40, 400  # the example has no window of its own
        ds.PixelData = np.roll(source.pixel_array, k, axis=1).astype(source.pixel_array.dtype).tobytes()
        ds.save_as(os.path.join(folder, "e%03d.dcm" % k), write_like_original=False)


def main():
    out = sys.argv[1]
    if "--example" in sys.argv:
        write_example(os.path.join(out, "example"), int(sys.argv[sys.argv.index("--example") + 1]))
        return
    if "--big" in sys.argv:
        n = int(sys.argv[sys.argv.index("--big") + 1])
        write_series(os.path.join(out, "big"), 512, 512, (0.7, 0.7), (1, 0, 0), (0, 1, 0),
                     [(-180, -180, 1.0 * k) for k in range(n)], "1.2.3.9.1", shuffle=False)
        return
    ax = ((1, 0, 0), (0, 1, 0))
    if "--host" in sys.argv:
        at = sys.argv.index("--host")
        ids = dict(zip(("patient", "name", "study", "series"), sys.argv[at + 1:at + 5]))
        write_series(out, 56, 64, (0.7, 0.8), *ax, [(-25, -20, 1.25 * k) for k in range(48)], "1.2.3.9.2", ids=ids)
        return
    write_series(os.path.join(out, "volume"), 56, 64, (0.7, 0.8), *ax,
                 [(-25, -20, 1.25 * k) for k in range(48)], "1.2.3.9.2")
    a, b = math.radians(20), math.radians(10)
    row = unit((math.cos(a), math.sin(a), 0))
    col0 = np.array((-math.sin(a), math.cos(a), 0))
    col = unit(col0 * math.cos(b) + np.array((0, 0, 1)) * math.sin(b))
    normal = np.cross(row, col)
    start = np.array((-22, -20, 30)) - 20 * 1.5 * normal
    write_series(os.path.join(out, "turned"), 48, 50, (0.9, 0.9), row, col,
                 [tuple(start + 1.5 * k * normal) for k in range(40)], "1.2.3.9.3")
    write_series(os.path.join(out, "tilted"), 16, 16, (1, 1), *ax,
                 [(-8, -8 + 0.4 * k, 2.0 * k) for k in range(6)], "1.2.3.9.4")
    write_series(os.path.join(out, "gap"), 16, 16, (1, 1), *ax,
                 [(-8, -8, 2.0 * k) for k in (0, 1, 2, 4, 5)], "1.2.3.9.5")
    write_series(os.path.join(out, "mixed"), 16, 16, (1, 1), *ax,
                 [(-8, -8, 2.0 * k) for k in range(4)], "1.2.3.9.6",
                 orientations=[ax, ax, ((1, 0, 0), (0, 0, -1)), ax])


if __name__ == "__main__":
    main()
