#!/usr/bin/python3
"""Checks a print manager PDF: argv[1] the PDF, argv[2] the folder of the secondary-capture
images, argv[3] columns, argv[4] rows. The PDF must have one page; its text names what the
images' files say (patient name, ID, birth date, study date, institution, each image number);
with the text blanked out, the pictures lie in the matrix (found as the non-white runs of
columns and rows), and each equals its image scaled to its box: at the centre of every block the
colour differs by at most 10 levels."""
import glob
import os
import subprocess
import sys
import tempfile

import numpy as np
import pydicom

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../tests/tools"))
from printed_page import blank_words, page_text, page_words, read_ppm, runs  # noqa: E402


def dicom_date(value):
    value = str(value)
    return "%s-%s-%s" % (value[:4], value[4:6], value[6:]) if len(value) == 8 else value


def texts_shown(pdf, folder, count):
    """Whether the page's text names the patient and study of the images and each image number."""
    text = " ".join(page_text(pdf).split())
    missing = []
    for i in range(count):
        ds = pydicom.dcmread(os.path.join(folder, "%08X" % i))
        name = ds.PatientName
        wanted = ["%s, %s" % (name.family_name, name.given_name), "ID: " + ds.PatientID,
                  "DOB: " + dicom_date(ds.PatientBirthDate), "Study date: " + dicom_date(ds.StudyDate),
                  str(ds.InstitutionName), "Image %d" % ds.InstanceNumber]
        missing += [w for w in wanted if w not in text and w not in missing]
    if missing:
        print("not on the page:", missing, "page text:", text)
    return not missing


def main():
    pdf, folder, columns, rows = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", "72", pdf, os.path.join(tmp, "page")], check=True)
        pages = sorted(glob.glob(os.path.join(tmp, "page*.ppm")))
        if len(pages) != 1:
            print("pages:", len(pages))
            return 1
        page = blank_words(read_ppm(pages[0]), page_words(pdf), 72).astype(int)
    if not texts_shown(pdf, folder, columns * rows):
        return 1
    ink = page.min(axis=2) < 235
    xs, ys = runs(ink.any(axis=0)), runs(ink.any(axis=1))
    if len(xs) != columns or len(ys) != rows:
        print("picture runs", xs, ys)
        return 1
    worst = 0
    for i in range(columns * rows):
        image = pydicom.dcmread(os.path.join(folder, "%08X" % i)).pixel_array.astype(int)
        (x0, x1), (y0, y1) = xs[i % columns], ys[i // columns]
        box = page[y0:y1, x0:x1]
        h, w = image.shape[:2]
        for by in range(4):
            for bx in range(4):
                sx, sy = (bx + 0.5) * w / 4, (by + 0.5) * h / 4
                px, py = int(sx * (x1 - x0) / w), int(sy * (y1 - y0) / h)
                diff = np.abs(box[py, px] - image[int(sy), int(sx)]).max()
                worst = max(worst, diff)
    print("worst difference", worst)
    return 0 if worst <= 10 else 1


sys.exit(main())
