#!/usr/bin/python3
"""Reads back the workbooks of a batch export of the shipped report set (xlrd for .xls, openpyxl
for .xlsx, with their cell formats) and checks what a user sees of long names and texts:

- every sheet name is within 31 characters and its own, the form and the document's outline
  title cut where the documents share it, telling its document from every other
  (report_set_check.check_whole_sheet_names);
- the head of every sheet names its document whole after «工程名称：» (as the forms must,
  report_set_check.head_names);
- the long texts of the file stand whole in the sheets of the forms that print them: the bill
  items' names and features, names and contents of provisional sums, specialist work, day work
  and services, the resources' names and specifications, and 总说明's 编制说明 paragraph by
  paragraph;
- no text is cut: a text longer than its cell is wide wraps (its cell's wrap flag is set), and
  the rows of its cell are high enough for its lines, counted at the cell's width in the
  workbook's own units (a column's width in digits of the default font, 宋体 12 points: 8
  pixels) and the text's type (a Chinese character as wide as the type's size, a Latin one half
  as wide, lines 1.25 times the size apart as a spreadsheet sets 宋体).

The sheets are matched to their documents and reports by the PDF's outline, as
report_set_check.py does. With --per-report the workbooks are those of the export of one file per
report below FOLDER: each document's in a folder of its own (its parent's name and its own, a
second of the same names with «-1»), each with the one sheet named by its report, checked as
above.

    workbook_layout_check.py BID_FILE PDF WORKBOOK...
    workbook_layout_check.py --per-report BID_FILE PDF FOLDER

Prints one line per failed check and a summary; exits 1 when a check failed.
"""
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_set_check as sets  # noqa: E402

DIGIT_POINTS = 6.0   # a digit of the default font, 宋体 12 points: 8 pixels, 6 points
PADDING = 3.0        # the room a spreadsheet leaves beside a cell's text, both sides together
LINE_PITCH = 1.25    # lines of 宋体 apart, in its size
checked = {"cells": 0, "wrapped": 0, "lines": 0, "heads": 0, "texts": 0}


class Cell:
    """A text cell: its text, wrap flag, type size, and its area's width and height in points."""

    def __init__(self, row, col, text, wrap, size, width, height):
        self.row, self.col, self.text, self.wrap, self.size, self.width, self.height = \
            row, col, text, wrap, size, width, height


def xls_cells(path):
    """The text cells of each sheet of an .xls workbook: (sheet name, [Cell])."""
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    for s in book.sheets():
        default = (s.defcolwidth or 8) + 0.71 if s.standardwidth is None else s.standardwidth / 256
        widths = {c: info.width / 256 for c, info in s.colinfo_map.items()}
        areas = {(r1, c1): (r2, c2) for r1, r2, c1, c2 in s.merged_cells}
        cells = []
        for r in range(s.nrows):
            for c in range(s.ncols):
                value = s.cell_value(r, c)
                if not isinstance(value, str) or value == "":
                    continue
                xf = book.xf_list[s.cell_xf_index(r, c)]
                r2, c2 = areas.get((r, c), (r + 1, c + 1))
                width = sum(widths.get(k, default) for k in range(c, c2)) * DIGIT_POINTS
                height = sum(s.rowinfo_map[k].height if k in s.rowinfo_map else s.default_row_height
                             for k in range(r, r2)) / 20
                size = book.font_list[xf.font_index].height / 20
                cells.append(Cell(r, c, value, bool(xf.alignment.text_wrapped), size, width, height))
        out.append((s.name, cells))
    return out


def xlsx_cells(path):
    """The text cells of each sheet of an .xlsx workbook: (sheet name, [Cell])."""
    import openpyxl
    from openpyxl.utils import get_column_letter
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        default_width = ws.sheet_format.defaultColWidth or (ws.sheet_format.baseColWidth or 8) + 0.71
        default_height = ws.sheet_format.defaultRowHeight or 15
        widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width is not None}
        heights = {k: d.height for k, d in ws.row_dimensions.items() if d.height is not None}
        areas = {(m.min_row, m.min_col): (m.max_row + 1, m.max_col + 1) for m in ws.merged_cells.ranges}
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if not isinstance(c.value, str) or c.value == "":
                    continue
                r2, c2 = areas.get((c.row, c.column), (c.row + 1, c.column + 1))
                width = sum(widths.get(get_column_letter(k), default_width) for k in range(c.column, c2)) * DIGIT_POINTS
                height = sum(heights.get(k, default_height) for k in range(c.row, r2))
                cells.append(Cell(c.row - 1, c.column - 1, c.value, bool(c.alignment.wrap_text), c.font.sz or 12,
                                  width, height))
        out.append((ws.title, cells))
    return out


