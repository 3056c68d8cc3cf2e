#!/usr/bin/python3
"""Writes a folder of one patient's studies for the data-set provider tests:
make_provider_set.py FOLDER
and prints the questions with the answers pydicom reads from the written files:
  SERIES <label> <Series Instance UID>
  CASE <label> <question> <arguments...> <answer, or FALSE>
Texts are hex-encoded UTF-8 ("-" for an absent private creator); numbers are Python floats.
Only attributes that the record tree keeps (study, series and first-image records) are asked."""
import os
import sys

import numpy
import pydicom
from pydicom.dataelem import RawDataElement
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.tag import Tag
from pydicom.uid import ExplicitVRLittleEndian

ROOT = "1.2.826.0.1.3680043.9.7782"
FOLDER = sys.argv[1]
STUDY1, STUDY2 = ROOT + ".1", ROOT + ".2"
SERIES = {"CT1": ROOT + ".1.1", "CT2": ROOT + ".1.2", "MR3": ROOT + ".1.3", "CT4": ROOT + ".1.4",
          "CT5": ROOT + ".2.5"}
files = {}


def raw(ds, tag, vr, value):
    """An element written as given, valid or not (an IS that is no number, a UN of bytes)."""
    ds[Tag(tag)] = RawDataElement(Tag(tag), vr, len(value), value, 0, False, True)


def base(label, study, number, sop_class, date):
    ds = Dataset()
    uid = "%s.%d" % (SERIES[label], number)
    ds.file_meta = FileMetaDataset()
    ds.file_meta.MediaStorageSOPClassUID = sop_class
    ds.file_meta.MediaStorageSOPInstanceUID = uid
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta.ImplementationClassUID = ROOT + ".0"
    ds.SOPClassUID, ds.SOPInstanceUID = sop_class, uid
    ds.PatientName, ds.PatientID = "Provider^Test", "PV-1"
    ds.StudyInstanceUID, ds.StudyDate, ds.StudyTime = study, date, "101500"
    ds.StudyDescription = "CHEST WITH CONTRAST"
    ds.StudyID = "7"
    ds.StudyComments = "first line\\second part"
    code = [Dataset(), Dataset(), Dataset()]
    code[0].CodingSchemeDesignator = "LN"
    code[1].CodeValue, code[1].CodingSchemeDesignator = "", "LN"
    code[2].CodeValue, code[2].CodingSchemeDesignator, code[2].CodeMeaning = "24627-2", "LN", "CT CHEST"
    ds.ProcedureCodeSequence = Sequence(code)
    ds.SeriesInstanceUID, ds.SeriesNumber = SERIES[label], 1 + list(SERIES).index(label)
    ds.InstanceNumber = number
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.Rows = ds.Columns = 4
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
    return ds


def save(label, number, ds):
    ds.is_little_endian, ds.is_implicit_VR = True, False
    name = os.path.join(FOLDER, "%s_%d.dcm" % (label, number))
    ds.save_as(name, write_like_original=False)
    files.setdefault(label, []).append(name)


def single(label, study, date, extra):
    for i in range(2):
        ds = base(label, study, i + 1, "1.2.840.10008.5.1.4.1.1.2", date)
        ds.Modality = "CT"
        ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
        ds.ImagePositionPatient = [0, 0, 2.5 * i]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.PixelSpacing, ds.SliceThickness = [0.5, 0.5], 2.5
        ds.PixelData = bytes(32)
        extra(ds)
        save(label, i + 1, ds)


def ct1(ds):
    ds.Laterality = "R"
    ds.BodyPartExamined = "HEAD"
    ds.SeriesDescription = "AXIAL 2.5"
    ds.ContrastBolusAgent = "IODINE"
    ds.PatientOrientation = ["L", "P"]
    # Two private blocks: the wanted creator in the second slot.
    ds.add_new(0x00190010, "LO", "OTHER VENDOR")
    ds.add_new(0x00191060, "IS", "99")
    ds.add_new(0x00190011, "LO", "Tessary-CR Release 2")
    ds.add_new(0x00191160, "IS", "42")


def ct5(ds):
    # The creator in the last block, FF, which a question without a creator reads.
    ds.add_new(0x001900FF, "LO", "Tessary-CR Release 2")
    ds.add_new(0x0019FF60, "IS", "5")


def ct2(ds):
    ds.ImageLaterality = "L"
    ds.add_new(0x00190010, "LO", "Tessary-CR Release 2")
    raw(ds, 0x00191060, "IS", b"3x")  # read leniently: the digits before the "x"
    # The creator with a pad space, its element of unknown VR holding a US value 7.
    raw(ds, 0x20010010, "LO", b"Tessary Imaging DD 001 ")
    raw(ds, 0x2001100B, "UN", b"\x07\x00")
    raw(ds, 0x00185101, "UN", b"AP")


