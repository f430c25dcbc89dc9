#!/usr/bin/python3
"""Reads back what a batch export of the shipped report set wrote for a bid file and checks it
against the bid file's own figures (its XML, read here independently of the program):

- the PDF's outline: one item per project level in the order of the whole view (the
  construction project, each single project, each unit project), each with the reports of its
  level, in the set's order;
- every report's text (pdftotext): its totals against the table it prints (合计 of the bill,
  the measures, the other items, the day work, the fees, the resources ...), the unit summary
  against the unit's cost summary (Q_FYB), the single and project summaries against their cost
  summaries and the parts of their unit projects, the cover's tender price in figures and in
  Chinese capitals against the project total, the page subtotals of the bill against its total,
  one analysis page per bill item with its composite unit price;
- each report's first page in the orientation of its form, and no amount printed as 0.00;
- every workbook (xlrd for .xls, openpyxl for .xlsx): the contents sheet first, then one sheet
  per report in the outline's order with the same totals;
- the layout (check_engine_layout): the outline nested project / single project / unit project
  with a title of its own for each document, each bill item's description whole on the page of
  its code with every feature and work-content line starting a line, and in the workbooks the
  description cells line by line in rows high enough and never across a page break, no merged
  area hiding a text, footers that number each printed page, whole sheet names where they fit.

    report_set_check.py BID_FILE PDF [WORKBOOK ...]

Prints one line per failed check and a summary; exits 1 when a check failed.
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

PROJECT_REPORTS = ["招标控制价封面", "招标控制价扉页", "总说明", "建设项目招标控制价汇总表", "需评审的材料及设备汇总表"]
SINGLE_REPORTS = ["单项工程招标控制价汇总表"]
UNIT_REPORTS = ["单位工程招标控制价汇总表", "分部分项工程和单价措施项目清单与计价表", "综合单价分析表",
                "总价措施项目清单与计价表", "其他项目清单与计价汇总表", "暂列金额明细表", "材料（工程设备）暂估单价表",
                "专业工程暂估价表", "计日工表", "总承包服务费计价表", "规费、税金项目计价表", "人材机汇总表",
                "主要材料和工程设备一览表", "发包人提供材料和工程设备一览表",
                "承包人提供主要材料和工程设备一览表（适用于造价信息差额调整法）",
                "承包人提供主要材料和工程设备一览表（适用于价格指数差额调整法）", "需评审材料及设备的清单消耗量表"]
LANDSCAPE = {"需评审的材料及设备汇总表", "分部分项工程和单价措施项目清单与计价表", "综合单价分析表", "总价措施项目清单与计价表",
             "材料（工程设备）暂估单价表", "计日工表", "人材机汇总表",
             "承包人提供主要材料和工程设备一览表（适用于造价信息差额调整法）", "需评审材料及设备的清单消耗量表"}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)
    return ok


def cents(text):
    return round(float(text) * 100) if text not in (None, "") else 0


def money(c):
    return "%d.%02d" % (c // 100, c % 100)


# -- The bid file ---------------------------------------------------------------------------------

def xml_of(data):
    text = data.decode("gbk")
    return ET.fromstring(re.sub(r'encoding="[^"]*"', 'encoding="UTF-8"', text, count=1).encode("utf-8"))


class Doc:
    def __init__(self, name, root, level):
        self.name, self.root, self.level, self.children = name, root, level, []

    def units(self):
        return [self] if self.root.tag == "单位工程" else [u for c in self.children for u in c.units()]


def read_bid(path):
    """The project's documents as a tree of Doc (name, XML root, level, children)."""
    z = zipfile.ZipFile(path)
    if "Project" not in z.namelist():  # a ZWQX: its ZWQ inside
        inner = [n for n in z.infolist() if n.filename.upper().endswith(".ZWQ")]
        z = zipfile.ZipFile(z.open(inner[0]))
    project = xml_of(z.read("Project"))
    top = Doc(project.get("项目名称"), project, 0)

    def walk(element, doc):
        for child in element:
            if child.tag in ("单项工程", "单位工程"):
                d = Doc(child.get("名称"), xml_of(z.read(child.get("文件名称"))), doc.level + 1)
                doc.children.append(d)
                walk(child, d)
    walk(project, top)
    return top


