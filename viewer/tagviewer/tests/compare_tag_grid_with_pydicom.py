#!/usr/bin/python3
"""Compares the rows of the tag grid (tag_grid_dump) with what pydicom reads, row by row.

usage: compare_tag_grid_with_pydicom.py TAG_GRID_DUMP WORK_FOLDER

The files: pydicom's bundled test files and files made here with dcmtk (dump2dcm, dcmcrle,
dcmcjpeg) with nested sequences of defined and undefined length, private tags, UN, an AT,
OW and float values, ISO 2022 Japanese names, and multi-frame encapsulated pixel data with
several fragments per frame, in explicit and implicit VR and big endian.

Per row: tag, VR, value length, nesting (items, delimitation items and the pixel-data
fragments in the walk's order), the dictionary name of public elements and the value text
decoded as pydicom decodes it (text values trimmed at both ends; numbers as the grid writes
them; OW and OL as hexadecimal words; byte values OB, UN, OF, OD, OV are not compared).
Files the grid's reader refuses (transfer syntaxes outside the system's kinds, no preamble)
are listed and not compared. Any difference fails with exit status 1.
"""
import enum
import json
import os
import struct
import subprocess
import sys

import pydicom
import pydicom.config
import pydicom.data
from pydicom.dataelem import RawDataElement
from pydicom.datadict import dictionary_description, dictionary_has_tag, dictionary_is_retired
from pydicom.filebase import DicomBytesIO
from pydicom.datadict import dictionary_VR
from pydicom.encaps import generate_pixel_data_fragment, get_frame_offsets
from pydicom.tag import Tag

TEXT_VRS = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT", "PN", "SH", "ST", "TM", "UC", "UI", "UR", "UT"}
INT_FORMATS = {"US": "H", "SS": "h", "UL": "I", "SL": "i", "SV": "q", "UV": "Q", "FL": "f", "FD": "d"}
NOT_COMPARED_VRS = {"OB", "UN", "OF", "OD", "OV", "OB or OW", "OW or OB"}
UNDEFINED = 0xFFFFFFFF


def length_text(length):
    return "FFFFFFFFh" if length == UNDEFINED else str(length)


def number_texts(vr, raw, little):
    fmt = INT_FORMATS[vr]
    size = struct.calcsize(fmt)
    count = len(raw) // size
    values = struct.unpack(("<" if little else ">") + fmt * count, raw[: count * size])
    if vr in ("FL", "FD"):
        texts = ["%.15g" % v for v in values]
    else:
        texts = [str(v) for v in values]
    if len(texts) > 45:
        return "\\".join(texts[:46]) + "\\..."
    return "\\".join(texts)


def hex_words(raw, size, little):
    fmt = ("<" if little else ">") + ("H" if size == 2 else "I")
    text = ""
    for i in range(0, len(raw) - len(raw) % size, size):
        # As the element library writes it: a further word only while "text|" stays within 254.
        if text and len(text) + 1 > 254:
            break
        word = struct.unpack(fmt, raw[i : i + size])[0]
        text += ("|" if text else "") + ("%04X" % word if size == 2 else "%08X" % word)
    return text


def trimmed(text):
    # The element library trims text values as the VCL's Trim does: every character up to
    # the blank at both ends.
    return text.strip("".join(chr(c) for c in range(33)))


