#!/usr/bin/python3
"""Test images whose geometry or window is not at the top level, written into <out>/enhanced
and <out>/aspect (called by make_stacks.py, or alone: make_geometry.py <out>).

enhanced/mr.dcm      an enhanced MR of 3 coronal frames (64 x 48): Pixel Measures (2 mm,
                     3 mm thick), Plane Orientation and Pixel Value Transformation (slope 2,
                     intercept -50) shared; Plane Position and Frame VOI LUT per frame
                     (frame 1: C500/W1000, then C600/W800, C400/W600); nothing of these at the
                     top level. A bright bar runs 40 columns along row 24.
enhanced/short.dcm   the same with 4 frames but one per-frame item, a shared window C100/W200,
                     and top-level Pixel Spacing 9\\9 that the shared one overrides.
enhanced/hostile.dcm 4 frames whose per-frame Pixel Measures give 0\\0, -1\\2, nan\\1 and
                     1\\inf (each falls back to the shared 2\\2), an empty Plane Position item,
                     a Frame VOI LUT item with one value of two; the shared sequence's second
                     item is empty.
enhanced/noitems.dcm functional-group sequences without items; top-level values only.
enhanced/windows.dcm 3 frames like mr.dcm, each with a window of its own: C100/W200, C500/W1000
                     named "Soft", C1000/W2000; none at the top level.
aspect/square.dcm    Pixel Spacing 0.5\\0.25 (rows 0.5 mm apart, columns 0.25 mm): a bright
                     10 x 10 mm square is 20 rows by 40 columns.
aspect/ratio.dcm     no spacing, Pixel Aspect Ratio 2\\1: the same square.
"""
import math
import os
import sys
import warnings

import numpy as np
from pydicom.dataelem import DataElement
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

ENHANCED_MR = "1.2.840.10008.5.1.4.1.1.4.1"
SC = "1.2.840.10008.5.1.4.1.1.7"
ROWS, COLS = 48, 64


def new(path, sop_class, rows, cols, frames=1):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.PatientName = "Test^Geometry"
    ds.PatientID = "G1"
    ds.StudyInstanceUID = "1.2.3.4.73"
    ds.SeriesInstanceUID = generate_uid()
    ds.FrameOfReferenceUID = "1.2.3.4.73.1"
    ds.InstanceNumber = 1
    ds.ContentDate = "20260101"
    ds.ContentTime = "120000"
    ds.Rows = rows
    ds.Columns = cols
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    if frames > 1:
        ds.NumberOfFrames = frames
    return ds


def item(**attributes):
    d = Dataset()
    for k, v in attributes.items():
        setattr(d, k, v)
    return d


def raw(tag, vr, text):
    """A data element with exactly this text, whatever pydicom thinks of it."""
    return DataElement(tag, vr, text)


def mr_pixels(frames):
    y, x = np.mgrid[0:ROWS, 0:COLS]
    out = []
    for f in range(frames):
        a = 200 + (x * 9 + y * 5 + f * 40) % 300
        a = np.where((y >= 23) & (y <= 25) & (x >= 12) & (x < 52), 1500, a)  # the bar
        out.append(a)
    return np.stack(out).astype("<u2")


def enhanced(path, frames, per_frame_items, shared_extra=None, top=None):
    ds = new(path, ENHANCED_MR, ROWS, COLS, frames)
    ds.Modality = "MR"
    ds.SeriesDescription = "enhanced"
    shared = item(PixelMeasuresSequence=Sequence([item(PixelSpacing=[2, 2], SliceThickness=3)]),
                  PlaneOrientationSequence=Sequence([item(ImageOrientationPatient=[1, 0, 0, 0, 0, -1])]),
                  PixelValueTransformationSequence=Sequence([item(RescaleIntercept=-50, RescaleSlope=2,
                                                                  RescaleType="US")]))
    for k, v in (shared_extra or {}).items():
        setattr(shared, k, v)
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    ds.PerFrameFunctionalGroupsSequence = Sequence(per_frame_items)
    for k, v in (top or {}).items():
        setattr(ds, k, v)
    ds.PixelData = mr_pixels(frames).tobytes()
    ds.save_as(path, write_like_original=False)


