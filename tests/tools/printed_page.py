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