class Expected:
    """The rows pydicom's reading gives, in the grid's walk order."""

    def __init__(self, ds):
        self.rows = []
        self.spans = {}  # an SQ row's index: the index after its last item's rows
        self.little = ds.is_little_endian if ds.is_little_endian is not None else True

    def add(self, tag, vr, length, value, meaning=None):
        self.rows.append(("%04X" % (tag >> 16), "%04X" % (tag & 0xFFFF), vr, length, value, meaning))

    def walk(self, ds, meta=False):
        little = True if meta else self.little
        for tag in sorted(ds.keys()):
            raw = ds.get_item(tag)
            raw_length = raw.length if isinstance(raw, RawDataElement) else None
            elem = ds[tag]
            vr = elem.VR.value if isinstance(elem.VR, enum.Enum) else elem.VR
            # Implicit VR: where the dictionary allows two VRs, either is the element's.
            if not meta and ds.is_implicit_VR and dictionary_has_tag(tag):
                if " or " in dictionary_VR(tag):
                    vr = dictionary_VR(tag)
            meaning = None
            if dictionary_has_tag(tag) and not Tag(tag).is_private:
                meaning = dictionary_description(tag)
                if dictionary_is_retired(tag):
                    meaning = "RETIRED - " + meaning
            if vr == "SQ":
                undefined = elem.is_undefined_length
                start = len(self.rows)
                self.add(tag, "SQ", "FFFFFFFFh" if undefined else None, "", meaning)
                for item in elem.value:
                    item_undefined = item.is_undefined_length_sequence_item
                    self.add(0xFFFEE000, None, "FFFFFFFFh" if item_undefined else None, "", "Item")
                    self.walk(item)
                    if item_undefined:
                        self.add(0xFFFEE00D, None, "0", "", "Item Delimitation Item")
                if undefined:
                    self.add(0xFFFEE0DD, None, "0", "", "Sequence Delimitation Item")
                self.spans[start] = len(self.rows)
                continue
            if tag == 0x7FE00010 and raw_length == UNDEFINED:
                self.pixel_rows(elem.value, vr, meaning, filled_frames(ds))
                continue
            length = length_text(raw_length) if raw_length is not None else None
            self.add(tag, vr, length, self.value_text(elem, vr, raw, little), meaning)

    def value_text(self, elem, vr, raw, little):
        raw_bytes = raw.value if isinstance(raw, RawDataElement) else None
        if vr in TEXT_VRS:
            value = elem.value
            if value is None:
                return ""
            if isinstance(value, (list, pydicom.multival.MultiValue)):
                return trimmed("\\".join(str(v) for v in value))
            if isinstance(value, bytes):
                return trimmed(value.decode("latin-1"))
            if vr in ("DS", "IS") and raw_bytes is not None:
                return trimmed(raw_bytes.decode("latin-1"))
            return trimmed(str(value))
        if raw_bytes is None:
            return None
        if vr in INT_FORMATS:
            return number_texts(vr, raw_bytes, little)
        if vr == "AT":
            return hex_words(raw_bytes, 2, little)
        if vr in ("OW", "OL") or (vr == "OB or OW"):
            return hex_words(raw_bytes, 2 if vr != "OL" else 4, little)
        return None

    def pixel_rows(self, value, vr, meaning, frames):
        self.add(0x7FE00010, vr, "FFFFFFFFh", "", meaning)
        fp = DicomBytesIO(value)
        fp.is_little_endian = True
        has_table, offsets = get_frame_offsets(fp)
        fragments = []
        position = 0
        for fragment in generate_pixel_data_fragment(fp):
            fragments.append((position, len(fragment)))
            position += 8 + len(fragment)
        # The workstation's encapsulated readers fill an empty table when each of several
        # frames is one fragment: the offsets of the fragment items from the first.
        if not has_table and frames > 1 and len(fragments) == frames and fragments[-1][0] <= 0xFFFFFFFF:
            has_table, offsets = True, [f[0] for f in fragments]
        table_length = 4 * len(offsets) if has_table else 0
        text = "Basic Offset Table with Item Value " if has_table else "Basic Offset Table is not presented"
        self.add(0xFFFEE000, None, str(table_length), text, "Item")
        starts = offsets if has_table else [0]
        for k, start in enumerate(starts):
            end = starts[k + 1] if k + 1 < len(starts) else position
            mine = [f for f in fragments if start <= f[0] < end]
            for j, (_, size) in enumerate(mine):
                if j == 0:
                    text = "Fragment : 0 - Frame : %d" % k
                    if has_table:
                        text += " - Offset : %d" % start
                else:
                    text = "Fragment : %d" % j
                self.add(0xFFFEE000, None, str(size), text, "Item")
        self.add(0xFFFEE0DD, None, "0", "", "Sequence Delimitation Item")


# The transfer syntaxes whose pixel data the workstation reads through its encapsulated
# factories (JPEG baseline and extended, lossless JPEG, RLE).
ENCAPSULATED = ("1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.57",
                "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.5")


def filled_frames(ds):
    """Number of Frames where the workstation's reader checks the fragments against it, else 0."""
    syntax = str(getattr(getattr(ds, "file_meta", None), "TransferSyntaxUID", ""))
    if syntax not in ENCAPSULATED:
        return 0
    try:
        return int(str(ds.get("NumberOfFrames", 1)).strip())
    except ValueError:
        return 0


