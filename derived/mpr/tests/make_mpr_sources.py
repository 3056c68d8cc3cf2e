"""Writes the source images of the MPR image tests into a folder: pydicom's CT_small (ISO_IR 100,
with a Frame of Reference UID) and a generated volume of three axial CT slices of another patient
without Specific Character Set, Frame of Reference UID, Patient Position and Laterality.

usage: make_mpr_sources.py FOLDER
"""
import os
import shutil
import sys

import numpy as np
import pydicom
from pydicom.data import get_testdata_file

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from merged_patients import write_merged_patients  # noqa: E402
from pydicom.uid import generate_uid

folder = sys.argv[1]
shutil.copy(get_testdata_file("CT_small.dcm"), os.path.join(folder, "CT_small.dcm"))

series = generate_uid(prefix="2.25.")
for k in range(3):
    ds = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
    for keyword in ("SpecificCharacterSet", "FrameOfReferenceUID", "PatientPosition", "Laterality"):
        delattr(ds, keyword)
    ds.PatientName = "Volume^Test"
    ds.PatientID = "VOL-1"
    ds.StudyInstanceUID = "2.25.1234567"
    ds.SeriesInstanceUID = series
    ds.SOPInstanceUID = generate_uid(prefix="2.25.")
    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    ds.InstanceNumber = k + 1
    ds.ImagePositionPatient = [-50.0, -50.0, 10.0 * k]
    ds.SliceLocation = 10.0 * k
    ds.PixelData = (np.arange(128 * 128, dtype="<i2") % 1000 + 100 * k).tobytes()
    ds.save_as(os.path.join(folder, f"volume{k}.dcm"))

write_merged_patients(folder)