def fee(root, table, name):
    """The amount of the first 费用项 named `name` anywhere below `table` (0 when none)."""
    t = root.find(table)
    for f in (t.iter("费用项") if t is not None else []):
        if f.get("名称") == name:
            return cents(f.get("金额"))
    return 0


def sum_of(root, table, item, attr, where=lambda e: True):
    t = root.find(table)
    return sum(cents(e.get(attr)) for e in t.iter(item) if where(e)) if t is not None else 0


def unit_parts(u):
    """Provisional sums (materials and specialist work), safety measure and fees of a unit."""
    r = u.root
    zgj = sum_of(r, "暂估材料明细", "暂估材料", "暂估合价") + cents(r.find("其他项目汇总").get("专业工程暂估价") or "0")
    aqwmf = sum_of(r, "总价措施项目清单", "措施项目", "金额", lambda e: "安全文明施工" in e.get("项目名称", ""))
    return zgj, aqwmf, fee(r, "规费税金", "规费")


def bill_items(u):
    """(division code, amount, [(code, unit price, amount, quantity, provisional unit price)])
    of the bill and the unit-price measures, in order."""
    out = []
    for table in ("分部分项工程量清单", "单价措施项目清单"):
        t = u.root.find(table)
        for d in (t.findall("分部") if t is not None else []):
            items = [(i.get("项目编码"), cents(i.get("综合单价")), cents(i.get("综合合价")), i.get("工程量"),
                      i.get("暂估价") or "") for i in d.iter("清单项目")]
            out.append((d.get("编码"), cents(d.get("金额")), items))
    return out


# -- Chinese capital amounts ----------------------------------------------------------------------

DIGITS = "零壹贰叁肆伍陆柒捌玖"


def rmb(c):
    """The amount of `c` cents in Chinese capitals: 4857970.30 is 肆佰捌拾伍万柒仟玖佰柒拾圆叁角整."""
    yuan, jiao, fen = c // 100, c // 10 % 10, c % 10
    text = ""
    if yuan:
        groups, g = [], yuan
        while g:
            groups.append(g % 10000)
            g //= 10000
        zero = False
        for k in range(len(groups) - 1, -1, -1):
            group = groups[k]
            if group == 0:
                zero = True
                continue
            if zero or (text and group < 1000):
                text += "零"
            zero = False
            part, inner_zero = "", False
            for p, unit in ((1000, "仟"), (100, "佰"), (10, "拾"), (1, "")):
                digit = group // p % 10
                if digit == 0:
                    inner_zero = bool(part)
                    continue
                if inner_zero:
                    part += "零"
                    inner_zero = False
                part += DIGITS[digit] + unit
            text += part + ("", "万", "亿", "万")[k]
        text += "圆"
    if jiao == 0 and fen == 0:
        return text + "整"
    if jiao:
        text += DIGITS[jiao] + "角"
    elif yuan:
        text += "零"
    return text + (DIGITS[fen] + "分" if fen else "整")


# -- The PDF --------------------------------------------------------------------------------------

DECIMAL = re.compile(r"-?\d+\.\d{2}(?!\d)")


def decimals(line):
    return [cents(x) for x in DECIMAL.findall(line)]


def squeeze(text):
    return re.sub(r"[\s\u3000]+", "", text)


def total_line(lines, label):
    """The decimals of the last line whose text (blanks removed) starts with `label`."""
    found = None
    for line in lines:
        if squeeze(line).startswith(label):
            found = decimals(line)
    return found


def line_of(lines, label):
    """The decimals of the first line that holds `label` (blanks removed), or None."""
    for line in lines:
        if label in squeeze(line):
            return decimals(line)
    return None


