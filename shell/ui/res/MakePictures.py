#!/usr/bin/python3
"""Draws the main window's pictures (page bar, digits, open button, logo) into this folder."""
from PIL import Image, ImageDraw, ImageFont
import os

here = os.path.dirname(os.path.abspath(__file__))
font_path = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"


def font(size):
    return ImageFont.truetype(font_path, size)


STATES = {"": ((33, 94, 170), (255, 255, 255)), "_Hot": ((60, 130, 215), (255, 255, 255)),
          "_Press": ((250, 250, 250), (24, 78, 150)), "_Unable": ((33, 94, 170), (140, 165, 200))}
PAGES = {"PNG_Start": ("开始页", "home"), "PNG_ViewData": ("工程数据", "tree"),
         "PNG_ExportReport": ("导出报表", "print"), "PNG_News": ("资讯", "news")}


def glyph(d, kind, cx, cy, colour):
    if kind == "home":
        d.polygon([(cx - 12, cy), (cx, cy - 11), (cx + 12, cy)], outline=colour, width=2)
        d.rectangle([cx - 8, cy, cx + 8, cy + 11], outline=colour, width=2)
    elif kind == "tree":
        d.rectangle([cx - 11, cy - 10, cx - 3, cy - 4], outline=colour, width=2)
        d.rectangle([cx + 1, cy - 1, cx + 11, cy + 4], outline=colour, width=2)
        d.rectangle([cx + 1, cy + 7, cx + 11, cy + 12], outline=colour, width=2)
        d.line([(cx - 7, cy - 4), (cx - 7, cy + 10), (cx + 1, cy + 10)], fill=colour, width=2)
        d.line([(cx - 7, cy + 2), (cx + 1, cy + 2)], fill=colour, width=2)
    elif kind == "print":
        d.rectangle([cx - 12, cy - 3, cx + 12, cy + 7], outline=colour, width=2)
        d.rectangle([cx - 7, cy - 11, cx + 7, cy - 3], outline=colour, width=2)
        d.rectangle([cx - 7, cy + 4, cx + 7, cy + 12], outline=colour, width=2)
    else:
        d.rectangle([cx - 12, cy - 10, cx + 12, cy + 10], outline=colour, width=2)
        for k in range(3):
            d.line([(cx - 8, cy - 5 + 5 * k), (cx + 8, cy - 5 + 5 * k)], fill=colour, width=2)


for name, (caption, kind) in PAGES.items():
    for suffix, (back, fore) in STATES.items():
        if name == "PNG_Start" and suffix == "_Unable":
            continue
        img = Image.new("RGBA", (139, 63), back + (255,))
        d = ImageDraw.Draw(img)
        glyph(d, kind, 69, 20, fore)
        f = font(15)
        w = d.textlength(caption, font=f)
        d.text(((139 - w) / 2, 38), caption, font=f, fill=fore)
        img.save(os.path.join(here, name + suffix + ".png"))

for n in list(range(1, 10)) + ["9A"]:
    img = Image.new("RGBA", (18, 18), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([0, 0, 17, 17], fill=(230, 40, 40, 255))
    text = str(n) if n != "9A" else "9+"
    f = font(11 if n != "9A" else 9)
    w = d.textlength(text, font=f)
    d.text(((18 - w) / 2, 2), text, font=f, fill=(255, 255, 255))
    img.save(os.path.join(here, "PNG_%s.png" % n))

# The open button: normal, disabled, hot, pressed.
for idx, (back, fore) in enumerate([((33, 120, 210), (255, 255, 255)), ((190, 190, 190), (240, 240, 240)),
                                    ((55, 145, 235), (255, 255, 255)), ((20, 90, 170), (230, 230, 230))]):
    img = Image.new("RGBA", (240, 64), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 239, 63], radius=10, fill=back + (255,))
    d.rectangle([24, 20, 52, 44], outline=fore, width=3)
    d.line([(24, 26), (36, 26), (40, 20)], fill=fore, width=3)
    f = font(22)
    d.text((66, 18), "打开招标文件", font=f, fill=fore)
    img.save(os.path.join(here, "OpenFile%d.png" % idx))

logo = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
d = ImageDraw.Draw(logo)
d.rounded_rectangle([2, 2, 45, 45], radius=9, fill=(255, 255, 255, 255))
d.text((9, 6), "Z", font=font(32), fill=(33, 94, 170))
logo.save(os.path.join(here, "Logo.png"))
