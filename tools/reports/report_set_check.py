#!/usr/bin/python3
"""Reads back what a batch export of the shipped report set wrote for a bid file and checks it
against the bid file's own figures (its XML, read here independently of the program):

- the PDF's outline: one item per project level in the order of the whole view (the
  construction project, each single project, each unit project), each with the reports its
  level gets for the file's data type (数据类型), in the set's order;
- the data type's covers and titles (a bid's 投标总价, a final account's 竣工结算书; no
  «招标控制价» outside a tender control price's set but in the standard's notes), no amount in a
  bill of quantities, and on every page and in every sheet the form's number (封-1 … 表-22) and
  the standard's notes;
- every report's text (pdftotext): its totals against the table it prints (合计 of the bill,
  the measures, the other items, the day work, the fees, the resources ...), the unit summary
  against the unit's cost summary (Q_FYB), the single and project summaries against their cost
  summaries and the parts of their unit projects, the cover's tender price in figures and in
  Chinese capitals against the project total, the page subtotals of the bill against its total,
  one analysis page per bill item with its composite unit price;
- each report's first page in the orientation of its form, and no amount printed as 0.00;
- each form's own lines and arithmetic as printed (see "The forms' own lines and arithmetic"):
  the analysis on every page, the unit summary's lines, the fee table's bases and rates, the
  other items' lines, the summaries' rows by place, quantity columns of one number of decimals;
- every workbook (xlrd for .xls, openpyxl for .xlsx): the contents sheet first, then one sheet
  per report in the outline's order with the same totals;
- the layout (check_engine_layout): the outline nested project / single project / unit project
  with a title of its own for each document, each bill item's description whole on the page of
  its code with every feature and work-content line starting a line, and in the workbooks the
  description cells line by line in rows high enough and never across a page break, no merged
  area hiding a text, footers that number each printed page;
- every page adds up as printed (check_printed_arithmetic): every row of the resource lists its
  quantity times its price, the analysis's 工程量 as 表-08's, 表-08's 暂估价 合计 as 表-12-2's, the
  合计 line of 表-11 a full line with its rule, 总说明's frame as high as the page, and every sheet
  name whole, its own and made of the form and the document's outline title.

    report_set_check.py BID_FILE PDF [WORKBOOK ...]

Prints one line per failed check and a summary; exits 1 when a check failed.
"""
import html
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile
from decimal import Decimal, ROUND_HALF_UP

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
    """Provisional sums (the bills' as they print them and the specialist work), safety measure and
    fees of a unit."""
    zgj = sum(c for t in ("分部分项工程量清单", "单价措施项目清单") for _, c in provisional_of(u, t)) + specialist_of(u)
    return zgj, safety_of(u), fee(u.root, "规费税金", "规费")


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
    check(total == stated_total(r), "the file's tender price is its total")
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
        total = fee(r, "单位工程造价汇总", TOTAL_LINE)
        level1 = [f for f in r.find("单位工程造价汇总") if f.get("名称") != TOTAL_LINE]
        check(total == sum(cents(f.get("金额")) for f in level1), doc.name + ": Q_FYB's level-1 lines add up to its total")
        return Expect(TOTAL_LINE, [total, check_unit_summary(doc, pages)])
    if report == "分部分项工程和单价措施项目清单与计价表":
        divisions = bill_items(doc)
        total = sum(c for _, c, _ in divisions)
        check(total == cents(r.find("分部分项工程量清单").get("合计")) + cents(r.find("单价措施项目清单").get("合计")),
              doc.name + ": the file's bills add up")
        provisional = sum(c for t in ("分部分项工程量清单", "单价措施项目清单") for _, c in provisional_of(doc, t))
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


# -- Data types and forms -------------------------------------------------------------------------
# The set the export holds follows the file's data type (the root's 数据类型): its covers, the
# titles of its summaries and which reports each project level gets. Every form carries its
# number as GB 50500-2013 numbers it and the standard's notes, on every page.

TYPE_NAMES = {"1": "设计概算", "2": "施工图预算", "3": "工程量清单", "4": "招标控制价",
              "5": "招标控制价（不含综合单价计算表）", "6": "投标报价", "7": "竣工结算", "8": "其它"}
# The line of a unit's cost summary its summary adds up to, for the file's data type (main sets it).
TOTAL_LINE = "招标控制价合计"


def data_type(project):
    return project.root.get("数据类型") or ""


def pricing_word(code):
    """The word the summaries' titles name the file by."""
    return {"4": "招标控制价", "5": "招标控制价", "6": "投标报价"}.get(code, TYPE_NAMES.get(code, "其它"))


def total_line_name(code):
    return {"4": "招标控制价合计", "5": "招标控制价合计", "6": "投标报价合计", "7": "竣工结算总价合计"}.get(code, "工程造价合计")


def stated_total(r):
    """The project's total as its header states it for its data type."""
    for path, attr in (("工程总信息/招标信息", "招标控制价"), ("工程总信息/投标信息", "投标报价"),
                       ("工程总信息/结算信息", "结算总价")):
        node = r.find(path)
        if node is not None and node.get(attr):
            return cents(node.get(attr))
    return 0


def type_reports(code):
    """The reports of the project, of each single project and of each unit project."""
    word, details = pricing_word(code), UNIT_REPORTS[1:]
    if code == "3":
        unpriced = ("综合单价分析表", "人材机汇总表", "主要材料和工程设备一览表", "需评审材料及设备的清单消耗量表")
        return (["招标工程量清单封面", "招标工程量清单扉页", "总说明", "需评审的材料及设备汇总表"], [],
                [r for r in details if r not in unpriced])
    if code in ("4", "5", "6"):
        covers = ["投标总价封面", "投标总价扉页"] if code == "6" else PROJECT_REPORTS[:2]
        return (covers + ["总说明", "建设项目%s汇总表" % word, "需评审的材料及设备汇总表"], ["单项工程%s汇总表" % word],
                ["单位工程%s汇总表" % word] + [r for r in details if code != "5" or r != "综合单价分析表"])
    if code == "7":  # a final account: its title page and its claims and site instructions
        at = details.index("总承包服务费计价表") + 1
        return (["竣工结算书封面", "竣工结算总价扉页", "总说明", "建设项目%s汇总表" % word], ["单项工程%s汇总表" % word],
                ["单位工程%s汇总表" % word] + details[:at] + ["索赔与现场签证计价汇总表"] + details[at:])
    return [word + "封面", "总说明", "建设项目%s汇总表" % word], ["单项工程%s汇总表" % word], ["单位工程%s汇总表" % word] + details


SUMMARY_NOTES = {"建设项目": "注：本表适用于建设项目招标控制价或投标报价的汇总。",
                 "单项工程": "注：本表适用于单项工程招标控制价或投标报价的汇总。暂估价包括分部分项工程中的暂估价和专业工程暂估价。",
                 "单位工程": "注：本表适用于单位工程招标控制价或投标报价的汇总，如无单位工程划分，单项工程也使用本表汇总。"}
FORMS = {
    "招标工程量清单封面": ("封-1", []), "招标控制价封面": ("封-2", []), "投标总价封面": ("封-3", []),
    "竣工结算书封面": ("封-4", []), "招标工程量清单扉页": ("扉-1", []), "招标控制价扉页": ("扉-2", []),
    "投标总价扉页": ("扉-3", []), "竣工结算总价扉页": ("扉-4", []), "总说明": ("表-01", []),
    "分部分项工程和单价措施项目清单与计价表": ("表-08", ["注：为计取规费等的使用，可在表中增设其中：“定额人工费”。"]),
    "综合单价分析表": ("表-09", ["注：1 如不使用省级或行业建设主管部门发布的计价依据，可不填定额编码、名称等。",
                          "2 招标文件提供了暂估单价的材料，按暂估的单价填入表内“暂估单价”栏及“暂估合价”栏。"]),
    "总价措施项目清单与计价表": ("表-11", ["注：1 “计算基础”中安全文明施工费可为“定额基价”、“定额人工费”或“定额人工费+定额机械费”，"
                                   "其他项目可为“定额人工费”或“定额人工费+定额机械费”。",
                                   "2 按施工方案计算的措施费，若无“计算基础”和“费率”的数值，也可只填“金额”数值，"
                                   "但应在备注栏说明施工方案出处或计算方法。"]),
    "其他项目清单与计价汇总表": ("表-12", ["注：材料（工程设备）暂估单价进入清单项目综合单价，此处不汇总。"]),
    "暂列金额明细表": ("表-12-1", ["注：此表由招标人填写，如不能详列，也可只列暂定金额总额，投标人应将上述暂列金额计入投标总价中。"]),
    "材料（工程设备）暂估单价表": ("表-12-2", ["注：此表由招标人填写“暂估单价”，并在备注栏说明暂估价的材料、工程设备拟用在哪些清单项目上，"
                                  "投标人应将上述材料、工程设备暂估单价计入工程量清单综合单价报价中。"]),
    "专业工程暂估价表": ("表-12-3", ["注：此表“暂估金额”由招标人填写，投标人应将“暂估金额”计入投标总价中。结算时按合同约定结算金额填写。"]),
    "计日工表": ("表-12-4", ["注：此表项目名称、暂定数量由招标人填写，编制招标控制价时，单价由招标人按有关计价规定确定；"
                         "投标时，单价由投标人自主报价，按暂定数量计算合价计入投标总价中。结算时，按发承包双方确定的实际数量计算合价。"]),
    "总承包服务费计价表": ("表-12-5", ["注：此表项目名称、服务内容由招标人填写，编制招标控制价时，费率及金额由招标人按有关计价规定确定；"
                              "投标时，费率及金额由投标人自主报价，计入投标总价中。"]),
    "索赔与现场签证计价汇总表": ("表-12-6", ["注：签证及索赔依据是指经双方认可的签证单和索赔依据的编号。"]),
    "规费、税金项目计价表": ("表-13", []),
    "发包人提供材料和工程设备一览表": ("表-20", ["注：此表由招标人填写，供投标人在投标报价、确定总承包服务费时参考。"]),
    "承包人提供主要材料和工程设备一览表（适用于造价信息差额调整法）": (
        "表-21", ["注：1 此表由招标人填写除“投标单价”栏的内容，投标人在投标时自主确定投标单价。",
                 "2 招标人应优先采用工程造价管理机构发布的单价作为基准单价，未发布的，通过市场调查确定其基准单价。"]),
    "承包人提供主要材料和工程设备一览表（适用于价格指数差额调整法）": (
        "表-22", ["注：1 “名称、规格、型号”、“基本价格指数”栏由招标人填写，基本价格指数应首先采用工程造价管理机构发布的价格指数，"
                 "没有时，可采用发布的价格代替。如人工、机械费也采用本法调整，由招标人在“名称”栏填写。",
                 "2 “变值权重”栏由投标人根据该项人工、机械费和材料、工程设备价值在投标总报价中所占的比例填写，1减去其比例为定值权重。",
                 "3 “现行价格指数”按约定的付款证书相关周期最后一天的前42天的各项价格指数填写，该指数应首先采用工程造价管理机构发布的"
                 "价格指数，没有时，可采用发布的价格代替。"]),
}
# A form's number; not one a line refers to («明细详见表-12-1» in the other items' remarks).
FORM_NUMBER = re.compile(r"(?<!详见)((?:封|扉|表)-\d+(?:-\d+)?)(?!\d|-\d)")