def read_pdf(path):
    """The outline as (document, [(report, first page)]), the text of each page and the count."""
    out = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", "--json-key=pages", path],
                                    check=True, stdout=subprocess.PIPE).stdout)
    text = subprocess.run(["pdftotext", "-layout", path, "-"], check=True, stdout=subprocess.PIPE).stdout.decode()
    # The documents' items (those with children) in order, each with its reports.
    outline = []

    def walk(o):
        outline.append((o["title"], [(k["title"], k["destpageposfrom1"]) for k in o["kids"] if not k["kids"]]))
        for k in o["kids"]:
            if k["kids"]:
                walk(k)
    for o in out["outlines"]:
        walk(o)
    return outline, text.split("\f"), len(out["pages"])


def page_orientations(path, count):
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", str(count), path], check=True,
                          stdout=subprocess.PIPE).stdout.decode()
    sizes = {}
    for m in re.finditer(r"Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+)", info):
        sizes[int(m.group(1))] = float(m.group(2)) > float(m.group(3))
    return sizes


# -- Expected totals of each report ---------------------------------------------------------------

class Expect:
    """What a report of a document must show: the decimals of its total line (label, values, with
    values of 0 left out as the report leaves them empty) and texts it must hold."""

    def __init__(self, label=None, totals=(), texts=()):
        self.label, self.totals, self.texts = label, [t for t in totals if t], list(texts)


def project_expect(doc, report):
    r = doc.root
    total = fee(r, "工程造价汇总", "工程费合计") or next(
        (cents(e.get("金额")) for e in r.find("工程造价汇总") if e.get("名称") == "工程费合计"), 0)
    check(total == cents(r.find("工程总信息/招标信息").get("招标控制价")), "the file's tender price is its total")
    if report == "招标控制价封面":
        return Expect(texts=[doc.name, r.find("工程总信息/招标信息").get("招标人")])
    if report == "招标控制价扉页":
        return Expect(texts=[money(total), rmb(total)])
    if report == "总说明":
        note = r.find("编制说明").get("内容")
        return Expect(texts=[squeeze(line)[:20] for line in note.splitlines() if line.strip()])
    if report == "建设项目招标控制价汇总表":
        parts = [sum(x) for x in zip(*[unit_parts(u) for u in doc.units()])]
        return Expect("合计", [total] + parts, [s.name for s in doc.children])
    if report == "需评审的材料及设备汇总表":
        return Expect(texts=[e.get("材料名称") for e in r.find("评审材料汇总")])


def single_expect(doc, report):
    rows = list(doc.root.find("单项工程造价汇总"))
    total = next(cents(e.get("金额")) for e in rows if e.get("名称") == "合计")
    check(total == sum(cents(e.get("金额")) for e in rows if e.get("名称") != "合计"), doc.name + ": the file's summary adds up")
    parts = [sum(x) for x in zip(*[unit_parts(u) for u in doc.units()])]
    return Expect("合计", [total] + parts, [u.name for u in doc.children])


