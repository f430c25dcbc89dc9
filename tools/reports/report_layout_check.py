#!/usr/bin/python3
"""Reads the pages of exported reports back as a reader sees them: the words with their boxes
(pdftotext -bbox) and the ruled lines each page draws (its content streams, read with qpdf), and
checks that

- no two words overlap (lines of a wrapped text stand at least their type's height apart: boxes
  may share the few per cent pdftotext gives them above and below the glyphs);
- every word stands inside the page's margins (the report set's 1.5 cm left, right and top, 2 cm
  at the foot, where only the page's number «第1页 共3页» stands);
- no word crosses a ruled line: a column's side through a word is a text passing its cell, a
  row's rule through it a text taller than its row;
- no word stands past the rule it is written on (a name on a cover's underline longer than the
  line).

    report_layout_check.py PDF [PDF ...]

Prints one line per fault (at most 40 a file, then how many more) and exits 1 when there is one.
"""
import base64
import html
import json
import re
import subprocess
import sys
from collections import namedtuple

CM = 72 / 2.54
MARGINS = (1.5 * CM, 1.5 * CM, 1.5 * CM, 2.0 * CM)  # left, top, right, bottom
# pdftotext's box of a word is its type size times the font's ascent and descent, a little
# taller than the glyphs: two lines a type's height apart share this much of their boxes.
BOX_SLACK = 0.06

# The words of the page's number, which stands in the margin at its foot.
PAGE_NUMBER = re.compile(r"[第共]\d+页")

Word = namedtuple("Word", "x0 y0 x1 y1 text")
Rule = namedtuple("Rule", "x0 y0 x1 y1")  # a horizontal (y0 == y1) or vertical (x0 == x1) line


