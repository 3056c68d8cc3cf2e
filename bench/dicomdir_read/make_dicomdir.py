#!/usr/bin/python3
"""make_dicomdir.py PATH [SERIES] [IMAGES]: writes a DICOMDIR as the workstation writes one for a
folder of one patient and one study: SERIES series (default 50) of IMAGES image records each
(default 100), every series closed by a PRIVATE stack record with a 128x128 icon, all linked by
their offsets. Explicit VR little endian; no image files are needed to read it."""
import struct
import sys


def element(group, elem, vr, value):
    if isinstance(value, str):
        value = value.encode("ascii")
        if len(value) % 2:
            value += b"\0" if vr == "UI" else b" "
    if vr in ("OB", "OW", "SQ", "UN", "UT"):
        return struct.pack("<HH2sHI", group, elem, vr.encode(), 0, len(value)) + value
    return struct.pack("<HH2sH", group, elem, vr.encode(), len(value)) + value


def ul(group, elem, v):
    return element(group, elem, "UL", struct.pack("<I", v))


def us(group, elem, *values):
    return element(group, elem, "US", struct.pack("<%dH" % len(values), *values))


def item(body):
    return struct.pack("<HHI", 0xFFFE, 0xE000, len(body)) + body


class Record:
    def __init__(self, kind, fields):
        self.kind, self.fields, self.next, self.lower = kind, fields, None, None

    def encode(self, offset_of):
        body = ul(0x0004, 0x1400, offset_of(self.next)) + us(0x0004, 0x1410, 0xFFFF)
        body += ul(0x0004, 0x1420, offset_of(self.lower)) + element(0x0004, 0x1430, "CS", self.kind)
        return item(body + b"".join(self.fields))


def icon():
    pixels = bytes(128 * 128)
    body = us(0x0028, 0x0002, 1) + element(0x0028, 0x0004, "CS", "MONOCHROME2") + us(0x0028, 0x0010, 128)
    body += us(0x0028, 0x0011, 128) + us(0x0028, 0x0100, 8) + us(0x0028, 0x0101, 8) + us(0x0028, 0x0102, 7)
    body += us(0x0028, 0x0103, 0) + element(0x7FE0, 0x0010, "OB", pixels)
    return element(0x0088, 0x0200, "SQ", item(body))


def chain(records):
    for a, b in zip(records, records[1:]):
        a.next = b


def main():
    path = sys.argv[1]
    series_count = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    images = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    root = "1.2.826.0.1.3680043.9.7778.1"
    patient = Record("PATIENT", [element(0x0008, 0x0005, "CS", "ISO_IR 100"), element(0x0010, 0x0010, "PN", "Bench^Dir"),
                                 element(0x0010, 0x0020, "LO", "BENCHDIR"), element(0x0010, 0x0030, "DA", "19600101"),
                                 element(0x0010, 0x0040, "CS", "F")])
    study = Record("STUDY", [element(0x0008, 0x0005, "CS", "ISO_IR 100"), element(0x0008, 0x0020, "DA", "20240312"),
                             element(0x0008, 0x0030, "TM", "101500"), element(0x0008, 0x0050, "SH", "ACC1"),
                             element(0x0008, 0x1030, "LO", "CT chest"), element(0x0020, 0x000D, "UI", root + ".1"),
                             element(0x0020, 0x0010, "SH", "1")])
    patient.lower = study
    order = [patient, study]
    series_records = []
    for s in range(1, series_count + 1):
        uid = "%s.1.%d" % (root, s)
        series = Record("SERIES", [element(0x0008, 0x0005, "CS", "ISO_IR 100"), element(0x0008, 0x0060, "CS", "CT"),
                                   element(0x0008, 0x103E, "LO", "Axial 2 mm"), element(0x0018, 0x5100, "CS", "HFS"),
                                   element(0x0020, 0x000E, "UI", uid), element(0x0020, 0x0011, "IS", str(s))])
        series_records.append(series)
        order.append(series)
        children = []
        for i in range(1, images + 1):
            fields = [element(0x0004, 0x1500, "CS", "BENCH\\ST1\\SE%d\\IM%04d" % (s, i)),
                      element(0x0004, 0x1510, "UI", "1.2.840.10008.5.1.4.1.1.2"),
                      element(0x0004, 0x1511, "UI", "%s.%d" % (uid, i)),
                      element(0x0004, 0x1512, "UI", "1.2.840.10008.1.2.1"),
                      element(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\AXIAL"),
                      element(0x0020, 0x0013, "IS", str(i)),
                      element(0x0020, 0x0032, "DS", "-179.2\\-179.2\\-%d.0" % (2 * (i - 1))),
                      element(0x0020, 0x0037, "DS", "1.0\\0.0\\0.0\\0.0\\1.0\\0.0"),
                      element(0x0028, 0x0008, "IS", "1")]
            children.append(Record("IMAGE", fields))
        stack = Record("PRIVATE", [element(0x0004, 0x1432, "UI", "1.3.51.99999.1.1.1"),
                                   element(0x0072, 0x0066, "LO", "stack-%d" % s),
                                   us(0x0072, 0x007A, *range(images)),
                                   element(0x0072, 0x007C, "SL", bytes(4 * images)), icon()])
        children.append(stack)
        chain(children)
        series.lower = children[0]
        order.extend(children)
    chain(series_records)
    study.lower = series_records[0]

    meta_body = element(0x0002, 0x0001, "OB", b"\0\1") + element(0x0002, 0x0002, "UI", "1.2.840.10008.1.3.10")
    meta_body += element(0x0002, 0x0003, "UI", root + ".99") + element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1")
    meta_body += element(0x0002, 0x0012, "UI", "2.25.40263187551.0.20041017") + element(0x0002, 0x0013, "SH", "ORN_V3")
    meta = ul(0x0002, 0x0000, len(meta_body)) + meta_body
    head = element(0x0004, 0x1130, "CS", "DFS_FSU_ORN")
    # Two passes: the sizes do not depend on the offsets' values.
    offsets = {}
    for _ in range(2):
        first = 132 + len(meta) + len(head) + 12 + 12 + 10 + 12
        def offset_of(r):
            return 0 if r is None else offsets.get(id(r), 0)
        at = first
        encoded = []
        for r in order:
            offsets[id(r)] = at
            b = r.encode(offset_of)
            encoded.append(b)
            at += len(b)
    items = b"".join(encoded)
    data = head + ul(0x0004, 0x1200, offsets[id(patient)]) + ul(0x0004, 0x1202, offsets[id(patient)])
    data += us(0x0004, 0x1212, 0) + element(0x0004, 0x1220, "SQ", items)
    assert 132 + len(meta) + len(data) - len(items) == first
    with open(path, "wb") as f:
        f.write(bytes(128) + b"DICM" + meta + data)


if __name__ == "__main__":
    main()