def unit_expect(doc, report, pages):
    r = doc.root
    if report == "单位工程招标控制价汇总表":
        zgj, _, _ = unit_parts(doc)
        total = fee(r, "单位工程造价汇总", "招标控制价合计")
        level1 = [f for f in r.find("单位工程造价汇总") if f.get("名称") != "招标控制价合计"]
        check(total == sum(cents(f.get("金额")) for f in level1), doc.name + ": Q_FYB's level-1 lines add up to its total")
        # Every line its own amount; the provisional sums stand beside the bill (its materials)
        # and the other items (the specialist work), no other line repeats them.
        specialist = fee(r, "单位工程造价汇总", "专业工程暂估价")
        beside = {"分部分项工程": zgj - specialist, "其他项目": specialist, "专业工程暂估价": specialist}
        lines = [line for p in pages for line in p.splitlines()]
        for f in r.find("单位工程造价汇总").iter("费用项"):
            name = f.get("名称")
            if name == "招标控制价合计":
                continue
            want = [c for c in (cents(f.get("金额")), beside.get(name, 0)) if c]
            check(line_of(lines, name) == want, "%s: the line %s %s, expected %s" % (doc.name, name, line_of(lines, name), want))
        return Expect("招标控制价合计", [total, zgj])
    if report == "分部分项工程和单价措施项目清单与计价表":
        divisions = bill_items(doc)
        total = sum(c for _, c, _ in divisions)
        check(total == cents(r.find("分部分项工程量清单").get("合计")) + cents(r.find("单价措施项目清单").get("合计")),
              doc.name + ": the file's bills add up")
        provisional = sum(round(float(z) * float(q) * 100) for _, _, items in divisions for _, _, _, q, z in items if z)
        lines = [line for p in pages for line in p.splitlines()]
        subtotals = [decimals(line)[0] for line in lines if squeeze(line).startswith("本页小计") and decimals(line)]
        check(sum(subtotals) == total, "%s: the page subtotals %s add up to the bill's %s" % (doc.name, sum(subtotals), total))
        check(len(subtotals) == len(pages), "%s: a page subtotal on each of the %d pages" % (doc.name, len(pages)))
        found = [decimals(line)[0] for line in lines if squeeze(line).startswith("分部小计") and decimals(line)]
        check(found == [c for _, c, _ in divisions], "%s: the division subtotals %s" % (doc.name, found))
        # The description column: features and work content under their headings.
        return Expect("合计", [total, provisional],
                      [code for _, _, items in divisions for code, *_ in items] + ["【项目特征】", "【工作内容】"])
    if report == "综合单价分析表":
        items = [item for _, _, items in bill_items(doc) for item in items]
        check(len(pages) == len(items), "%s: one analysis page per bill item (%d pages, %d items)" % (doc.name, len(pages), len(items)))
        for page, (code, price, *_) in zip(pages, items):
            lines = page.splitlines()
            check(code in page, "%s: the analysis of %s" % (doc.name, code))
            check(total_line(lines, "清单项目综合单价") == [price], "%s: the composite unit price of %s" % (doc.name, code))
        return Expect()
    if report == "总价措施项目清单与计价表":
        return Expect("合计", [cents(r.find("总价措施项目清单").get("合计"))], [e.get("项目名称") for e in r.find("总价措施项目清单")])
    if report == "其他项目清单与计价汇总表":
        total = cents(r.find("其他项目汇总").get("合计"))
        check(total == fee(r, "单位工程造价汇总", "其他项目"), doc.name + ": the other items are the summary's")
        return Expect("合计", [total])
    if report == "暂列金额明细表":
        return Expect("合计", [sum_of(r, "暂列金额明细", "暂列金额项", "暂定金额")])
    if report == "材料（工程设备）暂估单价表":
        return Expect("合计", [sum_of(r, "暂估材料明细", "暂估材料", "暂估合价")])
    if report == "专业工程暂估价表":
        return Expect("合计", [sum_of(r, "专业工程暂估价明细", "专业工程暂估项", "暂估金额")])
    if report == "计日工表":
        groups = list(r.find("计日工明细"))
        check(sum(cents(g.get("合价")) for g in groups) == sum_of(r, "计日工明细", "计日工项", "合价"),
              doc.name + ": the file's day work adds up")
        return Expect("总计", [sum(cents(g.get("合价")) for g in groups)], [i.get("名称") for i in r.iter("计日工项")])
    if report == "总承包服务费计价表":
        return Expect("合计", [sum_of(r, "总承包服务费明细", "总承包服务项", "金额")])
    if report == "规费、税金项目计价表":
        return Expect("合计", [sum(cents(f.get("金额")) for f in r.find("规费税金"))])
    if report == "人材机汇总表":
        return Expect("合计", [sum_of(r, "人材机汇总", "人材机", "合价")], [e.get("材料代码") for e in r.find("人材机汇总")])
    if report == "主要材料和工程设备一览表":
        return Expect("合计", [sum_of(r, "人材机汇总", "人材机", "合价", lambda e: e.get("主要材料") == "1")])
    tables = {"发包人提供材料和工程设备一览表": ("发包人提供材料", "材料名称"),
              "承包人提供主要材料和工程设备一览表（适用于造价信息差额调整法）": ("造价信息差额调整", "材料名称"),
              "承包人提供主要材料和工程设备一览表（适用于价格指数差额调整法）": ("价格指数差额调整", "名称"),
              "需评审材料及设备的清单消耗量表": ("评审清单材料消耗", "项目编码")}
    table, attr = tables[report]
    t = r.find(table)
    return Expect(texts=[e.get(attr) for e in (t if t is not None else [])])


