#!/usr/bin/env python3
"""Draws the news panel's pictures (badges, read-more and search box) as PNG files here.
Run from this folder: python3 make_pictures.py"""
import struct, zlib

def png(name, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    open(name, "wb").write(data)

DIGITS = {  # 3 x 5 glyphs
    "1": ["010", "110", "010", "010", "111"], "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "111", "001", "111"], "4": ["101", "101", "111", "001", "001"],
    "5": ["111", "100", "111", "001", "111"], "6": ["111", "100", "111", "101", "111"],
    "7": ["111", "001", "010", "010", "010"], "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"], "+": ["000", "010", "111", "010", "000"],
}

def glyph_at(text, x0, y0, scale, x, y):
    for i, ch in enumerate(text):
        gx, gy = (x - x0 - i * 4 * scale) // scale, (y - y0) // scale
        if 0 <= gx < 3 and 0 <= gy < 5 and x - x0 - i * 4 * scale >= 0 and y >= y0:
            if DIGITS[ch][gy][gx] == "1":
                return True
    return False

def badge(name, text):
    scale = 2 if len(text) == 1 else 1
    tw, th = (len(text) * 4 - 1) * scale, 5 * scale
    x0, y0 = (15 - tw) // 2, (15 - th) // 2
    def pixel(x, y):
        d = ((x - 7) ** 2 + (y - 7) ** 2) ** 0.5
        if d > 7.4:
            return (0, 0, 0, 0)
        if glyph_at(text, x0, y0, scale, x, y):
            return (255, 255, 255, 255)
        return (230, 60, 50, 255)
    png(name, 15, 15, pixel)

for n in range(1, 10):
    badge("PNG_%d.png" % n, str(n))
badge("PNG_9A.png", "9+")

def view(name, back, fore):
    def pixel(x, y):
        edge = x in (0, 71) or y in (0, 31)
        # a right-pointing double chevron in the middle
        for cx in (30, 38):
            if abs(y - 16) <= 6 and 0 <= (x - cx) - (6 - abs(y - 16)) <= 2:
                return fore
        return (200, 200, 200, 255) if edge else back
    png(name, 72, 32, pixel)

view("PNG_View.png", (255, 255, 255, 255), (136, 136, 136, 255))
view("PNG_ViewSel.png", (32, 32, 32, 255), (255, 255, 255, 255))

def search(name, button):
    def pixel(x, y):
        if x in (0, 221) or y in (0, 24):
            return (180, 190, 200, 255)
        if x > 190:
            d = ((x - 204) ** 2 + (y - 11) ** 2) ** 0.5
            if 4.0 <= d <= 5.6 or (x - 208 == y - 15 and 15 <= y <= 19) or (x - 209 == y - 15 and 15 <= y <= 19):
                return (255, 255, 255, 255) if button else (100, 110, 120, 255)
            return (64, 163, 240, 255) if button else (245, 247, 250, 255)
        return (255, 255, 255, 255)
    png(name, 222, 25, pixel)

search("PNG_Search.png", False)
search("PNG_SearchSel.png", True)
