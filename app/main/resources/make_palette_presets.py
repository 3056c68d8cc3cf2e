#!/usr/bin/python3
"""Writes PaletteColorPresets.ini: the standard colour palettes (Hot Iron, PET, Hot Metal Blue,
PET 20 Step, Spring, Summer, Fall, Winter) as the program reads them, one section per palette,
each channel as 256 bytes in two upper-case hexadecimal digits per byte.

The tables come from the palette files that pydicom bundles (pydicom/data/palettes), read by
file (pydicom 2.3 maps the names FALL and WINTER to each other's table), expanded
(the seasons are stored segmented) by pydicom itself. Run by hand; the output is committed."""
import os
import warnings

import numpy as np
import pydicom
from pydicom.pixel_data_handlers.util import apply_color_lut

HERE = os.path.dirname(os.path.abspath(__file__))
PALETTES = [("Hot Iron", "hotiron.dcm"), ("PET", "pet.dcm"), ("Hot Metal Blue", "hotmetalblue.dcm"),
            ("PET 20 Step", "pet20step.dcm"), ("Spring", "spring.dcm"), ("Summer", "summer.dcm"),
            ("Fall", "fall.dcm"), ("Winter", "winter.dcm")]


def channels(name, file_name):
    path = os.path.join(os.path.dirname(pydicom.__file__), "data", "palettes", file_name)
    ds = pydicom.dcmread(path)
    if not str(ds.ContentLabel).replace("_", " ").upper().startswith(name.upper()):
        raise SystemExit(f"{file_name}: holds {ds.ContentLabel}, not {name}")
    rgb = apply_color_lut(np.arange(256, dtype=np.uint8), ds)
    if rgb.shape != (256, 3) or rgb.max() > 255:
        raise SystemExit(f"{file_name}: not a 256-entry 8-bit palette")
    return [bytes(int(v) for v in rgb[:, c]) for c in range(3)]


def main():
    warnings.simplefilter("ignore")
    lines = []
    for name, file_name in PALETTES:
        red, green, blue = channels(name, file_name)
        lines += [f"[{name}]", "R-Channel-Data=" + red.hex().upper(), "G-Channel-Data=" + green.hex().upper(),
                  "B-Channel-Data=" + blue.hex().upper(), ""]
    with open(os.path.join(HERE, "PaletteColorPresets.ini"), "w", newline="\r\n") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