def text_width(text, size):
    """The width of a line in points: a wide character as wide as the type's size, another half."""
    return sum(size if unicodedata.east_asian_width(ch) in "WFA" else size / 2 for ch in text)


def line_count(text, size, room):
    """The lines a wrapped text takes in `room` points: each of its lines broken where the next
    character would pass the room."""
    count = 0
    for line in text.replace("\r\n", "\n").split("\n"):
        count += 1
        used = 0.0
        for ch in line:
            w = size if unicodedata.east_asian_width(ch) in "WFA" else size / 2
            if used + w > room and used > 0:
                count += 1
                used = 0.0
            used += w
    return count


def check_cells(where, cells):
    """No text cut: one wider than its cell, or of several lines, wraps, and its rows hold its
    lines."""
    for cell in cells:
        checked["cells"] += 1
        room = cell.width - PADDING
        if room <= 0:
            continue
        place = "%s row %d col %d «%s»" % (where, cell.row + 1, cell.col + 1, cell.text[:24].replace("\n", " "))
        if not cell.wrap:
            width = text_width(cell.text, cell.size)
            sets.check("\n" not in cell.text and width <= room * 1.02,
                       "%s: %.0f points of text in %.0f, not wrapped" % (place, width, room))
            continue
        lines = line_count(cell.text, cell.size, room)
        checked["wrapped"] += 1
        checked["lines"] += lines
        need = lines * cell.size * LINE_PITCH
        sets.check(cell.height >= need * 0.98, "%s: %d lines of %g points in %.1f points of rows (%.1f needed)" %
                   (place, lines, cell.size, cell.height, need))


# The texts of a unit project's file that a form prints whole: (report, element, attribute);
# the resources of 主要材料和工程设备一览表 are those marked 主要材料.
UNIT_TEXTS = [
    ("分部分项工程和单价措施项目清单与计价表", "清单项目", "项目名称"),
    ("分部分项工程和单价措施项目清单与计价表", "特征", "特征值"),
    ("综合单价分析表", "清单项目", "项目名称"),
    ("暂列金额明细表", "暂列金额项", "项目名称"),
    ("专业工程暂估价表", "专业工程暂估项", "工程名称"),
    ("专业工程暂估价表", "专业工程暂估项", "工程内容"),
    ("计日工表", "计日工项", "名称"),
    ("总承包服务费计价表", "总承包服务项", "工程名称"),
    ("总承包服务费计价表", "总承包服务项", "服务内容"),
    ("人材机汇总表", "人材机", "材料名称"),
    ("人材机汇总表", "人材机", "规格型号"),
    ("主要材料和工程设备一览表", "人材机", "材料名称"),
]


def texts_printed(doc, report, code):
    """The file's texts the sheet of `report` must hold whole, squeezed."""
    if report == "总说明":
        note = doc.root.find("编制说明")
        return [sets.squeeze(p) for p in (note.get("内容") if note is not None else "").splitlines() if p.strip()]
    if doc.root.tag != "单位工程" or code == "3" and report in ("综合单价分析表", "人材机汇总表", "主要材料和工程设备一览表"):
        return []
    out = []
    for form, element, attribute in UNIT_TEXTS:
        if form == report:
            out += [sets.squeeze(e.get(attribute)) for e in doc.root.iter(element)
                    if e.get(attribute) and (form != "主要材料和工程设备一览表" or e.get("主要材料") == "1")]
    return out


def check_sheet(where, cells, doc, report, code, head):
    """A report's sheet: its head names the document whole, no text is cut, and the file's texts
    the form prints stand whole."""
    named = [c.text for c in cells if c.text.startswith("工程名称：")]
    if named:
        checked["heads"] += 1
        sets.check(all(sets.squeeze(t[len("工程名称："):]) == sets.squeeze(head) for t in named),
                   "%s: 工程名称：%s, expected %s" % (where, named, head))
    check_cells(where, cells)
    # The sheet's texts in order; 总说明's without the head and foot each page repeats, so that a
    # paragraph going on over a page reads on.
    repeated = set()
    if report == "总说明":
        repeated = {c.text for c in cells if sum(d.text == c.text for d in cells) > 1}
    held = sets.squeeze("".join(c.text for c in sorted(cells, key=lambda c: (c.row, c.col)) if c.text not in repeated))
    for text in texts_printed(doc, report, code):
        checked["texts"] += 1
        sets.check(text in held, "%s: «%s» whole" % (where, text[:40]))


