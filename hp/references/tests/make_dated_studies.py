#!/usr/bin/python3
"""Writes a folder of small CT images of patients with dated studies for the reference tests:
make_dated_studies.py FOLDER
and prints, per study, the file time Python's datetime gives for its Study Date and Time:
  STUDY <Patient ID> <Study Instance UID> <ticks, or NONE for a date that does not exist>
Ticks are 100-nanosecond units since 1601-01-01."""
import datetime
import os
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

ROOT = "1.2.826.0.1.3680043.9.7781"
CT = "1.2.840.10008.5.1.4.1.1.2"

# Patient ID -> studies as (Study Date, Study Time, Python's reading of them or None).
PATIENTS = {
    "HP-A": [("20050101", "", datetime.datetime(2005, 1, 1)),
             ("20070101", "", datetime.datetime(2007, 1, 1)),
             ("20060101", "", datetime.datetime(2006, 1, 1)),
             ("", "", None),
             ("20000229", "123000", datetime.datetime(2000, 2, 29, 12, 30)),
             ("19000301", "070000", datetime.datetime(1900, 3, 1, 7))],
    "HP-B": [("20240101", "120000.500", datetime.datetime(2024, 1, 1, 12, 0, 0, 500000)),
             ("20240101", "120000", datetime.datetime(2024, 1, 1, 12)),
             ("19000229", "", None)],
    "HP-C": [("20100615", "083000", datetime.datetime(2010, 6, 15, 8, 30))],
    # The related-study search: a given study on 15 March 2005 and its priors.
    "HP-D": [("20050315", "120000", datetime.datetime(2005, 3, 15, 12)),
             ("20050314", "200000", datetime.datetime(2005, 3, 14, 20)),
             ("20050314", "080000", datetime.datetime(2005, 3, 14, 8)),
             ("20050310", "100000", datetime.datetime(2005, 3, 10, 10)),
             ("20050308", "230000", datetime.datetime(2005, 3, 8, 23)),
             ("20050101", "000000", datetime.datetime(2005, 1, 1)),
             ("20041215", "000000", datetime.datetime(2004, 12, 15))],
    # A Patient ID with a leading blank and an odd length: stored " HP-E " (padded to even).
    " HP-E": [("20110101", "090000", datetime.datetime(2011, 1, 1, 9))],
}


def ticks(moment):
    return (moment - datetime.datetime(1601, 1, 1)) // datetime.timedelta(microseconds=1) * 10


def write_image(folder, p, s, i, patient_id, date, time):
    uid = "%s.%d.%d.%d" % (ROOT, p, s, i)
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = CT
    meta.MediaStorageSOPInstanceUID = uid
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    meta.ImplementationClassUID = ROOT + ".1"
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = CT
    ds.SOPInstanceUID = uid
    ds.StudyDate = date
    ds.StudyTime = time
    ds.Modality = "CT"
    ds.PatientName = "Dated^" + patient_id
    ds.PatientID = patient_id
    ds.StudyInstanceUID = "%s.%d.%d" % (ROOT, p, s)
    ds.SeriesInstanceUID = "%s.%d.%d.100" % (ROOT, p, s)
    ds.StudyID = str(s)
    ds.SeriesNumber = 1
    ds.InstanceNumber = i + 1
    ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
    ds.ImagePositionPatient = [0, 0, float(i)]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.PixelSpacing = [0.5, 0.5]
    ds.SliceThickness = 1
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = ds.Columns = 4
    ds.BitsAllocated = ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    ds.PixelData = bytes(32)
    path = os.path.join(folder, "P%dS%dI%d.dcm" % (p, s, i))
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)
    return ds.StudyInstanceUID


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for p, (patient_id, studies) in enumerate(PATIENTS.items()):
        for s, (date, time, moment) in enumerate(studies):
            for i in range(2):
                uid = write_image(folder, p, s, i, patient_id, date, time)
            print("STUDY", patient_id, uid, "NONE" if moment is None else ticks(moment))


main()
