#!/usr/bin/python3
"""The installed product as a new user meets it. Installs the build into a temporary prefix
and, in fresh HOME and XDG folders with nothing registered:

- checks the installed layout: the programs, the spreadsheet server, the daemon's systemd unit
  (installed, not enabled), every file of share/, the desktop entry and the MIME types, the
  program's icon in the icon theme (PNG files that gdk-pixbuf, the desktops' loader, reads, all
  of them the picture of the window's icon.ico) named by the entry, the theme's folder made new
  by an update, and the list of the folders the installation put files in, which names exactly
  those;
- opens the shipped sample (ZWQ and ZWQX) and a generated file of the same layout with the
  installation's own files, found from the installed program's folder: every table a file
  carries is filled and the totals are the file's own (read here from the file's XML);
- exports the installed report set for the sample to PDF, .xls and .xlsx through the batch run,
  which registers the spreadsheet server that came with the installation, and reads them back
  (report_set_check.py: pdftotext, xlrd, openpyxl) against the sample's own figures;
- with xvfb-run, starts the installed LumtrexPrinter on the sample and saves a screenshot; run
  by root, the program writes nothing into the installation (its settings, work files and logs
  go to the user's folders);
- run by root with a user `tester`: exports the installed report set as that user, from a
  fresh home where only ~/.local/share/Velmoran/ exists and the program's folder is read-only
  to it, and reads it back: every form in its orientation (the page setup is kept in the user's
  folder, which the first write makes).

    InstalledProduct.py BUILD SOURCE BID_DUMP BATCH_EXPORT MAKE_SAMPLE_BID SCREENSHOT_PNG
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

build, source, bid_dump, batch_export, make_sample, screenshot = sys.argv[1:7]
failures = []
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from UserFolders import fresh_user_env  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "reports"))
from batch_export_support import tester_who_reaches  # noqa: E402
from ThemeIcons import check_theme_icons  # noqa: E402


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def run(args, env, **kw):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    out = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0:
        sys.exit("%s failed (%d):\n%s\n%s" % (" ".join(args), result.returncode, out,
                                              result.stderr.decode("utf-8", "replace")))
    return out


work = tempfile.mkdtemp(prefix="lumtrex-installed-")
try:
    prefix = os.path.join(work, "prefix")
    env = fresh_user_env(work)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    os.makedirs(env["HOME"])
    run(["cmake", "--install", build, "--prefix", prefix], env)
    # Installed again over itself (an update, its icon folders already there): the icon theme's
    # folder is made newer than a cache of the theme made before, so desktops look the icons up.
    theme = os.path.join(prefix, "share", "icons", "hicolor")
    os.utime(theme, (1577836800, 1577836800))
    run(["cmake", "--install", build, "--prefix", prefix], env)
    check(os.stat(theme).st_mtime > 1577836800, "the icon theme's folder is newer after an update")

    def installed_files():
        """Every file of the installation with its size and time of change, and every folder."""
        files = {}
        for d, folders, names in os.walk(prefix):
            for f in folders:
                files[os.path.join(d, f) + "/"] = "folder"
            for f in names:
                st = os.lstat(os.path.join(d, f))
                files[os.path.join(d, f)] = (st.st_size, st.st_mtime_ns)
        return files
    as_installed = installed_files()

    # -- The installed layout ---------------------------------------------------------------
    bindir = os.path.join(prefix, "bin")
    sysdir = os.path.join(prefix, "share", "lumtrex")
    for program in ("LumtrexPrinter", "VqNewsMgrSvr"):
        check(os.access(os.path.join(bindir, program), os.X_OK), "bin/" + program)
    libraries = glob.glob(os.path.join(prefix, "lib*", "**", "lumtrex", "libTabulex.so"), recursive=True)
    check(len(libraries) == 1, "one libTabulex.so below lib/: %s" % libraries)
    tabulex = os.path.realpath(libraries[0]) if libraries else ""
    unit = os.path.join(prefix, "lib", "systemd", "system", "VqNewsSvrfrmMain.service")
    text = open(unit, encoding="utf-8").read() if os.path.exists(unit) else ""
    check('ExecStart="%s"' % os.path.join(bindir, "VqNewsMgrSvr") in text, "the unit starts the installed daemon")
    check(not glob.glob(os.path.join(prefix, "**", "*.wants"), recursive=True), "the unit is not enabled")
    share = os.path.join(source, "share")
    for folder, _, files in os.walk(share):
        rel = os.path.relpath(folder, share)
        if rel.split(os.sep)[0] in ("applications", "mime", "icons"):
            continue
        for f in files:
            installed = os.path.join(sysdir, rel, f)
            check(os.path.exists(installed) and open(installed, "rb").read() == open(os.path.join(folder, f), "rb").read(),
                  "share/%s installed" % os.path.join(rel, f))
    for name in ("LoadXmlDictionarySet_QD.xml", "XMLFileInfor.ini", "RunLib.MAS", "工程总项目.MBDX", "单项工程.MBDX",
                 "单位工程.MBDX", "examples/sample-tender.ZWQ", "examples/sample-tender.ZWQX",
                 "fonts/65-lumtrex-cjk-aliases.conf"):
        check(os.path.exists(os.path.join(sysdir, name)), "share/lumtrex/" + name)
    for rel in ("applications/lumtrexprinter.desktop", "mime/packages/lumtrexprinter.xml"):
        check(os.path.exists(os.path.join(prefix, "share", rel)), "share/" + rel)
    # The desktop entry starts the installed program and shows its icon by their full paths,
    # whatever the prefix and PATH, and is a valid entry.
    entry_file = os.path.join(prefix, "share", "applications", "lumtrexprinter.desktop")
    entry = dict(line.split("=", 1) for line in open(entry_file, encoding="utf-8").read().splitlines() if "=" in line)
    check(entry.get("Exec") == os.path.join(bindir, "LumtrexPrinter") + " %f", "the entry's Exec: %r" % entry.get("Exec"))
    check(entry.get("Icon") == "lumtrexprinter", "the entry's Icon: %r" % entry.get("Icon"))
    check_theme_icons(os.path.join(prefix, "share", "icons"), entry.get("Icon", ""), os.path.join(sysdir, "icon.ico"),
                      check, work)
    if shutil.which("desktop-file-validate"):
        valid = subprocess.run(["desktop-file-validate", entry_file], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(valid.returncode == 0, "the installed entry is valid: %s" % valid.stdout.decode("utf-8", "replace"))

    # The installation's list of its folders names every folder that holds an installed file, and
    # no other.
    holding = sorted({os.path.relpath(os.path.dirname(f), prefix) for f, stamp in as_installed.items()
                      if stamp != "folder"})
    listed = open(os.path.join(sysdir, "installed-folders.lst"), encoding="utf-8").read().splitlines()
    check(sorted(listed) == holding, "the list of installed folders: %s, not %s" %
          (sorted(set(listed) ^ set(holding)), "the folders holding files"))
    for folder in ("bin", "share/applications", "share/mime/packages", "share/icons/hicolor/256x256/apps",
                   "lib/systemd/system", "share/lumtrex/报表/清单计价/招标控制价/单位工程"):
        check(folder in listed, "the list names " + folder)

    # -- Opening bid files with the installation's files --------------------------------------
    dictionary = ET.parse(os.path.join(sysdir, "LoadXmlDictionarySet_QD.xml")).getroot()
    tables = {}
    for e in dictionary.iter():
        if e.get("TYPE") == "TABLE" and e.tag not in tables:
            tables[e.tag] = e.get("TABLENAME")

    def xml_of(data):
        text = data.decode("gbk")
        return ET.fromstring(re.sub(r'encoding="[^"]*"', 'encoding="UTF-8"', text, count=1).encode("utf-8"))

    def documents(path):
        """The file's documents in load order: (name, XML root)."""
        z = zipfile.ZipFile(path)
        names = z.namelist()
        if "Project" not in names:  # a ZWQX: its ZWQ inside
            inner = [n for n in z.infolist() if n.filename.upper().endswith(".ZWQ")]
            z = zipfile.ZipFile(z.open(inner[0]))
        project = xml_of(z.read("Project"))
        docs = [(project.get("项目名称"), project)]

        def walk(element):
            for child in element:
                if child.tag in ("单项工程", "单位工程"):
                    docs.append((child.get("名称"), xml_of(z.read(child.get("文件名称")))))
                    walk(child)
        walk(project)
        return docs

    def cents(text):
        return round(float(text) * 100)

    def dumped(path):
        """bid_dump's view of the loaded documents: per document its pages (code -> rows,
        totals and, for the cost summaries, the rows' names, levels and amounts)."""
        out = run([bid_dump, "--program-dir", bindir, "--rows", path], env)
        check("system folder %s/" % sysdir in out, "bid_dump reads the installed system folder")
        docs, page, top = [], None, 0
        for line in out.splitlines():
            m = re.match(r"^( *)(\S.*) \(level (\d+)\)$", line)
            if m:
                docs.append({"name": m.group(2), "pages": {}})
                top = len(m.group(1)) + 2
                continue
            m = re.match(r"^( *)(?:.* )?(\S+) \((\d+)\)(?:: (\d+) rows)?(.*)$", line)
            if m and docs and not line.lstrip().startswith("["):
                indent, code, rows, rest = len(m.group(1)), m.group(2), int(m.group(4) or 0), m.group(5)
                if indent == top:
                    page = docs[-1]["pages"].setdefault(code, {"rows": 0, "totals": {}, "lines": []})
                page["rows"] += rows
                for name, value in re.findall(r", total (\S+?)=(-?[\d.]+)", rest):
                    page["totals"][name] = cents(value)
                continue
            m = re.match(r"^ *\[(\d+)\](.*)$", line)
            if m and page is not None:
                fields = dict(re.findall(r" (\w+)(?:\([^)]*\))?=((?:(?! \w+(?:\([^)]*\))?=).)*)", m.group(2)))
                page["lines"].append((int(m.group(1)), fields))
        return docs

    def amount_lines(page):
        return [(level, f.get("Mc1", ""), cents(f.get("Je", "0"))) for level, f in page["lines"]]

    generated = os.path.join(work, "generated.ZWQ")
    run([make_sample, "--seed", "11", "--copies", "2", generated], env)
    sample = os.path.join(sysdir, "examples", "sample-tender.ZWQ")
    for path in (sample, os.path.join(sysdir, "examples", "sample-tender.ZWQX"), generated):
        label = os.path.basename(path)
        expected, loaded = documents(path), dumped(path)
        check(len(loaded) == len(expected), "%s: %d documents" % (label, len(expected)))
        unit_totals = []
        for (name, root), doc in zip(expected, loaded):
            where = "%s: %s" % (label, name)
            check(doc["name"] == name, where + ": the document's name")
            carried = [c for c in root if c.tag in tables]
            for c in carried:
                page = doc["pages"].get(tables[c.tag])
                check(page is not None and page["rows"] > 0, "%s: %s (%s) filled" % (where, c.tag, tables[c.tag]))
            if root.tag == "单位工程":
                for tag, code, item, amount in (("分部分项工程量清单", "Q_JJB", "清单项目", "综合合价"),
                                                ("单价措施项目清单", "Q_CSB2", "清单项目", "综合合价"),
                                                ("总价措施项目清单", "Q_CSB1", "措施项目", "金额")):
                    table = root.find(tag)
                    total = cents(table.get("合计"))
                    check(total == sum(cents(i.get(amount)) for i in table.iter(item)), where + ": the file's " + tag + " adds up")
                    check(doc["pages"][code]["totals"].get(tag) == total, where + ": " + code + " total")
                summary = amount_lines(doc["pages"]["Q_FYB"])
                grand = [a for level, n, a in summary if n == "招标控制价合计"]
                check(len(grand) == 1 and sum(a for level, n, a in summary if level == 1) == 2 * grand[0],
                      where + ": the cost summary adds up")
                file_grand = [cents(r.get("金额")) for r in root.find("单位工程造价汇总").iter("费用项") if r.get("名称") == "招标控制价合计"]
                check(grand == file_grand, where + ": the unit's price is the file's")
                unit_totals.append(grand[0] if grand else None)
            elif root.tag == "单项工程":
                rows = amount_lines(doc["pages"]["Q_GCHZB"])
                check([a for _, n, a in rows if n == "合计"] == [sum(a for _, n, a in rows if n != "合计")],
                      where + ": the single project's summary adds up")
            else:
                rows = amount_lines(doc["pages"]["Q_GCHZB"])
                total = [a for _, n, a in rows if n == "工程费合计"]
                check(total == [cents(root.find("工程总信息/招标信息").get("招标控制价"))], where + ": the tender price")
        check(None not in unit_totals and len(unit_totals) == 4, label + ": every unit's price")

    # -- The report set to PDF and workbooks, with nothing registered beforehand ----------------
    registration = os.path.join(env["XDG_CONFIG_HOME"], "Velmoran", "ComClasses.ini")
    check(not os.path.exists(registration), "no registration before the export")
    out = os.path.join(work, "out")
    listed = run([batch_export, "--program-dir", bindir, sample, "--set", out, "--name", "清单"], env)
    for group in ("建设项目", "单项工程", "单位工程"):
        check("report: %s/" % group in listed, "the installed catalogue lists the set's %s reports" % group)
    text = open(registration, encoding="utf-8").read() if os.path.exists(registration) else ""
    check("Library=" + tabulex in text, "the installed spreadsheet server is registered: " + text)
    checker = os.path.join(source, "tools", "reports", "report_set_check.py")
    result = subprocess.run(["/usr/bin/python3", checker, sample] +
                            [os.path.join(out, "清单" + ext) for ext in (".pdf", ".xls", ".xlsx")],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(result.returncode == 0, "the exported set reads back right:\n" + result.stdout.decode("utf-8", "replace"))

    # -- The installed program in a window --------------------------------------------------------
    xvfb = shutil.which("xvfb-run")
    if xvfb:
        shot = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ProgramScreenshot.py")
        window_env = {k: v for k, v in env.items() if k != "QT_QPA_PLATFORM"}
        result = subprocess.run([xvfb, "-a", "-s", "-screen 0 1280x800x24", shot,
                                 os.path.join(bindir, "LumtrexPrinter"),
                                 os.path.join(sysdir, "examples", "sample-tender.ZWQX"), screenshot, "--unit", "2",
                                 "--click", "483", "105"],
                                env=window_env)
        check(result.returncode == 0, "the installed program shows the sample's project tree")
    # Nothing run above, by root here, wrote into the installation.
    written = sorted(f for f, stamp in installed_files().items() if as_installed.get(f) != stamp)
    check(not written, "the installed programs wrote into their installation: %s" % written)

    # -- The report set exported by a normal user ----------------------------------------------------
    tester = tester_who_reaches(batch_export, left_out="the export as that user is left out")
    if tester:
        os.chmod(work, 0o755)  # the user reads the installation
        home = os.path.join(work, "tester-home")
        os.makedirs(os.path.join(home, ".local", "share", "Velmoran"))
        user_out = os.path.join(home, "out")
        os.makedirs(user_out)
        for folder, _, _ in os.walk(home):
            os.chown(folder, tester.pw_uid, tester.pw_gid)
        user_env = {"HOME": home, "USER": "tester", "PATH": env["PATH"], "LANG": env.get("LANG", "C.UTF-8"),
                    "TMPDIR": home, "QT_QPA_PLATFORM": "offscreen", "LUMTREX_VIRTUAL_PRINTER": "1"}
        result = subprocess.run([batch_export, "--program-dir", bindir, sample, "--set", user_out, "--name", "清单"],
                                env=user_env, cwd=home, user=tester.pw_uid, group=tester.pw_gid, extra_groups=[],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(result.returncode == 0, "the user's export:\n" + result.stdout.decode("utf-8", "replace"))
        own = os.path.join(home, ".local", "share", "Velmoran", os.path.basename(batch_export))
        # The reports' paper goes with them to the print: the page-setup file is not written.
        check(not os.path.exists(os.path.join(own, os.path.basename(batch_export) + "_PD.ini")),
              "no page-setup file in " + own)
        result = subprocess.run(["/usr/bin/python3", checker, sample] +
                                [os.path.join(user_out, "清单" + ext) for ext in (".pdf", ".xls", ".xlsx")],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(result.returncode == 0, "the user's export reads back right:\n" + result.stdout.decode("utf-8", "replace"))
        print("as the user tester:", result.stdout.decode("utf-8", "replace").strip().splitlines()[-1])
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit("%d checks failed" % len(failures))
print("installed product: all checks passed")
