#!/usr/bin/env python3
"""The check tool run as a user runs it: exit codes, one-line errors, ZWQX files, captions,
quiet mode, and nothing left behind in the temporary folder or the user's settings. Files of
the shipped layout (the sample of share/examples/, --make-large files) load with the
dictionary the program ships, without an option; the fixture's files with --test-dictionary.

usage: bid_dump_test.py BID_DUMP MAKE_BID_TEMPLATES
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

TOOL = os.path.abspath(sys.argv[1])
TEMPLATES_TOOL = os.path.abspath(sys.argv[2])
# A run of a tool that takes longer is taken for hung: far above what a sanitizer build on a
# loaded machine takes.
HUNG_AFTER = 300
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


with tempfile.TemporaryDirectory() as root:
    home = os.path.join(root, "home")
    tmp = os.path.join(root, "tmp")
    os.makedirs(home)
    os.makedirs(tmp)
    env = dict(os.environ, HOME=home, TMPDIR=tmp)
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        env.pop(name, None)

    def run(*args):
        p = subprocess.run([TOOL, *args], env=env, capture_output=True, timeout=HUNG_AFTER)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    files = os.path.join(root, "files")
    os.makedirs(files)
    zwq = os.path.join(files, "fx.ZWQ")
    rc, out, err = run("--make-fixture", zwq)
    check(rc == 0 and os.path.exists(zwq), "the fixture is written")

    # A ZWQX holding the bid file as the program's archives do; an archive without it is refused.
    zwqx = os.path.join(files, "a.zwqx")
    with zipfile.ZipFile(zwqx, "w") as z:
        z.write(zwq, "招标控制价.ZWQ")
    no_project = os.path.join(files, "empty.ZWQ")
    with zipfile.ZipFile(no_project, "w") as z:
        z.writestr("readme.txt", "no project here")

    broken = os.path.join(files, "broken.ZWQX")
    with open(broken, "wb") as f:
        f.write(b"PK\x03\x04garbage")

    large = os.path.join(files, "large.ZWQ")
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "examples",
                          "sample-tender.ZWQ")
    T = "--test-dictionary"
    # (arguments, exit code, text on stdout, text on stderr)
    cases = [
        ([T, zwq], 0, "分部分项清单 Q_JJB (25002)", ""),
        ([T, zwq], 0, "summary: " + zwq + ": passed, loaded 3 documents", ""),
        ([T, zwqx], 0, "清单表 QDMX (25003): 5 rows, total 分部分项清单=250.00", ""),
        # Reading the next document file ahead, forced on or off, loads the same.
        ([T, "--read-ahead", "on", zwq], 0, "summary: " + zwq + ": passed, loaded 3 documents", ""),
        ([T, "--read-ahead", "off", zwq], 0, "summary: " + zwq + ": passed, loaded 3 documents", ""),
        ([T, "--read-ahead", "sometimes", zwq], 2, "", "wrong arguments near '--read-ahead'"),
        (["--make-large", large, "1", "2", "--varied"], 0, "wrote " + large, ""),
        (["--sys", files, T, zwq], 2, "", "give one"),
        (["--program-dir", files, T, zwq], 2, "", "give one"),
        ([no_project], 1, "summary: " + no_project + ": refused", ""),
        (["--help"], 0, "usage: bid_dump", ""),
        (["--bogus"], 2, "", "unknown option '--bogus'"),
        ([], 2, "", "usage: bid_dump"),
        (["--make-large", os.path.join(files, "l.ZWQ"), "abc", "1"], 1, "", "MEGABYTES 'abc'"),
        (["--make-large", os.path.join(files, "l.ZWQ"), "1", "0"], 1, "", "UNITS '0'"),
        (["--make-large", os.path.join(files, "l.ZWQ"), "1", "lots"], 1, "", "UNITS 'lots'"),
        (["--make-fixture", os.path.join(root, "missing", "x.ZWQ")], 1, "", "cannot write"),
        ([os.path.join(files, "nothing.ZWQ")], 1, "", "文件不存在"),
        ([broken], 1, "", "不是压缩文件"),
    ]
    for args, code, want_out, want_err in cases:
        rc, out, err = run(*args)
        label = " ".join(os.path.basename(a) for a in args) or "(no arguments)"
        check(rc == code, f"{label}: exit {rc}, wanted {code}; stderr {err!r}")
        check(want_out in out, f"{label}: stdout lacks {want_out!r}")
        check(want_err in err, f"{label}: stderr lacks {want_err!r}")
        check(len(err.strip().splitlines()) <= 6 and "terminate" not in err, f"{label}: short error text")

    # Every file of the broken-file table is refused with exit 1 and says why, in a box line or
    # on standard error; the program's window opens the same table (MainFormViewTest).
    broken_dir = os.path.join(root, "broken")
    rc, out, err = run("--make-broken", broken_dir)
    table = [line.split("\t", 1) for line in out.splitlines() if "\t" in line]
    check(rc == 0 and len(table) >= 10, "--make-broken lists its files: %r %r" % (out, err))
    check(sorted(os.listdir(broken_dir)) == sorted(name for name, _ in table), "--make-broken writes every file it lists")
    for name, refusal in table:
        rc, out, err = run(os.path.join(broken_dir, name))
        check(rc == 1, f"{name}: exit {rc}, wanted 1; stderr {err!r}")
        check(refusal in out + err, f"{name}: says {refusal!r}: {out[-300:]!r} {err!r}")
        check("terminate" not in err and len(err.strip().splitlines()) <= 1, f"{name}: one-line error: {err!r}")
        # A ZWQX's bid file is named by the ZWQX, not by the run's copy of it.
        check("bid-dump.~" not in out + err, f"{name}: names the temporary copy: {out[-300:]!r} {err!r}")

    # A refusal prints its box on one line with caption and icon kind.
    rc, out, err = run(no_project)
    boxes = [line for line in out.splitlines() if line.startswith("[")]
    check(boxes and all(") " in line for line in boxes), "boxes print caption and icon kind: %r" % boxes)
    check("load:" not in out, "a refused file is not loaded")

    # Quiet mode: the summary only.
    rc, out, err = run("--quiet", T, zwq)
    check(rc == 0 and out.splitlines() == ["summary: " + zwq + ": passed, loaded 3 documents"], "quiet: %r" % out)

    # Files of the shipped layout, as a user has them, load with the shipped dictionary without an
    # option: every bill row, the resource summary, and no note of a field the tables lack.
    for path in (sample, large):
        rc, out, err = run(path)
        name = os.path.basename(path)
        bills = [int(line.split(": ")[1].split(" rows")[0]) for line in out.splitlines()
                 if "清单表 QDMX (25003): " in line]
        check(rc == 0 and "load: ok" in out, f"{name} loads with the shipped dictionary: {err!r}")
        check(sum(bills) > 0, f"{name}: bill rows are loaded: {bills!r}")
        check("不存在" not in out and "note:" not in out, f"{name}: no load notes: " +
              repr([line for line in out.splitlines() if "note" in line][:3]))
        rc, out, err = run(T, path)
        bills = [line for line in out.splitlines() if "清单表 QDMX (25003): " in line and " 0 rows" not in line]
        check(rc == 0 and not bills, f"{name} with --test-dictionary: no bill row, as the fixture's dictionary reads it")
    # The size of a large file is its XML as the archive holds it (MiB of GB2312 text).
    with zipfile.ZipFile(large) as z:
        xml = sum(i.file_size for i in z.infolist())
    check(abs(xml - (1 << 20)) < (64 << 10), "a 1 MiB --make-large file holds 1 MiB of XML: %d" % xml)
    # "many" spreads it over unit projects of a real project's size, about 2.3 MiB each, and the
    # file loads as the others do.
    many = os.path.join(files, "many.ZWQ")
    rc, out, err = run("--make-large", many, "5", "many", "--varied")
    with zipfile.ZipFile(many) as z:
        units = [i for i in z.infolist() if i.filename.startswith("@_DW")]
    check(rc == 0 and len(units) == 3, "5 MiB of many units: 3 unit files: %r" % [u.filename for u in units])
    check(all(abs(u.file_size - (5 << 20) / 3) < (64 << 10) for u in units), "the units share the XML alike")
    rc, out, err = run("--quiet", many)
    check(rc == 0 and out.strip().endswith("passed, loaded 5 documents"), "many units load: %r %r" % (out, err))

    # Rows: captions beside property names, CR and LF escaped so a row stays one line.
    rc, out, err = run("--rows", T, zwq)
    check("Xmbm(编码/项目编码/定额编号/材料代码)=010101001001 Xmmc(名称/项目名称/定额名称)=平整场地" in out, "row captions")
    row = [line for line in out.splitlines() if "平整场地" in line and "Xmtz" in line]
    check(len(row) == 1 and "\\r" in row[0], "a row with a multi-line feature stays on one line")

    # A temporary folder that cannot take the run's own folder (named but missing, a file) or the
    # bid file a ZWQX holds (full: a small file system of the run's own, where user namespaces
    # allow it): the folder or file and the reason, in the program's words.
    def run_in_tmp(folder, *args, wrap=()):
        p = subprocess.run([*wrap, TOOL, *args], env=dict(env, TMPDIR=folder), capture_output=True, timeout=HUNG_AFTER)
        return p.returncode, p.stderr.decode("utf-8", "replace")

    for folder, reason in [(os.path.join(root, "no-such"), "没有那个文件或目录"), (zwq, "不是目录")]:
        rc, err = run_in_tmp(folder, T, zwqx)
        check(rc == 1 and err == "bid_dump: 无法创建目录 %s/（%s）\n" % (folder, reason), f"TMPDIR {folder}: {rc} {err!r}")
    small = os.path.join(root, "small-tmp")
    os.makedirs(small)
    mount = 'mount -t tmpfs -o size=16k tmpfs "$0" || exit 99; "$@"'
    sample_x = os.path.splitext(sample)[0] + ".ZWQX"
    rc, err = run_in_tmp(small, sample_x, wrap=["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", mount, small])
    if rc == 99 or "unshare:" in err:
        print("full temporary folder skipped, no user namespace here:", err.strip())
    else:
        check(rc == 1 and re.fullmatch(r"bid_dump: 不能写入文件: %s/bid-dump\.~\d+_\d+/tmp/sample-tender/招标控制价\.ZWQ: 设备上没有空间\n"
                                       % re.escape(small), err), f"full TMPDIR: {rc} {err!r}")

    check(os.listdir(tmp) == [], "nothing left in the temporary folder: %r" % os.listdir(tmp))
    left = [os.path.join(d, f) for d, _, fs in os.walk(home) for f in fs]
    check(left == [], "no settings file written: %r" % left)

    # The memory relief's limit is the program's setting "MaxMrySize" of the user's settings, read
    # as the program reads it (below 501 the relief is off); the tool leaves the settings as they are.
    def relief_limit(setting):
        user = os.path.join(root, "user-" + str(setting))
        os.makedirs(os.path.join(user, ".config", "Velmoran"))
        text = ""
        if setting is not None:
            text = '[Software\\Velmoran\\LumtrexPrinter\\SYSTEM\\MemoryMgr]\n"MaxMrySize"=sz:"%d"\n' % setting
            with open(os.path.join(user, ".config", "Velmoran", "registry.conf"), "w", encoding="utf-8") as f:
                f.write(text)
        p = subprocess.run([TOOL, "--quiet", "--peak", large], env=dict(env, HOME=user), capture_output=True, timeout=HUNG_AFTER)
        out = p.stdout.decode("utf-8", "replace")
        lines = [line for line in out.splitlines() if line.startswith("memory relief: ")]
        if setting is not None:
            with open(os.path.join(user, ".config", "Velmoran", "registry.conf"), encoding="utf-8") as f:
                check(f.read() == text, f"MaxMrySize {setting}: the settings file is left as it was")
        return p.returncode, lines[0].rsplit(", limit ", 1)[1] if len(lines) == 1 else out

    for setting, limit in [(None, "1000 MB"), (1500, "1500 MB"), (600, "600 MB"), (501, "501 MB"), (500, "0 MB")]:
        rc, said = relief_limit(setting)
        check(rc == 0 and said == limit, f"MaxMrySize {setting}: relief limit {said!r}, wanted {limit!r}")

    # The template writer: usage on request or without a folder, never a default target.
    for args, code, stream in [(["--help"], 0, "out"), ([], 2, "err"), (["-x"], 2, "err")]:
        p = subprocess.run([TEMPLATES_TOOL, *args], env=env, capture_output=True, timeout=HUNG_AFTER, cwd=root)
        text = (p.stdout if stream == "out" else p.stderr).decode()
        check(p.returncode == code and "usage: make_bid_templates FOLDER" in text, f"make_bid_templates {args}")
    out_dir = os.path.join(root, "mbdx")
    p = subprocess.run([TEMPLATES_TOOL, out_dir], env=env, capture_output=True, timeout=HUNG_AFTER)
    check(p.returncode == 0 and sorted(os.listdir(out_dir)) == sorted(["工程总项目.MBDX", "单项工程.MBDX", "单位工程.MBDX"]),
          "make_bid_templates writes the three templates: %r" % p.stderr)

print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
