#!/usr/bin/python3
"""Checks the composer's printed page, for run_composer.sh: argv[1] the PDF, argv[2] the folder of
the secondary-capture images, argv[3] columns, argv[4] rows. The page must carry the pictures in
the matrix (found as the non-white runs of columns and rows) with their corner notes: every
corner of every picture (a quarter of its height, half of its width) holds yellow text pixels,
which the test pictures cannot hold themselves (their red and green stay below 200). The middle
block rows, which no note reaches, keep the picture's colours (at most 10 levels off at the
centre of every block)."""
import os
import subprocess
import sys
import tempfile

import numpy as np
import pydicom

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../tests/tools"))
from printed_page import blank_words, page_text, page_words, read_ppm, runs  # noqa: E402

YELLOW_PIXELS = 30  # far fewer than one legible note leaves in a corner at 150 dpi


def main():
    pdf, folder, columns, rows = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", "150", "-singlefile", pdf, os.path.join(tmp, "page")], check=True)
        page = blank_words(read_ppm(os.path.join(tmp, "page.ppm")), page_words(pdf), 150).astype(int)
    # The page names the patient and each picture's number, as the images' files give them.
    text = " ".join(page_text(pdf).split())
    first = pydicom.dcmread(os.path.join(folder, "%08X" % 0))
    wanted = ["ID: " + first.PatientID, str(first.InstitutionName)]
    wanted += ["Image %d" % pydicom.dcmread(os.path.join(folder, "%08X" % i)).InstanceNumber
               for i in range(columns * rows)]
    missing = [w for w in wanted if w not in text]
    if missing:
        print("not on the page:", missing, "page text:", text)
        return 1
    ink = page.min(axis=2) < 235
    xs, ys = runs(ink.any(axis=0)), runs(ink.any(axis=1))
    if len(xs) != columns or len(ys) != rows:
        print("picture runs", xs, ys)
        return 1
    # Yellow, also where the text's edge blends into the picture; not the white page.
    yellow = (page[:, :, 0] >= 200) & (page[:, :, 1] >= 200) & (page[:, :, 2] <= 150)
    failures = 0
    for i in range(columns * rows):
        image = pydicom.dcmread(os.path.join(folder, "%08X" % i)).pixel_array.astype(int)
        (x0, x1), (y0, y1) = xs[i % columns], ys[i // columns]
        # Corners, kept 2 pixels off the picture's edge where smoothing meets the white page.
        width, height = x1 - x0, y1 - y0
        counts = []
        for top in (True, False):
            for left in (True, False):
                cx0, cx1 = (x0 + 2, x0 + width // 2) if left else (x0 + width // 2, x1 - 2)
                cy0, cy1 = (y0 + 2, y0 + height // 4) if top else (y1 - height // 4, y1 - 2)
                counts.append(int(yellow[cy0:cy1, cx0:cx1].sum()))
        worst = 0
        h, w = image.shape[:2]
        for by in (1, 2):
            for bx in range(4):
                sx, sy = (bx + 0.5) * w / 4, (by + 0.5) * h / 4
                px, py = x0 + int(sx * width / w), y0 + int(sy * height / h)
                worst = max(worst, int(np.abs(page[py, px] - image[int(sy), int(sx)]).max()))
        ok = min(counts) >= YELLOW_PIXELS and worst <= 10
        failures += not ok
        print("picture %d: yellow pixels in the corners (tl, tr, bl, br) %s, worst colour difference %d%s"
              % (i + 1, counts, worst, "" if ok else " - FAILED"))
    return 1 if failures else 0


sys.exit(main())
