#!/usr/bin/python3
"""The workbooks of the shipped report set with names and texts as long as real ones, as a user's
batch export makes them: for every data type a generated file (make_sample_bid --long-texts
--twin-units: a project name of 100 characters, single-project and unit names of 30 to 35 with
twins, items with several hundred characters of features, long material names, long names of
day work, provisional sums and services, 编制说明 of several pages) and, for a tender control
price, the same file with the building works of both single projects under one name (told apart
only by their single projects, one of them with a twin), exported by batch_export --set into an
.xls and an .xlsx workbook beside the PDF, whose outline matches the sheets to their documents.
workbook_layout_check.py reads both workbooks back: every unit's sheets told apart by their names,
every head naming its document whole, the file's long texts whole, every text wider than its
cell wrapped and its rows high enough for its lines.

First the checker is shown a workbook with one fault of each kind it knows (a sheet name that
reads as two documents, a head cut, a long text not wrapped, a wrapped text in a row too low, an
item's features cut) and must find each.

    workbook_layout_test.py BATCH_EXPORT TABULEX MAKE_SAMPLE_BID
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_export_support import check, failures, finish, run_tool, user_env  # noqa: E402

batch_export, tabulex, make_sample = sys.argv[1:4]
checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "workbook_layout_check.py")


def run_checker(bid, pdf, books):
    p = subprocess.run(["/usr/bin/python3", checker, bid, pdf, *books], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def one_name_for_the_building_works(source, target):
    """The bid file with the gatehouse's unit projects (twins) renamed as the first single
    project's building works: three unit projects of one name under two single projects."""
    with zipfile.ZipFile(source) as z:
        project = z.read("Project").decode("gb18030")
        units = re.findall(r'<单位工程 名称="([^"]*)"', project)
        building, gatehouse = units[0], units[-1]
        with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
            for entry in z.infolist():
                text = z.read(entry).decode("gb18030")
                out.writestr(entry, text.replace(gatehouse, building).encode("gb18030"))
    return building


def planted_faults(book, planted):
    """A copy of the .xlsx `book` with one fault of each kind: its first unit's 表-08 sheet takes
    a name that reads as every building works, its head cell is cut, the rows of the first item's
    description are too low, the second's features are cut and the third's do not wrap."""
    import openpyxl
    wb = openpyxl.load_workbook(book)
    ws = next(ws for ws in wb.worksheets if ws.title.startswith("表-08【"))
    ws.title = "表-08【建筑与装饰工程…】"
    head = next(c for row in ws.iter_rows() for c in row if isinstance(c.value, str) and c.value.startswith("工程名称："))
    head.value = head.value[:20]
    cells = [c for row in ws.iter_rows() for c in row if isinstance(c.value, str)]
    described = [c for c in cells if c.value.startswith("【项目特征】")]
    area = next((m for m in ws.merged_cells.ranges if described[0].coordinate in m), None)
    for row in range(described[0].row, (area.max_row if area else described[0].row) + 1):
        ws.row_dimensions[row].height = 6
    described[1].value = described[1].value[:12]
    described[2].alignment = openpyxl.styles.Alignment(wrap_text=False)
    wb.save(planted)
    return described[2].value


work = tempfile.mkdtemp(prefix="workbook-layout-test-")
try:
    env = user_env(work, "user")
    exports = []
    for code in range(1, 9):
        bid = os.path.join(work, "long%d.ZWQ" % code)
        rc, out, err = run_tool(make_sample, "--seed", "5", "--data-type", str(code), "--long-texts", "--twin-units",
                                bid, env=env)
        check(rc == 0, "make_sample_bid --data-type %d: %s" % (code, out + err))
        if rc == 0:
            exports.append(("data type %d" % code, bid))
        if code == 4 and rc == 0:
            same = os.path.join(work, "same-names.ZWQ")
            building = one_name_for_the_building_works(bid, same)
            exports.append(("building works «%s» in both single projects" % building, same))

    for where, bid in exports:
        out_dir = os.path.join(work, "out-" + os.path.basename(bid))
        rc, out, err = run_tool(batch_export, bid, "--set", out_dir, "--tabulex", tabulex, env=env)
        pdf = os.path.join(out_dir, "报表.pdf")
        books = [os.path.join(out_dir, "报表" + ext) for ext in (".xls", ".xlsx")]
        check(rc == 0 and all(os.path.isfile(f) for f in [pdf] + books),
              "%s: batch_export --set exits 0 and writes the PDF and both workbooks: %s" % (where, (out + err)[-2000:]))
        if rc != 0:
            continue
        rc, out = run_checker(bid, pdf, books)
        print("%s: %s" % (where, out.strip().splitlines()[-2] if out.strip() else ""))
        for line in out.splitlines():
            if line.startswith("FAILED:"):
                check(False, "%s: %s" % (where, line[len("FAILED: "):]))
        check(rc == 0, "%s: workbook_layout_check.py passes" % where)

        if bid.endswith("same-names.ZWQ"):
            # The checker finds each fault planted in a copy of this workbook.
            planted = os.path.join(work, "planted.xlsx")
            unwrapped = planted_faults(books[1], planted)
            rc, out = run_checker(bid, pdf, [planted])
            for kind, pattern in (("a name that reads as another document", r"表-08【建筑与装饰工程…】 reads as .* too"),
                                  ("a cut head", r"表-08【建筑与装饰工程…】: 工程名称："),
                                  ("a long text not wrapped", re.escape(unwrapped[:20].replace("\n", " ")) + r".*not wrapped"),
                                  ("a wrapped text in a row too low", r"«【项目特征】.*lines of .* points of rows"),
                                  ("features cut", r"表-08【建筑与装饰工程…】: «.*» whole")):
                check(rc == 1 and re.search(pattern, out), "the checker finds %s: %s" % (kind, out[-1500:]))
finally:
    shutil.rmtree(work, ignore_errors=True)

finish()
