#!/usr/bin/python3
"""Writes one patient with one CT study of 8 axial slices 256x256 (a body outline, a spine and a
sphere that grows and shrinks through the stack, so neighbouring slices differ) for the
key-image run:  make_ct_stack.py FOLDER [SLICES [SIZE [PATIENT]]] (more slices or larger ones for
the film export, another patient's name). Build the DICOMDIR afterwards with dicom_dump --build."""
import os
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

ROOT = "1.2.826.0.1.3680043.9.7778.40"
CT = "1.2.840.10008.5.1.4.1.1.2"
folder = sys.argv[1]
SLICES = int(sys.argv[2]) if len(sys.argv) > 2 else 8
SIZE = int(sys.argv[3]) if len(sys.argv) > 3 else 256
S = SIZE / 256.0  # the shapes are drawn for 256 pixels
os.makedirs(folder, exist_ok=True)
y, x = np.mgrid[0:SIZE, 0:SIZE]
for k in range(SLICES):
    image = np.full((SIZE, SIZE), -1000, dtype=np.int16)
    body = ((x - 128 * S) / (110.0 * S)) ** 2 + ((y - 128 * S) / (90.0 * S)) ** 2 <= 1.0
    image[body] = 40
    image[((x - 128 * S) / (14.0 * S)) ** 2 + ((y - 180 * S) / (14.0 * S)) ** 2 <= 1.0] = 700
    radius = (12 + 30 * np.sin(np.pi * (k + 0.5) / SLICES)) * S
    image[((x - 110 * S) ** 2 + (y - 110 * S) ** 2) <= radius ** 2] = 300
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = CT
    meta.MediaStorageSOPInstanceUID = f"{ROOT}.3.{k + 1}"
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SpecificCharacterSet = "ISO_IR 100"
    ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
    ds.SOPClassUID = CT
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyDate = ds.SeriesDate = ds.ContentDate = "20260110"
    ds.StudyTime = ds.SeriesTime = ds.ContentTime = "101500"
    ds.AccessionNumber = "KEY40"
    ds.Modality = "CT"
    ds.Manufacturer = "Vistrel tests"
    ds.InstitutionName = "Harbour Clinic"
    ds.ReferringPhysicianName = ""
    ds.StudyDescription = "Chest"
    ds.SeriesDescription = "Axial"
    ds.PatientName = sys.argv[4] if len(sys.argv) > 4 else "Keys^Kim"
    ds.PatientID = "KEY40"
    ds.PatientBirthDate = "19700101"
    ds.PatientSex = "F"
    ds.BodyPartExamined = "CHEST"
    ds.SliceThickness = "5"
    ds.KVP = "120"
    ds.PatientPosition = "HFS"
    ds.ProtocolName = "Chest axial"
    ds.StudyInstanceUID = f"{ROOT}.1"
    ds.SeriesInstanceUID = f"{ROOT}.2"
    ds.StudyID = "1"
    ds.SeriesNumber = 1
    ds.InstanceNumber = k + 1
    ds.ImagePositionPatient = [-SIZE / 2.0, -SIZE / 2.0, 5.0 * k]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.FrameOfReferenceUID = f"{ROOT}.4"
    ds.PositionReferenceIndicator = ""
    ds.SliceLocation = 5.0 * k
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = ds.Columns = SIZE
    ds.PixelSpacing = [1.0, 1.0]
    ds.BitsAllocated = 16
    ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 1
    ds.RescaleIntercept = 0
    ds.RescaleSlope = 1
    ds.RescaleType = "HU"
    ds.WindowCenter = 40
    ds.WindowWidth = 400
    ds.PixelData = image.tobytes()
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(os.path.join(folder, f"CT{k + 1:04d}"), write_like_original=False)
