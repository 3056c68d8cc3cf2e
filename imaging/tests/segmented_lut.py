#!/usr/bin/python3
"""pydicom's expansion of segmented palette colour lookup table data, for the tests.
Usage: segmented_lut.py <B|H> <value>... : the data's values (bytes for 8-bit entries, words for
16-bit ones), in order. Prints the expanded table's entries, one line, blank-separated."""
import sys

from pydicom.pixel_data_handlers.util import _expand_segmented_lut


def main(args):
    kind, values = args[0], tuple(int(v) for v in args[1:])
    print(" ".join(str(v) for v in _expand_segmented_lut(values, "<" + str(len(values)) + kind)))


if __name__ == "__main__":
    main(sys.argv[1:])