def page_words(pdf):
    """The words of every page: a list per page, with the page's size."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, stdout=subprocess.PIPE).stdout.decode()
    pages = []
    for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', out, re.S):
        words = [Word(float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)),
                      html.unescape(m.group(5)))
                 for m in re.finditer(r'<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">'
                                      r'([^<]*)</word>', page.group(3))]
        pages.append((float(page.group(1)), float(page.group(2)), words))
    return pages


# The tokens of a content stream: strings and other operands, numbers (group 1), operators
# (group 2).
TOKEN = re.compile(rb"\((?:\\.|[^\\)])*\)|<<|>>|<[0-9A-Fa-f\s]*>|\[|\]|/[^\s/\[\]()<>{}]*|"
                   rb"([-+]?(?:\d+\.?\d*|\.\d+))|([A-Za-z'\"*]+)|\S")


def mul(a, b):
    """The product of two PDF matrices (a then b)."""
    return (a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5])


def stroked_lines(data, height):
    """The straight horizontal and vertical lines a content stream strokes, in the page's
    coordinates from its top left (as pdftotext gives the words)."""
    ctm, stack, path, point, rules = (1, 0, 0, 1, 0, 0), [], [], None, []
    operands = []

    def at(x, y):
        return (ctm[0] * x + ctm[2] * y + ctm[4], height - (ctm[1] * x + ctm[3] * y + ctm[5]))
    for m in TOKEN.finditer(data):
        number, name = m.group(1, 2)
        if number is not None:
            operands.append(float(number))
            continue
        if name is None:
            operands.append(None)
            continue
        op, nums = name.decode(), operands
        operands = []
        if op == "q":
            stack.append(ctm)
        elif op == "Q":
            ctm = stack.pop() if stack else ctm
        elif op == "cm" and len(nums) >= 6:
            ctm = mul(tuple(nums[-6:]), ctm)
        elif op == "m" and len(nums) >= 2:
            point = at(*nums[-2:])
        elif op == "l" and len(nums) >= 2 and point:
            nxt = at(*nums[-2:])
            path.append((point, nxt))
            point = nxt
        elif op == "re" and len(nums) >= 4:
            x, y, w, h = nums[-4:]
            corners = [at(x, y), at(x + w, y), at(x + w, y + h), at(x, y + h)]
            path += [(corners[i], corners[(i + 1) % 4]) for i in range(4)]
        elif op in ("S", "s", "B", "B*", "b", "b*"):
            for (x0, y0), (x1, y1) in path:
                if abs(y0 - y1) < 0.01 or abs(x0 - x1) < 0.01:
                    rules.append(Rule(min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)))
            path, point = [], None
        elif op in ("n", "f", "F", "f*"):
            path, point = [], None
    return rules


def page_rules(pdf, heights):
    """The ruled lines of every page."""
    out = subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", "--json-stream-data=inline",
                          "--decode-level=generalized", pdf, "-"], check=True, stdout=subprocess.PIPE).stdout
    doc = json.loads(out)
    objects = doc["qpdf"][1]
    pages = []
    for page, height in zip(doc["pages"], heights):
        rules = []
        for ref in page["contents"]:
            stream = objects["obj:" + ref]["stream"]
            rules += stroked_lines(base64.b64decode(stream.get("data", "")), height)
        pages.append(rules)
    return pages


def joined(rules):
    """Horizontal rules that continue each other joined into one (the cells of a row draw their
    own pieces of its rule)."""
    rows = sorted((r for r in rules if r.y0 == r.y1), key=lambda r: (round(r.y0, 1), r.x0))
    out = []
    for r in rows:
        if out and abs(out[-1].y0 - r.y0) < 0.3 and r.x0 <= out[-1].x1 + 0.5:
            out[-1] = Rule(out[-1].x0, out[-1].y0, max(out[-1].x1, r.x1), out[-1].y1)
        else:
            out.append(r)
    return out


def overlap(a0, a1, b0, b1):
    return min(a1, b1) - max(a0, b0)


def check_page(width, height, words, rules):
    """The faults of one page, as texts."""
    faults = []
    left, top, right, bottom = MARGINS
    for w in words:
        foot = height - (0.5 * CM if PAGE_NUMBER.fullmatch(w.text) else bottom)
        if w.x0 < left - 0.5 or w.x1 > width - right + 0.5 or w.y0 < top - 0.5 or w.y1 > foot + 0.5:
            faults.append("«%s» (%.1f, %.1f)-(%.1f, %.1f) outside the margins of the %.0f×%.0f page"
                          % (w.text, w.x0, w.y0, w.x1, w.y1, width, height))
    ordered = sorted(words, key=lambda w: w.y0)
    for i, a in enumerate(ordered):
        for b in ordered[i + 1:]:
            if b.y0 >= a.y1:
                break
            share = overlap(a.y0, a.y1, b.y0, b.y1)
            if overlap(a.x0, a.x1, b.x0, b.x1) > 0.5 and share > BOX_SLACK * min(a.y1 - a.y0, b.y1 - b.y0):
                faults.append("«%s» and «%s» overlap (%.1f pt of %.1f)" % (a.text, b.text, share, a.y1 - a.y0))
    written_on = joined(rules)
    for w in words:
        # The middle of the word's box: the glyphs, without the slack above and below.
        h = w.y1 - w.y0
        m0, m1 = w.y0 + 0.25 * h, w.y1 - 0.25 * h
        for r in rules:
            if r.x0 == r.x1 and w.x0 + 0.5 < r.x0 < w.x1 - 0.5 and overlap(r.y0, r.y1, m0, m1) > 0.5:
                faults.append("«%s» crosses the ruled line x = %.1f" % (w.text, r.x0))
                break
            if r.y0 == r.y1 and m0 < r.y0 < m1 and overlap(r.x0, r.x1, w.x0, w.x1) > 0.5:
                faults.append("«%s» crosses the ruled line y = %.1f" % (w.text, r.y0))
                break
        # The rule a word is written on: the nearest below it, close under its glyphs.
        under = [r for r in written_on if 0 <= r.y0 - (w.y1 - 0.1 * h) < 0.6 * h and overlap(r.x0, r.x1, w.x0, w.x1) > 0.5]
        if under:
            r = min(under, key=lambda r: r.y0)
            if w.x0 < r.x0 - 0.5 or w.x1 > r.x1 + 0.5:
                faults.append("«%s» (x %.1f to %.1f) stands past its rule (x %.1f to %.1f)" % (w.text, w.x0, w.x1, r.x0, r.x1))
    return faults


def check_pdf(pdf):
    """The faults of every page of a PDF, each with its page number."""
    pages = page_words(pdf)
    rules = page_rules(pdf, [h for _, h, _ in pages])
    if len(rules) != len(pages):
        return ["%s: %d pages of words, %d of drawings" % (pdf, len(pages), len(rules))]
    if pages and not any(rules):
        return ["%s: no ruled line on any page: the drawings were not read" % pdf]
    faults = []
    for n, ((width, height, words), lines) in enumerate(zip(pages, rules), 1):
        faults += ["%s p.%d: %s" % (pdf, n, f) for f in check_page(width, height, words, lines)]
    return faults


def main(pdfs):
    failed = False
    for pdf in pdfs:
        faults = check_pdf(pdf)
        for f in faults[:40]:
            print("FAILED:", f)
        if len(faults) > 40:
            print("FAILED: %s: %d more" % (pdf, len(faults) - 40))
        failed = failed or bool(faults)
        print("%s: %s" % (pdf, "%d faults" % len(faults) if faults else "every page clean"))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