def form_of(report, code):
    """The form number (None for a form the standard does not number) and the notes of a report."""
    if report in FORMS:
        number, notes = FORMS[report]
        return (None if report == "总说明" and code not in "34567" else number), notes
    for level, numbers in (("建设项目", ("表-02", "表-05")), ("单项工程", ("表-03", "表-06")), ("单位工程", ("表-04", "表-07"))):
        if report.startswith(level) and report.endswith("汇总表") and report != "需评审的材料及设备汇总表":
            if code in ("4", "5", "6"):
                return numbers[0], [SUMMARY_NOTES[level]]
            notes = ["注：如无单位工程划分，单项工程也使用本表汇总。"] if level == "单位工程" else []
            return (numbers[1] if code == "7" else None), notes
    return None, []


def check_form(where, pages, report, code):
    """Every page of a report shows its form number (and no other) and the standard's notes; the
    titles of a file that is no tender control price never call it one."""
    number, notes = form_of(report, code)
    for n, page in enumerate(pages, 1):
        flat = squeeze(page)
        found = set(FORM_NUMBER.findall(flat))
        check(found == ({number} if number else set()), "%s p.%d: the form number %s, expected %s" % (where, n, sorted(found), number))
        for note in notes:
            check(squeeze(note) in flat, "%s p.%d: the note %s" % (where, n, note[:16]))
        if code not in ("4", "5"):
            rest = flat
            for note in notes + list(SUMMARY_NOTES.values()) + [FORMS["计日工表"][1][0], FORMS["总承包服务费计价表"][1][0]]:
                rest = rest.replace(squeeze(note), "")
            check("招标控制价" not in rest, "%s p.%d: 招标控制价 printed for a %s file" % (where, n, TYPE_NAMES.get(code, code)))
    if report.endswith("汇总表") and report != "需评审的材料及设备汇总表" and pages:
        check(squeeze(report) in squeeze(pages[0]), "%s: its title %s" % (where, report))


def check_form_sheet(where, rows, report, code):
    """A workbook sheet of a report holds the form number and the notes in its cells."""
    number, notes = form_of(report, code)
    cells = {squeeze(c) for row in rows for c in row if c}
    check(not number or number in cells, "%s: the form number %s" % (where, number))
    for note in notes:
        check(squeeze(note) in cells, "%s: the note %s" % (where, note[:16]))
    found = {n for c in cells for n in FORM_NUMBER.findall(c)}
    check(found <= ({number} if number else set()), "%s: no other form number: %s" % (where, sorted(found)))


def typed_expect(doc, report, pages, code):
    """What a report of a file of another data type than 招标控制价 must show; None where the
    tender control price's expectation holds."""
    r = doc.root
    if doc.level == 0:
        info = lambda path, attr: (r.find("工程总信息/" + path).get(attr) if r.find("工程总信息/" + path) is not None else "")
        if report == "总说明":
            note = r.find("编制说明").get("内容")
            return Expect(texts=[squeeze(line)[:20] for line in note.splitlines() if line.strip()])
        if report == "需评审的材料及设备汇总表":
            return Expect(texts=[e.get("材料名称") for e in r.find("评审材料汇总")])
        covers = {"招标工程量清单封面": [doc.name, info("招标信息", "招标人"), "招标工程量清单"],
                  "招标工程量清单扉页": [doc.name, info("招标信息", "招标人"), r.find("工程总信息").get("造价咨询人"),
                                  r.find("工程总信息").get("编制人"), "招标工程量清单"],
                  "投标总价封面": [doc.name, info("投标信息", "投标人"), "投标总价"],
                  "竣工结算书封面": [doc.name, info("结算信息", "发包人"), info("结算信息", "承包人"), "竣工结算书"],
                  pricing_word(code) + "封面": [doc.name, pricing_word(code)]}
        if report == "投标总价扉页":
            total = fee(r, "工程造价汇总", "工程费合计") or next(
                cents(e.get("金额")) for e in r.find("工程造价汇总") if e.get("名称") == "工程费合计")
            check(total == stated_total(r), "the file's bid price is its total")
            return Expect(texts=[money(total), rmb(total), info("招标信息", "招标人"), info("投标信息", "投标人"),
                                 info("投标信息", "投标人法定代表人或其授权人")])
        if report == "竣工结算总价扉页":
            return final_title_expect(doc, info)
        if report in covers and code != "4" and code != "5":
            return Expect(texts=covers[report])
        if report.startswith("建设项目") and report.endswith("汇总表") and code not in ("3", "4", "5", "6"):
            total = next(cents(e.get("金额")) for e in r.find("工程造价汇总") if e.get("名称") == "工程费合计")
            parts = [sum(x) for x in zip(*[unit_parts(u) for u in doc.units()])]
            return Expect("合计", [total] + parts[1:], [s.name for s in doc.children])
        if report.startswith("建设项目") and report.endswith("汇总表"):
            return project_expect(doc, "建设项目招标控制价汇总表")
        return None
    if doc.root.tag == "单项工程":
        e = single_expect(doc, report)
        if code not in ("4", "5", "6"):  # no provisional sums beside the amounts
            parts = [sum(x) for x in zip(*[unit_parts(u) for u in doc.units()])]
            total = next(cents(x.get("金额")) for x in doc.root.find("单项工程造价汇总") if x.get("名称") == "合计")
            e = Expect("合计", [total] + parts[1:], e.texts)
        return e
    if report.startswith("单位工程") and report.endswith("汇总表"):
        if code in ("4", "5", "6"):
            return unit_expect(doc, "单位工程招标控制价汇总表", pages)
        check_unit_summary(doc, pages, provisional=False, final=code == "7")
        return Expect(TOTAL_LINE, [fee(r, "单位工程造价汇总", TOTAL_LINE)])
    if report == "专业工程暂估价表" and code == "7":
        return settled_work_expect(doc)
    if report == "索赔与现场签证计价汇总表":
        return claims_expect(doc, pages)
    if code != "3":
        return None
    # A bill of quantities prints no prices: the amount columns stay empty.
    lines = [line for p in pages for line in p.splitlines()]
    if report == "分部分项工程和单价措施项目清单与计价表":
        codes = [code_ for _, _, items in bill_items(doc) for code_, *_ in items]
        # An item's line may show its quantity and the figures of its own description, no price.
        allowed = {}
        for item in r.iter("清单项目"):
            words = " ".join(e.get("特征值", "") + " " + e.get("内容", "") for e in item.iter() if e is not item)
            allowed[item.get("项目编码")] = set(decimals(words)) | {cents(item.get("工程量"))}
        for line in lines:
            flat = squeeze(line)
            if flat.startswith(("本页小计", "合计", "分部小计")):
                check(not decimals(line), "%s: %s prints no amount: %s" % (doc.name, flat[:4], line.strip()))
            for c in codes:
                if c in flat:
                    check(set(decimals(line)) <= allowed[c], "%s: only the quantity on %s" % (doc.name, line.strip()))
        return Expect("合计", [], codes + ["【项目特征】", "【工作内容】"])
    if report == "其他项目清单与计价汇总表":
        other = r.find("其他项目汇总")
        return Expect("合计", [cents(other.get("暂列金额")) + cents(other.get("专业工程暂估价"))])
    return unpriced_expect(doc, report)


def unpriced_expect(doc, report):
    """The forms of a bill of quantities whose totals the bidder prices: their lines, no total
    (whatever prices the file holds); None for the others."""
    r = doc.root
    names = lambda table, attr: [e.get(attr) for e in r.iter(table)]
    forms = {"总价措施项目清单与计价表": ("合计", names("措施项目", "项目名称")),
             "材料（工程设备）暂估单价表": ("合计", names("暂估材料", "材料名称")),
             "计日工表": ("总计", names("计日工项", "名称")),
             "总承包服务费计价表": ("合计", names("总承包服务项", "工程名称")),
             "规费、税金项目计价表": ("合计", [e.get("名称") for e in r.find("规费税金").iter("费用项")])}
    if report not in forms:
        return None
    label, texts = forms[report]
    return Expect(label, [], texts)



# -- A bill of quantities prints no prices -------------------------------------------------------
# Whatever prices the file of a bill of quantities holds (the estimate it was made from), its set
# prints none of them: no figure of an attribute the bidder prices appears anywhere in the PDF or
# in a workbook, unless the same figure is one the tenderer fixes (a quantity, a provisional sum,
# a provisional material's unit price, the owner's materials ...), which the set prints.

BIDDER_PRICES = {
    "清单项目": ("综合单价", "综合合价", "人工费", "材料费", "机械费", "管理费", "利润", "人工费合价", "机械费合价", "暂估价"),
    "定额子目": ("综合单价", "综合合价", "人工费", "材料费", "机械费", "管理费", "利润"), "定额材料": ("单价", "合价"),
    "分部": ("金额",), "分部分项工程量清单": ("合计",), "单价措施项目清单": ("合计",), "总价措施项目清单": ("合计",),
    "措施项目": ("基数金额", "费率", "金额"), "其他项目汇总": ("计日工", "总承包服务费", "合计"),
    "计日工项": ("综合单价", "合价"), "人工": ("合价",), "材料": ("合价",), "施工机械": ("合价",),
    "总承包服务项": ("费率", "金额"), "费用项": ("费率", "金额"), "汇总项": ("金额",),
    "人材机": ("定额价", "市场价", "合价"), "配合比明细": ("单价",), "暂估材料": ("暂估数量", "暂估合价"),
    "评审清单项": ("综合单价",), "评审清单材料": ("单价",), "评审材料": ("单价",), "差额调整材料": ("投标单价",),
    "指数调整项": ("变值权重", "现行价格指数"), "程序明细": ("费率",)}
