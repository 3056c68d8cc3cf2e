#!/usr/bin/python3
"""Writes a folder for the hanging-protocol end-to-end test and benchmark:

  make_hp_fileset.py FOLDER N          patient N: a current CT (2024) and a prior CT (2022),
                                       one series of 12 slices 256x256 each
  make_hp_fileset.py FOLDER N --eight  patient N: a current CT of 8 series of 12 slices
                                       256x256 and a prior CT of one series
  make_hp_fileset.py FOLDER N --single patient N: the current CT alone (one study, one stack)

The prior's pictures carry a bright square in their upper left corner, so a screenshot tells
the two studies apart. Build the DICOMDIR afterwards with `dicom_dump --build FOLDER`."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../tests/tools"))
import make_viewer_fileset as viewer  # noqa: E402


class PriorPhantom(viewer.Phantom):
    """The same section with a bright square marker in the upper left corner."""

    def slice(self, i, count):
        img = super().slice(i, count)
        s = self.size
        img[s // 10:s // 5, s // 10:s // 5] = 1000
        return img


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder, n = sys.argv[1], int(sys.argv[2])
    viewer.ROOT = "1.2.826.0.1.3680043.9.7779.%d" % n
    patient = {"n": n, "name": "Hanging^Case%d" % n, "id": "HP%04d" % n, "birth": "19610305", "sex": "M"}
    current = {"n": 1, "description": "CT chest follow-up"}
    prior = {"n": 2, "description": "CT chest"}
    series = 8 if "--eight" in sys.argv else 1
    for k in range(series):
        viewer.ct_series(folder, patient, current, {"n": k + 1, "description": "Axial %d" % (k + 1)}, 12,
                         size=256, date="20240502", time="090000")
    if "--single" in sys.argv:
        return
    viewer.Phantom = PriorPhantom
    viewer.ct_series(folder, patient, prior, {"n": 1, "description": "Axial 1"}, 12, size=256,
                     date="20220301", time="143000")


if __name__ == "__main__":
    main()
