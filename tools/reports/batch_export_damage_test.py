#!/usr/bin/env python3
"""batch_export when a part of the bid file or of the installation is damaged, when the disk
fills up after the PDF's pages are drawn, and when a run is killed:

- a unit or single-project file of the shipped sample that is garbage XML (with or without a
  tag's end), cut in half, empty or random bytes (the archive itself sound): the rest exports,
  the tool prints in Chinese which project of which single project was not loaded and why
  (garbage as what the parser found and where, not as a text cut short), and exits 3;
- a damaged or missing file of the installation (the unit projects' and the project's document
  templates, the data-source library, a shipped report folder list, a report that list names):
  told with its name and reason, once, with nothing after it of what failed only because of
  it, exit 3; a folder without its list exports every report by name, exit 0;
- the room runs out while the finished PDF is written beside the drawn one (a file size limit one
  byte short of it, its signal left at its default: the tool ignores it itself; and a small file
  system of the user's own holding the earlier export where the kernel allows one): exit 1 with
  the file and the system's reason, the earlier PDF kept byte for byte, nothing else left;
- a run killed (SIGKILL) while it writes leaves its folder in $TMPDIR (with the ZWQX's bid file
  copied into it); the next run removes it, and keeps a running process's folder.

Run as root, the whole test runs again as the user `tester` (its own home and folders), when
that user can reach the tool and the shipped files.

usage: batch_export_damage_test.py BATCH_EXPORT TABULEX
"""
import errno
import functools
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

from batch_export_support import become, check, finish, pdf_pages, run_tool, run_tool_killed, tester_who_reaches, user_env

TOOL, TABULEX = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
SHARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share")
SAMPLE = os.path.join(SHARE, "examples", "sample-tender.ZWQ")
SAMPLE_X = os.path.join(SHARE, "examples", "sample-tender.ZWQX")


def reasons(code):
    """The system's reason for `code` as a message gives it: the system's own words, or the
    program's Chinese ones."""
    chinese = {errno.ENOSPC: "设备上没有空间", errno.EFBIG: "文件过大"}
    return [os.strerror(code), chinese[code]]


root = tempfile.mkdtemp(prefix="batch-export-damage-")
os.chmod(root, 0o755)
ENV = user_env(root, "home")
run = functools.partial(run_tool, TOOL, env=ENV)


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def damaged_copy(name, entry, damage):
    """The sample with its archive entry `entry` replaced by damage(bytes)."""
    path = os.path.join(root, name + ".ZWQ")
    with zipfile.ZipFile(SAMPLE) as zin, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zout:
        for info in zin.infolist():
            data = zin.read(info.filename)
            zout.writestr(info.filename, damage(data) if info.filename == entry else data)
    return path


def noise(n):
    r = random.Random(114)
    return bytes(r.randrange(256) for _ in range(n))