FIGURE = re.compile(r"-?\d+\.\d+")


def bid_price_figures(project):
    """The figures of the file the bidder prices, less those that are also figures the tenderer
    fixes (any other attribute's numbers, and the other items' sum of the provisional sums and the
    specialist work, which 表-12 prints)."""
    priced, fixed = set(), set()
    roots = [project.root] + [d.root for s in project.children for d in [s] + s.children]
    for root in roots:
        for e in root.iter():
            for attr, value in e.attrib.items():
                numbers = {Decimal(x) for x in FIGURE.findall(value)}
                (priced if attr in BIDDER_PRICES.get(e.tag, ()) else fixed).update(numbers)
        other = root.find("其他项目汇总")
        if other is not None:
            fixed.add(Decimal(cents(other.get("暂列金额")) + cents(other.get("专业工程暂估价"))) / 100)
    return priced - fixed


def check_no_bid_prices(project, pages, books):
    """No figure the bidder prices appears in the PDF's text or in a workbook's cells."""
    prices = bid_price_figures(project)
    places = [("PDF p.%d" % n, page) for n, page in enumerate(pages, 1)]
    for book in books:
        for name, rows in sheets_of(book):
            # A number cell's integer (a page number of the contents) reads back as "9.0".
            cells = [c for row in rows for c in row if not re.fullmatch(r"-?\d+\.0", c)]
            places.append(("%s %s" % (os.path.basename(book), name), "\n".join(cells)))
    found = 0
    for where, text in places:
        shown = sorted({x for x in FIGURE.findall(text) if Decimal(x) in prices}, key=Decimal)
        found += len(shown)
        check(not shown, "%s: a bill of quantities prints the prices %s" % (where, shown[:8]))
    print("no price of the bill of quantities printed: %d figures looked for in %d pages and sheets, %d found"
          % (len(prices), len(places), found))


# -- The forms' own lines and arithmetic ----------------------------------------------------------
# What a reader checks with a pencil on the printed page: the analysis (表-09) adds up as printed,
# the unit summary (表-04) has the standard's lines, the fee table (表-13) its bases and rates,
# the other items (表-12) and their detail forms the standard's rows and columns, the summaries
# their figures by the place of each row in the tree, and quantity columns one number of decimals.

NUMBER = re.compile(r"^-?\d+(\.\d+)?$")
CENT = Decimal("0.01")


def half_up(x):
    return x.quantize(CENT, rounding=ROUND_HALF_UP)


def pdf_word_lines(pdf, first, last):
    """The words of pages first..last of the PDF, per page as lines (by their height on the page),
    each line its words left to right as (right edge, centre, text)."""
    out = subprocess.run(["pdftotext", "-bbox", "-f", str(first), "-l", str(last), pdf, "-"], check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    pages = []
    for page in out.split("<page ")[1:]:
        words = sorted(((float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)), html.unescape(m.group(5)))
                        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                                             page)), key=lambda w: (w[1] + w[3]) / 2)
        lines = []
        for w in words:
            y = (w[1] + w[3]) / 2
            if lines and y - lines[-1][0] < 3:
                lines[-1][1].append(w)
            else:
                lines.append((y, [w]))
        pages.append([[(w[2], (w[0] + w[2]) / 2, w[4]) for w in sorted(ws)] for _, ws in lines])
    return pages


def sheet_lines(rows):
    """The rows of a sheet as lines of (column, column, text) of their cells that hold text."""
    return [[(c, c, t.strip()) for c, t in enumerate(row) if t.strip()] for row in rows]


class Columns:
    """Columns by their heads: on a page by the heads' centres (a number belongs to the column its
    right edge falls in, halfway between two heads being the border), in a sheet by cell column."""

    def __init__(self, heads, exact):
        self.heads, self.exact = heads, exact

    def of(self, right, center):
        if self.exact:
            return self.heads.index(center) if center in self.heads else None
        h = self.heads
        for i in range(len(h)):
            left = (h[i - 1] + h[i]) / 2 if i else h[0] - (h[1] - h[0]) / 2
            edge = (h[i] + h[i + 1]) / 2 if i + 1 < len(h) else h[i] + (h[i] - h[i - 1]) / 2
            if left < right - 0.5 <= edge:
                return i
        return None

    def numbers(self, line):
        out = {}
        for right, center, text in line:
            k = self.of(right, center) if NUMBER.match(text) else None
            if k is not None:
                out[k] = Decimal(text)
        return out


def words(line):
    return [t for _, _, t in line]


def find_line(lines, test, start=0):
    return next((i for i in range(start, len(lines)) if test(squeeze("".join(words(lines[i]))))), None)


# Analyses read, and those whose 小计 shows the file's 管理费 and 利润 (rounded apart).
ANALYSES = [0, 0]


def check_analysis(where, lines, exact, not_materials):
    """One analysis form (表-09) of a bill item, as its page or sheet prints it: every quota line's
    amounts are its printed unit prices times its printed quantity, the subtotals the sums of the
    printed amounts, the composite unit price their sum, the labour-day price shown, the material
    lines their quantity times their price, and with the other material cost they make the
    material subtotal, which is the subtotal's material cost; only materials stand there."""
    heads = ["人工费", "材料费", "机械费", "管理费和利润"] * 2
    h = next((i for i, line in enumerate(lines) if words(line) == heads), None)
    if not check(h is not None, where + ": the heads of the quota lines"):
        return
    qty = next((c for line in lines[max(h - 3, 0):h] for r, c, t in line if t == "数量"), None)
    if not check(qty is not None, where + ": the head 数量"):
        return
    cols = Columns([qty] + [c for _, c, _ in lines[h]], exact)
    sub = find_line(lines, lambda t: "小计" in t, h + 1)
    if not check(sub is not None, where + ": the subtotal line"):
        return
    amounts = [Decimal(0)] * 4
    for line in lines[h + 1:sub]:
        n = cols.numbers(line)
        if not n:
            continue
        quantity = n.get(0, Decimal(0))
        for c in range(4):
            want = half_up(n.get(1 + c, Decimal(0)) * quantity)
            got = n.get(5 + c, Decimal(0))
            check(want == got, "%s: %s %s × %s = %s, printed %s" % (where, "".join(words(line)[:1]), n.get(1 + c), quantity, want, got))
            amounts[c] += got
    subtotal = cols.numbers(lines[sub])
    printed = [subtotal.get(5 + c, Decimal(0)) for c in range(4)]
    # A file that rounds 管理费 and 利润 apart: 小计 is its own figure, which its label shows as the
    # two it adds up, and the quota lines (管理费和利润 as one) miss it by a cent a line at most.
    apart = re.search(r"管理费(\d+\.\d{2})＋利润(\d+\.\d{2})", "".join(words(lines[sub])))
    quota_lines = sum(1 for line in lines[h + 1:sub] if cols.numbers(line))
    if apart and printed[:3] == amounts[:3]:
        fees = Decimal(apart.group(1)) + Decimal(apart.group(2))
        check(fees == printed[3] and 0 < abs(printed[3] - amounts[3]) <= CENT * quota_lines,
              "%s: 小计's 管理费和利润 %s, the file's %s, the lines %s" % (where, printed[3], fees, amounts[3]))
    else:
        check(printed == amounts, "%s: the subtotals %s, the lines add up to %s" % (where, printed, amounts))
    check("人工单价" in "".join(words(lines[sub])) and "元/工日" in "".join(words(lines[sub + 1])),
          where + ": the labour-day price under 人工单价")
    price = find_line(lines, lambda t: t.startswith("清单项目综合单价"), sub)
    unit = [Decimal(t) for _, _, t in lines[price] if NUMBER.match(t)] if price is not None else []
    check(unit == [sum(printed)], "%s: the composite unit price %s, the subtotals add up to %s" % (where, unit, sum(printed)))

    mh = next((i for i, line in enumerate(lines) if "暂估合价（元）" in words(line)), None)
    if not check(mh is not None, where + ": the heads of the material lines"):
        return
    mcols = Columns([c for _, c, t in lines[mh] if t in ("单位", "数量", "单价（元）", "合价（元）", "暂估单价（元）", "暂估合价（元）")], exact)
    other = find_line(lines, lambda t: t.startswith("其他材料费"), mh)
    total = find_line(lines, lambda t: t.startswith("材料费小计"), mh)
    if not check(other is not None and total is not None, where + ": 其他材料费 and 材料费小计"):
        return
    at_price, provisional = Decimal(0), Decimal(0)
    for line in lines[mh + 1:other]:
        n = mcols.numbers(line)
        name = "".join(t for r, c, t in line if mcols.of(r, c) is None)
        check(not any(name.startswith(x) for x in not_materials), "%s: %s stands among the materials" % (where, name))
        quantity = n.get(1, Decimal(0))
        for price_col, amount_col in ((2, 3), (4, 5)):
            want = half_up(n.get(price_col, Decimal(0)) * quantity)
            check(want == n.get(amount_col, Decimal(0)),
                  "%s: %s %s × %s = %s, printed %s" % (where, name, n.get(price_col), quantity, want, n.get(amount_col)))
        at_price += n.get(3, Decimal(0))
        provisional += n.get(5, Decimal(0))
    at_price += mcols.numbers(lines[other]).get(3, Decimal(0))
    last = mcols.numbers(lines[total])
    check([last.get(3, Decimal(0)), last.get(5, Decimal(0))] == [at_price, provisional],
          "%s: 材料费小计 %s, the materials add up to %s" % (where, [last.get(3), last.get(5)], [at_price, provisional]))
    check(last.get(3, Decimal(0)) + last.get(5, Decimal(0)) == printed[1],
          "%s: 材料费小计 %s is not the subtotal's material cost %s" % (where, last, printed[1]))
    return apart is not None


