#!/usr/bin/python3
"""The shipped report set on paper with names and texts as long as real ones, as a user's batch
export makes it: for every data type a generated file (make_sample_bid --long-texts --twin-units:
a project name of 100 characters, single-project and unit names of 30 to 35 with twins, parties and
people of 30 and more, items with several hundred characters of features, long material names,
long names of day work, provisional sums and services, 编制说明 of several pages) is exported by
batch_export --set, and its PDF is read back:

- report_layout_check.py finds no fault on any page: no two words overlap (the lines of covers
  and title pages stand at least their type's height apart), none stands outside the margins,
  crosses a ruled line or stands past the rule it is written on;
- every cover and title page is one page;
- the head of every page names its document whole after «工程名称：», its lines one under the
  other, with «标段：» on its first line;
- 总说明 prints the file's 编制说明 whole, paragraph by paragraph;
- every bill item's description stands whole on the page of its code and no line starts with
  closing punctuation (report_set_check.py's layout checks).

First the checker is shown a page with one fault of each kind it knows, and a clean one.

    report_layout_test.py BATCH_EXPORT TABULEX MAKE_SAMPLE_BID
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_layout_check as layout  # noqa: E402
import report_set_check as sets  # noqa: E402
from batch_export_support import check, finish, run_tool, user_env  # noqa: E402

batch_export, tabulex, make_sample = sys.argv[1:4]


def planted_pdf(path):
    """A PDF of two A4 pages: the first with one fault of each kind, the second clean (a ruled
    cell with its text inside, two lines a type's height apart, a name on its underline)."""
    def text(x, y, s, size=12):
        return "BT /F1 %d Tf %.1f %.1f Td (%s) Tj ET\n" % (size, x, 842 - y, s)

    def line(x0, y0, x1, y1):
        return "%.1f %.1f m %.1f %.1f l S\n" % (x0, 842 - y0, x1, 842 - y1)
    faulty = (text(100, 100, "OVERLAPPING") + text(110, 104, "WORDS") +      # two words over each other
              text(10, 200, "MARGIN") +                                      # left of the 1.5 cm margin
              line(300, 250, 300, 320) + text(270, 290, "CROSSING") +        # a column's side through it
              line(100, 402, 200, 402) + text(120, 406, "CUT") +             # a row's rule through it
              line(100, 503, 150, 503) + text(100, 500, "PASTITSRULE"))      # longer than its underline
    clean = (line(100, 250, 300, 250) + line(100, 250, 100, 320) + line(300, 250, 300, 320) +
             line(100, 320, 300, 320) + text(110, 280, "INSIDE") + text(110, 294, "APART") +
             line(100, 503, 250, 503) + text(110, 500, "NAME"))
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"]
    for n, content in ((4, faulty), (6, clean)):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                       "/Resources << /Font << /F1 7 0 R >> >> >>" % n)
        objects.append("<< /Length %d >>\nstream\n%sendstream" % (len(content), content))
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    out, offsets = "%PDF-1.4\n", []
    for i, o in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (i, o)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "w", encoding="latin-1") as f:
        f.write(out)


def outline_reports(pdf):
    """The reports of the outline in page order, each as (first page, title, number of its
    document in the outline's order: the project, each single project, its unit projects), and
    the page count."""
    data = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", "--json-key=pages", pdf],
                                     check=True, stdout=subprocess.PIPE).stdout)
    page_of = {p["object"]: n for n, p in enumerate(data["pages"], 1)}
    reports, documents = [], []

    def walk(nodes):
        for o in nodes:
            if o.get("kids"):
                documents.append(o["title"])
                number = len(documents) - 1
                for kid in o["kids"]:
                    if not kid.get("kids"):
                        reports.append((page_of[kid["dest"][0]], kid["title"], number))
                walk([kid for kid in o["kids"] if kid.get("kids")])
    walk(data["outlines"])
    return sorted(reports), len(data["pages"])


def head_lines(words):
    """The head's name on a page: the word starting «工程名称：» and the words below it at its left
    edge, one line after the other, joined; with the words on its first line (标段)."""
    first = next((w for w in words if w.text.startswith("工程名称：")), None)
    if first is None:
        return None, []
    lines, y = [first], first.y0
    for w in sorted(words, key=lambda w: w.y0):
        if w.y0 > y + 0.5 and abs(w.x0 - first.x0) < 0.5 and w.y0 - y < 1.5 * (w.y1 - w.y0):
            lines.append(w)
            y = w.y0
    beside = [w.text for w in words if w is not first and abs(w.y0 - first.y0) < 0.5]
    return "".join(w.text for w in lines), beside


def framed_text(words, rules):
    """The text inside the frame of a page (its highest and lowest horizontal rules), line by line
    (a raised ² or ³ belongs to the line its middle falls in), each line's words left to right."""
    across = [r.y0 for r in rules if r.y0 == r.y1]
    if not across:
        return ""
    inside = sorted((w for w in words if min(across) < w.y0 and w.y1 < max(across)), key=lambda w: w.y0)
    lines = []
    for w in inside:
        middle = (w.y0 + w.y1) / 2
        line = next((ln for ln in lines if ln[0].y0 <= middle <= ln[0].y1), None)
        if line is None:
            lines.append([w])
        else:
            line.append(w)
    return "".join(w.text for line in lines for w in sorted(line, key=lambda w: w.x0))


