#!/usr/bin/python3
"""make_ct300.py FOLDER: the first series of tests/tools/make_viewer_fileset.py --bench alone
(one patient, one study, 300 CT images of 512 x 512, 2 mm apart: a volume of 300 x 512 x 512)
written into FOLDER, with two marks that make every picture differ from the one before for a
screen sampler (the phantom's sphere grows by a third of a pixel a slice, which it may miss):
- each slice's index in binary as a row of nine 16 x 16 blocks (1000 HU for a one) above the
  lungs: stepping through the stack changes at least one whole block;
- a band between the lungs (columns 236 to 275, rows 140 to 399) whose value rises by 1.5 HU
  a row from -150 HU, the same in every slice: a coronal reconstruction moved by a row, plain
  or as a slab's maximum, changes its grey by about a level of the CT window (W 400).
Build its DICOMDIR afterwards with `dicom_dump --build FOLDER`."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "tools"))
import make_viewer_fileset as fileset  # noqa: E402


class MarkedPhantom(fileset.Phantom):
    def __init__(self, size):
        super().__init__(size)
        rows = np.arange(140, 400)
        self.base[140:400, 236:276] = (-150 + (rows - 140) * 1.5).astype(np.int16)[:, None]

    def slice(self, i, count):
        img = super().slice(i, count)
        for bit in range(9):
            if (i >> bit) & 1:
                x = 184 + 16 * (8 - bit)
                img[108:124, x:x + 16] = 1000
        return img


if len(sys.argv) != 2:
    sys.exit(__doc__)
fileset.Phantom = MarkedPhantom
patient = {"n": 1, "name": "Bench^Chest", "id": "BENCH1", "birth": "19600101", "sex": "F"}
study = {"n": 1, "description": "CT chest"}
fileset.ct_series(sys.argv[1], patient, study, {"n": 1, "description": "Axial 2 mm"}, 300)
