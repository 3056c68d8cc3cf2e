#!/usr/bin/python3
"""Writes NM files of four frames (4 x 4 pixels) not decay corrected (NONE), acquired at 09:30,
into the folder given, one per way a file tells its frames' times:
phases: two phases, the first 1 min after the start with 2 frames of 5 min 0.5 min apart, the
second 2 min after the first ends with 2 frames of 10 min; phase_vector: the same phases,
Phase Vector 2\\1\\2\\1; no_duration: two phases of 2 frames of 5 min, the second without
Actual Frame Duration; frame_time: Image Type DYNAMIC, Frame Time 5 min; static: Image Type
STATIC and no times; untimed: Image Type DYNAMIC and no times."""
import os
import sys

import numpy as np
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

NM = "1.2.840.10008.5.1.4.1.1.20"


def phase(delay, frames, duration, pause):
    p = Dataset()
    p.PhaseDelay = delay
    p.NumberOfFramesInPhase = frames
    if duration is not None:
        p.ActualFrameDuration = duration
    p.PauseBetweenFrames = pause
    return p


def write(folder, name, kind, fill):
    path = os.path.join(folder, name + ".dcm")
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = NM
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.SOPClassUID, ds.SOPInstanceUID = NM, meta.MediaStorageSOPInstanceUID
    ds.Modality, ds.Units, ds.DecayCorrection = "NM", "BQML", "NONE"
    ds.ImageType = ["ORIGINAL", "PRIMARY", kind, "EMISSION"]
    ds.AcquisitionDate, ds.AcquisitionTime = "20240305", "093000"
    item = Dataset()
    item.RadiopharmaceuticalStartDateTime = "20240305090000"
    item.RadionuclideHalfLife = "6586.2"
    ds.RadiopharmaceuticalInformationSequence = [item]
    ds.Rows = ds.Columns = 4
    ds.NumberOfFrames = 4
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 16, 15, 0
    ds.PixelData = np.full((4, 4, 4), 100, "<u2").tobytes()
    fill(ds)
    ds.save_as(path, write_like_original=False)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    two = [phase(60000, 2, 300000, 30000), phase(120000, 2, 600000, 0)]

    def phases(ds):
        ds.PhaseInformationSequence = two

    def vector(ds):
        ds.PhaseInformationSequence = two
        ds.PhaseVector = [2, 1, 2, 1]

    def no_duration(ds):
        ds.PhaseInformationSequence = [phase(0, 2, 300000, 0), phase(0, 2, None, 0)]

    def frame_time(ds):
        ds.FrameTime = 300000

    write(folder, "phases", "DYNAMIC", phases)
    write(folder, "phase_vector", "DYNAMIC", vector)
    write(folder, "no_duration", "DYNAMIC", no_duration)
    write(folder, "frame_time", "DYNAMIC", frame_time)
    write(folder, "static", "STATIC", lambda ds: None)
    write(folder, "untimed", "DYNAMIC", lambda ds: None)


if __name__ == "__main__":
    main(sys.argv[1])