def frame_item(f, window=None, explanation=None):
    d = item(PlanePositionSequence=Sequence([item(ImagePositionPatient=[-64, 10.0 * f, 48])]),
             FrameContentSequence=Sequence([item(InStackPositionNumber=f + 1)]))
    if window:
        d.FrameVOILUTSequence = Sequence([item(WindowCenter=window[0], WindowWidth=window[1])])
        if explanation:
            d.FrameVOILUTSequence[0].WindowCenterWidthExplanation = explanation
    return d


def write_enhanced(out):
    folder = os.path.join(out, "enhanced")
    os.makedirs(folder, exist_ok=True)
    windows = [(500, 1000), (600, 800), (400, 600)]
    enhanced(os.path.join(folder, "mr.dcm"), 3, [frame_item(f, windows[f]) for f in range(3)])

    enhanced(os.path.join(folder, "windows.dcm"), 3,
             [frame_item(0, (100, 200)), frame_item(1, (500, 1000), "Soft"), frame_item(2, (1000, 2000))])

    enhanced(os.path.join(folder, "short.dcm"), 4, [frame_item(0, (500, 1000))],
             shared_extra={"FrameVOILUTSequence": Sequence([item(WindowCenter=100, WindowWidth=200)])},
             top={"PixelSpacing": [9, 9], "SliceThickness": 9})

    items = []
    for f, spacing in enumerate(("0\\0", "-1\\2", "nan\\1", "1\\inf")):
        d = frame_item(f)
        measures = Dataset()
        measures.add(raw(0x00280030, "DS", spacing))
        d.PixelMeasuresSequence = Sequence([measures])
        items.append(d)
    items[1].PlanePositionSequence = Sequence([Dataset()])
    voi = Dataset()
    voi.add(raw(0x00281050, "DS", "300"))
    voi.add(raw(0x00281051, "DS", ""))
    items[2].FrameVOILUTSequence = Sequence([voi])
    path = os.path.join(folder, "hostile.dcm")
    enhanced(path, 4, items)
    import pydicom
    ds = pydicom.dcmread(path)
    ds.SharedFunctionalGroupsSequence.append(Dataset())
    ds.save_as(path, write_like_original=False)

    ds = new(os.path.join(folder, "noitems.dcm"), ENHANCED_MR, ROWS, COLS, 2)
    ds.Modality = "MR"
    ds.SharedFunctionalGroupsSequence = Sequence([])
    ds.PerFrameFunctionalGroupsSequence = Sequence([])
    ds.PixelSpacing = [0.5, 0.5]
    ds.WindowCenter = 700
    ds.WindowWidth = 900
    ds.PixelData = mr_pixels(2).tobytes()
    ds.save_as(os.path.join(folder, "noitems.dcm"), write_like_original=False)


def square_pixels(rows, cols, top, left, height, width):
    y, x = np.mgrid[0:rows, 0:cols]
    a = 300 + (x * 3 + y * 2) % 200
    a = np.where((y >= top) & (y < top + height) & (x >= left) & (x < left + width), 3000, a)
    return a.astype("<u2")


def write_aspect(out):
    folder = os.path.join(out, "aspect")
    os.makedirs(folder, exist_ok=True)
    # 30 rows of 0.5 mm (15 mm) by 80 columns of 0.25 mm (20 mm); the square is 10 x 10 mm.
    for name in ("square", "ratio"):
        path = os.path.join(folder, name + ".dcm")
        ds = new(path, SC, 30, 80)
        ds.Modality = "OT"
        ds.SeriesDescription = "non-square pixels"
        if name == "square":
            ds.PixelSpacing = [0.5, 0.25]
        else:
            ds.PixelAspectRatio = [2, 1]
        ds.PixelData = square_pixels(30, 80, 5, 20, 20, 40).tobytes()
        ds.save_as(path, write_like_original=False)


def main(out):
    warnings.simplefilter("ignore")  # the hostile values are meant
    write_enhanced(out)
    write_aspect(out)


if __name__ == "__main__":
    main(sys.argv[1])
