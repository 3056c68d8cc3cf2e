#!/usr/bin/python3
"""Writes a baseline JPEG DICOM image (Photometric Interpretation RGB) whose stream stores RGB
samples without a colour transform and carries neither a JFIF nor an Adobe segment, its three
components numbered 0, 1, 2: the form slide scanners write. The stream is made by Pillow from an
image handed over as YCbCr (so its samples are stored as given), then its JFIF segment is cut
out and its component ids renumbered.

usage: make_markerless_rgb_jpeg.py <output.dcm>
The picture: 32 x 32, four 16 x 16 quadrants red, green, blue and grey 200 (row-major order).
"""
import io
import sys

import numpy as np
from PIL import Image
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate
from pydicom.uid import JPEGBaseline8Bit, SecondaryCaptureImageStorage, generate_uid

QUADRANTS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (200, 200, 200)]


def picture():
    rgb = np.zeros((32, 32, 3), np.uint8)
    for i, colour in enumerate(QUADRANTS):
        rgb[(i // 2) * 16:(i // 2) * 16 + 16, (i % 2) * 16:(i % 2) * 16 + 16] = colour
    return rgb


def segments(stream):
    """(marker, start, end) of each marker segment before the entropy-coded data."""
    out, at = [], 2
    while at < len(stream):
        marker = stream[at + 1]
        length = (stream[at + 2] << 8) | stream[at + 3]
        out.append((marker, at, at + 2 + length))
        if marker == 0xDA:
            break
        at += 2 + length
    return out


def markerless(rgb):
    buffer = io.BytesIO()
    Image.fromarray(rgb, "YCbCr").save(buffer, "JPEG", quality=98, subsampling=0)
    stream = bytearray(buffer.getvalue())
    for marker, start, end in reversed(segments(stream)):
        if marker == 0xE0:  # JFIF
            del stream[start:end]
    for marker, start, end in segments(stream):
        if marker == 0xC0:  # SOF0: Nf, then id, sampling, table for each component
            for c in range(stream[start + 9]):
                stream[start + 10 + 3 * c] = c
        if marker == 0xDA:  # SOS: Ns, then id, tables for each component
            for c in range(stream[start + 4]):
                stream[start + 5 + 2 * c] = c
    return bytes(stream)


def main(path):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = JPEGBaseline8Bit
    ds.file_meta.MediaStorageSOPClassUID = SecondaryCaptureImageStorage
    ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
    ds.SOPClassUID = SecondaryCaptureImageStorage
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.PatientName = "Markerless^Rgb"
    ds.PatientID = "RGB1"
    ds.Modality = "OT"
    ds.Rows = ds.Columns = 32
    ds.SamplesPerPixel = 3
    ds.PhotometricInterpretation = "RGB"
    ds.PlanarConfiguration = 0
    ds.BitsAllocated = ds.BitsStored = 8
    ds.HighBit = 7
    ds.PixelRepresentation = 0
    ds.LossyImageCompression = "01"
    ds.PixelData = encapsulate([markerless(picture())])
    ds["PixelData"].VR = "OB"
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)


if __name__ == "__main__":
    main(sys.argv[1])
