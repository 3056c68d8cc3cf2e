#!/usr/bin/python3
"""Draws the tool pictures of the stack window, the DICOM info panel and the study box as 24-bit
BMP files.

TOOL_<name> is a 16 x 16 glyph (the pictures of 24 x 24 buttons) on a magenta ground, its
bottom-left pixel, which the tool bar draws transparent; TOOL_<name>_D is the grey picture of a
disabled button. HEADER_<name> (22 x 10, with _D) are the two buttons of the stack window's
15-pixel header. GUI_STACK_FRAME.xml, GUI_DICOMINFO_FRAME.xml and GUI_STUDY_BOX.xml name them
per button. Run it again after changing a picture; the BMP files are committed.
"""
import os

from glyphs import KEY, INK, RED, GREEN, GREY, WHITE, YELLOW, blank, put, line, lines, rect, circle, grey
from make_images import write_bmp
import make_menu_images as menu
import make_toolbar_images as bar

BLUE = (40, 110, 220)


def menu_bars():
    p = blank()
    for y in (3, 7, 11):
        rect(p, 2, y, 13, y + 1, INK, INK)
    return p


def position():
    p = blank()
    circle(p, 7.5, 7.5, 5, INK)
    lines(p, RED, (7, 0, 7, 15), (8, 0, 8, 15), (0, 7, 15, 7), (0, 8, 15, 8))
    return p


def blending():
    p = blank()
    circle(p, 5.5, 7.5, 4.5, INK, (120, 170, 240))
    for y in range(16):
        for x in range(16):
            if (x - 10) ** 2 + (y - 7.5) ** 2 < 4.5 ** 2:
                put(p, x, y, (230, 140, 60) if (x - 5.5) ** 2 + (y - 7.5) ** 2 >= 4.5 ** 2 else (170, 120, 150))
    circle(p, 10, 7.5, 4.5, INK)
    return p


def reset():
    p = menu.rotate(True)
    rect(p, 6, 6, 9, 9, INK, INK)
    return p


def info():
    p = blank()
    circle(p, 7.5, 7.5, 6.5, INK, BLUE)
    rect(p, 7, 3, 8, 4, WHITE, WHITE)
    rect(p, 7, 6, 8, 11, WHITE, WHITE)
    line(p, 6, 11, 9, 11, WHITE)
    return p


def film_print():
    p = menu.printer()
    rect(p, 9, 0, 15, 7, INK, (40, 40, 40))
    rect(p, 11, 2, 13, 5, WHITE, WHITE)
    return p


def key_add():
    p = menu.key()
    lines(p, GREEN, (12, 10, 12, 15), (10, 12, 14, 12), (11, 10, 11, 15), (10, 13, 14, 13))
    return p


def film():
    p = blank()
    rect(p, 1, 2, 14, 13, INK, (40, 40, 40))
    for x in (3, 6, 9, 12):
        put(p, x, 3, WHITE)
        put(p, x, 12, WHITE)
    rect(p, 3, 5, 7, 10, WHITE, (150, 190, 240))
    rect(p, 8, 5, 12, 10, WHITE, (150, 190, 240))
    return p


def picture():
    p = blank()
    rect(p, 1, 2, 14, 13, INK, (200, 230, 255))
    for x in range(2, 14):
        top = 12 - min(abs(x - 6), 4) if x < 10 else 12 - min(abs(x - 11), 2)
        for y in range(max(12 - (6 - abs(x - 6)), top), 13):
            put(p, x, y, GREEN)
    circle(p, 11, 5, 1.5, YELLOW, YELLOW)
    return p


def tag_table():
    p = blank()
    rect(p, 1, 1, 14, 14, INK, WHITE)
    rect(p, 2, 2, 13, 4, INK, BLUE)
    for y in (7, 10):
        line(p, 1, y, 14, y, INK)
    line(p, 6, 1, 6, 14, INK)
    return p


def double_arrow(left):
    p = blank()
    for o in (0, 5):
        for i in range(5):
            x = 2 + o + i if left else 13 - o - i
            line(p, x, 8 - i, x, 7 + i, INK)
    return p


def triangle(left, colour):
    p = blank()
    for i in range(9):
        x = 12 - i if left else 3 + i
        h = 6 - (i * 6) // 9
        line(p, x, 8 - h, x, 7 + h, colour)
    return p


def stop():
    p = blank()
    rect(p, 3, 3, 12, 12, INK, RED)
    return p


def loop():
    p = blank()
    for x in range(3, 13):
        put(p, x, 3, INK)
        put(p, x, 12, INK)
    lines(p, INK, (2, 4, 2, 11), (13, 4, 13, 11))
    lines(p, GREEN, (10, 1, 12, 3), (10, 5, 12, 3), (5, 10, 3, 12), (5, 14, 3, 12))
    return p


def search():
    p = menu.zoom(False)
    lines(p, GREEN, (3, 6, 8, 6), (6, 4, 8, 6), (6, 8, 8, 6))
    return p


def copy():
    p = blank()
    rect(p, 1, 1, 9, 11, INK, WHITE)
    rect(p, 5, 4, 14, 14, INK, WHITE)
    for y in (7, 9, 11):
        line(p, 7, y, 12, y, GREY)
    return p


