#!/usr/bin/python3
"""Prints the record tree of a DICOMDIR as pydicom reads it, following the offsets from (0004,1200)
to the items at the file positions pydicom read them from, in the line format of
dicom_dump --fileset, so that the two can be compared. Exits with 1 when an offset names no item.
With --fileset the DICOMDIR must also load into pydicom's FileSet.
With --each DICOMDIR OUT [DICOMDIR OUT...] every DICOMDIR is read in this one process: its tree goes
to OUT, or what failed to OUT.err."""
import sys
import traceback

from pydicom import dcmread
from pydicom.fileset import FileSet

KEYS = [
    (0x00100020, "PatientID"), (0x00100010, "PatientName"), (0x0020000D, "StudyInstanceUID"),
    (0x0020000E, "SeriesInstanceUID"), (0x00080060, "Modality"), (0x00200011, "SeriesNumber"),
    (0x00041511, "SOPInstanceUID"), (0x00200013, "InstanceNumber"),
]


def text(value):
    if value is None:
        return ""
    if isinstance(value, (list, tuple)) or type(value).__name__ == "MultiValue":
        return "\\".join(str(v) for v in value).strip()
    return str(value).strip(" \0\t\r\n")


def write(record, level, out, items):
    line = " " * (2 * level) + text(record.DirectoryRecordType)
    for tag, name in KEYS:
        if tag in record:
            line += " %s=%s" % (name, text(record[tag].value))
    if 0x00041500 in record:
        line += " file=" + text(record[0x00041500].value)
    if 0x00720066 in record:
        indexes = record[0x0072007A].value if 0x0072007A in record else None
        # One index reads as a number, several as a list.
        count = 0 if indexes is None else 1 if isinstance(indexes, int) else len(indexes)
        if not isinstance(record[0x0072007A].value, (list, tuple)) and type(record[0x0072007A].value).__name__ != "MultiValue":
            count = 1 if record[0x0072007A].value is not None else 0
        line += " stack=%s images=%d" % (text(record[0x00720066].value), count)
    out.append(line)
    chain(record.OffsetOfReferencedLowerLevelDirectoryEntity, level + 1, out, items)


class NoItem(Exception):
    pass


def chain(offset, level, out, items):
    seen = set()
    while offset:
        if offset not in items or offset in seen:
            raise NoItem("offset %d names no item" % offset)
        seen.add(offset)
        record = items[offset]
        write(record, level, out, items)
        offset = record.OffsetOfTheNextDirectoryRecord


def tree(path, fileset):
    ds = dcmread(path)
    if fileset:
        FileSet(ds)
    items = {item.seq_item_tell: item for item in ds.DirectoryRecordSequence}
    out = []
    chain(ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity, 0, out, items)
    return "".join(line + "\n" for line in out)


def main():
    fileset = "--fileset" in sys.argv
    if "--each" not in sys.argv:
        try:
            sys.stdout.write(tree(sys.argv[1], fileset))
        except NoItem as e:
            sys.stderr.write("%s\n" % e)
            sys.exit(1)
        return
    pairs = sys.argv[sys.argv.index("--each") + 1:]
    failed = False
    for path, target in zip(pairs[0::2], pairs[1::2]):
        try:
            text = tree(path, fileset)
        except Exception as e:  # noqa: BLE001 - any failure is reported for its DICOMDIR
            failed = True
            detail = str(e) if isinstance(e, NoItem) else traceback.format_exc()
            with open(target + ".err", "w") as f:
                f.write(detail.rstrip("\n") + "\n")
            text = ""
        with open(target, "w") as f:
            f.write(text)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