def expected(doc, report, pages):
    if doc.level == 0:
        return project_expect(doc, report)
    if doc.root.tag == "单项工程":
        return single_expect(doc, report)
    return unit_expect(doc, report, pages)


def check_text(where, lines, text, expect):
    if expect.label:
        got = total_line(lines, expect.label)
        check(got == expect.totals, "%s: %s %s, expected %s" % (where, expect.label, got, expect.totals))
    flat = squeeze(text)
    for t in expect.texts:
        check(squeeze(t) in flat, "%s: shows %s" % (where, t))


# -- Workbooks ------------------------------------------------------------------------------------

def sheets_of(path):
    """Sheet names and rows (lists of cell texts) of a workbook."""
    if path.lower().endswith(".xls"):
        import xlrd
        book = xlrd.open_workbook(path)
        return [(s.name, [[str(c.value) for c in s.row(r)] for r in range(s.nrows)]) for s in book.sheets()]
    import openpyxl
    book = openpyxl.load_workbook(path)
    return [(ws.title, [["" if c.value is None else str(c.value) for c in row] for row in ws.iter_rows()])
            for ws in book.worksheets]


# -- Layout: line breaks, whole bill items, the outline, workbook sheets ---------------------------
#
# What a cost engineer sees beside the figures: every feature and work-content line of a bill
# item on a line of its own, no description cut and no bill item split across pages (its
# description stands whole on the page of its code), the PDF outline nested as the project is
# (project, single project, unit project, reports) with a title of its own for each document,
# and the workbooks' sheets as they print: titles that leave the project-name line visible,
# footers that number each printed page, whole sheet names where they fit, rows high enough for
# their lines.

BILL_REPORT = "分部分项工程和单价措施项目清单与计价表"
LINE_BREAK = re.compile(r"\r\n|\r|\n")


def bill_descriptions(u):
    """(code, [description lines]) of the bill and the unit-price measures of a unit project, in
    order: the features as 名称：值, the work content items, under their headings as the bill
    prints them."""
    out = []
    for table in ("分部分项工程量清单", "单价措施项目清单"):
        t = u.root.find(table)
        for item in (t.iter("清单项目") if t is not None else []):
            features = ["%s：%s" % (f.get("特征名称"), f.get("特征值")) for f in item.iter("特征")]
            contents = [c.get("内容") for c in item.iter("内容项")]
            lines = ["【项目特征】"] + features + ["【工作内容】"] + contents if contents else features
            out.append((item.get("项目编码"), [line for line in lines if line]))
    return out


def outline_titles(docs):
    """The outline title of each document: its name, qualified by its parent's where another
    document has the same name, numbered where even that repeats."""
    count = {}
    for d, _ in docs:
        count[d.name] = count.get(d.name, 0) + 1
    titles, given = {}, {}
    for d, parent in docs:
        title = d.name if count[d.name] == 1 or parent is None else parent.name + "－" + d.name
        given[title] = given.get(title, 0) + 1
        titles[id(d)] = title if given[title] == 1 else "%s（%d）" % (title, given[title])
    return titles


def outline_tree(path):
    """The PDF's outline as nested (title, first page, [children])."""
    out = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", path], check=True,
                                    stdout=subprocess.PIPE).stdout)

    def node(o):
        return (o["title"], o["destpageposfrom1"], [node(k) for k in o["kids"]])
    return [node(o) for o in out["outlines"]]


