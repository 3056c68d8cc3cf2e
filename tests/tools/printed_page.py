"""Reading a printed page for the print checks: a page rendered by pdftoppm as a PPM, and the
pictures on it found as the runs of columns and rows that hold ink."""
import numpy as np


def read_ppm(path):
    """The pixels of a binary PPM (P6) as an array of rows of RGB triples."""
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P6", parts[0]
    width, height = int(parts[1]), int(parts[2])
    return np.frombuffer(parts[4][: width * height * 3], dtype=np.uint8).reshape(height, width, 3)


def runs(mask):
    """The (start, end) pairs of the runs of true values in a sequence."""
    out, start = [], None
    for i, v in enumerate(mask):
        if v and start is None:
            start = i
        if not v and start is not None:
            out.append((start, i))
            start = None
    if start is not None:
        out.append((start, len(mask)))
    return out


def page_words(pdf):
    """The words of a PDF's first page with their boxes in points: (text, x0, y0, x1, y1)."""
    import html
    import re
    import subprocess

    out = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"], check=True,
                         capture_output=True, text=True).stdout
    pattern = r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>'
    return [(html.unescape(m[4]), float(m[0]), float(m[1]), float(m[2]), float(m[3]))
            for m in re.findall(pattern, out)]


def page_text(pdf):
    """The text of a PDF's pages as pdftotext reads it."""
    import subprocess

    return subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout


def blank_words(page, words, dpi):
    """The page (rendered at dpi) with the boxes of its words painted white, so that only the
    pictures hold ink."""
    page = page.copy()
    scale = dpi / 72.0
    for _, x0, y0, x1, y1 in words:
        page[max(0, int(y0 * scale) - 2):int(y1 * scale) + 3, max(0, int(x0 * scale) - 2):int(x1 * scale) + 3] = 255
    return page
