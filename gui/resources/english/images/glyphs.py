"""The drawing helpers of the 16 x 16 picture scripts (make_menu_images.py,
make_toolbar_images.py): the colours, a blank glyph on the transparent magenta ground,
pixels, lines, rectangles and circles clipped to the glyph, the grey picture of a disabled
button and a glyph centred on a larger ground. A picture is a list of rows of (R, G, B).
"""
import math

KEY = (255, 0, 255)
INK = (32, 56, 110)
RED = (200, 40, 40)
GREEN = (30, 140, 60)
GREY = (120, 120, 120)
WHITE = (255, 255, 255)
YELLOW = (230, 180, 20)


def blank():
    return [[KEY for _ in range(16)] for _ in range(16)]


def put(p, x, y, c):
    if 0 <= x < 16 and 0 <= y < 16:
        p[y][x] = c


def line(p, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        put(p, round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)


def lines(p, c, *segments):
    """Draws each (x0, y0, x1, y1) of `segments` in turn in colour `c`."""
    for x0, y0, x1, y1 in segments:
        line(p, x0, y0, x1, y1, c)


def rect(p, x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                put(p, x, y, c)
            elif fill:
                put(p, x, y, fill)


def circle(p, cx, cy, r, c, fill=None):
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) < 0.6:
                put(p, x, y, c)
            elif fill and d < r:
                put(p, x, y, fill)


def grey(p):
    out = []
    for row in p:
        out.append([c if c == KEY else (lambda g: (g, g, g))(int(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]) // 2 + 110)
                    for c in row])
    return out


def centred(p, size):
    out = [[KEY for _ in range(size)] for _ in range(size)]
    o = (size - 16) // 2
    for y in range(16):
        for x in range(16):
            out[o + y][o + x] = p[y][x]
    return out