def check_outline_nesting(project, tree):
    """One item for the project holding its reports and one item per single project, each with
    its reports and one item per unit project with its reports; document titles all differ."""
    docs = [(project, None)] + [(s, project) for s in project.children] + \
        [(u, s) for s in project.children for u in s.children]
    titles = outline_titles(docs)

    def shape(doc):
        return (titles[id(doc)], [shape(c) for c in doc.children])

    def got_shape(n):
        return (n[0], [got_shape(k) for k in n[2] if k[2]])
    check([got_shape(n) for n in tree] == [shape(project)],
          "the outline nests project / single project / unit project: %s" % [got_shape(n) for n in tree])
    names = []

    def walk(n):
        if n[2]:
            names.append(n[0])
            for k in n[2]:
                walk(k)
    for n in tree:
        walk(n)
    check(len(names) == len(set(names)), "the outline's document titles differ: %s" % names)


def pdf_words(path, first, last):
    """The words of pages first..last (from 1): per page a list of (x, y, text)."""
    text = subprocess.run(["pdftotext", "-bbox-layout", "-f", str(first), "-l", str(last), path, "-"],
                          check=True, stdout=subprocess.PIPE).stdout.decode()
    ns = "{http://www.w3.org/1999/xhtml}"
    pages = []
    for page in ET.fromstring(text).iter(ns + "page"):
        pages.append([(float(w.get("xMin")), float(w.get("yMin")), w.text or "") for w in page.iter(ns + "word")])
    return pages


def column_lines(words, left, right):
    """The lines of the words that start between `left` and `right`, top to bottom, each the
    words' text joined."""
    rows = {}
    for x, y, t in words:
        if left <= x < right:
            rows.setdefault(round(y), []).append((x, t))
    lines, last = [], None
    for y in sorted(rows):
        pieces = "".join(t for _, t in sorted(rows[y]))
        if last is not None and y - last < 2:  # one line whose words sit a little apart
            lines[-1] += pieces
        else:
            lines.append(pieces)
        last = y
    return lines


def check_bill_pages(doc, pdf, first, last):
    """Each bill item's description stands whole on the page of its code, each feature and
    work-content line starting a line of its own."""
    items = bill_descriptions(doc)
    pages = pdf_words(pdf, first, last)
    at = 0
    for code, lines in items:
        whole = squeeze("".join(lines))
        found = False
        for k in range(at, len(pages)):
            words = pages[k]
            if not any(t == code for _, _, t in words):
                continue
            heads = [x for x, _, t in words if t.startswith("【项目特征】") or t.startswith("【工作内容】")]
            limit = [x for x, _, t in words if t.startswith("计量")]
            if not heads or not limit:
                continue
            left = min(heads) - 2
            column = column_lines(words, left, min(x for x in limit if x > left))
            if whole not in squeeze("".join(column)):
                continue
            found, at = True, k
            starts = [squeeze(line) for line in column]
            for line in lines:
                head = squeeze(line)[:6]
                check(any(s.startswith(head) for s in starts),
                      "%s: %s on p.%d starts a line: %s" % (doc.name, code, first + k, line))
            break
        check(found, "%s: the description of %s whole on the page of its code (from p.%d): %s"
              % (doc.name, code, first + at, "".join(lines)))


def xls_footers(path):
    """The footer of each sheet of an .xls file, read from its BIFF records."""
    import olefile
    import struct
    data = olefile.OleFileIO(path).openstream("Workbook").read()
    footers, pos, depth = [], 0, 0
    while pos + 4 <= len(data):
        rec, size = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rec == 0x0809 and struct.unpack_from("<H", body, 2)[0] == 0x10:
            footers.append("")
        elif rec == 0x0015 and footers and size >= 3:
            n, flags = struct.unpack_from("<HB", body, 0)
            raw = body[3:3 + (2 * n if flags & 1 else n)]
            footers[-1] = raw.decode("utf-16-le" if flags & 1 else "latin-1")
    return footers


class Sheet:
    """A workbook sheet as it prints: cell texts, merged areas, row heights (points) and the rows
    that start printed pages (0-based)."""

    def __init__(self, name, cells, merged, heights, breaks, footer):
        self.name, self.cells, self.merged, self.heights, self.breaks, self.footer = \
            name, cells, merged, heights, breaks, footer

    def area(self, r, c):
        """The merged area (r1, r2, c1, c2), ends exclusive, whose first cell is (r, c)."""
        for r1, r2, c1, c2 in self.merged:
            if (r1, c1) == (r, c):
                return r1, r2, c1, c2
        return r, r + 1, c, c + 1