def labour_and_machines(u):
    """The names of the unit's labour and machine resources that no material shares."""
    t = u.root.find("人材机汇总")
    rows = list(t) if t is not None else []
    materials = {e.get("材料名称") for e in rows if e.get("类别") not in ("人工", "机械")}
    return {e.get("材料名称") for e in rows if e.get("类别") in ("人工", "机械")} - materials


def analysis_blocks(lines):
    """A sheet's analysis forms: the lines from each 项目编码 line to the next."""
    starts = [i for i, line in enumerate(lines) if words(line)[:1] == ["项目编码"]] + [len(lines)]
    return [lines[a:b] for a, b in zip(starts, starts[1:])]


def provisional_of(u, table):
    """The provisional sum of a bill of the unit as the bill prints it, by division: the items'
    shares of the provisional materials table (provisional_shares)."""
    t = u.root.find(table)
    shares = provisional_shares(u)
    return [(d, sum(shares.get(id(i), 0) for i in d.iter("清单项目"))) for d in (t.findall("分部") if t is not None else [])]


def provisional_shares(u):
    """Cents by bill item (its id): the total of the unit's provisional materials table (暂估材料明细)
    shared out over the items of its bills that have a provisional price, in proportion to that
    price times the quantity, each share what the items up to it take of the total, rounded half
    up, less what those before took; without that total each item's price times its quantity."""
    from fractions import Fraction
    items = [i for t in ("分部分项工程量清单", "单价措施项目清单") if u.root.find(t) is not None
             for i in u.root.find(t).iter("清单项目") if i.get("暂估价")]
    weights = [Fraction(Decimal(i.get("暂估价")) * Decimal(i.get("工程量")) * 100) for i in items]
    total = sum_of(u.root, "暂估材料明细", "暂估材料", "暂估合价")
    whole = sum(weights)

    def rounded(x):
        return int(x + Fraction(1, 2)) if x >= 0 else -int(-x + Fraction(1, 2))
    if not total or not whole:
        return {id(i): rounded(w) for i, w in zip(items, weights)}
    out, before, given = {}, Fraction(0), 0
    for i, w in zip(items, weights):
        before += w
        up_to = rounded(total * before / whole)
        out[id(i)] = up_to - given
        given = up_to
    return out


def specialist_of(u):
    t = u.root.find("专业工程暂估价明细")
    if t is not None and len(t):
        return sum(cents(e.get("暂估金额")) for e in t)
    return cents(u.root.find("其他项目汇总").get("专业工程暂估价") or "0")


def safety_of(u):
    """The safety measure: the lump-sum measures named 安全文明施工…, not their parts."""
    t = u.root.find("总价措施项目清单")
    return sum(cents(e.get("金额")) for e in (t if t is not None else []) if "安全文明施工" in e.get("项目名称", ""))


def after_label(line, label):
    """The text of `line` after `label` when the line (blanks left out) starts with it, else None."""
    label, at = squeeze(label), 0
    for i, ch in enumerate(line):
        if at == len(label):
            return line[i:]
        if re.match(r"[\s\u3000]", ch):
            continue
        if ch != label[at]:
            return None
        at += 1
    return "" if at == len(label) else None


def line_starting(lines, label):
    """The decimals after `label` of the first line whose text (blanks removed) starts with it,
    or None."""
    for line in lines:
        rest = after_label(line, label)
        if rest is not None:
            return decimals(rest)
    return None


def check_unit_summary(doc, pages, provisional=True, final=False):
    """表-04: the unit's cost summary with the standard's lines: under 分部分项工程 its divisions
    (1.1 …) with their provisional sums, under 措施项目 «2.1 其中：安全文明施工费», under 其他项目
    its four parts; the provisional sums the bill's as the bill prints them and the specialist
    work's, wherever the file keeps it. The same lines without the provisional sums where the form
    has no column of them (表-07 and the summaries of other data types)."""
    r, where = doc.root, doc.name + " / 单位工程汇总表"
    lines = [line for p in pages for line in p.splitlines()]
    bill = provisional_of(doc, "分部分项工程量清单")
    measures = sum(c for _, c in provisional_of(doc, "单价措施项目清单"))
    specialist = specialist_of(doc)
    beside = {"分部分项工程费": sum(c for _, c in bill), "措施项目费": measures, "其他项目费": specialist}
    if not provisional:
        bill, beside = [(d, 0) for d, _ in bill], {}
    rows = list(r.find("单位工程造价汇总"))[:-1]
    for f in rows:
        want = [c for c in (cents(f.get("金额")), beside.get(f.get("费用类别"), 0)) if c]
        got = line_starting(lines, f.get("序号") + f.get("名称"))
        check(got == want, "%s: the line %s %s, expected %s" % (where, f.get("名称"), got, want))
        xh = f.get("序号")
        kind = f.get("费用类别")
        if kind == "分部分项工程费":
            for k, (d, prov) in enumerate(bill, 1):
                want = [c for c in (cents(d.get("金额")), prov) if c]
                got = line_starting(lines, "%s.%d%s" % (xh, k, d.get("名称")))
                check(got == want, "%s: the division line %s.%d %s %s, expected %s" % (where, xh, k, d.get("名称"), got, want))
        parts = {"措施项目费": [("其中：安全文明施工费", safety_of(doc), 0)],
                 "其他项目费": [("其中：暂列金额", sum_of(r, "暂列金额明细", "暂列金额项", "暂定金额"), 0),
                              ("其中：专业工程暂估价", specialist, specialist if provisional else 0),
                              ("其中：计日工", sum(cents(g.get("合价")) for g in r.find("计日工明细")), 0),
                              ("其中：总承包服务费", sum_of(r, "总承包服务费明细", "总承包服务项", "金额"), 0)]}
        if final and kind == "其他项目费":
            check_final_other_lines(doc, lines, xh, where)
            continue
        for k, (name, amount, prov) in enumerate(parts.get(kind, []), 1):
            got = line_starting(lines, "%s.%d%s" % (xh, k, name))
            check(got == [c for c in (amount, prov) if c], "%s: the line %s.%d %s %s, expected %s" % (where, xh, k, name, got, [amount, prov]))
    return sum(c for _, c in bill) + measures + specialist