try:
    whole = os.path.join(root, "whole")
    rc, out, err = run(SAMPLE, "--set", whole, "--tabulex", TABULEX)
    check(rc == 0 and "[" not in out, "the sample's report set: %r %r" % (out[-300:], err))
    whole_pages = pdf_pages(os.path.join(whole, "报表.pdf"))

    # -- A damaged unit or single-project file ----------------------------------------------------
    damages = [("garbage XML", lambda d: b'<?xml version="1.0" encoding="GB2312"?><\xb5\xa5 <<>> not xml'),
               ("garbage without a tag's end", lambda d: b"<<<< not xml"),
               ("cut in half", lambda d: d[: len(d) // 2]), ("empty", lambda d: b""),
               ("random bytes", lambda d: noise(len(d)))]
    told_unit = "[提示] 单项工程“1#实训楼”中的单位工程“电气工程”的文件“@_DW2.xml”不能读取（"
    told_single = "[提示] 单项工程“2#门卫室”的文件“@_DX2.xml”不能读取（"
    for entry, told in [("@_DW2.xml", told_unit), ("@_DX2.xml", told_single)]:
        for label, damage in damages:
            print("bid file:", entry, label)
            bid = damaged_copy("damaged-" + label.replace(" ", "-"), entry, damage)
            out_folder = os.path.join(root, "out-" + entry + "-" + label.replace(" ", "-"))
            rc, out, err = run(bid, "--set", out_folder, "--tabulex", TABULEX)
            check(rc == 3, f"{entry} {label}: exit 3, not {rc}: {err!r}")
            lines = [line for line in out.splitlines() if line.startswith(told)]
            check(len(lines) == 1 and lines[0].endswith("），没有装入数据！"), f"{entry} {label}: told once: {out[:600]!r}")
            check(not re.search(r"[A-Za-z]{4,} [a-z]{3,}", lines[0] if lines else ""),
                  f"{entry} {label}: in Chinese: {lines!r}")
            if label.startswith("garbage"):
                # What the parser found and where, not a text cut short.
                check(bool(lines) and re.search(r"（XML格式错误：.+，在第\d+字节）", lines[0]) is not None,
                      f"{entry} {label}: what is wrong and where: {lines!r}")
            pages = pdf_pages(os.path.join(out_folder, "报表.pdf"))
            check(0 < pages <= whole_pages, f"{entry} {label}: the rest is exported ({pages} of {whole_pages} pages)")

    # -- A damaged or missing installation file ---------------------------------------------------
    def installation(name, relative, damage):
        """An installed program's folder (bin/ whose Sys/ holds a copy of share/) with `relative`
        damaged (or removed: damage None)."""
        program = os.path.join(root, "inst-" + name, "bin")
        shutil.copytree(SHARE, os.path.join(program, "Sys"), ignore=shutil.ignore_patterns("examples"))
        path = os.path.join(program, "Sys", relative)
        if damage is None:
            os.remove(path)
        else:
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(damage(data))
        return program, path

    cut = lambda d: d[: len(d) // 2]
    random_bytes = lambda d: noise(len(d))
    list_file = os.path.join("报表", "清单计价", "招标控制价", "单位工程", "PrintReportsDef.xml")
    for name, relative, damage, told in [
            ("template-cut", "单位工程.MBDX", cut, "[提示] 文档模板“{}”不能读取（"),
            ("template-random", "单位工程.MBDX", random_bytes, "[提示] 文档模板“{}”不能读取（"),
            ("template-missing", "单位工程.MBDX", None, "[提示] 未找到{}"),
            ("project-template-cut", "工程总项目.MBDX", cut, "[提示] 文档模板“{}”不能读取（"),
            ("project-template-random", "工程总项目.MBDX", random_bytes, "[提示] 文档模板“{}”不能读取（"),
            ("library-random", "PrintSource.mas", random_bytes, "  damaged installation file: {}: "),
            ("library-cut", "PrintSource.mas", cut, "  damaged installation file: {}: "),
            ("library-missing", "PrintSource.mas", None, "  damaged installation file: {}: 文件不存在"),
            ("list-random", list_file, random_bytes, "  damaged installation file: {}: "),
            # A report the folder's list names, its template gone from the installation.
            ("report-missing", os.path.join(os.path.dirname(list_file), "综合单价分析表.pRpt"), None,
             "  damaged installation file: {}: 文件不存在")]:
        print("installation:", name)
        program, path = installation(name, relative, damage)
        out_folder = os.path.join(root, "out-" + name)
        rc, out, err = run("--program-dir", program, SAMPLE, "--set", out_folder, "--tabulex", TABULEX)
        check(rc == 3, f"{name}: exit 3, not {rc}: {err[-300:]!r}")
        check(any(line.startswith(told.format(path)) for line in out.splitlines()),
              f"{name}: told with its name and reason: {out[-800:]!r}")
        # The cause once; what fails only because of it (the data functions over a project
        # without the documents the template makes) adds nothing.
        boxes = [line for line in out.splitlines() if line.startswith("[")]
        check(len(boxes) == (1 if told.startswith("[") else 0), f"{name}: nothing but the cause: {boxes[:4]!r}")
        check(os.path.exists(os.path.join(out_folder, "报表.pdf")), f"{name}: what could be made is exported")

    # A folder without a list is listed by its templates' names: nothing is missing, every report
    # is exported.
    print("installation: list-missing")
    program, path = installation("list-missing", list_file, None)
    out_folder = os.path.join(root, "out-list-missing")
    rc, out, err = run("--program-dir", program, SAMPLE, "--set", out_folder, "--tabulex", TABULEX)
    check(rc == 0 and "damaged installation file" not in out, f"list-missing: exit 0, not {rc}: {out[-500:]!r}")
    check(pdf_pages(os.path.join(out_folder, "报表.pdf")) == whole_pages, "list-missing: every page")

    # -- The disk fills up after the PDF's pages are drawn ----------------------------------------
    old = os.path.join(whole, "报表.pdf")
    old_sha, pdf_size = sha(old), os.path.getsize(old)
    print("write: full one byte before the finished PDF's end")
    rc, out, err = run(SAMPLE, "--set", whole, "--tabulex", TABULEX, limit=pdf_size - 1)
    check(rc == 1, f"full after drawing: exit 1, not {rc}")
    check(any("error: 无法写入PDF文件：" + old + "（" + r + "）" in err for r in reasons(errno.EFBIG)),
          f"full after drawing: the file and the system's reason: {err!r}")
    check(sha(old) == old_sha, "full after drawing: the earlier PDF is kept as it was")
    check(sorted(os.listdir(whole)) == ["报表.pdf", "报表.xls", "报表.xlsx"], f"nothing left: {os.listdir(whole)!r}")

    # A file system of the user's own (tmpfs in a user namespace) holding the earlier PDF, with
    # room for the drawn pages (the finished file up to its first end mark) and one page more,
    # less than the outline and document information appended to them need.
    small = os.path.join(root, "small-disk")
    os.makedirs(small)
    with open(old, "rb") as f:
        drawn = f.read().index(b"%%EOF") + 6
    check(pdf_size > drawn + 2 * 4096, f"the appended part needs more than the room left: {pdf_size} of {drawn}")
    size_kb = (-(-pdf_size // 4096) + -(-drawn // 4096) + 1) * 4
    script = ('mount -t tmpfs -o size=%dk tmpfs "$0" || exit 99; cp "$1" "$0/报表.pdf"; shift; "$@"; rc=$?; '
              'echo "sha: $(sha256sum "$0/报表.pdf" | cut -d" " -f1)"; echo "left: [$(ls -A "$0")]"; exit $rc') % size_kb
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"], capture_output=True)
    if probe.returncode != 0:
        print("write: small disk skipped, no user namespace here:", probe.stderr.decode(errors="replace").strip())
    else:
        print("write: small disk after drawing")
        rc, out, err = run(SAMPLE, "--set", small, "--tabulex", TABULEX,
                           wrap=["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, small, old])
        check(rc == 1, f"small disk: exit 1, not {rc}: {err!r}")
        check(any("error: 无法写入PDF文件：" + small + "/报表.pdf（" + r + "）" in err for r in reasons(errno.ENOSPC)),
              f"small disk: the file and the system's reason: {err!r}")
        check("sha: " + old_sha in out, f"small disk: the earlier PDF is kept as it was: {out[-300:]!r}")
        check("left: [报表.pdf]" in out, f"small disk: nothing else left: {out[-300:]!r}")

    # -- A run killed while it writes -------------------------------------------------------------
    print("killed run: its folder in $TMPDIR goes with the next run")
    tmp = ENV["TMPDIR"]
    sleeper = subprocess.Popen(["sleep", "600"])
    running = os.path.join(tmp, "batch-export.~%d_0" % sleeper.pid)  # a running process's
    os.makedirs(running)
    killed_out = os.path.join(root, "killed")
    rc, out, err = run_tool_killed(TOOL, SAMPLE_X, "--set", killed_out, "--tabulex", TABULEX, env=ENV, folder=killed_out)
    check(rc == -signal.SIGKILL, f"killed while writing the PDF: {rc} {err!r}")
    left = [name for name in os.listdir(tmp) if os.path.join(tmp, name) != running]
    copied = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(tmp, left[0])) for f in files
              if f == "招标控制价.ZWQ"] if left else []
    check(len(left) == 1 and re.fullmatch(r"batch-export\.~\d+_\d+", left[0]) and copied,
          f"the killed run left its folder with the bid file copied out: {left!r}")
    rc, out, err = run(SAMPLE_X, "--set", killed_out, "--tabulex", TABULEX)
    check(rc == 0, f"the next run: {rc} {err!r}")
    check(sorted(os.listdir(tmp)) == [os.path.basename(running)],
          f"the next run removed the killed run's folder and its own, and only those: {os.listdir(tmp)!r}")
    sleeper.kill()
    sleeper.wait()
finally:
    shutil.rmtree(root, ignore_errors=True)

# The same as a user who is not root, in folders of that user's own.
tester = tester_who_reaches(TOOL, SAMPLE, os.path.abspath(__file__),
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "batch_export_support.py"),
                            left_out="the run as that user is left out")
if tester:
    print("-- again as the user tester")
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    p = subprocess.run([python, os.path.abspath(__file__), TOOL, TABULEX], timeout=600,
                       preexec_fn=lambda: become(tester), env=dict(os.environ, HOME=tester.pw_dir, TMPDIR="/tmp"),
                       cwd="/")
    check(p.returncode == 0, "as the user tester: %d" % p.returncode)

finish()