def expand():
    p = blank()
    rect(p, 1, 1, 14, 14, INK, WHITE)
    rect(p, 1, 1, 14, 3, INK, BLUE)
    lines(p, INK, (7, 5, 7, 12), (8, 5, 8, 12), (7, 5, 4, 8), (8, 5, 11, 8))
    return p


def dock():
    p = blank()
    rect(p, 1, 1, 14, 14, INK, WHITE)
    rect(p, 1, 10, 14, 14, INK, BLUE)
    lines(p, INK, (7, 2, 7, 8), (8, 2, 8, 8), (7, 8, 4, 5), (8, 8, 11, 5))
    return p


def attachment():
    p = blank()
    rect(p, 3, 1, 12, 14, INK, WHITE)
    for y in (4, 7, 10):
        line(p, 5, y, 10, y, GREY)
    lines(p, GREY, (13, 0, 13, 9), (13, 9, 11, 11), (11, 11, 10, 9), (10, 9, 10, 3))
    return p


def sort_arrow(up):
    p = blank()
    lines(p, INK, (7, 1, 7, 14), (8, 1, 8, 14))
    for i in range(5):
        y = 1 + i if up else 14 - i
        line(p, 7 - i, y, 8 + i, y, INK)
    return p


def collapsed():
    p = blank()
    rect(p, 1, 1, 14, 14, INK, WHITE)
    for i in range(4):
        line(p, 5 + i, 6 + i, 10 - i, 6 + i, INK)
    return p


def expanded():
    p = blank()
    rect(p, 1, 1, 14, 14, INK, WHITE)
    for i in range(4):
        line(p, 5 + i, 9 - i, 10 - i, 9 - i, INK)
    return p


TOOLS = {
    # Stack window: tool bar, pins, navigator and cine.
    "MENU": menu_bars(), "MATRIX": menu.matrix(), "LINK": menu.link(), "ZOOM": menu.zoom(), "VOI": menu.voi(),
    "PAN": menu.pan(), "NAVIGATOR": menu.series(), "MAGNIFIER": menu.lens(), "MEASUREMENT": menu.ruler(),
    "EDGE": menu.edge(), "POSITION": position(), "THICKNESS": menu.sizes(), "SLAB": menu.angle(True),
    "BLENDING": blending(), "INVERSE": menu.inverse(), "PALETTE": menu.palette(), "RESET": reset(),
    "ROTLEFT": menu.rotate(True), "ROTRIGHT": menu.rotate(False), "FLIPH": menu.flip(True),
    "FLIPV": menu.flip(False), "MPR": menu.mpr(), "PS": menu.states(), "INFO": info(), "PRINT": menu.printer(),
    "DICOMPRINT": film_print(), "KEYADD": key_add(), "AVI": film(), "BMP": picture(), "TAGS": tag_table(),
    "PIN": bar.pin(), "PINNED": bar.pin(), "FIRST": bar.arrow_glyph(True, True),
    "PREV": bar.arrow_glyph(True, False), "PREVPAGE": double_arrow(True), "NEXT": bar.arrow_glyph(False, False),
    "NEXTPAGE": double_arrow(False), "LAST": bar.arrow_glyph(False, True), "FORWARD": triangle(False, GREEN),
    "BACK": triangle(True, GREEN), "STOP": stop(), "LOOP": loop(),
    # DICOM info panel.
    "SEARCH": search(), "COPY": copy(), "EXPAND": expand(), "DOCK": dock(), "CLOSE": bar.close(),
    # Study box.
    "ATTACHMENT": attachment(), "KEYS": menu.key(), "LOSSY": menu.lossy(), "SORTFORWARD": sort_arrow(False),
    "SORTBACK": sort_arrow(True), "COLLAPSED": collapsed(), "EXPANDED": expanded(),
}
# A pinned pin stands upright and green.
for _y in range(16):
    for _x in range(16):
        if TOOLS["PINNED"][_y][_x] == RED:
            TOOLS["PINNED"][_y][_x] = GREEN


def header(kind):
    """A 22 x 10 header picture: a window frame (maximize), two (restore) or a cross (close)."""
    p = [[KEY for _ in range(22)] for _ in range(10)]

    def box(x0, y0, x1, y1):
        for x in range(x0, x1 + 1):
            p[y0][x] = p[y0 + 1][x] = p[y1][x] = WHITE
        for y in range(y0, y1 + 1):
            p[y][x0] = p[y][x1] = WHITE

    if kind == "MAXIMIZE":
        box(6, 1, 15, 8)
    elif kind == "RESTORE":
        box(9, 0, 16, 5)
        box(5, 3, 12, 8)
        for y in range(5, 8):
            for x in range(6, 12):
                p[y][x] = (48, 48, 48)
    else:
        for i in range(8):
            for d in (0, 1):
                p[1 + i][7 + i + d] = WHITE
                p[8 - i][7 + i + d] = WHITE
    return p


HEADERS = {name: header(name) for name in ("MAXIMIZE", "RESTORE", "CLOSE")}


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for prefix, pictures in (("TOOL_", TOOLS), ("HEADER_", HEADERS)):
        for name, glyph in pictures.items():
            for suffix, picture in (("", glyph), ("_D", grey(glyph))):
                picture[len(picture) - 1][0] = KEY
                write_bmp(os.path.join(here, prefix + name + suffix + ".bmp"), picture)
    print("\n".join(sorted(TOOLS)) + "\n" + "\n".join(sorted(HEADERS)))