def enhanced(label, sop_class, modality, shared_type):
    ds = base(label, STUDY1, 1, sop_class, "20240110")
    ds.Modality = modality
    ds.ImageType = ["ORIGINAL", "PRIMARY", "M" if modality == "MR" else "AXIAL", "NONE"]
    ds.NumberOfFrames = 3
    ds.PixelData = numpy.arange(48, dtype="<u2").tobytes()
    shared = Dataset()
    measures = Dataset()
    measures.PixelSpacing, measures.SliceThickness = [0.5, 0.5], 2
    shared.PixelMeasuresSequence = Sequence([measures])
    orientation = Dataset()
    orientation.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    shared.PlaneOrientationSequence = Sequence([orientation])
    frame_type = Dataset()
    frame_type.FrameType = ["ORIGINAL", "PRIMARY", "M", "NONE"]
    frame_type.AcquisitionContrast = "T1"
    if shared_type:
        shared.MRImageFrameTypeSequence = Sequence([frame_type])
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    frames = []
    for i in range(3):
        frame = Dataset()
        content = Dataset()
        content.StackID, content.InStackPositionNumber = "1", i + 1
        frame.FrameContentSequence = Sequence([content])
        position = Dataset()
        position.ImagePositionPatient = [0, 0, 2.0 * i]
        frame.PlanePositionSequence = Sequence([position])
        if not shared_type:
            per_frame = Dataset()
            per_frame.FrameType = ["DERIVED", "SECONDARY", "AXIAL", "NONE"]
            frame.CTImageFrameTypeSequence = Sequence([per_frame])
        frames.append(frame)
    ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
    save(label, 1, ds)


def case(label, question, *arguments):
    print("CASE", label, question, *[str(a) for a in arguments])


def text(value):
    return "FALSE" if value is None else (value.encode("utf-8").hex() or "EMPTY")


def stored(ds, tag, n=None):
    """Value n (1-based; None for the whole value) of an element as the file holds it, its
    padding included (the answers keep it); ds must be freshly read so that it is still raw."""
    value = ds.get_item(tag).value
    assert isinstance(value, bytes), hex(tag)
    text = value.decode("latin-1")
    if n is None:
        return text
    parts = text.split("\\")
    return parts[n - 1] if 1 <= n <= len(parts) else None


def number(value):
    return "FALSE" if value is None else repr(float(value))


def values(element):
    value = element.value
    return list(value) if isinstance(value, (list, pydicom.multival.MultiValue)) else [value]


