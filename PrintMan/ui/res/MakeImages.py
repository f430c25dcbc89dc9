#!/usr/bin/python3
"""Draws the report designer's 16 x 16 tool-bar and menu images into this folder (standard
library only: a few raster primitives and a PNG writer)."""
import os
import struct
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
N = 16

BLACK = (0, 0, 0, 255)
GREY = (150, 150, 150, 255)
LIGHT = (205, 205, 205, 255)
RED = (210, 30, 30, 255)
GREEN = (30, 150, 40, 255)
BLUE = (30, 80, 190, 255)
PAPER = (255, 255, 255, 255)
GOLD = (230, 180, 40, 255)

# 5 x 7 glyphs, rows top to bottom.
GLYPHS = {
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "I": ["..###", "...#.", "...#.", "..#..", "..#..", ".#...", "###.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "0": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    ".": ["..", "..", "..", "..", "..", "##", "##"],
}


class Image:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * N for _ in range(N)]

    def dot(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.px[y][x] = c

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            self.hline(x0, x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def glyph(self, ch, x, y, c, bold=False):
        for j, row in enumerate(GLYPHS[ch]):
            for i, bit in enumerate(row):
                if bit == "#":
                    self.dot(x + i, y + j, c)
                    if bold:
                        self.dot(x + i + 1, y + j, c)

    def save(self, name):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(png)


DRAWN = []


def draw(name, body):
    img = Image()
    body(img)
    img.save(name)
    DRAWN.append((name, img))


def text_lines(img, widths, align, top=3, step=3):
    for k, w in enumerate(widths):
        x0 = 2 if align == "left" else (14 - w if align == "right" else 8 - w // 2)
        img.hline(x0, x0 + w - 1, top + k * step, BLACK)


def vertical(img, where):
    img.frame(1, 1, 14, 14, LIGHT)
    y = {"top": 3, "middle": 6, "bottom": 9}[where]
    img.hline(4, 11, y, BLACK)
    img.hline(4, 11, y + 3, BLACK)
    img.hline(1, 14, {"top": 1, "middle": 7, "bottom": 14}[where], BLUE)


def cells(img):
    img.frame(1, 1, 14, 14, LIGHT)
    img.hline(1, 14, 7, LIGHT)
    img.vline(7, 1, 14, LIGHT)


def border(sides, thick=False, double_bottom=False):
    def body(img):
        cells(img)
        if "all" in sides:
            img.hline(1, 14, 7, BLACK)
            img.vline(7, 1, 14, BLACK)
            sides.update({"top", "bottom", "left", "right"})
        if "top" in sides:
            img.hline(1, 14, 1, BLACK)
        if "bottom" in sides:
            img.hline(1, 14, 14, BLACK)
            if thick or double_bottom:
                img.hline(1, 14, 12 if double_bottom else 13, BLACK)
        if "left" in sides:
            img.vline(1, 1, 14, BLACK)
        if "right" in sides:
            img.vline(14, 1, 14, BLACK)
        if thick and sides >= {"top", "left", "right"}:
            img.hline(1, 14, 2, BLACK)
            img.vline(2, 1, 14, BLACK)
            img.vline(13, 1, 14, BLACK)
    return body


def grid_with(kind, colour):
    def body(img):
        img.fill(1, 1, 14, 14, PAPER)
        img.frame(1, 1, 14, 14, GREY)
        for k in (5, 10):
            img.hline(1, 14, k, GREY)
            img.vline(k, 1, 14, GREY)
        if kind == "row":
            img.fill(2, 6, 13, 9, colour)
        else:
            img.fill(6, 2, 9, 13, colour)
    return body


def plus(img, x, y, c):
    img.hline(x - 2, x + 2, y, c)
    img.vline(x, y - 2, y + 2, c)


def cylinder(img, x0, y0, x1, y1, c):
    img.fill(x0, y0 + 1, x1, y1, (240, 240, 250, 255))
    img.vline(x0, y0 + 1, y1 - 1, c)
    img.vline(x1, y0 + 1, y1 - 1, c)
    for y in (y0, y0 + 2, y1):
        img.hline(x0 + 1, x1 - 1, y, c)
    img.dot(x0, y0 + 1, c)
    img.dot(x1, y0 + 1, c)


def corners(img, x0, y0, x1, y1):
    img.hline(x0, x0 + 3, y0, RED)
    img.vline(x0, y0, y0 + 3, RED)
    img.hline(x1 - 3, x1, y1, RED)
    img.vline(x1, y1 - 3, y1, RED)


# -- Tool bar -------------------------------------------------------------------------------------
draw("FontBold", lambda i: i.glyph("B", 4, 4, BLACK, bold=True))
draw("FontItalic", lambda i: i.glyph("I", 5, 4, BLACK))
draw("FontUnder", lambda i: (i.glyph("U", 5, 3, BLACK), i.hline(4, 11, 12, BLACK)))
draw("TextLeft", lambda i: text_lines(i, [12, 8, 12, 6], "left"))
draw("TextMid", lambda i: text_lines(i, [12, 8, 12, 6], "center"))
draw("TextRight", lambda i: text_lines(i, [12, 8, 12, 6], "right"))
draw("TextTop", lambda i: vertical(i, "top"))
draw("TextCenter", lambda i: vertical(i, "middle"))
draw("TextBottom", lambda i: vertical(i, "bottom"))
draw("BorderBottom", border({"bottom"}))
draw("BorderTop", border({"top"}))
draw("BorderLeft", border({"left"}))
draw("BorderRight", border({"right"}))
draw("BorderNone", border(set()))
draw("BorderAll", border({"all"}))
draw("BorderOutside", border({"top", "bottom", "left", "right"}))
draw("BorderThickBox", border({"top", "bottom", "left", "right"}, thick=True))
draw("BorderDoubleBottom", border({"bottom"}, double_bottom=True))
draw("BorderThickBottom", border({"bottom"}, thick=True))
draw("BorderTopBottom", border({"top", "bottom"}))


def combine(i):
    i.frame(1, 3, 14, 12, BLACK)
    i.hline(3, 12, 7, BLUE)
    for k in (1, 2):
        i.vline(3 + k, 7 - k, 7 + k, BLUE)
        i.vline(12 - k, 7 - k, 7 + k, BLUE)


def wrap(i):
    i.hline(1, 13, 3, BLACK)
    i.hline(1, 8, 7, BLACK)
    i.vline(13, 3, 10, BLUE)
    i.hline(6, 13, 10, BLUE)
    i.line(6, 10, 8, 8, BLUE)
    i.line(6, 10, 8, 12, BLUE)
    i.hline(1, 4, 12, BLACK)


def decimals(sign):
    def body(i):
        i.glyph(".", 0, 7, BLACK)
        i.glyph("0", 3, 7, BLACK)
        if sign == "+":
            i.glyph("0", 8, 7, BLACK)
            plus(i, 12, 3, GREEN)
        else:
            i.hline(10, 14, 3, RED)
    return body


def data_bind(i):
    i.vline(2, 2, 13, RED)
    i.hline(2, 4, 2, RED)
    i.hline(2, 4, 13, RED)
    i.vline(13, 2, 13, RED)
    i.hline(11, 13, 2, RED)
    i.hline(11, 13, 13, RED)
    i.line(5, 5, 10, 10, BLACK)
    i.line(10, 5, 5, 10, BLACK)


def pick_list(i):
    i.fill(1, 2, 14, 13, PAPER)
    i.frame(1, 2, 14, 13, GREY)
    i.fill(10, 3, 13, 12, LIGHT)
    for k in range(2):
        i.hline(10 + k, 13 - k, 7 + k, BLACK)
    for y in (5, 8, 11):
        i.hline(3, 8, y, BLUE)


def macro(i):
    i.fill(2, 1, 13, 14, PAPER)
    i.frame(2, 1, 13, 14, GREY)
    i.glyph("M", 5, 4, BLUE)


def col_range(i):
    i.fill(1, 1, 14, 14, (255, 239, 223, 255))
    i.frame(1, 1, 14, 14, GREY)
    corners(i, 2, 2, 13, 13)


draw("Combine", combine)
draw("Wrap", wrap)
draw("AddDec", decimals("+"))
draw("DecDec", decimals("-"))
draw("DataBind", data_bind)
draw("PickList", pick_list)
draw("Macro", macro)
draw("ColRange", col_range)

# -- Menu (the template's image indexes) ----------------------------------------------------------


def fit_cols(i):
    i.frame(1, 4, 14, 11, GREY)
    i.vline(6, 4, 11, GREY)
    i.vline(10, 4, 11, GREY)
    i.hline(0, 15, 14, BLUE)
    i.line(0, 14, 2, 12, BLUE)
    i.line(15, 14, 13, 12, BLUE)


def save_as(i):
    i.fill(1, 1, 14, 14, BLUE)
    i.fill(4, 2, 11, 6, PAPER)
    i.fill(4, 9, 11, 14, LIGHT)
    i.vline(9, 3, 5, BLUE)


def load(i):
    i.fill(1, 5, 13, 13, GOLD)
    i.fill(1, 3, 6, 4, GOLD)
    i.frame(1, 5, 13, 13, (160, 110, 10, 255))
    i.line(9, 1, 12, 4, GREEN)
    i.line(12, 4, 15, 1, GREEN)


def data_source(i):
    cylinder(i, 3, 1, 12, 14, BLUE)


def number_format(i):
    i.glyph("0", 0, 4, BLACK)
    i.glyph(".", 5, 4, BLACK)
    i.glyph("0", 8, 4, BLACK)
    i.hline(0, 13, 13, BLUE)


def range_source(i):
    cylinder(i, 5, 3, 13, 14, BLUE)
    corners(i, 1, 1, 14, 14)


def row_col(kind, colour, add):
    base = grid_with(kind, colour)

    def body(i):
        base(i)
        if add:
            plus(i, 12, 12, GREEN)
        else:
            i.line(10, 10, 14, 14, RED)
            i.line(14, 10, 10, 14, RED)
    return body


draw("FitCols", fit_cols)
draw("SaveAs", save_as)
draw("InsertRow", row_col("row", (190, 235, 190, 255), True))
draw("DeleteRow", row_col("row", (245, 200, 200, 255), False))
draw("InsertCol", row_col("col", (190, 235, 190, 255), True))
draw("DeleteCol", row_col("col", (245, 200, 200, 255), False))
draw("Load", load)
draw("DataSource", data_source)
draw("NumberFormat", number_format)
draw("RangeSource", range_source)


# With a file name: also a contact sheet of every image, 6 times enlarged, to look at them.
if __name__ == "__main__" and len(sys.argv) > 1:
    scale, per_row = 6, 8
    cols = per_row * (N * scale + 8)
    rows = ((len(DRAWN) + per_row - 1) // per_row) * (N * scale + 8)
    sheet = [[(255, 255, 255, 255)] * cols for _ in range(rows)]
    for k, (_, img) in enumerate(DRAWN):
        ox, oy = (k % per_row) * (N * scale + 8) + 4, (k // per_row) * (N * scale + 8) + 4
        for y in range(N * scale):
            for x in range(N * scale):
                p = img.px[y // scale][x // scale]
                if p[3]:
                    sheet[oy + y][ox + x] = p
                elif (x // scale + y // scale) % 2:
                    sheet[oy + y][ox + x] = (235, 235, 235, 255)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in sheet)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(sys.argv[1], "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", cols, rows, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
