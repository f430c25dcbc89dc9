#!/usr/bin/python3
"""Draws the default OEM pictures the installation ships in share/: the program icon
"icon.ico" (16, 32 and 48 pixels) and the cover picture "fm.bmp" (start form and About box).
An OEM pack (OEM.PAK) with members of the same names takes their place. The same icon goes to
the desktops' icon theme as PNG files, share/icons/hicolor/<n>x<n>/apps/lumtrexprinter.png
(16 to 256 pixels), which the desktop entry names: up to 48 pixels the images of icon.ico
(48 drawn, smaller sizes scaled from it as icon.ico scales them), above it drawn at its size."""
from PIL import Image, ImageDraw, ImageFont
import os

here = os.path.dirname(os.path.abspath(__file__))
share = os.path.normpath(os.path.join(here, "..", "..", "..", "share"))
font_path = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
BLUE, DARK, WHITE = (33, 94, 170), (18, 52, 104), (255, 255, 255)


def font(size):
    return ImageFont.truetype(font_path, size)


def icon(size):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    r = max(2, size // 6)
    d.rounded_rectangle([0, 0, size - 1, size - 1], radius=r, fill=BLUE, outline=DARK)
    # A sheet with a table and the letter Z.
    m = size // 5
    d.rectangle([m, m, size - m - 1, size - m - 1], fill=WHITE)
    for k in range(1, 3):
        y = m + (size - 2 * m) * k // 3
        d.line([(m, y), (size - m - 1, y)], fill=BLUE, width=max(1, size // 24))
    d.line([(size // 2, m), (size // 2, size - m - 1)], fill=BLUE, width=max(1, size // 24))
    return image


def cover():
    w, h = 480, 300
    image = Image.new("RGB", (w, h), BLUE)
    d = ImageDraw.Draw(image)
    for y in range(h):
        t = y / (h - 1)
        c = tuple(round(a + (b - a) * t) for a, b in zip(BLUE, DARK))
        d.line([(0, y), (w, y)], fill=c)
    big = icon(96)
    image.paste(big, (36, 60), big)
    d.text((150, 78), "ZWQ电子工程造价", font=font(30), fill=WHITE)
    d.text((150, 122), "数据报表打印软件", font=font(30), fill=WHITE)
    d.line([(36, 190), (w - 36, 190)], fill=(120, 160, 215), width=1)
    d.text((36, 204), "四川省建设工程造价电子数据标准", font=font(16), fill=(200, 220, 245))
    return image


THEME_SIZES = (16, 22, 24, 32, 48, 64, 96, 128, 256)


def theme_icon(size, drawn48):
    if size > 48:
        return icon(size)
    image = drawn48.copy()
    # As the ICO writer scales its smaller images.
    image.thumbnail((size, size), Image.Resampling.LANCZOS, reducing_gap=None)
    return image


drawn48 = icon(48)
drawn48.save(os.path.join(share, "icon.ico"), sizes=[(16, 16), (32, 32), (48, 48)])
cover().save(os.path.join(share, "fm.bmp"))
for n in THEME_SIZES:
    folder = os.path.join(share, "icons", "hicolor", "%dx%d" % (n, n), "apps")
    os.makedirs(folder, exist_ok=True)
    theme_icon(n, drawn48).save(os.path.join(folder, "lumtrexprinter.png"))