def percent_of(base, rate):
    """`rate` hundredths of a per cent of `base` cents, in cents rounded half up."""
    return int((Decimal(base) * rate / 10000).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def check_fee_table(doc, pages, project, priced=True):
    """表-13: each fee with a rate shows its base (what its 计算基础 names: the labour or machine
    cost of the bills, or lines of the unit's cost summary by code), its rate, and an amount that
    is the two multiplied; 社会保险费 its parts at the project's 规费费率, adding up to it; and
    the compiler and the checker of the file below the form. A bill of quantities (not `priced`)
    leaves bases, rates and amounts to the bidder: its fees and their parts print none."""
    r, where = doc.root, doc.name + " / 规费、税金项目计价表"
    lines = [line for p in pages for line in p.splitlines()]
    people = project.root.find("工程总信息")
    flat = squeeze("\n".join(lines))
    check("编制人（造价人员）：" + people.get("编制人") in flat and "复核人（造价工程师）：" + people.get("复核人") in flat,
          where + ": the line of 编制人 and 复核人")
    if not priced:
        rates = project.root.find("规费费率")
        names = [f.get("序号") + f.get("名称") for f in r.find("规费税金").iter("费用项")]
        names += ["（%d）%s" % (k, n) for k, n in enumerate((n for n in (rates.attrib if rates is not None else {})
                                                              if n != "住房公积金"), 1)]
        for name in names:
            got = line_starting(lines, name)
            check(got == [], "%s: %s prints %s, expected no figure" % (where, name, got))
        return
    items = [i for t in ("分部分项工程量清单", "单价措施项目清单") if r.find(t) is not None for i in r.find(t).iter("清单项目")]
    codes = {"RGF": sum(cents(i.get("人工费合价")) for i in items), "JXF": sum(cents(i.get("机械费合价")) for i in items)}
    codes.update({f.get("费用代号"): cents(f.get("金额")) for f in r.find("单位工程造价汇总").iter("费用项")})
    rates = project.root.find("规费费率")
    social = None
    for f in r.find("规费税金").iter("费用项"):
        got = line_starting(lines, f.get("序号") + f.get("名称"))
        parts = f.get("名称") == "社会保险费" and not len(f) and rates is not None
        if parts:
            social = (sum(codes[c] for c in f.get("计算基础").split("+")), cents(f.get("金额")))
        if not f.get("费率") or parts:
            # A fee made of the lines below it shows its amount only.
            check(got == [c for c in (cents(f.get("金额")),) if c], "%s: %s %s" % (where, f.get("名称"), got))
            continue
        base = sum(codes[c] for c in f.get("计算基础").split("+"))
        rate = cents(f.get("费率"))
        check(got == [base, rate, cents(f.get("金额"))], "%s: %s %s, expected base %s rate %s amount %s" % (where, f.get("名称"), got, base, rate, f.get("金额")))
        check(percent_of(base, rate) == cents(f.get("金额")), "%s: %s is not its base times its rate" % (where, f.get("名称")))
    if social:
        base, amount, total = social[0], social[1], 0
        for k, (name, rate) in enumerate(((n, v) for n, v in rates.attrib.items() if n != "住房公积金"), 1):
            part = percent_of(base, cents(rate))
            got = line_starting(lines, "（%d）%s" % (k, name))
            check(got == [base, cents(rate), part], "%s: the part (%d) %s %s, expected %s" % (where, k, name, got, [base, cents(rate), part]))
            total += part
        check(total == amount, "%s: the parts of 社会保险费 add up to %s, not %s" % (where, total, amount))


def check_other_items(doc, pages, priced=True):
    """表-12: the standard's lines, each with the figure of the table that holds it; a bill of
    quantities (not `priced`) leaves the day work and the service fee to the bidder."""
    r, where = doc.root, doc.name + " / 其他项目清单与计价汇总表"
    lines = [line for p in pages for line in p.splitlines()]
    specialist = specialist_of(doc)
    want = [("1暂列金额", sum_of(r, "暂列金额明细", "暂列金额项", "暂定金额"), "明细详见表-12-1"),
            ("2暂估价", specialist, ""), ("2.1材料（工程设备）暂估价", 0, "明细详见表-12-2"),
            ("2.2专业工程暂估价", specialist, "明细详见表-12-3"),
            ("3计日工", sum(cents(g.get("合价")) for g in r.find("计日工明细")) if priced else 0, "明细详见表-12-4"),
            ("4总承包服务费", sum_of(r, "总承包服务费明细", "总承包服务项", "金额") if priced else 0, "明细详见表-12-5"),
            ("5索赔与现场签证", 0, "")]
    for label, amount, note in want:
        line = next((after_label(x, label) for x in lines if after_label(x, label) is not None), None)
        if not check(line is not None, "%s: the line %s" % (where, label)):
            continue
        check(decimals(line) == [c for c in (amount,) if c], "%s: %s %s, expected %s" % (where, label, decimals(line), amount))
        check(note in squeeze(line), "%s: %s refers to %s" % (where, label, note))
        if label.startswith(("2.1", "5")):
            check("—" in line, "%s: %s prints «—»" % (where, label))
        # Claims and site instructions have their form only in a final account's set.
        if label.startswith("5"):
            check("表-12-6" not in line, "%s: %s refers to no form the set holds: %s" % (where, label, line.strip()))


# -- A final account ------------------------------------------------------------------------------
# 扉-4 carries the contract price and the settled total in figures and in capitals; the other
# items of 表-07 and 表-12 are the settled ones, each from the table of the file that holds it,
# «—» where the file has no figure for it.

def final_title_expect(doc, info):
    """扉-4: the contract price (结算信息's 合同总价) and the settled total (the project's 工程费合计,
    which is the header's 结算总价) in figures and in capitals, the parties and the people."""
    r = doc.root
    total = next(cents(e.get("金额")) for e in r.find("工程造价汇总") if e.get("名称") == "工程费合计")
    check(total == stated_total(r), "the file's settled total is its total")
    contract = cents(info("结算信息", "合同总价"))
    check(contract != total, "the file has a contract price of its own")
    people = r.find("工程总信息")
    # A contract price the file does not hold (none, empty, 0) prints «—» in both lines.
    held = ["签约合同价（小写）：" + money(contract), "（大写）：" + rmb(contract)] if contract else \
        ["签约合同价（小写）：—元（大写）：—竣工结算价"]
    return Expect(texts=held + [
                         "竣工结算价（小写）：" + money(total), "（大写）：" + rmb(total),
                         "发包人：" + info("结算信息", "发包人"), "承包人：" + info("结算信息", "承包人"),
                         "造价咨询人：" + people.get("造价咨询人"), people.get("造价咨询法人"),
                         "编制人：" + people.get("编制人"), "核对人：" + people.get("复核人"), "核对时间："])


def check_no_capital_zero(where, text):
    """An amount the file does not hold is never printed as a capital zero."""
    check("零圆整" not in squeeze(text), where + ": an amount printed as «零圆整»")


def settled_of(u):
    """The settled other items of a unit of a final account, each from the table of the file that
    holds it, else its line of the other items (其他项目汇总), else None (no figure: «—»)."""
    r = u.root
    others = r.find("其他项目汇总")
    line = lambda name: cents(others.get(name)) if others is not None and others.get(name) is not None else None

    def table(path, item, attr, name):
        t = r.find(path)
        rows = [e for e in (t if t is not None else []) if e.tag == item or item is None]
        given = [e.get(attr) for e in rows if e.get(attr) not in (None, "")]
        return sum(cents(v) for v in given) if given else line(name)
    claims = [e for path in ("索赔计价", "现场签证") if r.find(path) is not None for e in r.find(path)]
    return {"专业工程结算价": table("专业工程暂估价明细", "专业工程暂估项", "结算金额", "专业工程结算价"),
            "计日工": table("计日工明细", None, "合价", "计日工"),
            "总承包服务费": table("总承包服务费明细", "总承包服务项", "金额", "总承包服务费"),
            "索赔与现场签证": sum(cents(e.get("合价")) for e in claims) if claims else line("索赔与现场签证")}


def figures_or_dash(where, label, rest, amounts):
    """The text after a line's label holds the amounts (None: «—», 0: nothing) and no other."""
    want = [a for a in amounts if a]
    check(decimals(rest) == want, "%s: %s %s, expected %s" % (where, label, decimals(rest), want))
    dashes = sum(1 for a in amounts if a is None)
    check(rest.count("—") == dashes, "%s: %s prints «—» %d times: %s" % (where, label, dashes, rest.strip()))


def settled_work_expect(doc):
    """表-12-3 of a final account: the totals of the provisional sums, the settled sums and their
    differences (settled less provisional) of the works the file settles."""
    works = list(doc.root.iter("专业工程暂估项"))
    settled = [e for e in works if e.get("结算金额")]
    return Expect("合计", [sum(cents(e.get("暂估金额")) for e in works), sum(cents(e.get("结算金额")) for e in settled),
                         sum(cents(e.get("结算金额")) - cents(e.get("暂估金额")) for e in settled)])


def claims_expect(doc, pages):
    """表-12-6: the claims and then the site instructions, numbered on, each with its figures; the
    page subtotals add up to the total of their amounts."""
    rows = [e for path in ("索赔计价", "现场签证") if doc.root.find(path) is not None for e in doc.root.find(path)]
    lines = [line for p in pages for line in p.splitlines()]
    for k, e in enumerate(rows, 1):
        label = "%d%s" % (k, e.get("项目名称"))
        line = next((x for x in lines if after_label(x, label) is not None), "")
        got = decimals(after_label(line, label) or "")  # amounts; the quantity has three decimals
        want = [cents(e.get(a)) for a in ("单价", "合价")]
        check(got == want and "%.3f" % Decimal(e.get("数量")) in line,
              "%s / 表-12-6: the line %s: %s, expected %s %s" % (doc.name, label, line.strip(), e.get("数量"), want))
    total = sum(cents(e.get("合价")) for e in rows)
    subtotals = [x for line in lines if squeeze(line).startswith("本页小计") for x in decimals(line)]
    check(sum(subtotals) == total, "%s / 表-12-6: the page subtotals %s add up to %s" % (doc.name, subtotals, total))
    return Expect("合计", [total], [e.get("依据") for e in rows])


def check_final_other_lines(doc, lines, xh, where):
    """表-07: below 其他项目 the settled 3.1 专业工程结算价, 3.2 计日工, 3.3 总承包服务费 and 3.4 索赔与现场签证."""
    settled = settled_of(doc)
    for k, name in enumerate(("专业工程结算价", "计日工", "总承包服务费", "索赔与现场签证"), 1):
        label = "%s.%d其中：%s" % (xh, k, name)
        rest = next((after_label(x, label) for x in lines if after_label(x, label) is not None), None)
        if check(rest is not None, "%s: the line %s" % (where, label)):
            figures_or_dash(where, label, rest, [settled[name]])


def check_final_other_items(doc, pages):
    """表-12 of a final account: the settled sums in the column 结算金额, each from its own table;
    the provisional sum and the provisional materials are not settled («—»); the column of the
    contract's amounts is empty on every line (the file holds the settled day work and service fee
    only); the total adds up the settled sums."""
    r, where = doc.root, doc.name + " / 其他项目清单与计价汇总表"
    lines = [line for p in pages for line in p.splitlines()]
    settled = settled_of(doc)
    work = settled["专业工程结算价"]
    want = [("1暂列金额", [None], "明细详见表-12-1"), ("2暂估价", [work], ""),
            ("2.1材料（工程设备）暂估价/结算价", [None], "明细详见表-12-2"),
            ("2.2专业工程暂估价/结算价", [work], "明细详见表-12-3"),
            ("3计日工", [settled["计日工"]], "明细详见表-12-4"), ("4总承包服务费", [settled["总承包服务费"]], "明细详见表-12-5"),
            ("5索赔与现场签证", [settled["索赔与现场签证"]], "明细详见表-12-6")]
    for label, amounts, note in want:
        rest = next((after_label(x, label) for x in lines if after_label(x, label) is not None), None)
        if not check(rest is not None, "%s: the line %s" % (where, label)):
            continue
        check(note in squeeze(rest), "%s: %s refers to %s" % (where, label, note))
        figures_or_dash(where, label, rest.replace(note, ""), amounts)
    total = sum(x or 0 for x in (work, settled["计日工"], settled["总承包服务费"], settled["索赔与现场签证"]))
    check(total == fee(r, "单位工程造价汇总", "其他项目"), where + ": the settled other items are the summary's")
    check(total_line(lines, "合计") == [c for c in (total,) if c], "%s: 合计 %s, expected %s" % (where, total_line(lines, "合计"), total))


def check_summary_rows(doc, report, pages, marks, provisional=True):
    """表-02, 表-03: each row the figures of the child in its place (two children may share a name,
    the second named with the outline's «（2）»): its total, provisional sum, safety measure and
    fees; 表-05, 表-06 and the summaries of other data types have no provisional sums."""
    lines = [line for p in pages for line in p.splitlines()]
    for k, child in enumerate(doc.children, 1):
        parts = [sum(x) for x in zip(*[unit_parts(u) for u in child.units()])][0 if provisional else 1:]
        summary = list(child.root.find("单位工程造价汇总" if child.root.tag == "单位工程" else "单项工程造价汇总"))
        want = [c for c in [cents(summary[-1].get("金额"))] + parts if c]
        name = child.name + marks[id(child)]
        label = "%d%s" % (k, name)
        got = line_starting(lines, label)
        check(got == want, "%s / %s: the row %d %s %s, expected %s" % (doc.name, report, k, name, got, want))
        rest = next((after_label(x, label) for x in lines if after_label(x, label) is not None), "")
        check(not squeeze(rest).startswith("（"), "%s / %s: the row %d named %s%s" % (doc.name, report, k, name, rest.strip()[:4]))


def check_lump_measures(doc, pages):
    """表-11: the parts of a measure stand below it, and the total counts the measure once."""
    t = doc.root.find("总价措施项目清单")
    text = squeeze("".join(pages))
    for e in (t if t is not None else []):
        for part in e:
            check(squeeze(part.get("项目名称")) in text, "%s / 总价措施项目清单与计价表: shows the part %s" % (doc.name, part.get("项目名称")))


def check_price_index_form(doc, text_lines, priced=True, where=None):
    """表-22 (its page's or its sheet's lines): the fixed weight A is no numbered item; it and
    «合计 1» follow the items. A file that lists only the changing weights gets A = 1 less their
    sum, as the form's note has it. A bill of quantities leaves the weights to the bidder: no
    weight and no sum of them."""
    where = where or doc.name + " / 表-22"
    t = doc.root.find("价格指数差额调整")
    if t is None:
        return
    lines = [squeeze(x) for x in text_lines]
    items = [e for e in t if not e.get("名称").startswith("定值权重")]
    for k, e in enumerate(items, 1):
        check(any(x.startswith("%d%s" % (k, e.get("名称"))) for x in lines), "%s: item %d %s" % (where, k, e.get("名称")))
    fixed = next((x for x in lines if "定值权重A" in x), "")
    check(fixed.startswith("定值权重A"), where + ": 定值权重A printed as an item: " + fixed)
    if not priced:
        check(fixed == "定值权重A——", where + ": 定值权重A without a weight: " + fixed)
        check("合计——" in lines, where + ": the line «合计» without a sum")
        return
    rows = [e for e in t if e.get("名称").startswith("定值权重")]
    weight = Decimal(rows[0].get("变值权重")) if rows else 1 - sum(Decimal(e.get("变值权重")) for e in items)
    total = weight + sum(Decimal(e.get("变值权重")) for e in items)
    check(total == 1, "%s: the file's weights add up to %s" % (where, total))
    check(re.fullmatch(r"定值权重A%s0*——" % re.escape(str(weight.normalize())), fixed) is not None,
          "%s: 定值权重A %s, printed %s" % (where, weight.normalize(), fixed))
    check(any(re.fullmatch(r"合计1(\.0+)?——", x) for x in lines), "%s: the line «合计 1»: %s" % (where, [x for x in lines if x.startswith("合计")]))


def check_cost_info_form(where, doc, text_lines, code):
    """表-21 (its page's or its sheet's lines): each material its risk, base price and bid price
    (none in a bill of quantities) and, in a final account only, the price both parties confirmed
    (发承包人确认单价) as the file holds it; a tender prints none, whatever the file holds."""
    t = doc.root.find("造价信息差额调整")
    for e in (t if t is not None else []):
        name = squeeze(e.get("材料名称") + (e.get("规格型号") or ""))
        line = next((x for x in text_lines if name in squeeze(x)), None)
        if not check(line is not None, "%s: the line of %s" % (where, name)):
            continue
        rest = line[line.find(e.get("材料名称")):]
        want = [cents(e.get("风险系数")), cents(e.get("基准单价"))]
        want += [cents(e.get("投标单价"))] if code != "3" else []
        want += [cents(e.get("确认单价"))] if code == "7" else []
        got = decimals(rest)
        check(got == [c for c in want if c], "%s: %s prints %s, expected %s (发承包人确认单价 %s)"
              % (where, name, got, [c for c in want if c], "the file's" if code == "7" else "empty"))


def check_titles(doc, report, pages, titles):
    first = squeeze(pages[0]) if pages else ""
    for title in titles:
        check(squeeze(title) in first, "%s / %s: shows %s" % (doc.name, report, title))


QUANTITY_HEADS = ("工程量", "数量", "消耗量", "暂定数量")
# Quantity columns that print in three decimals whatever the file writes (计日工表's 暂定数量:
# "8", "6.123" and "20.00" in one table).
THREE_DECIMAL_HEADS = ("暂定数量",)


def check_quantity_columns(where, rows):
    """In a sheet, every quantity column's numbers have one number of decimals."""
    for r, row in enumerate(rows):
        for c, head in enumerate(row):
            if head.strip() not in QUANTITY_HEADS:
                continue
            seen = set()
            for below in rows[r + 1:]:
                v = below[c].strip() if c < len(below) else ""
                if NUMBER.match(v):
                    seen.add(len(v.split(".")[1]) if "." in v else 0)
                elif v in QUANTITY_HEADS:
                    break
            check(len(seen) <= 1, "%s: the column %s mixes %s decimals" % (where, head.strip(), sorted(seen)))
            if head.strip() in THREE_DECIMAL_HEADS:
                check(seen <= {3}, "%s: the column %s in three decimals, not %s" % (where, head.strip(), sorted(seen)))


def is_summary(report):
    """表-02 … 表-07 and the summaries of other data types, by their names."""
    return report.startswith(("建设项目", "单项工程", "单位工程")) and report.endswith("汇总表") and "材料" not in report


def check_own_form(doc, report, text_pages, first, pdf, project, code, marks):
    """The checks of a report's own form, on its pages, for a file of the data type `code`."""
    if report == "综合单价分析表":
        skip = labour_and_machines(doc)
        for n, page in enumerate(pdf_word_lines(pdf, first, first + len(text_pages) - 1)):
            apart = check_analysis("%s / %s p.%d" % (doc.name, report, first + n), page, False, skip)
            ANALYSES[0] += 1
            ANALYSES[1] += 1 if apart else 0
    elif report == "规费、税金项目计价表":
        check_fee_table(doc, text_pages, project, code != "3")
    elif report == "其他项目清单与计价汇总表" and code == "7":
        check_final_other_items(doc, text_pages)
    elif report == "其他项目清单与计价汇总表":
        check_other_items(doc, text_pages, code != "3")
    elif is_summary(report) and not report.startswith("单位工程"):
        check_summary_rows(doc, report, text_pages, marks, code in ("4", "5", "6"))
    elif report == "总价措施项目清单与计价表":
        check_lump_measures(doc, text_pages)
    elif report == "计日工表":
        check_day_work_groups(doc, text_pages)
    elif report == "材料（工程设备）暂估单价表":
        check_titles(doc, report, text_pages, ["材料（工程设备）暂估单价及调整表", "确认", "差额±"])
    elif report == "专业工程暂估价表":
        check_titles(doc, report, text_pages, ["专业工程暂估价及结算价表", "结算金额", "差额±"])
    elif report == "承包人提供主要材料和工程设备一览表（适用于价格指数差额调整法）":
        check_price_index_form(doc, [line for p in text_pages for line in p.splitlines()], code != "3")
    elif report == "承包人提供主要材料和工程设备一览表（适用于造价信息差额调整法）":
        check_cost_info_form(doc.name + " / 表-21", doc, [line for p in text_pages for line in p.splitlines()], code)


def check_day_work_groups(doc, pages):
    """表-12-4: each group of the day work (人工, 材料, 施工机械) is numbered 1, 2, 3 in the unit as
    in every other, the last unit of the file too."""
    groups = [g.tag for g in doc.root.find("计日工明细")]
    lines = [squeeze(line) for p in pages for line in p.splitlines()]
    found = [line for line in lines if line.lstrip("0123456789") in groups]
    check(found == ["%d%s" % (k, g) for k, g in enumerate(groups, 1)],
          "%s: the day work groups numbered in order: %s" % (doc.name, found))


def check_sheet(where, doc, report, rows, code):
    """The checks of a report's own form in its workbook sheet: quantity columns of one number of
    decimals (not in the analysis, whose quantities per unit take the decimals they need), the
    analysis's arithmetic and the weights and prices of the adjustment forms."""
    lines = ["  ".join(row) for row in rows]
    if report == "承包人提供主要材料和工程设备一览表（适用于价格指数差额调整法）":
        check_price_index_form(doc, lines, code != "3", where)
    elif report == "承包人提供主要材料和工程设备一览表（适用于造价信息差额调整法）":
        check_cost_info_form(where, doc, lines, code)
    if report != "综合单价分析表":
        check_quantity_columns(where, rows)
        return
    skip = labour_and_machines(doc)
    for n, block in enumerate(analysis_blocks(sheet_lines(rows)), 1):
        check_analysis("%s item %d" % (where, n), block, True, skip)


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
# footers that number each printed page, rows high enough for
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


def outline_title_parts(docs):
    """The parts of each document's outline title: its parent's name where another document has
    the same name (else empty), its name, and its number where even that repeats (else empty)."""
    count = {}
    for d, _ in docs:
        count[d.name] = count.get(d.name, 0) + 1
    parts, given = {}, {}
    for d, parent in docs:
        qualifier = parent.name if count[d.name] > 1 and parent is not None else ""
        title = title_text((qualifier, d.name, ""))
        given[title] = given.get(title, 0) + 1
        parts[id(d)] = (qualifier, d.name, "" if given[title] == 1 else "（%d）" % given[title])
    return parts


def title_text(parts):
    """An outline title of its parts: «1#实训楼－建筑与装饰工程（2）»."""
    parent, name, number = parts
    return (parent + "－" if parent else "") + name + number


def outline_titles(docs, marks_only=False):
    """The outline title of each document: its name, qualified by its parent's where another
    document has the same name, numbered where even that repeats; with `marks_only` the number
    alone («（2）», empty for the first), which the paper prints after the name."""
    return {k: p[2] if marks_only else title_text(p) for k, p in outline_title_parts(docs).items()}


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
    rows, last = [], None
    for x, y, t in sorted((w for w in words if left <= w[0] < right), key=lambda w: w[1]):
        if last is not None and y - last < 2:  # one line whose words sit a little apart
            rows[-1].append((x, t))
        else:
            rows.append([(x, t)])
        last = y
    return ["".join(t for _, t in sorted(row)) for row in rows]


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
    for book in books:
        sheets = read_sheets(book)[1:]
        for sheet, (doc, _, name, _) in zip(sheets, reports):
            check_sheet_layout(book, sheet)
            if name == BILL_REPORT:
                check_bill_sheet(book, sheet, doc)


# -- What the paper names and how its lines break -------------------------------------------------
#
# Twin units print the outline's «（2）» after their name in their forms' heads (工程名称) as in the
# summaries' rows; no line of the paper starts with closing punctuation, and a standard's
# designation («GB 50500-2013») never breaks at its blank.

NO_LINE_START = set("!),.:;?]}%、。，．：；！？）】』」〉》〕］｝〗”’…％‰℃°")
STANDARD_CODE = re.compile(r"(?:^|[^A-Za-z0-9])[A-Z]{2,}(?:\d*/[A-Z]{1,2})?$")
STANDARD_NUMBER = re.compile(r"\d+(?:\.\d+)?-\d{2,4}")


def head_names(project, marks):
    """The name each document's forms show after «工程名称：»: the project's, a single project's,
    or the single and unit project's joined by «－», with the outline's number of twins."""
    names = {id(project): project.name}
    for s in project.children:
        if s.root.tag == "单位工程":  # a unit project directly under the project
            names[id(s)] = s.name + marks[id(s)]
            continue
        names[id(s)] = s.name + marks[id(s)]
        for u in s.children:
            names[id(u)] = s.name + "－" + u.name + marks[id(u)]
    return names


def check_head_name(where, text_lines, name):
    """Every «工程名称：» line names the document as its forms must."""
    for line in text_lines:
        m = re.search(r"工程名称：(.*?)(?:标段：|$)", line)  # the head's cell, not a title page's «工 程 名 称：»
        if m:
            check(squeeze(m.group(1)) == squeeze(name), "%s: 工程名称：%s, expected %s" % (where, m.group(1).strip(), name))


def check_line_breaks(pdf):
    """No printed line starts with closing punctuation and no standard's designation breaks over
    two lines: the PDF's lines of words as pdftotext finds them (a word starting with closing
    punctuation belongs to the word that ends right before it on its line, or starts a line), a
    designation's code ending one line and its number starting the next."""
    text = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], check=True, stdout=subprocess.PIPE).stdout.decode()
    ns = "{http://www.w3.org/1999/xhtml}"
    bad = 0
    for n, page in enumerate(ET.fromstring(text).iter(ns + "page"), 1):
        for block in page.iter(ns + "block"):
            lines = [[(float(w.get("xMin")), float(w.get("xMax")), w.text or "") for w in line.iter(ns + "word")]
                     for line in block.iter(ns + "line")]
            for words in lines:
                for k, (x0, _, t) in enumerate(words):
                    if t and t[0] in NO_LINE_START and not (k and words[k - 1][1] >= x0 - 2):
                        bad += 1
                        check(False, "PDF p.%d: a line starts with «%s»: %s" % (n, t[0], t))
            for above, below in zip(lines, lines[1:]):
                if above and below and STANDARD_CODE.search(above[-1][2]) and STANDARD_NUMBER.match(below[0][2]):
                    bad += 1
                    check(False, "PDF p.%d: a standard's designation broken: %s / %s" % (n, above[-1][2], below[0][2]))
    print("line breaks: %d lines start with closing punctuation or break a standard's designation" % bad)


