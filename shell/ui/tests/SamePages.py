#!/usr/bin/python3
"""Compares the pages of two PDF files as a reader sees them: the same number of pages, each
page of the same size, and the same words at the same places (pdftotext -bbox, within half a
point), so a report printed to a file is checked against the same reports exported to PDF.
Every page number line («第x页 共y页») must sit in the bottom tenth of its page, centred.
With --copies N the second file holds the first N times over, one copy after the other.
With --png FOLDER the first pages of the second file are saved there as PNG files for a look.
Prints one line per difference (at most 20) and exits 1 when there is one.

    SamePages.py EXPECTED.pdf ACTUAL.pdf [--copies N] [--png FOLDER]
"""
import html
import os
import re
import subprocess
import sys
import tempfile

TOLERANCE = 0.5  # points
FOOTER = re.compile(r"^第\d+页$")


def pages_of(path):
    """[(width, height, [(text, xMin, yMin, xMax, yMax)])] of every page."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "words.html")
        subprocess.run(["pdftotext", "-bbox", path, out], check=True)
        text = open(out, encoding="utf-8").read()
    pages = []
    for m in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', text, re.S):
        words = [(html.unescape(w[4]), float(w[0]), float(w[1]), float(w[2]), float(w[3]))
                 for w in re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>',
                                     m.group(3))]
        pages.append((float(m.group(1)), float(m.group(2)), words))
    return pages


def main():
    args = sys.argv[1:]
    copies, png = 1, None
    if "--copies" in args:
        i = args.index("--copies")
        copies = int(args[i + 1])
        del args[i:i + 2]
    if "--png" in args:
        i = args.index("--png")
        png = args[i + 1]
        del args[i:i + 2]
    expected_file, actual_file = args
    expected, actual = pages_of(expected_file) * copies, pages_of(actual_file)
    faults = []
    if len(expected) != len(actual):
        faults.append("%d pages, expected %d" % (len(actual), len(expected)))
    for n, (e, a) in enumerate(zip(expected, actual), 1):
        if abs(e[0] - a[0]) > TOLERANCE or abs(e[1] - a[1]) > TOLERANCE:
            faults.append("page %d: %.1f x %.1f pt, expected %.1f x %.1f" % (n, a[0], a[1], e[0], e[1]))
            continue
        if [w[0] for w in e[2]] != [w[0] for w in a[2]]:
            faults.append("page %d: the words differ: %s ... against %s ..." %
                          (n, " ".join(w[0] for w in a[2][:12]), " ".join(w[0] for w in e[2][:12])))
            continue
        for we, wa in zip(e[2], a[2]):
            if any(abs(x - y) > TOLERANCE for x, y in zip(we[1:], wa[1:])):
                faults.append("page %d: «%s» at (%.1f, %.1f), expected (%.1f, %.1f)" % (n, wa[0], wa[1], wa[2], we[1], we[2]))
                break
        width, height = a[0], a[1]
        for w in a[2]:
            if FOOTER.match(w[0]):
                centre = (w[1] + w[3]) / 2
                if w[2] < 0.9 * height or abs(centre - width / 2) > 0.25 * width:
                    faults.append("page %d: «%s» at (%.1f, %.1f) of a page of %.1f x %.1f" % (n, w[0], w[1], w[2], width, height))
    for fault in faults[:20]:
        print(fault)
    landscape = sum(1 for p in actual if p[0] > p[1])
    print("%d pages, %d landscape" % (len(actual), landscape))
    if png:
        os.makedirs(png, exist_ok=True)
        base = os.path.join(png, os.path.splitext(os.path.basename(actual_file))[0])
        subprocess.run(["pdftoppm", "-r", "50", "-png", "-f", "1", "-l", "4", actual_file, base], check=True)
    sys.exit(1 if faults else 0)


main()
