#!/usr/bin/python3
"""make_report_set over small sources: the index's data types with their groups, 同 and 除, and
the placeholders filled per type in names, form numbers and texts; the columns a bidder prices
left empty in the set of a type without prices; a mistake in the index or a source stops it with
the file's name and what is wrong.

    report_set_source_test.py MAKE_REPORT_SET
"""
import os
import shutil
import subprocess
import sys
import tempfile

make = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


REPORT = """<?xml version="1.0" encoding="UTF-8"?>
<报表 关联表="Q_FYB" 宏函数="RptDwgcHzb">
	<样本><VqDataPacket _AtrAlias="表头名称=GCMC"><GCMC/></VqDataPacket></样本>
	<列 宽="60"/><列 宽="40"/>
	<行 类型="表头"><格 跨="2">%s</格></行>
	<行 数据="Items.Item" 层="1">[表头名称]|</行>
	%s
</报表>
"""


def run(index, sources, contents=None):
    """Compiles the index and sources; answers the exit code, the output and the files written
    (their bytes into `contents` when given)."""
    work = tempfile.mkdtemp(prefix="report-set-source-")
    try:
        src = os.path.join(work, "src")
        os.makedirs(src)
        with open(os.path.join(src, "报表集.xml"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<报表集 目录="清单计价">%s</报表集>\n' % index)
        for name, text in sources.items():
            with open(os.path.join(src, name + ".xml"), "w", encoding="utf-8") as f:
                f.write(text)
        out = os.path.join(work, "out")
        # Left from an earlier layout: the writer replaces the whole set.
        os.makedirs(os.path.join(out, "清单计价", "旧分组"))
        open(os.path.join(out, "清单计价", "旧分组", "旧报表.pRpt"), "w").close()
        result = subprocess.run([make, out, "--source", src], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        written = sorted(os.path.relpath(os.path.join(d, f), out) for d, _, fs in os.walk(out) for f in fs)
        if contents is not None:
            for name in written:
                with open(os.path.join(out, name), "rb") as f:
                    contents[name] = f.read()
        return result.returncode, result.stdout.decode("utf-8", "replace"), written
    finally:
        shutil.rmtree(work, ignore_errors=True)


# The types: the second takes the first's groups without one report, a group of its own and the
# word of its titles; the third names a group after the first's.
index = """
<数据类型 名称="甲类" 计价="甲价">
	<分组 名称="项目"><报表 源="汇总" 表号="表-02">项目{计价}汇总表</报表><报表>明细</报表></分组>
	<分组 名称="单位"><报表>明细</报表></分组>
</数据类型>
<数据类型 名称="乙类" 计价="乙价" 同="甲类"><除>明细</除><分组 名称="封面组"><报表 源="汇总">{计价}封面</报表></分组></数据类型>
<数据类型 名称="丙类" 计价="丙价"><分组 名称="单位" 同="甲类"><报表 源="汇总">单位{计价}汇总表</报表></分组></数据类型>
"""
sources = {"汇总": REPORT % ("{计价}汇总表", "<注>注：本表适用于{计价}。</注>"), "明细": REPORT % ("明细表", "")}
rc, out, written = run(index, sources)
check(rc == 0, "the set compiles: " + out)
want = ["清单计价/PrintReportsDef.xml",
        "清单计价/丙类/PrintReportsDef.xml", "清单计价/丙类/单位/PrintReportsDef.xml",
        "清单计价/丙类/单位/单位丙价汇总表.pRpt", "清单计价/丙类/单位/明细.pRpt",
        "清单计价/乙类/PrintReportsDef.xml", "清单计价/乙类/封面组/PrintReportsDef.xml", "清单计价/乙类/封面组/乙价封面.pRpt",
        "清单计价/乙类/项目/PrintReportsDef.xml", "清单计价/乙类/项目/项目乙价汇总表.pRpt",
        "清单计价/甲类/PrintReportsDef.xml", "清单计价/甲类/单位/PrintReportsDef.xml", "清单计价/甲类/单位/明细.pRpt",
        "清单计价/甲类/项目/PrintReportsDef.xml", "清单计价/甲类/项目/明细.pRpt", "清单计价/甲类/项目/项目甲价汇总表.pRpt"]
check(written == sorted(want), "the files of each type: %s" % written)

# A type without prices (报价="否") leaves the bound cells of the columns marked 报价 empty in the
# body rows; the head, a text written out and the column total (which keeps the total row) stay,
# and the other type keeps the binding.
PRICED = """<?xml version="1.0" encoding="UTF-8"?>
<报表 关联表="Q_LXXM" 宏函数="RptJrg">
	<样本><VqDataPacket><Items _ItemType="Item"><Item _AtrAlias="名称=Mc,单价=Dj,数量=Sl" Mc="" Dj="" Sl=""/></Items></VqDataPacket></样本>
	<列 宽="60"/><列 宽="30" 格式="0.000"/><列 宽="30" 格式="0.00" 报价="是"/>
	<行 类型="表头">名称|数量|单价（元）</行>
	<行 数据="Items.Item" 层="1">[名称]|[数量]|[单价]</行>
	<行 数据="Items.Item" 层="1"><格 跨="2">[名称]</格><格>—</格></行>
	<行 类型="表合计"><格 跨="2">合计</格><格>[2]</格></行>
</报表>
"""
index = """
<数据类型 名称="清单" 报价="否"><分组 名称="单位"><报表>计价</报表></分组></数据类型>
<数据类型 名称="控制价"><分组 名称="单位"><报表>计价</报表></分组></数据类型>
"""
files = {}
rc, out, _ = run(index, {"计价": PRICED}, files)
check(rc == 0, "the set with a type without prices compiles: " + out)
bill, tender = files.get("清单计价/清单/单位/计价.pRpt", b""), files.get("清单计价/控制价/单位/计价.pRpt", b"")
gbk = lambda text: text.encode("gbk")
check(gbk("[单价]") not in bill and gbk("[单价]") in tender, "the column the bidder prices is bound only where prices print")
for kept in ("[名称]", "[数量]", "单价（元）", "—", "[2]"):
    check(gbk(kept) in bill and gbk(kept) in tender, "both types keep %s" % kept)

# A frame of the page's height: borders by their sides, a full-page row and the paper's 满页,
# which the compiled template keeps with the short name of its sheets.
framed = REPORT.replace('<报表 ', '<报表 满页="是" 简称="框表" ') % (
    "框", '<行 框="上左右"><格 跨="2"/></行><行 类型="满页" 框="左右"><格 跨="2"/></行><行 类型="表底" 框="上"><格 跨="2"/></行>')
rc, out, written = run('<数据类型 名称="甲类" 计价="甲价"><分组 名称="项目"><报表>框表</报表></分组></数据类型>', {"框表": framed})
check(rc == 0 and "清单计价/甲类/项目/框表.pRpt" in written, "borders by their sides compile: " + out)

# Mistakes, each named with its file.
for what, bad_index, bad_sources, message in [
    ("an unknown placeholder", '<数据类型 名称="甲类" 计价="甲价"><分组 名称="项目"><报表>{价格}表</报表></分组></数据类型>',
     {}, "未知的占位符 {价格}"),
    ("an unknown placeholder in a source", '<数据类型 名称="甲类" 计价="甲价"><分组 名称="项目"><报表>汇总</报表></分组></数据类型>',
     {"汇总": REPORT % ("{计 价}", "")}, "汇总.xml：未知的占位符 {计 价}"),
    ("同 naming a later type", '<数据类型 名称="甲类" 同="乙类"/><数据类型 名称="乙类"/>', {}, "同=\"乙类\" 应是前面的数据类型"),
    ("a group 同 does not have", '<数据类型 名称="甲类"/><数据类型 名称="乙类"><分组 名称="项目" 同="甲类"/></数据类型>', {},
     "数据类型 甲类 没有分组 项目"),
    ("a type twice", '<数据类型 名称="甲类"/><数据类型 名称="甲类"/>', {}, "数据类型 甲类 出现两次"),
    ("a border of no side", '<数据类型 名称="甲类" 计价="甲价"><分组 名称="项目"><报表>汇总</报表></分组></数据类型>',
     {"汇总": REPORT % ("x", '<行 框="上斜"><格 跨="2"/></行>')}, "汇总.xml：框=\"上斜\" 应为 全、无 或 上、下、左、右 的组合"),
    ("something else in the index", '<分组 名称="项目"/>', {}, "<报表集> 里只能有 <数据类型>"),
    ("a character the template cannot keep", '<数据类型 名称="甲类" 计价="甲价"><分组 名称="项目"><报表>汇总</报表></分组></数据类型>',
     {"汇总": REPORT % ("体积（m³）", "")}, "汇总.xml：文字“体积（m³）”里有模板存不下的字符"),
]:
    rc, out, _ = run(bad_index, bad_sources)
    check(rc == 1 and message in out and "报表源文件" in out, "%s is refused: %s" % (what, out.strip()))

if failures:
    sys.exit("%d checks failed" % len(failures))
print("report set sources: all checks passed")