def file_name(text):
    """A name as a folder or file name of the export: blanks trimmed, \\ / : * ? < > | full-width,
    and a name of more than 240 bytes cut between characters and marked «…»."""
    wide = {"\\": "＼", "/": "／", ":": "：", "*": "＊", "?": "？", "<": "＜", ">": "＞", "|": "｜"}
    name = "".join(wide.get(ch, ch) for ch in text.strip() if ch >= " " and ch != "\x7f") or "_"
    while len(name.encode("utf-8")) > 240:
        name = name[:-2] + "…" if name.endswith("…") else name[:-1] + "…"
    return name


def report_folders(pairs):
    """The folder (relative, with «/») each document's workbooks of the one-file-per-report export
    go to: the project's the chosen folder itself, another's named by its parent's name and its
    own, the second of the same names with «-1», the third «-2»."""
    folders, given = {}, {}
    for doc, parent in pairs:
        if parent is None:
            folders[id(doc)] = ""
            continue
        folder = file_name(parent.name) + "/" + file_name(doc.name)
        n = given.get(folder, 0)
        given[folder] = n + 1
        folders[id(doc)] = folder + ("-%d" % n if n else "")
    return folders


def check_merged(book, reports, parts, heads, code):
    """A workbook of all reports: the contents sheet, then a sheet per report, named as it must."""
    sheets = xls_cells(book) if book.lower().endswith(".xls") else xlsx_cells(book)
    base = os.path.basename(book)
    sets.check(sheets and sheets[0][0] == "目录", base + ": the contents sheet first")
    sheets = sheets[1:]
    sets.check(len(sheets) == len(reports), "%s: %d report sheets for %d reports" % (base, len(sheets), len(reports)))
    sets.check_whole_sheet_names(book, [name for name, _ in sheets],
                                 [(sets.sheet_label(report, code), parts[id(doc)]) for doc, report in reports],
                                 list(parts.values()))
    for (name, cells), (doc, report) in zip(sheets, reports):
        check_sheet("%s %s" % (base, name), cells, doc, report, code, heads[id(doc)])


def check_per_report(folder, reports, folders, heads, code):
    """The workbooks of one file per report below `folder`: each document's in a folder of its
    own, each with the one sheet named by its report."""
    for doc, report in reports:
        book = os.path.join(folder, folders[id(doc)], file_name("".join(report.split())) + ".Xls")
        if not sets.check(os.path.isfile(book), "%s: no workbook" % book):
            continue
        sheets = xls_cells(book)
        sets.check([name for name, _ in sheets] == [report], "%s: the sheets %s" % (book, [n for n, _ in sheets]))
        check_sheet(os.path.relpath(book, folder), sheets[0][1], doc, report, code, heads[id(doc)])


def main():
    per_report = sys.argv[1] == "--per-report"
    bid, pdf, *books = sys.argv[2:] if per_report else sys.argv[1:]
    project = sets.read_bid(bid)
    code = sets.data_type(project)
    outline, _, _ = sets.read_pdf(pdf)
    pairs = [(project, None)] + [(s, project) for s in project.children] + \
        [(u, s) for s in project.children for u in s.children]
    parts = sets.outline_title_parts(pairs)
    by_title = {sets.title_text(parts[id(d)]): d for d, _ in pairs}
    heads = sets.head_names(project, sets.outline_titles(pairs, marks_only=True))
    reports = [(by_title[title], report) for title, kids in outline for report, _ in kids]
    for book in books:
        if per_report:
            check_per_report(book, reports, report_folders(pairs), heads, code)
        else:
            check_merged(book, reports, parts, heads, code)
    print("workbooks: %d sheets, %d text cells, %d of them wrapped in %d lines, %d heads, %d texts of the file" %
          (len(reports) * len(books), checked["cells"], checked["wrapped"], checked["lines"], checked["heads"],
           checked["texts"]))
    if sets.failures:
        print("%d checks failed" % len(sets.failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
