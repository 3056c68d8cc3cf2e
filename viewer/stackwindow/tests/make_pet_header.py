#!/usr/bin/python3
"""Writes one PET image file for the statistics factor: make_pet_header.py FILE [KEY=VALUE ...].
By default 70 kg, 370 MBq of F-18 (half-life 6586.2 s) injected at 09:00, series at 10:00 and
acquisition at 10:30 on 2024-03-05, Decay Correction START, Units BQML. KEY is a pydicom
keyword of the data set or of the radiopharmaceutical item; an empty VALUE leaves it out."""
import struct
import sys

from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

PET = "1.2.840.10008.5.1.4.1.1.128"
ITEM_KEYS = ("RadiopharmaceuticalStartDateTime", "RadiopharmaceuticalStartTime", "RadionuclideTotalDose",
             "RadionuclideHalfLife")


def main(path, pairs):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = PET
    meta.MediaStorageSOPInstanceUID = "1.2.826.0.1.3680043.9.7778.1.1"
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.SOPClassUID, ds.SOPInstanceUID = PET, meta.MediaStorageSOPInstanceUID
    ds.PatientName, ds.PatientID, ds.PatientWeight = "Pet^Patient", "P1", "70"
    ds.Modality, ds.Units, ds.DecayCorrection = "PT", "BQML", "START"
    ds.SeriesDate, ds.SeriesTime = "20240305", "100000"
    ds.AcquisitionDate, ds.AcquisitionTime = "20240305", "103000"
    item = Dataset()
    item.RadiopharmaceuticalStartDateTime = "20240305090000"
    item.RadionuclideTotalDose = "370000000"
    item.RadionuclideHalfLife = "6586.2"
    for pair in pairs:
        key, value = pair.split("=", 1)
        target = item if key in ITEM_KEYS else ds
        if value:
            setattr(target, key, value)
        elif key in target:
            delattr(target, key)
    ds.RadiopharmaceuticalInformationSequence = [item]
    meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    ds.Rows = ds.Columns = 4
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 16, 15, 0
    ds.PixelData = struct.pack("<16H", *([5000] * 16))
    ds.save_as(path, write_like_original=False)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