work = tempfile.mkdtemp(prefix="report-layout-test-")
try:
    env = user_env(work, "user")

    # The checker sees each kind of fault, and none on a clean page.
    planted = os.path.join(work, "planted.pdf")
    planted_pdf(planted)
    faults = layout.check_pdf(planted)
    print("\n".join(faults))
    for kind, pattern in (("overlapping words", r"p\.1: «OVERLAPPING» and «WORDS» overlap"),
                          ("a word outside the margins", r"p\.1: «MARGIN» .* outside the margins"),
                          ("a word across a column's side", r"p\.1: «CROSSING» crosses the ruled line x"),
                          ("a word across a row's rule", r"p\.1: «CUT» crosses the ruled line y"),
                          ("a name past its rule", r"p\.1: «PASTITSRULE» .* stands past its rule")):
        check(any(re.search(pattern, f) for f in faults), "the checker finds %s" % kind)
    check(not [f for f in faults if " p.2:" in f], "the checker finds nothing on a clean page: %s" % faults)

    for code in range(1, 9):
        bid = os.path.join(work, "long%d.ZWQ" % code)
        rc, out, err = run_tool(make_sample, "--seed", "5", "--data-type", str(code), "--long-texts", "--twin-units", bid,
                                env=env)
        check(rc == 0, "make_sample_bid --data-type %d: %s" % (code, out + err))
        if rc != 0:
            continue
        out_dir = os.path.join(work, "out%d" % code)
        rc, out, err = run_tool(batch_export, bid, "--set", out_dir, "--tabulex", tabulex, env=env)
        pdf = os.path.join(out_dir, "报表.pdf")
        check(rc == 0 and os.path.isfile(pdf), "batch_export --set of data type %d exits 0: %s" % (code, (out + err)[-2000:]))
        if rc != 0 or not os.path.isfile(pdf):
            continue
        where = "data type %d" % code
        faults = layout.check_pdf(pdf)
        for f in faults[:30]:
            check(False, "%s: %s" % (where, f))
        check(not faults, "%s: %d faults on paper" % (where, len(faults)))

        reports, count = outline_reports(pdf)
        starts = [p for p, _, _ in reports] + [count + 1]
        # The pages of each report and the document they belong to.
        doc_of_page = {}
        for (page, title, number), following in zip(reports, starts[1:]):
            check(following > page, "%s: %s has pages of its own" % (where, title))
            if title.endswith(("封面", "扉页")):
                check(following == page + 1, "%s: %s is one page (pp. %d-%d)" % (where, title, page, following - 1))
            for p in range(page, following):
                doc_of_page[p] = number

        # Every head names its document whole, each page of each report.
        project = sets.read_bid(bid)
        marks = sets.outline_titles([(project, None)] + [(s, project) for s in project.children] +
                                    [(u, s) for s in project.children for u in s.children], marks_only=True)
        names = sets.head_names(project, marks)
        docs = [project] + [d for s in project.children for d in [s] + list(s.children)]
        pages = layout.page_words(pdf)
        heads = 0
        for n, (_, _, words) in enumerate(pages, 1):
            head, beside = head_lines(words)
            if head is None:
                continue
            doc = docs[doc_of_page[n]]
            heads += 1
            check(sets.squeeze(head) == sets.squeeze("工程名称：" + names[id(doc)]),
                  "%s p.%d: the head reads %s, expected 工程名称：%s" % (where, n, head, names[id(doc)]))
            check(any(t.startswith("标段：") for t in beside), "%s p.%d: 标段 on the head's first line: %s" % (where, n, beside))
        check(heads > 20, "%s: %d pages with a head" % (where, heads))

        # 总说明: the file's compilation notes whole, paragraph by paragraph.
        notes = project.root.find("编制说明").get("内容")
        first = next(p for p, t, _ in reports if t == "总说明")
        last = next(p for p in starts if p > first) - 1
        rules = layout.page_rules(pdf, [h for _, h, _ in pages])
        printed = sets.squeeze("".join(framed_text(words, lines) for (_, _, words), lines
                                       in zip(pages[first - 1:last], rules[first - 1:last])))
        for paragraph in re.split(r"\r?\n", notes):
            check(sets.squeeze(paragraph) in printed, "%s: 总说明 prints «%s…» whole" % (where, paragraph[:30]))
        check(last > first, "%s: 总说明 of several pages (pp. %d-%d)" % (where, first, last))

        # The bill items' descriptions whole on the page of their code; no line starting with
        # closing punctuation.
        del sets.failures[:]
        sets.check_engine_layout(project, pdf, [])
        sets.check_line_breaks(pdf)
        for f in sets.failures:
            check(False, "%s: %s" % (where, f))
        print("%s: %d pages, %d heads, 总说明 pp. %d-%d, %d faults" % (where, count, heads, first, last, len(faults)))
finally:
    shutil.rmtree(work, ignore_errors=True)

finish()
