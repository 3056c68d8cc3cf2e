"""Copies the source images of the writer tests from pydicom's sample files into a folder:
CT_small, MR_small, SC_rgb_small_odd (colour) and a two-frame colour image, SC_rgb_rle_2frame
under the multi-frame true colour SOP class that a two-frame image belongs to.

usage: make_sources.py FOLDER
"""
import os
import shutil
import sys

import pydicom
from pydicom.data import get_testdata_file

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from merged_patients import write_merged_patients  # noqa: E402

folder = sys.argv[1]
for name in ("CT_small.dcm", "SC_rgb_small_odd.dcm"):
    shutil.copy(get_testdata_file(name), os.path.join(folder, name))
# An image number of its own, which its printed copy must keep.
ds = pydicom.dcmread(get_testdata_file("MR_small.dcm"))
ds.InstanceNumber = 7
ds.save_as(os.path.join(folder, "MR_small.dcm"))
ds = pydicom.dcmread(get_testdata_file("SC_rgb_rle_2frame.dcm"))
ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7.4"
ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID
ds.save_as(os.path.join(folder, "SC_rgb_rle_2frame.dcm"))
write_merged_patients(folder)
