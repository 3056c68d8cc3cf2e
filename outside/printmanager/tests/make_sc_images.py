#!/usr/bin/python3
"""Writes secondary-capture images for the print manager test: argv[1] the folder, argv[2] the
count. Image i is RGB, 60 x 40 pixels, made of 4 x 4 blocks whose colours depend on i and the
block (never near white, so the page's white shows where a picture ends). File names are
00000000, 00000001, ... as in a job folder."""
import os
import sys

import numpy as np
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SC = "1.2.840.10008.5.1.4.1.1.7"


def picture(i, width=60, height=40):
    out = np.zeros((height, width, 3), dtype=np.uint8)
    for by in range(4):
        for bx in range(4):
            colour = [(37 * i + 50 * bx) % 200, (71 * i + 50 * by) % 200, (23 * i + 29 * (bx + by)) % 200]
            out[by * height // 4:(by + 1) * height // 4, bx * width // 4:(bx + 1) * width // 4] = colour
    return out


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    study, series = generate_uid(), generate_uid()
    for i in range(count):
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = SC
        meta.MediaStorageSOPInstanceUID = generate_uid()
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        path = os.path.join(folder, "%08X" % i)
        ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
        ds.is_little_endian, ds.is_implicit_VR = True, False
        ds.SOPClassUID, ds.SOPInstanceUID = SC, meta.MediaStorageSOPInstanceUID
        ds.PatientName, ds.PatientID, ds.Modality, ds.ConversionType = "Print^Manager", "PM1", "OT", "WSD"
        ds.StudyInstanceUID, ds.SeriesInstanceUID = study, series
        ds.PatientBirthDate, ds.StudyDate, ds.InstitutionName = "19610203", "20240517", "Hill Clinic"
        ds.InstanceNumber = 11 + i  # not the picture's place on the page
        pixels = picture(i)
        ds.Rows, ds.Columns = pixels.shape[0], pixels.shape[1]
        ds.SamplesPerPixel, ds.PhotometricInterpretation, ds.PlanarConfiguration = 3, "RGB", 0
        ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 8, 8, 7, 0
        ds.PixelData = pixels.tobytes()
        ds.save_as(path, write_like_original=False)


main()