def expected_rows(path):
    # An element stored as UN stays UN, as the file says (the grid shows what the file holds).
    pydicom.config.replace_un_with_known_vr = False
    ds = pydicom.dcmread(path)
    expected = Expected(ds)
    expected.walk(ds.file_meta, meta=True)
    expected.walk(ds)
    return expected


def fold_unknown_sequences(ours, expected):
    # The grid walks only SQ elements and items: an element it keeps as UN, which pydicom reads
    # as a sequence, is one row there, without its items'.
    rows, i, j = [], 0, 0
    while j < len(expected.rows):
        rows.append(expected.rows[j])
        unknown = i < len(ours) and ours[i][2] == "UN" and expected.rows[j][2] == "SQ"
        j = expected.spans[j] if unknown and j in expected.spans else j + 1
        i += 1
    return rows


def dump(tool, paths):
    out = subprocess.run([tool] + paths, capture_output=True, timeout=240).stdout.decode("utf-8")
    result, current = {}, None
    for line in out.splitlines():
        if line.startswith("FILE "):
            current = line[5:]
            result[current] = []
        elif line.startswith("{"):
            result[current] = json.loads(line)
        elif current is not None:
            result[current].append(json.loads(line))
    return result


def compare(path, ours, theirs):
    problems = []
    if len(ours) != len(theirs):
        problems.append("row counts: grid %d, pydicom %d" % (len(ours), len(theirs)))
    for i, (a, b) in enumerate(zip(ours, theirs)):
        group, element, vr, meaning, value, length = a
        e_group, e_element, e_vr, e_length, e_value, e_meaning = b
        where = "row %d (%s,%s)" % (i, group, element)
        if (group, element) != (e_group, e_element):
            problems.append("%s: pydicom has (%s,%s) here" % (where, e_group, e_element))
            break
        # The element library keeps the VR an undefined-length UN was read with; pydicom
        # makes such an element SQ.
        if e_vr == "SQ" and vr == "UN":
            pass
        elif e_vr is not None and vr != e_vr and vr not in e_vr.split(" or "):
            problems.append("%s: VR %s, pydicom %s" % (where, vr, e_vr))
        if e_length is not None and length != e_length:
            problems.append("%s: length %s, pydicom %s" % (where, length, e_length))
        if e_length is None and length == "FFFFFFFFh":
            problems.append("%s: undefined length where pydicom read a defined one" % where)
        if e_meaning is not None and meaning != e_meaning:
            problems.append("%s: meaning %r, pydicom %r" % (where, meaning, e_meaning))
        if e_value is not None and (e_vr or vr) not in NOT_COMPARED_VRS and trimmed(value) != trimmed(e_value):
            problems.append("%s: value %r, pydicom %r" % (where, value, e_value))
    return problems


JAPANESE_PN = b"Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B"

DUMP_TEXT = b"""(0002,0002) UI =SecondaryCaptureImageStorage
(0002,0003) UI [1.2.826.0.1.3680043.2.1143.9.1]
(0008,0005) CS [ISO 2022 IR 87]
(0008,0016) UI =SecondaryCaptureImageStorage
(0008,0018) UI [1.2.826.0.1.3680043.2.1143.9.1]
(0008,0060) CS [OT]
(0008,1030) LO [first\\second\\third]
(0008,1110) SQ (Sequence)
  (fffe,e000) na (Item)
    (0008,1150) UI =SecondaryCaptureImageStorage
    (0008,1155) UI [1.2.3.4.5]
    (0040,a730) SQ (Sequence)
      (fffe,e000) na (Item)
        (0040,a040) CS [TEXT]
        (0040,a160) UT [nested text value]
      (fffe,e00d) na (ItemDelimitationItem)
    (fffe,e0dd) na (SequenceDelimitationItem)
  (fffe,e00d) na (ItemDelimitationItem)
  (fffe,e000) na (Item)
    (0008,1150) UI =CTImageStorage
    (0008,1155) UI [1.2.3.4.6]
  (fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0010,0010) PN [""" + JAPANESE_PN + b"""]
(0010,0020) LO [ID^1]
(0018,1063) DS [33.33]
(0020,0013) IS [7]
(0028,0009) AT (0018,1063)
(0028,0030) DS [0.5\\0.5]
(0028,1052) DS [-1024]
(0028,1201) OW 0000\\1111\\2222\\ffff
(0029,0010) LO [VISTREL TEST]
(0029,1001) LO [private text]
(0029,1002) US 7\\8\\9
(0029,1003) UN 01\\02\\03\\04
(0029,1004) FD 3.25\\-0.5
(0029,1005) FL 1.5
(0029,1006) SL -42
(0029,1010) SQ (Sequence)
  (fffe,e000) na (Item)
    (0029,0010) LO [VISTREL TEST]
    (0029,1001) SH [inside]
  (fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
"""

