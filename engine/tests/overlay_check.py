#!/usr/bin/python3
"""The engine's overlay texts (its debug dump) against the file's values read by pydicom.

  overlay_check.py check <dump> <file> <position> <count>
      every corner line that comes from the file, the image number, the window of the first
      picture and the orientation markers of the unturned view must be as pydicom reads them.
  overlay_check.py orient <src> <dst> <six cosines separated by commas>
      a copy of <src> with another Image Orientation (Patient).
  overlay_check.py long <src> <dst>
      a copy of <src> with long texts in every corner of the overlay.
  overlay_check.py planes <src> <dst>
      a copy of <src> with an overlay plane of its own (6000): a frame, a block, "OV".
  overlay_check.py rgb16 <src> <dst>
      a copy of a 16-bit RGB file with a patient name.
"""
import math
import re
import sys

import numpy as np
import pydicom


def name_text(pn):
    alphabetic = str(pn).split("=")[0]
    parts = [p.strip() for p in alphabetic.split("^")]
    rest = " ".join(p for p in parts[1:] if p)
    if not parts[0]:
        return rest
    return parts[0] + (", " + rest if rest else "")


def date_text(d):
    return "%s-%s-%s" % (d[:4], d[4:6], d[6:8]) if len(d) == 8 and d.isdigit() else d


def time_text(t):
    if len(t) >= 6 and t[:6].isdigit():
        return "%s:%s:%s" % (t[:2], t[2:4], t[4:6])
    if len(t) == 4 and t.isdigit():
        return "%s:%s" % (t[:2], t[2:4])
    return t


def location_text(t):
    """A decimal string to two decimals (no "-0.00"); any other text as it is."""
    if not re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", t) or not math.isfinite(float(t)):
        return t
    out = "%.2f" % float(t)
    return "0.00" if out == "-0.00" else out


def joined(a, b):
    return a + "  " + b if a and b else a or b


def letters(v):
    length = sum(c * c for c in v) ** 0.5
    if length == 0:
        return ""
    out = ""
    for axis in sorted(range(3), key=lambda a: -abs(v[a])):
        part = v[axis] / length
        if abs(part) < 0.01:
            break
        out += ("LPH" if part > 0 else "RAF")[axis]
    return out


def text(ds, keyword):
    v = ds.get(keyword)
    return "" if v is None or v == "" else str(v).strip()


def location(ds):
    """Slice Location, else the position along the plane's normal."""
    if text(ds, "SliceLocation") or "ImagePositionPatient" not in ds or "ImageOrientationPatient" not in ds:
        return text(ds, "SliceLocation")
    o = np.array([float(x) for x in ds.ImageOrientationPatient])
    normal = np.cross(o[:3], o[3:])
    return repr(float(np.dot([float(x) for x in ds.ImagePositionPatient], normal) / np.linalg.norm(normal)))


def expected(ds, position, count):
    tl = [name_text(ds.get("PatientName", "")),
          "ID: " + text(ds, "PatientID") if text(ds, "PatientID") else "",
          joined("DOB: " + date_text(text(ds, "PatientBirthDate")) if text(ds, "PatientBirthDate") else "",
                 "Sex: " + text(ds, "PatientSex") if text(ds, "PatientSex") else "")]
    tr = [text(ds, "InstitutionName"), joined(date_text(text(ds, "StudyDate")), time_text(text(ds, "StudyTime"))),
          text(ds, "StudyDescription"), text(ds, "SeriesDescription")]
    thickness = float(ds.SliceThickness) if text(ds, "SliceThickness") else 0
    bl = ["Se: " + text(ds, "SeriesNumber") if text(ds, "SeriesNumber") else "",
          "Im: %d/%d" % (position + 1, count),
          joined("Loc: " + location_text(location(ds)) + " mm" if location(ds) else "",
                 "Th: %g mm" % thickness if thickness > 0 else "")]
    frames = int(ds.get("NumberOfFrames", 1) or 1)
    if frames > 1:
        bl.append("Fr: 1/%d" % frames)
    out = {"TL": [t for t in tl if t], "TR": [t for t in tr if t], "BL": [t for t in bl if t]}
    br = []
    if "WindowCenter" in ds and ds.SamplesPerPixel == 1:
        c = ds.WindowCenter[0] if ds["WindowCenter"].VM > 1 else ds.WindowCenter
        w = ds.WindowWidth[0] if ds["WindowWidth"].VM > 1 else ds.WindowWidth
        br.append("W: %.0f C: %.0f" % (float(w), float(c)))
    out["BR-window"] = br
    lossy = text(ds, "LossyImageCompression") == "01" or \
        ds.file_meta.TransferSyntaxUID in ("1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51")
    out["lossy"] = lossy
    if "ImageOrientationPatient" in ds and "ImagePositionPatient" in ds:
        o = [float(x) for x in ds.ImageOrientationPatient]
        out["R"], out["B"] = letters(o[:3]), letters(o[3:])
        out["L"], out["T"] = letters([-x for x in o[:3]]), letters([-x for x in o[3:]])
    return out


