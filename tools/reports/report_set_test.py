#!/usr/bin/python3
"""The shipped report set end to end, as a user's batch export makes it: batch_export --set
loads a bid file with the installation of the source tree and exports every report of the set,
ticked for every project level, to one PDF with its outline, an .xls and an .xlsx workbook;
report_set_check.py then reads them back and checks them against the bid file. The PDF must
also pass qpdf --check, and the same check against another file's figures must fail (the
checker sees what it reads). The first page of every report is written as a PNG into PNG_DIR
for a look.

    report_set_test.py BATCH_EXPORT TABULEX MAKE_SAMPLE_BID MAKE_REPORT_SET SHARE PNG_DIR sample|generated|layouts|typeN|typeNlayouts|type3priced

"sample" exports share/examples/sample-tender.ZWQ; "generated" a ZWQX of the same layout with
other figures and every bill item twice (make_sample_bid --seed 11 --copies 2); "layouts" a file
of the layouts other files have (安全文明施工费 with its sub-items, 专业工程暂估价 only in the
other items, two unit projects of one name, labour and machines below the quota items, and the
tables a generated file leaves empty: claims, site instructions, the specialist work's settled
sum and confirmed prices in a file of any type, price indices without a 定值权重A row beside ones
with it; names too long for sheet names and standards cited with a blank; 管理费 and 利润 rounded
apart, which some analyses' quota lines miss by a cent); "typeN"
a file of the data type N (make_sample_bid --seed 5 --data-type N), whose set has the covers,
titles and reports of its type, checked against the shipped sample (a tender control price) to
fail; "typeNlayouts" a file of the data type N with the other layouts (a final account without a
contract price, whose title page the data of files with an empty one, "0" or "0.00" must give the
same «—»); "type3priced" a bill of
quantities of the other layouts that still holds its estimate's prices (--with-prices), whose set
must print none of them: the checker must also find them in the export of a tender control price
of the same figures.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

batch_export, tabulex, make_sample, make_report_set, share, png_dir, which = sys.argv[1:8]
checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "report_set_check.py")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(args, env):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode, result.stdout.decode("utf-8", "replace")


work = tempfile.mkdtemp(prefix="report-set-test-")
try:
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    for name in ("CONFIG", "DATA", "STATE", "CACHE"):
        env["XDG_%s_HOME" % name] = os.path.join(work, name.lower())
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["LUMTREX_VIRTUAL_PRINTER"] = "1"
    sample = os.path.join(share, "examples", "sample-tender.ZWQ")
    other = os.path.join(work, "other.ZWQ")
    rc, out = run([make_sample, "--seed", "11", "--copies", "2", other, os.path.join(work, "other.ZWQX")], env)
    check(rc == 0, "make_sample_bid: " + out)
    bid, wrong = (sample, other) if which == "sample" else (os.path.join(work, "other.ZWQX"), sample)
    layouts = ["--safety-items", "--specialist-in-others", "--twin-units", "--quota-labour", "--settlement-tables",
               "--weights-without-fixed", "--long-names", "--fees-rounded-apart"]
    if which.startswith("type") or which == "layouts":
        kind = which[4:].replace("layouts", "").replace("priced", "") if which.startswith("type") else ""
        bid = os.path.join(work, which + ".ZWQ")
        args = [make_sample, "--seed", "5"] + (["--data-type", kind] if kind else [])
        if which.endswith("layouts"):
            args += layouts + (["--no-contract-price"] if kind == "7" else [])
        if which.endswith("priced"):
            args += layouts + ["--with-prices"]
        rc, out = run(args + [bid], env)
        check(rc == 0, "make_sample_bid: " + out)

    out_dir = os.path.join(work, "out")
    rc, out = run([batch_export, bid, "--set", out_dir, "--name", "招标控制价", "--tabulex", tabulex], env)
    print(out)
    check(rc == 0, "batch_export --set exits 0")
    for group in ("建设项目", "单项工程", "单位工程"):
        if group != "单项工程" or not which.startswith("type3"):  # a bill of quantities has no single-project form
            check("report: %s/" % group in out, "the catalogue lists the set's %s reports" % group)
    pdf = os.path.join(out_dir, "招标控制价.pdf")
    books = [os.path.join(out_dir, "招标控制价" + ext) for ext in (".xls", ".xlsx")]
    for f in [pdf] + books:
        check(os.path.isfile(f), f + " written")
    if not failures:
        rc, out = run(["qpdf", "--check", pdf], env)
        check(rc == 0, "qpdf --check: " + out)
        rc, out = run(["/usr/bin/python3", checker, bid, pdf] + books, env)
        print(out)
        check(rc == 0, "report_set_check.py passes")
        # The checker fails on figures that are not the file's.
        rc, out = run(["/usr/bin/python3", checker, wrong, pdf] + books, env)
        check(rc == 1 and "FAILED:" in out, "report_set_check.py fails against another file's figures")
        if which.endswith("priced"):
            # The same figures as a tender control price, whose set prints them: the checker sees
            # the bill's prices there.
            tender = os.path.join(work, "tender.ZWQ")
            rc, out = run([make_sample, "--seed", "5"] + layouts + [tender], env)
            check(rc == 0, "make_sample_bid: " + out)
            priced_dir = os.path.join(work, "priced")
            rc, out = run([batch_export, tender, "--set", priced_dir, "--name", "招标控制价", "--tabulex", tabulex], env)
            check(rc == 0, "batch_export --set of the tender control price exits 0")
            rc, out = run(["/usr/bin/python3", checker, bid, os.path.join(priced_dir, "招标控制价.pdf")] +
                          [os.path.join(priced_dir, "招标控制价" + ext) for ext in (".xls", ".xlsx")], env)
            check(rc == 1 and "a bill of quantities prints the prices" in out,
                  "report_set_check.py finds the bill's prices in a set that prints them")

        if which == "layouts":
            # Weights without a 定值权重A row whose sum leaves a zero at the end (0.30 and 0.40):
            # A prints in their decimals, 0.30, not 0.3.
            form = os.path.join(share, "报表", "清单计价", "招标控制价", "单位工程",
                                "承包人提供主要材料和工程设备一览表（适用于价格指数差额调整法）.pRpt")
            weights = os.path.join(work, "weights.ZWQ")
            with zipfile.ZipFile(bid) as source, zipfile.ZipFile(weights, "w", zipfile.ZIP_DEFLATED) as target:
                for entry in source.infolist():
                    data = source.read(entry)
                    text = data.decode("gb18030", "replace")
                    if "<价格指数差额调整>" in text and "定值权重A" not in text:
                        text = re.sub(r"<价格指数差额调整>.*?</价格指数差额调整>", "<价格指数差额调整>"
                                      '<指数调整项 序号="1" 名称="人工费" 变值权重="0.30" 基本价格指数="100.00" 现行价格指数="100.00"/>'
                                      '<指数调整项 序号="2" 名称="钢材" 变值权重="0.40" 基本价格指数="100.00" 现行价格指数="100.00"/>'
                                      "</价格指数差额调整>", text, flags=re.S)
                        data = text.encode("gb18030")
                    target.writestr(entry, data)
            rc, out = run([make_report_set, "--data", weights, form], env)
            fixed = re.findall(r'<End Mc="定值权重A" Sl="([^"]*)"/>', out)
            check(rc == 0 and "0.30" in fixed and "0.3" not in fixed,
                  "定值权重A in the decimals of the weights: %s" % fixed)

        if which == "type7layouts":
            # A contract price the file holds as empty, "0" or "0.00" is no amount either: the
            # title page's data gives «—» for both its lines.
            title = os.path.join(share, "报表", "清单计价", "竣工结算", "建设项目", "竣工结算总价扉页.pRpt")
            for price in ("", "0", "0.00"):
                variant = os.path.join(work, "contract.ZWQ")
                rc, out = run([make_sample, "--seed", "5", "--data-type", "7", "--contract-price", price, variant], env)
                check(rc == 0, "make_sample_bid --contract-price: " + out)
                rc, out = run([make_report_set, "--data", variant, title], env)
                project = out[out.find("== "):].split("\n== ")[0]  # the project's data, before the single projects'
                check(rc == 0 and "<HTJ>—</HTJ>" in project and re.search(r"<ZBKZJ>\d+\.\d\d</ZBKZJ>", project),
                      "the contract price %r is «—» in the title page's data: %s" % (price, project[:400]))

        # The first page of every report, for a look.
        outline = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", pdf], check=True,
                                            stdout=subprocess.PIPE).stdout)["outlines"]
        target = os.path.join(png_dir, which)
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        # Documents nest (project, single project, unit project); their reports have no kids.
        docs = []

        def walk(item):
            docs.append(item)
            for kid in item["kids"]:
                if kid["kids"]:
                    walk(kid)
        for item in outline:
            walk(item)
        for n, doc in enumerate(docs):
            for report in [kid for kid in doc["kids"] if not kid["kids"]]:
                page = str(report["destpageposfrom1"])
                name = os.path.join(target, "%d-%s-%s" % (n, doc["title"], report["title"]))
                subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", page, "-l", page, "-singlefile", pdf, name],
                               check=True)
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit("%d checks failed" % len(failures))
print("report set: all checks passed")
