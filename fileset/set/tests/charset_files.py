#!/usr/bin/python3
"""Files of patients whose files use different character sets, and the check of a DICOMDIR's
patient records against them.

  charset_files.py make FOLDER       writes the files
  charset_files.py check DICOMDIR    every PATIENT record's texts, decoded under the record's
                                     own Specific Character Set, are the texts of its files
"""
import sys

import pydicom
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

# Patient ID -> (files as (name, Specific Character Set, Patient ID, Patient Name, study)).
# A: two files in Latin-1, the third in UTF-8, whose name is longer in bytes and is taken.
# C: a record in the default repertoire meets a Latin-1 name.
PATIENTS = {
    "A": [("a1", "ISO_IR 100", "PA", "Müller^Jürgen", "1.9.1"),
          ("a2", "ISO_IR 100", "PA", "Müller^Jürgen", "1.9.1"),
          ("a3", "ISO_IR 192", "PA", "Müller^Jürgen", "1.9.2")],
    "C": [("c1", None, "PC", "Doe^J", "1.7.1"),
          ("c2", "ISO_IR 100", "PC", "Doe^Jörg", "1.7.2")],
}


def make(folder):
    n = 0
    for files in PATIENTS.values():
        for name, charset, pid, pname, study in files:
            n += 1
            meta = FileMetaDataset()
            meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
            meta.MediaStorageSOPInstanceUID = "1.2.3.%d" % n
            meta.TransferSyntaxUID = ExplicitVRLittleEndian
            meta.ImplementationClassUID = "1.2.826.0.1.3680043.9.7433.1"
            ds = FileDataset(name, Dataset(), file_meta=meta, preamble=b"\0" * 128)
            ds.is_implicit_VR = False
            ds.is_little_endian = True
            if charset:
                ds.SpecificCharacterSet = charset
            ds.SOPClassUID = meta.MediaStorageSOPClassUID
            ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
            ds.PatientID = pid
            ds.PatientName = pname
            ds.StudyInstanceUID = study
            ds.SeriesInstanceUID = study + ".1"
            ds.Modality = "OT"
            ds.InstanceNumber = str(n)
            ds.SamplesPerPixel = 1
            ds.PhotometricInterpretation = "MONOCHROME2"
            ds.Rows = ds.Columns = 2
            ds.BitsAllocated = 16
            ds.BitsStored = 12
            ds.HighBit = 11
            ds.PixelRepresentation = 0
            ds.PixelData = b"\1\0\2\0\3\0\4\0"
            ds.save_as(folder + "/" + name, write_like_original=False)


def check(path):
    ds = pydicom.dcmread(path)
    names = {pid: {f[3] for f in files} for files in PATIENTS.values() for pid in {files[0][2]}}
    ok = True
    seen = set()
    for record in ds.DirectoryRecordSequence:
        if record.DirectoryRecordType != "PATIENT":
            continue
        pid, name = str(record.PatientID), str(record.PatientName)
        charset = record.get("SpecificCharacterSet", "")
        seen.add(pid)
        print("%s %r %r %s" % (charset, pid, name, record["PatientName"].value))
        if pid not in names or name not in names[pid]:
            print("FAIL: record of %r holds %r under %r" % (pid, name, charset))
            ok = False
    if seen != set(names):
        print("FAIL: patients %r" % sorted(seen))
        ok = False
    return ok


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.exit(0 if check(sys.argv[2]) else 1)