# -- Every page adds up as printed; the forms' frames ------------------------------------------------
#
# What a reviewer checks beside the totals: every row of the resource lists multiplies out (its
# printed quantity times its printed price is its printed amount), the analysis prints the bill's
# quantity as the bill does (three decimals), the 合计 line of 表-11 is a full line of the table
# with its rule below, 总说明's frame is as high as the page, and each workbook sheet has a whole
# name of its own, the form and the document as the PDF outline titles it.

PRODUCT_FORMS = {"人材机汇总表": ("数量", "市场价（元）", "合价（元）"),
                 "主要材料和工程设备一览表": ("数量", "单价（元）", "合价（元）")}
# The short names the forms the standard does not number go by in sheet names.
SHORT_NAMES = {"需评审的材料及设备汇总表": "评审材料设备汇总表", "需评审材料及设备的清单消耗量表": "评审材料设备消耗量表",
               "主要材料和工程设备一览表": "主要材料设备一览表"}


def check_row_products(where, lines, exact, heads):
    """Below the line of column heads holding `heads` (quantity, price, amount): every line with a
    quantity and a price has the amount that is their product, half up to the cent, and the
    quantities of the column have one number of decimals."""
    at = next((i for i, line in enumerate(lines) if all(h in words(line) for h in heads)), None)
    if not check(at is not None, where + ": the heads %s" % (heads,)):
        return 0
    texts = words(lines[at])
    centres = [c for _, c, _ in lines[at]]

    def column(right, centre):
        # A figure belongs to the last head whose left border (halfway from the head before) its
        # right edge passes; the last column reaches to the edge of the form.
        if exact:
            return centres.index(centre) if centre in centres else None
        return sum(1 for a, b in zip(centres, centres[1:]) if right - 0.5 > (a + b) / 2)
    q, p, a = (texts.index(h) for h in heads)
    rows, decimals = 0, set()
    for line in lines[at + 1:]:
        n = {column(r, c): Decimal(t) for r, c, t in line if NUMBER.match(t)}
        if q not in n or p not in n:
            continue
        raw = next((t for r, c, t in line if column(r, c) == q and NUMBER.match(t)), "")
        decimals.add(len(raw.split(".")[1]) if "." in raw else 0)
        want = half_up(n[q] * n[p])
        check(want == n.get(a, Decimal(0)), "%s: %s × %s = %s, printed %s" % (where, raw, n[p], want, n.get(a)))
        rows += 1
    check(len(decimals) <= 1, "%s: the quantities have %s decimals" % (where, sorted(decimals)))
    return rows


