#!/usr/bin/python3
"""pydicom_read.py DICOMDIR: reads a DICOMDIR with pydicom and touches every value of every
directory record, as a reader that opens it would (the peer of opening it as a file set)."""
import sys

import pydicom


def main():
    ds = pydicom.dcmread(sys.argv[1])
    values = 0
    for record in ds.DirectoryRecordSequence:
        for element in record:
            element.value
            values += 1
    print(values)


if __name__ == "__main__":
    main()