def read_sheets(path):
    if path.lower().endswith(".xls"):
        import xlrd
        book = xlrd.open_workbook(path, formatting_info=True)
        footers = xls_footers(path)
        out = []
        for k, s in enumerate(book.sheets()):
            cells = {(r, c): str(s.cell_value(r, c)) for r in range(s.nrows) for c in range(s.ncols)
                     if s.cell_value(r, c) != ""}
            heights = [s.rowinfo_map[r].height / 20 if r in s.rowinfo_map else 12.75 for r in range(s.nrows)]
            out.append(Sheet(s.name, cells, list(s.merged_cells), heights,
                             [b for b, _, _ in s.horizontal_page_breaks], footers[k] if k < len(footers) else ""))
        return out
    import openpyxl
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        cells = {(c.row - 1, c.column - 1): str(c.value) for row in ws.iter_rows() for c in row if c.value not in (None, "")}
        merged = [(m.min_row - 1, m.max_row, m.min_col - 1, m.max_col) for m in ws.merged_cells.ranges]
        heights = [ws.row_dimensions[r + 1].height or 15 for r in range(ws.max_row)]
        footer = ws.oddFooter.center.text or "" if ws.oddFooter else ""
        out.append(Sheet(ws.title, cells, merged, heights, [b.id for b in ws.row_breaks.brk], footer))
    return out


def check_sheet_layout(book, sheet):
    """No merged area hides another cell's text (a title over the project-name line); the footer
    numbers each printed page with the page fields, not the numbers of one page."""
    where = "%s %s" % (os.path.basename(book), sheet.name)
    for r1, r2, c1, c2 in sheet.merged:
        hidden = [sheet.cells[(r, c)] for r in range(r1, r2) for c in range(c1, c2)
                  if (r, c) != (r1, c1) and (r, c) in sheet.cells]
        check(not hidden, "%s: the merged area of %s hides %s" % (where, sheet.cells.get((r1, c1)), hidden))
    if sheet.footer:
        check("&P" in sheet.footer and not re.search(r"第\d+页", sheet.footer),
              "%s: the footer numbers each printed page: %s" % (where, sheet.footer))


def check_bill_sheet(book, sheet, doc):
    """Each bill item's description cell holds its lines, one per line; its rows are high enough
    for them and no page break falls inside it."""
    where = "%s %s" % (os.path.basename(book), sheet.name)
    cells = sorted((rc, text) for rc, text in sheet.cells.items()
                   if text.startswith("【项目特征】") or text.startswith("【工作内容】"))
    items = [lines for _, lines in bill_descriptions(doc) if lines and lines[0] == "【项目特征】"]
    check(len(cells) == len(items), "%s: %d description cells for %d bill items" % (where, len(cells), len(items)))
    for ((r, c), text), lines in zip(cells, items):
        got = [line.strip() for line in LINE_BREAK.split(text)]
        check(got == lines, "%s: row %d holds %s, expected %s" % (where, r + 1, got, lines))
        r1, r2, _, _ = sheet.area(r, c)
        height = sum(sheet.heights[r1:r2])
        check(height >= 11.5 * len(got), "%s: rows %d-%d, %.1f points for %d lines" % (where, r1 + 1, r2, height, len(got)))
        check(not [b for b in sheet.breaks if r1 < b < r2], "%s: a page break inside the item of row %d" % (where, r + 1))


def check_sheet_names(book, sheets, expected):
    """A sheet name is cut ("~") only where the whole name is longer than a sheet name may be."""
    for (name, full) in zip([s.name for s in sheets], expected):
        if len(full) <= 31:
            check(name.startswith(full), "%s: the sheet %s has the whole name %s" % (os.path.basename(book), name, full))
        else:
            check(len(name) <= 31 and "~" in name, "%s: the sheet %s for %s" % (os.path.basename(book), name, full))