def check_analysis_quantity(where, lines, doc):
    """Each analysis shows the bill item's quantity as 表-08 does, with three decimals."""
    want = {code: "%.3f" % Decimal(qty) for _, _, items in bill_items(doc) for code, _, _, qty, _ in items}
    for line in lines:
        t = words(line)
        if t[:1] != ["项目编码"] or "工程量" not in t:
            continue
        code = next((x for x in t if x in want), None)
        got = t[t.index("工程量") + 1] if t.index("工程量") + 1 < len(t) else ""
        check(code is not None and got == want[code], "%s: 工程量 of %s printed %s, expected %s" % (where, code, got, want.get(code)))


def line_tops(pdf, page):
    """The lines of a PDF page as (centre height, text), top down."""
    rows = {}
    for x, y, t in pdf_words(pdf, page, page)[0]:
        rows.setdefault(round(y), []).append((x, t))
    out = []
    for y in sorted(rows):
        text = "".join(t for _, t in sorted(rows[y]))
        if out and y - out[-1][0] < 2:
            out[-1] = (out[-1][0], out[-1][1] + text)
        else:
            out.append((y, text))
    return out


def check_total_line(where, pdf, page):
    """The 合计 line of a form is as high as its body lines: it stands a whole line below the last
    of them (a line pitch), and the notes below it a whole half line further."""
    lines = line_tops(pdf, page)
    total = next((i for i, (_, t) in enumerate(lines) if squeeze(t).startswith("合计")), None)
    if not check(total is not None and total >= 2, where + ": the 合计 line"):
        return
    body = [y for y, t in lines[:total] if re.match(r"^\d+(\.\d+)?\S", squeeze(t))]
    if len(body) < 2:
        return
    pitch = min(b - a for a, b in zip(body, body[1:]))
    gap = lines[total][0] - body[-1]
    check(gap >= pitch - 1, "%s: the 合计 line %.1f below the last row, the rows %.1f apart" % (where, gap, pitch))


def check_frame_height(where, pdf, page):
    """The ruled frame of the page (总说明) reaches from below the head down to the foot: one of the
    frame's sides runs through four fifths of the page height."""
    import tempfile
    from PIL import Image
    with tempfile.TemporaryDirectory() as folder:
        base = os.path.join(folder, "p")
        subprocess.run(["pdftoppm", "-png", "-r", "40", "-gray", "-f", str(page), "-l", str(page), "-singlefile", pdf, base],
                       check=True)
        image = Image.open(base + ".png").convert("L")
    w, h = image.size
    pixels = image.load()
    top, bottom = int(h * 0.15), int(h * 0.85)
    best = max(sum(1 for y in range(top, bottom) if pixels[x, y] < 160) for x in range(w))
    check(best >= 0.95 * (bottom - top), "%s: the frame runs through %d of %d rows" % (where, best, bottom - top))


def sheet_label(report, code):
    number, _ = form_of(report, code)
    return number or SHORT_NAMES.get(report, report)


def sheet_name_text(text):
    """A text as a sheet name keeps it: without blanks and the characters : \\ / ? * [ ]."""
    return "".join(ch for ch in text if ch > " " and ch != "\x7f" and ch not in ":\\/?*[]")


def utf16_units(text):
    return sum(2 if ord(ch) > 0xFFFF else 1 for ch in text)


def reads_as(shown, text):
    """A part of a sheet name read as a text: «…» stands for what was cut, at least a character."""
    if "…" not in shown:
        return shown == text
    head, tail = shown.split("…", 1)
    return len(text) > len(head) + len(tail) and text.startswith(head) and text.endswith(tail)


def title_read(shown, parts):
    """True when a sheet name's title (`shown`, between its brackets) reads as the document's
    title of `parts`: the same number, the own name read, and the parent's where it shows one."""
    parent, name, number = (sheet_name_text(p) for p in parts)
    if not shown.endswith(number):
        return False
    shown = shown[:len(shown) - len(number)]
    if "－" in shown:
        shown_parent, shown_name = shown.split("－", 1)
        return parent != "" and reads_as(shown_parent, parent) and reads_as(shown_name, name)
    return reads_as(shown, name)


def check_whole_sheet_names(book, names, reports, titles):
    """Every sheet name is within a sheet name's 31 characters (UTF-16 units), without «~» or a
    character the workbook refuses, and its own (ignoring case); it is the form (its number, or
    its short name) and the document's title in the PDF outline, whole where it fits; where it is
    cut («…»), it reads as its document's title and as no other document's of `titles`, keeps
    the form and a twin's «（2）» whole, and the own name whole where it fits beside them (and
    beside «x…－» where the parent tells the document apart). `reports` holds each sheet's form
    and its document's title parts."""
    base = os.path.basename(book)
    check(len(set(n.upper() for n in names)) == len(names), "%s: the sheet names are each their own" % base)
    for name, (label, parts) in zip(names, reports):
        parent, own, number = (sheet_name_text(p) for p in parts)
        whole = title_text((parent, own, number))
        check(utf16_units(name) <= 31 and "~" not in name and sheet_name_text(name) == name,
              "%s: the sheet %s within 31 characters, none refused" % (base, name))
        if not check(name.startswith(label + "【") and name.endswith("】"),
                     "%s: the sheet %s is %s【…】" % (base, name, label)):
            continue
        shown = name[len(label) + 1:-1]
        if len(label) + 2 + utf16_units(whole) <= 31:
            check(shown == whole, "%s: the sheet %s, expected %s【%s】" % (base, name, label, whole))
            continue
        check(title_read(shown, parts), "%s: the sheet %s reads as its document %s" % (base, name, whole))
        others = [title_text(t) for t in titles if t != parts and title_read(shown, t)]
        check(not others, "%s: the sheet %s reads as %s too" % (base, name, others))
        if len(label) + 2 + utf16_units(own + number) + (3 if parent else 0) <= 31:
            check(shown.endswith(own + number), "%s: the sheet %s keeps %s whole" % (base, name, own + number))


