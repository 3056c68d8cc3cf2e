#!/usr/bin/env python3
"""The host.ini of a host store (the data-broker stand-in Fetchbay.dll) of one patient.

    one_patient_host.py STORE SESSION FOLDER

FOLDER, below STORE, holds the patient's images with their DICOMDIR (dicom_dump --build). The
host's start selection is the series of the folder's first image file (sorted by path), which
also names the patient and the study. Written to STORE/host.ini.
"""
import os
import sys

import pydicom


def first_image(folder):
    for root, dirs, files in sorted(os.walk(folder)):
        dirs.sort()
        for name in sorted(files):
            if name != "DICOMDIR":
                return os.path.join(root, name)
    raise SystemExit(f"no image below {folder}")


def main():
    store, session, folder = sys.argv[1:4]
    ds = pydicom.dcmread(first_image(os.path.join(store, folder)), stop_before_pixels=True)
    text = (
        f"[HOST]\nSession={session}\nCurrent=0\n[PATIENTS]\nCount=1\n[PATIENT1]\nFolder={folder}\n"
        f"PatientID={ds.PatientID}\nStudyUID={ds.StudyInstanceUID}\nSeriesUID={ds.SeriesInstanceUID}\n"
        f"Studies={ds.StudyInstanceUID}\n"
    )
    with open(os.path.join(store, "host.ini"), "w") as out:
        out.write(text)


if __name__ == "__main__":
    main()
