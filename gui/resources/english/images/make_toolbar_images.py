#!/usr/bin/python3
"""Draws the main window's tool-bar pictures as 24-bit BMP files (TB_*.bmp).

Each picture is a 16 x 16 glyph (the stack menu's where one fits, else one drawn here) on a
magenta ground, its bottom-left pixel, which the tool bar draws transparent. TB_<name> is
30 x 30 with the glyph centred (the buttons of the top bar, 38 x 38); TB_<name>_S is the glyph
alone (the 24 x 24 buttons of the studies panel and the patient caption); _D is the grey
picture of a disabled button. GUI_MAIN_FORM.xml names them per button. Run it again after
changing a picture; the BMP files are committed.
"""
import os

from glyphs import (KEY, INK, RED, GREEN, GREY, WHITE, YELLOW, blank, put, line, lines, rect, circle, grey,
                    centred)
from make_images import write_bmp
import make_menu_images as menu


def arrow_glyph(left, bar):
    p = blank()
    for i in range(6):
        x = 5 + i if left else 10 - i
        line(p, x, 8 - i, x, 7 + i, INK)
    if bar:
        x = 3 if left else 12
        rect(p, x, 2, x + 1, 13, INK, INK)
    return p


def folder():
    p = blank()
    rect(p, 1, 4, 14, 13, INK, YELLOW)
    rect(p, 1, 2, 6, 4, INK, YELLOW)
    return p


def patients():
    p = blank()
    for y in (2, 7, 12):
        rect(p, 1, y, 3, y + 2, INK, INK)
        line(p, 5, y + 1, 14, y + 1, INK)
    return p


def question():
    p = blank()
    circle(p, 7.5, 7.5, 6.5, INK, WHITE)
    for x, y in ((6, 4), (7, 3), (8, 3), (9, 4), (9, 5), (8, 6), (7, 7), (7, 8)):
        put(p, x, y, INK)
    put(p, 7, 11, INK)
    return p


def minimize():
    p = blank()
    rect(p, 3, 11, 12, 12, INK, INK)
    return p


def close():
    p = blank()
    for d in (0, 1):
        lines(p, RED, (3 + d, 3, 12 + d, 12), (12 + d, 3, 3 + d, 12))
    return p


def protocol():
    p = blank()
    rect(p, 1, 1, 6, 6, INK, WHITE)
    rect(p, 9, 1, 14, 6, INK, GREEN)
    rect(p, 1, 9, 6, 14, INK, GREEN)
    rect(p, 9, 9, 14, 14, INK, WHITE)
    return p


def pin():
    p = blank()
    rect(p, 5, 1, 10, 7, INK, RED)
    lines(p, INK, (3, 8, 12, 8), (7, 9, 7, 14))
    return p


def sort():
    p = blank()
    lines(p, INK, (4, 1, 4, 14), (1, 11, 4, 14), (7, 11, 4, 14),
          (11, 1, 11, 14), (8, 4, 11, 1), (14, 4, 11, 1))
    return p


def icons():
    p = blank()
    for x, y in ((1, 1), (9, 1), (1, 9), (9, 9)):
        rect(p, x, y, x + 5, y + 5, INK, GREY)
    return p


def status():
    p = blank()
    circle(p, 7.5, 7.5, 6.5, INK, GREEN)
    lines(p, WHITE, (4, 8, 6, 10), (6, 10, 11, 5))
    return p


def keys():
    return menu.key()


GLYPHS = {
    "FILE": folder(), "FIRST": arrow_glyph(True, True), "PREV": arrow_glyph(True, False),
    "NEXT": arrow_glyph(False, False), "LAST": arrow_glyph(False, True), "PATIENTS": patients(),
    "ABOUT": question(), "MINIMIZE": minimize(), "CLOSE": close(), "HP": protocol(), "PIN": pin(),
    "SORT": sort(), "ICONS": icons(), "STATUS": status(), "KEYS": keys(), "MATRIX": menu.matrix(),
    "ZOOM": menu.zoom(), "VOI": menu.voi(), "PAN": menu.pan(), "NAVIGATOR": menu.series(),
    "MAGNIFIER": menu.lens(), "MEASUREMENT": menu.ruler(), "EDGE": menu.edge(), "LINK": menu.link(),
    "INVERSE": menu.inverse(), "PALETTE": menu.palette(), "TOOLS": menu.tools(), "PRINT": menu.printer(),
    "LOSSY": menu.lossy(),
}


# The glyphs that the 24 x 24 buttons use as well.
SMALL = {"FIRST", "PREV", "NEXT", "LAST", "PIN", "SORT", "ICONS", "ABOUT"}


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, glyph in GLYPHS.items():
        glyph[15][0] = KEY
        pictures = [("", centred(glyph, 30)), ("_D", centred(grey(glyph), 30))]
        if name in SMALL:
            pictures += [("_S", glyph), ("_SD", grey(glyph))]
        for suffix, picture in pictures:
            picture[len(picture) - 1][0] = KEY
            write_bmp(os.path.join(here, "TB_" + name + suffix + ".bmp"), picture)
    print("\n".join(sorted(GLYPHS)))