def check_printed_arithmetic(project, code, sections, pdf, books):
    """The checks above on the export of a bid file's set (see main for `sections`)."""
    docs = [(project, None)] + [(s, project) for s in project.children] + \
        [(u, s) for s in project.children for u in s.children]
    parts = outline_title_parts(docs)
    labels, printed = [], {}
    for doc, report, text_pages, first in sections:
        where = "%s / %s" % (doc.name, report)
        last = first + len(text_pages) - 1
        labels.append((sheet_label(report, code), parts[id(doc)]))
        if report in PRODUCT_FORMS:
            rows = sum(check_row_products("%s p.%d" % (where, first + n), page, False, PRODUCT_FORMS[report])
                       for n, page in enumerate(pdf_word_lines(pdf, first, last)))
            t = doc.root.find("人材机汇总")
            want = len([e for e in (t if t is not None else []) if report == "人材机汇总表" or e.get("主要材料") == "1"])
            check(rows == want, "%s: %d rows multiplied out, %d in the file" % (where, rows, want))
        elif report == "综合单价分析表":
            for n, page in enumerate(pdf_word_lines(pdf, first, last)):
                check_analysis_quantity("%s p.%d" % (where, first + n), page, doc)
        elif report == "总价措施项目清单与计价表":
            check_total_line(where, pdf, last)
        elif report == "总说明":
            for page in range(first, last + 1):
                check_frame_height(where, pdf, page)
        if report in ("材料（工程设备）暂估单价表", BILL_REPORT):
            printed.setdefault(id(doc), {})[report] = total_line([x for p in text_pages for x in p.splitlines()], "合计")
    # One source: 表-08's 暂估价 合计 is 表-12-2's 合计 wherever both print one.
    for doc in {id(d): d for d, _, _, _ in sections}.values():
        got = printed.get(id(doc), {})
        bill, materials = got.get(BILL_REPORT) or [], got.get("材料（工程设备）暂估单价表") or []
        if len(bill) == 2 and materials:
            check(bill[1] == materials[0], "%s: 表-08's 暂估价 合计 %s, 表-12-2's 合计 %s" % (doc.name, bill[1], materials[0]))
    for book in books:
        sheets = read_sheets(book)[1:]
        check_whole_sheet_names(book, [s.name for s in sheets], labels, list(parts.values()))
        rules = total_row_rules(book)
        for sheet, (doc, report, _, _) in zip(sheets, sections):
            where = "%s %s" % (os.path.basename(book), sheet.name)
            lines = sheet_lines([[sheet.cells.get((r, c), "") for c in range(max([k for _, k in sheet.cells] + [0]) + 1)]
                                 for r in range(max([k for k, _ in sheet.cells] + [0]) + 1)])
            if report in PRODUCT_FORMS:
                check_row_products(where, lines, True, PRODUCT_FORMS[report])
            elif report == "综合单价分析表":
                for n, block in enumerate(analysis_blocks(lines), 1):
                    check_analysis_quantity("%s item %d" % (where, n), block, doc)
            elif report == "总说明":
                # The frame below the head reaches down to the form number: most of an A4 page
                # (842 points) high.
                head = min((r for (r, _), t in sheet.cells.items() if t.startswith("工程名称")), default=0)
                # The last row is the form number's where the form has one (not in the set of
                # 设计概算, 施工图预算 and 其它).
                last = max((r for r, _ in sheet.cells), default=0)
                numbered = any(t.startswith("表-") for (r, _), t in sheet.cells.items() if r == last)
                frame = sum(sheet.heights[head + 1:-1 if numbered else None])
                check(frame >= 0.6 * 842, "%s: the frame is %.0f points high" % (where, frame))
            elif report == "总价措施项目清单与计价表":
                height, above, ruled = rules.get(sheet.name, (0, 0, False))
                check(height >= above - 0.5 and ruled,
                      "%s: the 合计 row %.1f points high (the row above %.1f), ruled below: %s" % (where, height, above, ruled))


def total_row_rules(path):
    """For each sheet with a 合计 row: its height, the height of the row above and whether the row
    is ruled below (every cell that holds a text or a figure, with its merge)."""
    out = {}
    if path.lower().endswith(".xls"):
        import xlrd
        book = xlrd.open_workbook(path, formatting_info=True)
        for s in book.sheets():
            for r in range(s.nrows):
                if squeeze(str(s.cell_value(r, 0)) + str(s.cell_value(r, 1) if s.ncols > 1 else "")) != "合计":
                    continue
                height = lambda k: s.rowinfo_map[k].height / 20 if k in s.rowinfo_map else 12.75
                cols = [c for c in range(s.ncols) if s.cell_value(r, c) != ""]
                ruled = all(book.xf_list[s.cell_xf_index(r, c)].border.bottom_line_style for c in cols)
                out[s.name] = (height(r), height(r - 1), ruled)
        return out
    import openpyxl
    book = openpyxl.load_workbook(path)
    for ws in book.worksheets:
        for row in ws.iter_rows():
            if squeeze("".join(str(c.value) for c in row[:2] if c.value is not None)) != "合计":
                continue
            r = row[0].row
            height = lambda k: ws.row_dimensions[k].height or 15
            ruled = all(c.border.bottom.style for c in row if c.value not in (None, ""))
            out[ws.title] = (height(r), height(r - 1), ruled)
    return out


def main():
    bid, pdf, books = sys.argv[1], sys.argv[2], sys.argv[3:]
    project = read_bid(bid)
    global TOTAL_LINE
    code = data_type(project)
    TOTAL_LINE = total_line_name(code)
    project_reports, single_reports, unit_reports = type_reports(code)
    outline, pages, count = read_pdf(pdf)
    landscape = page_orientations(pdf, count)

    # The outline: the project's reports, then each single project's and each unit project's.
    docs = [project]
    for s in project.children:
        docs.append(s)
        docs.extend(s.children)
    titles = outline_titles([(project, None)] + [(s, project) for s in project.children] +
                            [(u, s) for s in project.children for u in s.children])
    want = [(titles[id(d)], project_reports if d.level == 0 else single_reports if d.root.tag == "单项工程" else unit_reports)
            for d in docs]
    # A document without reports of its own stays in the nested outline when it holds others (a
    # bill of quantities' single projects).
    keep = [bool(reports) or bool(d.children) for d, (_, reports) in zip(docs, want)]
    docs = [d for d, k in zip(docs, keep) if k]
    want = [w for w, k in zip(want, keep) if k]
    got = [(title, [k for k, _ in kids]) for title, kids in outline]
    check(got == want, "the PDF's outline: %s" % [(t, len(k)) for t, k in got])

    marks = outline_titles([(project, None)] + [(s, project) for s in project.children] +
                           [(u, s) for s in project.children for u in s.children], marks_only=True)
    heads = head_names(project, marks)
    starts = [page for _, kids in outline for _, page in kids] + [count + 1]
    sections = []
    k = 0
    for doc, (title, kids) in zip(docs, outline):
        for report, first in kids:
            last = starts[k + 1] - 1
            k += 1
            sections.append((doc, report, pages[first - 1:last], first))
    totals, forms = [], []
    for doc, report, text_pages, first in sections:
        where = "%s / %s" % (doc.name, report)
        check(landscape.get(first) == (report in LANDSCAPE), where + ": the orientation of its form")
        text = "\n".join(text_pages)
        lines = text.splitlines()
        expect = typed_expect(doc, report, text_pages, code) or expected(doc, report, text_pages)
        check_text(where, lines, text, expect)
        check_form(where, text_pages, report, code)
        check(not re.search(r"(?<![\d.])0\.00(?!\d)", text), where + ": no amount printed as 0.00")
        check_no_capital_zero(where, text)
        check_head_name(where, lines, heads[id(doc)])
        check_own_form(doc, report, text_pages, first, pdf, project, code, marks)
        totals.append((where, expect))
        forms.append((doc, report))

    for book in books:
        sheets = sheets_of(book)
        check(sheets and sheets[0][0] == "目录", book + ": the contents sheet first")
        check(len(sheets) == len(totals) + 1, "%s: %d report sheets for %d reports" % (book, len(sheets) - 1, len(totals)))
        for (name, rows), (where, expect), (doc, report) in zip(sheets[1:], totals, forms):
            lines = ["  ".join(row) for row in rows]
            check_text("%s %s (%s)" % (os.path.basename(book), name, where), lines, "\n".join(lines), expect)
            check_no_capital_zero("%s %s" % (os.path.basename(book), name), "\n".join(lines))
            check_head_name("%s %s" % (os.path.basename(book), name), lines, heads[id(doc)])
            check_form_sheet("%s %s (%s)" % (os.path.basename(book), name, where), rows, report, code)
            check_sheet("%s %s" % (os.path.basename(book), name), doc, report, rows, code)

    check_engine_layout(project, pdf, books)
    check_line_breaks(pdf)
    if code == "3":
        check_no_bid_prices(project, pages, books)
    check_printed_arithmetic(project, code, sections, pdf, books)
    if ANALYSES[0]:
        print("analyses: %d of %d (%.0f %%) show the file's 管理费 and 利润 beside 小计, which the quota lines miss by a cent"
              % (ANALYSES[1], ANALYSES[0], 100.0 * ANALYSES[1] / ANALYSES[0]))

    print("%d reports, %d pages, %d workbooks: %s" % (len(totals), count, len(books),
                                                      "%d checks failed" % len(failures) if failures else "all checks passed"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