PIXEL_DUMP = """(0002,0002) UI =SecondaryCaptureImageStorage
(0002,0003) UI [1.2.826.0.1.3680043.2.1143.9.2]
(0008,0016) UI =SecondaryCaptureImageStorage
(0008,0018) UI [1.2.826.0.1.3680043.2.1143.9.2]
(0008,0060) CS [OT]
(0010,0010) PN [Test^MultiFrame]
(0028,0002) US 1
(0028,0004) CS [MONOCHROME2]
(0028,0008) IS [3]
(0028,0010) US 64
(0028,0011) US 64
(0028,0100) US 8
(0028,0101) US 8
(0028,0102) US 7
(0028,0103) US 0
(7fe0,0010) OB =pixels.raw
"""


def make_dcmtk_files(folder):
    os.makedirs(folder, exist_ok=True)
    made = []

    def run(*cmd):
        subprocess.run(cmd, check=True, capture_output=True, cwd=folder)

    with open(os.path.join(folder, "elements.dump"), "wb") as f:
        f.write(DUMP_TEXT)
    for name, options in [
        ("dcmtk_explicit_defined.dcm", ["+te", "+e"]),
        ("dcmtk_explicit_undefined.dcm", ["+te", "-e"]),
        ("dcmtk_implicit.dcm", ["+ti", "-e"]),
        ("dcmtk_big_endian.dcm", ["+tb", "+e"]),
    ]:
        run("dump2dcm", *options, "elements.dump", name)
        made.append(name)
    # Noise does not compress: every frame of the multi-frame image needs several fragments.
    state = 12345
    pixels = bytearray()
    for _ in range(64 * 64 * 3):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        pixels.append(state >> 23)
    with open(os.path.join(folder, "pixels.raw"), "wb") as f:
        f.write(bytes(pixels))
    with open(os.path.join(folder, "pixels.dump"), "w") as f:
        f.write(PIXEL_DUMP)
    run("dump2dcm", "+te", "pixels.dump", "dcmtk_multiframe_native.dcm")
    run("dcmcrle", "+fs", "1", "dcmtk_multiframe_native.dcm", "dcmtk_multiframe_rle.dcm")
    run("dcmcrle", "+fs", "1", "-ot", "dcmtk_multiframe_native.dcm", "dcmtk_multiframe_rle_no_table.dcm")
    run("dcmcjpeg", "+e1", "+fs", "1", "dcmtk_multiframe_native.dcm", "dcmtk_multiframe_jpeg_lossless.dcm")
    made += ["dcmtk_multiframe_native.dcm", "dcmtk_multiframe_rle.dcm", "dcmtk_multiframe_rle_no_table.dcm",
             "dcmtk_multiframe_jpeg_lossless.dcm"]
    return [os.path.join(folder, name) for name in made]


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    paths = [p for p in pydicom.data.get_testdata_files() if p.endswith(".dcm")]
    paths += make_dcmtk_files(folder)
    dumped = dump(tool, paths)
    failures, compared, refused = 0, 0, []
    for path in paths:
        ours = dumped.get(path)
        if isinstance(ours, dict) or ours is None:
            refused.append((os.path.basename(path), (ours or {}).get("error", "no output")))
            continue
        try:
            theirs = expected_rows(path)
        except Exception as error:  # pydicom cannot read it: nothing to compare with
            refused.append((os.path.basename(path), "pydicom: %s" % error))
            continue
        compared += 1
        problems = compare(path, ours, fold_unknown_sequences(ours, theirs))
        if problems:
            failures += 1
            print("DIFFERENT %s" % os.path.basename(path))
            for p in problems[:10]:
                print("  " + p)
    for name, why in refused:
        print("not compared: %s (%s)" % (name, why))
    print("%d files compared row by row, %d different, %d not compared" % (compared, failures, len(refused)))
    must_compare = [p for p in paths if os.path.basename(p).startswith("dcmtk_")]
    missing = [p for p in must_compare if not isinstance(dumped.get(p), list)]
    if missing:
        print("the grid refused files made with dcmtk: %s" % ", ".join(missing))
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