def check(dump, path, position, count):
    ds = pydicom.dcmread(path)
    got = {}
    for line in open(dump, encoding="utf-8").read().splitlines():
        key, _, value = line.partition(": ")
        got.setdefault(key.rstrip(":"), []).append(value)
    want = expected(ds, position, count)
    bad = []
    for corner in ("TL", "TR", "BL"):
        if got.get(corner, []) != want[corner]:
            bad.append("%s: engine %r, pydicom %r" % (corner, got.get(corner, []), want[corner]))
    br = got.get("BR", [])
    if want["BR-window"] and (not br or br[0] != want["BR-window"][0]):
        bad.append("BR window: engine %r, pydicom %r" % (br, want["BR-window"]))
    if not any(b.startswith("Zoom: ") for b in br):
        bad.append("BR: no zoom in %r" % br)
    if want["lossy"] != any(b.startswith("Lossy") for b in br):
        bad.append("BR lossy: engine %r, pydicom lossy %s" % (br, want["lossy"]))
    for edge in "LTRB":
        if got.get(edge, [""])[0] != want.get(edge, ""):
            bad.append("marker %s: engine %r, pydicom %r" % (edge, got.get(edge), want.get(edge, "")))
    for b in bad:
        print(path, b)
    if not bad:
        print(path, "overlay matches:", {k: got[k] for k in ("TL", "TR", "BL", "BR") if k in got})
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])))
    if sys.argv[1] == "orient":
        ds = pydicom.dcmread(sys.argv[2])
        ds.ImageOrientationPatient = [float(x) for x in sys.argv[4].split(",")]
        ds.save_as(sys.argv[3])
        sys.exit(0)
    if sys.argv[1] == "long":
        ds = pydicom.dcmread(sys.argv[2])
        ds.PatientName = "Longfamilyname-Doublebarrel^Givenname^Middlename"
        ds.PatientID = "ID0123456789ABCDEFGH"
        ds.PatientBirthDate = "19690101"
        ds.PatientSex = "M"
        ds.InstitutionName = "University Hospital of Somewhere Far Away, Radiology"
        ds.StudyDescription = "E11C_new_sequences^E11C_ResearchSequences"
        ds.SeriesDescription = "t1_mprage_sag_p2_iso_1.0mm_with_a_long_series_name"
        ds.SeriesNumber = "1234567"
        ds.SliceLocation = "-123.456789"
        ds.SliceThickness = "0.625"
        ds.LossyImageCompression = "01"
        ds.LossyImageCompressionRatio = "10.5"
        ds.save_as(sys.argv[3])
        sys.exit(0)
    if sys.argv[1] == "planes":
        # A copy of the CT slice with an overlay plane of its own in 6000: a frame round the
        # picture, a filled block and the letters "OV" in strokes two pixels wide.
        import numpy as np
        ds = pydicom.dcmread(sys.argv[2])
        rows, cols = ds.Rows, ds.Columns
        plane = np.zeros((rows, cols), np.uint8)
        plane[4:6, 4:cols - 4] = plane[rows - 6:rows - 4, 4:cols - 4] = 1
        plane[4:rows - 4, 4:6] = plane[4:rows - 4, cols - 6:cols - 4] = 1
        plane[12:24, cols - 24:cols - 12] = 1
        plane[14:40, 14:16] = plane[14:40, 26:28] = plane[14:16, 14:28] = plane[38:40, 14:28] = 1  # O
        for i in range(26):
            plane[14 + i, 32 + i // 2:34 + i // 2] = plane[14 + i, 56 - i // 2:58 - i // 2] = 1  # V
        ds.add_new((0x6000, 0x0010), "US", rows)
        ds.add_new((0x6000, 0x0011), "US", cols)
        ds.add_new((0x6000, 0x0040), "CS", "G")
        ds.add_new((0x6000, 0x0050), "SS", [1, 1])
        ds.add_new((0x6000, 0x0100), "US", 1)
        ds.add_new((0x6000, 0x0102), "US", 0)
        ds.add_new((0x6000, 0x3000), "OW", np.packbits(plane.ravel(), bitorder="little").tobytes())
        ds.PatientName = "Overlay^Plane"
        ds.save_as(sys.argv[3])
        sys.exit(0)
    if sys.argv[1] == "rgb16":
        # A copy of GDCM's 16-bit RGB in RLE with a patient of its own.
        ds = pydicom.dcmread(sys.argv[2])
        ds.PatientName = "Colour^Sixteen"
        ds.PatientID = "RGB16"
        ds.save_as(sys.argv[3])
        sys.exit(0)
    sys.exit(2)
