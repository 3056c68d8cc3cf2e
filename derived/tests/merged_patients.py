"""Two CT images under one Patient ID whose files disagree on the patient (M 1970 and F 1960),
each in a study of its own: the file set keeps them under one patient, whose record can say
only one of the two. Shared by the source writers of the derived-object tests."""
import os

import pydicom
from pydicom.data import get_testdata_file


def write_merged_patients(folder):
    for name, sex, birth, study in (("merged_a.dcm", "M", "19700101", "1"), ("merged_b.dcm", "F", "19600101", "2")):
        ds = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
        ds.PatientID = "MERGED-1"
        ds.PatientName = "Merged^" + sex
        ds.PatientSex = sex
        ds.PatientBirthDate = birth
        ds.StudyInstanceUID = "2.25.4711." + study
        ds.SeriesInstanceUID = "2.25.4711." + study + ".1"
        ds.SOPInstanceUID = "2.25.4711." + study + ".1.1"
        ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
        ds.save_as(os.path.join(folder, name))