def main():
    os.makedirs(FOLDER, exist_ok=True)
    single("CT1", STUDY1, "20240110", ct1)
    single("CT2", STUDY1, "20240110", ct2)
    enhanced("MR3", "1.2.840.10008.5.1.4.1.1.4.1", "MR", True)
    enhanced("CT4", "1.2.840.10008.5.1.4.1.1.2.1", "CT", False)
    single("CT5", STUDY2, "20230105", ct5)
    for label, uid in SERIES.items():
        print("SERIES", label, uid)

    one = pydicom.dcmread(files["CT1"][0])
    two = pydicom.dcmread(files["CT2"][0])
    mr = pydicom.dcmread(files["MR3"][0])
    ct = pydicom.dcmread(files["CT4"][0])
    # Fresh copies read for their stored bytes.
    raw_one = pydicom.dcmread(files["CT1"][0])
    raw_mr = pydicom.dcmread(files["MR3"][0])
    raw_ct = pydicom.dcmread(files["CT4"][0])
    nothing = "-"
    creator = "Tessary-CR Release 2".encode().hex()
    # Numbers: group element VR value-number creator answer.
    for n in (0, 1, 5, 6, 7):
        v = values(one[0x00200037])
        case("CT1", "NUM", "0020", "0037", "DS", n, nothing, number(v[n - 1] if 1 <= n <= len(v) else None))
    case("CT1", "NUM", "0028", "0008", "IS", 1, nothing, number(1))  # the record's default
    case("CT1", "NUM", "0008", "0060", "CS", 1, nothing, "FALSE")
    case("CT1", "NUM", "0019", "1060", "IS", 1, creator, number(values(one[0x00191160])[0]))
    # Without a creator (empty or absent) the element of the last block, FF, answers.
    case("CT1", "NUM", "0019", "1060", "IS", 1, "EMPTY", "FALSE")
    case("CT1", "NUM", "0019", "1060", "IS", 1, nothing, "FALSE")
    five = pydicom.dcmread(files["CT5"][0])
    for who in ("EMPTY", nothing, creator):
        case("CT5", "NUM", "0019", "1060", "IS", 1, who, number(values(five[0x0019FF60])[0]))
    case("CT1", "NUM", "0019", "1060", "IS", 1, "NO VENDOR".encode().hex(), "FALSE")
    case("CT2", "NUM", "0019", "1060", "IS", 1, creator, number(3))
    case("CT2", "NUM", "2001", "100B", "US", 1, "Tessary Imaging DD 001".encode().hex(),
         number(int.from_bytes(two[0x2001100B].value, "little")))
    case("CT2", "NUM", "2001", "100B", "US", 2, "Tessary Imaging DD 001".encode().hex(), "FALSE")
    # Texts.
    # Texts keep their padding: "AXIAL 2.5 " as stored.
    for n in (1, 3, 4):
        case("CT1", "TEXT", "0008", "0008", "CS", n, nothing, text(stored(raw_one, 0x00080008, n)))
    case("CT1", "TEXT", "0008", "0060", "CS", 1, nothing, text(stored(raw_one, 0x00080060, 1)))
    case("CT1", "TEXT", "0008", "0020", "DA", 1, nothing, text(stored(raw_one, 0x00080020, 1)))
    case("CT1", "TEXT", "0008", "1030", "LO", 1, nothing, text(stored(raw_one, 0x00081030, 1)))
    case("CT1", "TEXT", "0008", "103E", "LO", 1, nothing, text(stored(raw_one, 0x0008103E, 1)))
    case("CT1", "TEXT", "0018", "0010", "LO", 1, nothing, text(stored(raw_one, 0x00180010, 1)))
    case("CT1", "TEXT", "0020", "0020", "CS", 2, nothing, text(stored(raw_one, 0x00200020, 2)))
    case("CT1", "TEXT", "0010", "0010", "PN", 1, nothing, "FALSE")  # patient level: not asked
    for n in (1, 2, 9):
        case("CT1", "TEXT", "0032", "4000", "LT", n, nothing, text(stored(raw_one, 0x00324000)))
    case("CT1", "TEXT", "0028", "0010", "US", 1, nothing, "FALSE")
    case("CT2", "TEXT", "0018", "5101", "CS", 1, nothing, text(str(two[0x00185101].value)))
    case("CT2", "TEXT", "0018", "5101", "CS", 2, nothing, "FALSE")
    # Items: the first item whose attribute is present and converts.
    codes = raw_one.ProcedureCodeSequence
    first = next(stored(item, 0x00080100, 1) for item in codes if 0x00080100 in item and stored(item, 0x00080100, 1))
    case("CT1", "ITEMTEXT", "0008", "1032", nothing, "0008", "0100", "SH", 1, nothing, text(first))
    case("CT1", "ITEMTEXT", "0008", "1032", nothing, "0008", "0104", "LO", 1, nothing,
         text(stored(codes[2], 0x00080104, 1)))
    case("CT1", "ITEMTEXT", "0008", "1032", nothing, "0008", "0105", "CS", 1, nothing, "FALSE")
    case("CT1", "ITEMNUM", "0008", "1032", nothing, "0008", "0100", "SH", 1, nothing, "FALSE")
    case("CT1", "ITEMTEXT", "0008", "0008", nothing, "0008", "0100", "SH", 1, nothing, "FALSE")  # no sequence
    # Functional groups: macro, nested (FFFF: none), attribute.
    shared = raw_mr.SharedFunctionalGroupsSequence[0].MRImageFrameTypeSequence[0]
    for n in (1, 3, 4, 5):
        case("MR3", "FGTEXT", "0018", "9226", "FFFF", "FFFF", "0008", "9007", "CS", n,
             text(stored(shared, 0x00089007, n)))
    case("MR3", "FGTEXT", "0018", "9226", "0000", "0000", "0008", "9209", "CS", 1, text(stored(shared, 0x00089209, 1)))
    case("MR3", "FGTEXT", "0018", "9329", "FFFF", "FFFF", "0008", "9007", "CS", 1, "FALSE")
    per_frame = raw_ct.PerFrameFunctionalGroupsSequence[0].CTImageFrameTypeSequence[0]
    case("CT4", "FGTEXT", "0018", "9329", "FFFF", "FFFF", "0008", "9007", "CS", 1, text(stored(per_frame, 0x00089007, 1)))
    case("CT1", "FGTEXT", "0018", "9329", "FFFF", "FFFF", "0008", "9007", "CS", 1, "FALSE")  # single frame
    case("MR3", "FGNUM", "0018", "9226", "FFFF", "FFFF", "0008", "9007", "CS", 1, "FALSE")
    # Stacks.
    case("CT1", "MODALITY", text(one.Modality))
    case("MR3", "MODALITY", text(mr.Modality))
    case("CT1", "LATERALITY", text(one.Laterality))
    case("CT2", "LATERALITY", text(two.ImageLaterality))
    case("CT5", "LATERALITY", "FALSE")
    case("CT1", "COUNT", number(len(files["CT1"])))
    case("MR3", "COUNT", number(mr.NumberOfFrames))


main()