def check_engine_layout(project, pdf, books):
    """The layout checks of a batch export (see above)."""
    tree = outline_tree(pdf)
    check_outline_nesting(project, tree)
    count = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", pdf], check=True, stdout=subprocess.PIPE)
                          .stdout.decode()).group(1))
    # The documents in the order of the whole view beside the outline's document items in the
    # same order, each with its reports and their first pages.
    docs = [(project, None)] + [d for s in project.children for d in [(s, project)] + [(u, s) for u in s.children]]
    items = []

    def walk(n):
        items.append([(k[0], k[1]) for k in n[2] if not k[2]])
        for k in n[2]:
            if k[2]:
                walk(k)
    for n in tree:
        walk(n)
    reports = sorted(((doc, parent, name, first) for (doc, parent), kids in zip(docs, items) for name, first in kids),
                     key=lambda r: r[3])
    for i, (doc, _, name, first) in enumerate(reports):
        last = reports[i + 1][3] - 1 if i + 1 < len(reports) else count
        if name == BILL_REPORT:
            check_bill_pages(doc, pdf, first, last)
    expected = [name + (parent.name if parent is not None else "") + "【" + doc.name + "】" for doc, parent, name, _ in reports]
    for book in books:
        sheets = read_sheets(book)[1:]
        check_sheet_names(book, sheets, expected)
        for sheet, (doc, _, name, _) in zip(sheets, reports):
            check_sheet_layout(book, sheet)
            if name == BILL_REPORT:
                check_bill_sheet(book, sheet, doc)


def main():
    bid, pdf, books = sys.argv[1], sys.argv[2], sys.argv[3:]
    project = read_bid(bid)
    outline, pages, count = read_pdf(pdf)
    landscape = page_orientations(pdf, count)

    # The outline: the project's reports, then each single project's and each unit project's.
    docs = [project]
    for s in project.children:
        docs.append(s)
        docs.extend(s.children)
    titles = outline_titles([(project, None)] + [(s, project) for s in project.children] +
                            [(u, s) for s in project.children for u in s.children])
    want = [(titles[id(d)], PROJECT_REPORTS if d.level == 0 else SINGLE_REPORTS if d.root.tag == "单项工程" else UNIT_REPORTS)
            for d in docs]
    got = [(title, [k for k, _ in kids]) for title, kids in outline]
    check(got == want, "the PDF's outline: %s" % [(t, len(k)) for t, k in got])

    starts = [page for _, kids in outline for _, page in kids] + [count + 1]
    sections = []
    k = 0
    for doc, (title, kids) in zip(docs, outline):
        for report, first in kids:
            last = starts[k + 1] - 1
            k += 1
            sections.append((doc, report, pages[first - 1:last], first))
    totals = []
    for doc, report, text_pages, first in sections:
        where = "%s / %s" % (doc.name, report)
        check(landscape.get(first) == (report in LANDSCAPE), where + ": the orientation of its form")
        text = "\n".join(text_pages)
        lines = text.splitlines()
        expect = expected(doc, report, text_pages)
        check_text(where, lines, text, expect)
        check(not re.search(r"(?<![\d.])0\.00(?!\d)", text), where + ": no amount printed as 0.00")
        totals.append((where, expect))

    for book in books:
        sheets = sheets_of(book)
        check(sheets and sheets[0][0] == "目录", book + ": the contents sheet first")
        check(len(sheets) == len(totals) + 1, "%s: %d report sheets for %d reports" % (book, len(sheets) - 1, len(totals)))
        for (name, rows), (where, expect) in zip(sheets[1:], totals):
            lines = ["  ".join(row) for row in rows]
            check_text("%s %s (%s)" % (os.path.basename(book), name, where), lines, "\n".join(lines), expect)

    check_engine_layout(project, pdf, books)

    print("%d reports, %d pages, %d workbooks: %s" % (len(totals), count, len(books),
                                                      "%d checks failed" % len(failures) if failures else "all checks passed"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
