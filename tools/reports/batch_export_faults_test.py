#!/usr/bin/env python3
"""batch_export as a user runs it when things go wrong:

- report templates that are truncated, damaged or unreadable, and damaged user's copies of
  shipped reports: the export goes on without those reports, names each with its reason (and
  how a shipped report comes back) and exits 3;
- a folder the user may not write (read-only, or another user's) and a disk that fills up (a
  limit on the size of the files the process may write, set with the shell's `ulimit -f` and
  its signal left as it is: the tool ignores it itself; a small file system): the error names the
  PDF file and then gives the system's reason, and nothing is left in the folder;
- a settings folder (~/.config/Velmoran) that cannot be written, read-only or full: the
  spreadsheet server is registered for the run, the tool says once which file it could not
  write and why, and the workbooks are written;
- an export killed while it writes (SIGKILL, without a chance to clean up): the next export into
  the folder removes what it left and keeps what a running process writes there and what belongs
  to another user.

Run as root, the cases that need another user run as `tester` (its own home and folders).

usage: batch_export_faults_test.py BATCH_EXPORT TABULEX
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

from batch_export_support import (become, check, finish, pdf_pages, run_tool, run_tool_killed, small_disk_wrap,
                                  tester_who_reaches, user_env)

TOOL, TABULEX = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
# The sample bid file that ships with the program; its report set makes a PDF of some hundred
# kilobytes, far more than any other file a run writes.
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "examples",
                      "sample-tender.ZWQ")
TESTER = tester_who_reaches(TOOL, SAMPLE, left_out="the cases as that user are left out")

root = tempfile.mkdtemp(prefix="batch-export-faults-")
os.chmod(root, 0o755)


def give_to_tester(*paths):
    for path in paths:
        for dirpath, dirnames, filenames in os.walk(path):
            for name in [dirpath] + [os.path.join(dirpath, n) for n in dirnames + filenames]:
                os.lchown(name, TESTER.pw_uid, TESTER.pw_gid)


ME = user_env(root, "me")


def run(*args, env=ME, as_tester=False, wrap=()):
    """Runs the tool (behind the command `wrap`); (exit status or -signal, stdout, stderr)."""
    return run_tool(TOOL, *args, env=env, as_user=TESTER if as_tester else None, wrap=wrap)


def under_ulimit(limit):
    """The command that runs a command under the shell's `ulimit -f` of at most `limit` bytes (in
    its 512-byte blocks), the limit's signal as the shell leaves it: the default, which ends a
    process that does not ignore it."""
    return ["sh", "-c", 'ulimit -f %d && exec "$@"' % (limit // 512), "sh"]


try:
    fx = os.path.join(root, "fx")
    rc, out, err = run("--make-fixture", fx)
    check(rc == 0, "the fixture is written: %r" % err)
    bid, templates = os.path.join(fx, "fixture.ZWQ"), os.path.join(fx, "templates")
    whole = os.path.join(root, "whole")
    rc, out, err = run(bid, templates, whole, "--tabulex", TABULEX, "--test-dictionary")
    check(rc == 0 and "left out" not in out, "the whole export: %r %r" % (out, err))
    whole_pages = pdf_pages(os.path.join(whole, "报表.pdf"))
    set_whole = os.path.join(root, "set-whole")
    rc, out, err = run(SAMPLE, "--set", set_whole, "--tabulex", TABULEX)
    check(rc == 0, "the sample's report set: %r" % err)
    pdf_size = os.path.getsize(os.path.join(set_whole, "报表.pdf"))
    names = sorted(f for f in os.listdir(templates) if f.endswith(".uRpt"))
    check(len(names) >= 2 and whole_pages > 0, "the fixture's templates %r, %d pages" % (names, whole_pages))

    # -- Templates that cannot be read ----------------------------------------------------------
    def truncate(path):
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[: len(data) // 2])

    def scramble(path):
        with open(path, "r+b") as f:
            f.seek(8)
            f.write(bytes(range(256)) * 4)

    def lock(path):
        os.chmod(path, 0)

    cases = [("truncated", truncate, None, False), ("damaged", scramble, None, False)]
    if TESTER:
        cases.append(("unreadable", lock, "权限不够", True))
    elif os.geteuid() != 0:
        cases.append(("unreadable", lock, "权限不够", False))
    for label, damage, reason, as_tester in cases:
        print("template:", label, "(as tester)" if as_tester else "")
        folder = os.path.join(root, "templates-" + label)
        shutil.copytree(templates, folder)
        broken = os.path.join(folder, names[0])
        damage(broken)
        out_folder = os.path.join(root, "out-" + label)
        env = ME
        if as_tester:
            env = user_env(root, "tester-" + label)
            os.makedirs(out_folder)
            give_to_tester(env["HOME"], out_folder, folder)
            os.chmod(broken, 0)
        rc, out, err = run(bid, folder, out_folder, "--tabulex", TABULEX, "--test-dictionary", env=env, as_tester=as_tester)
        check(rc == 3, f"{label}: exit 3 when reports were left out, not {rc}: {err!r}")
        left = [line for line in out.splitlines() if "left out: " in line]
        report = os.path.splitext(names[0])[0]
        check(left and all(line.startswith(f"  left out: {report}: {broken}: ") and "(for: " in line for line in left),
              f"{label}: names the report, its file and the project: {left!r}")
        check(len(left) == 3, f"{label}: once per output (PDF, two workbooks) for the fixture's one project: {left!r}")
        if reason:
            check(all(reason in line for line in left), f"{label}: says {reason!r}: {left!r}")
        pages = pdf_pages(os.path.join(out_folder, "报表.pdf"))
        check(0 < pages < whole_pages, f"{label}: the other reports are exported ({pages} of {whole_pages} pages)")

    # The installation's report set, with one template truncated in the report folder the user's
    # settings name: the catalogue cannot tell which tables the report needs, so no project takes
    # it; it is named once per output, without a project.
    print("template: truncated in the report set")
    reports = os.path.join(root, "set-reports")
    shutil.copytree(os.path.join(os.path.dirname(SAMPLE), "..", "报表"), reports)
    bill = "分部分项工程和单价措施项目清单与计价表"
    broken = os.path.join(reports, "清单计价", "招标控制价", "单位工程", bill + ".pRpt")
    truncate(broken)
    env = user_env(root, "set-user")
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Velmoran"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Velmoran", "registry.conf"), "w", encoding="utf-8") as f:
        f.write('[Software\\Velmoran\\batch_export\\System]\n"RptDir"=sz:"%s/"\n' % reports)
    out_folder = os.path.join(root, "out-set")
    rc, out, err = run(SAMPLE, "--set", out_folder, "--tabulex", TABULEX, env=env)
    check(rc == 3, f"report set: exit 3 when a report was left out, not {rc}: {err!r}")
    left = [line for line in out.splitlines() if "left out: " in line]
    check(left == ["  left out: %s: %s: 数据不完整或已损坏" % (bill, broken)] * 3, f"report set: told {left!r}")
    pages, set_pages = pdf_pages(os.path.join(out_folder, "报表.pdf")), pdf_pages(os.path.join(set_whole, "报表.pdf"))
    check(0 < pages < set_pages, f"report set: the other reports are exported ({pages} of {set_pages} pages)")

    # The user's copy of a shipped report (what «适应宽度», «页面», «保存选项» save below 报表/ in
    # the work folder, which the user's settings name here), damaged: told as a damaged template
    # is, naming the copy, with how the shipped report comes back; without the copy the report
    # is there again.
    noise = bytes((i * 151 + 7) % 256 for i in range(os.path.getsize(os.path.join(
        os.path.dirname(SAMPLE), "..", "报表", "清单计价", "招标控制价", "单位工程", bill + ".pRpt"))))
    for label, damage in [("cut to nothing", lambda data: b""), ("random bytes", lambda data: noise[: len(data)]),
                          ("cut in half", lambda data: data[: len(data) // 2])]:
        print("user's copy:", label)
        env = user_env(root, "copy-" + label.replace(" ", "-"))
        work = os.path.join(env["HOME"], "work")
        copy = os.path.join(work, "报表", "清单计价", "招标控制价", "单位工程", bill + ".pRpt")
        os.makedirs(os.path.dirname(copy))
        with open(os.path.join(os.path.dirname(SAMPLE), "..", "报表", "清单计价", "招标控制价", "单位工程",
                               bill + ".pRpt"), "rb") as f:
            data = f.read()
        with open(copy, "wb") as f:
            f.write(damage(data))
        os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Velmoran"))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "Velmoran", "registry.conf"), "w", encoding="utf-8") as f:
            f.write('[Software\\Velmoran\\batch_export\\System]\n"WORKDIR"=sz:"%s/"\n' % work)
        out_folder = os.path.join(root, "out-copy-" + label.replace(" ", "-"))
        rc, out, err = run(SAMPLE, "--set", out_folder, "--tabulex", TABULEX, env=env)
        check(rc == 3, f"user's copy {label}: exit 3, not {rc}: {err!r}")
        left = [line for line in out.splitlines() if "left out: " in line]
        # The copy once per output, with the four unit projects that needed it, each named as the
        # outline names it (the two 建筑与装饰工程 by their single projects).
        check(len(left) == 3 and all(line.startswith(f"  left out: {bill}: {copy}: ") for line in left),
              f"user's copy {label}: the copy named once per output: {left!r}")
        projects = [re.search(r"\(for: (.*)\)$", line) for line in left]
        names = projects[0].group(1).split("、") if all(projects) else []
        check(len(names) == 4 and len(set(names)) == 4 and sum("－建筑与装饰工程" in n for n in names) == 2,
              f"user's copy {label}: the four unit projects, told apart: {left!r}")
        check("删除或改名损坏的副本即恢复使用系统报表" in out, f"user's copy {label}: says how to go back: {out!r}")
        pages = pdf_pages(os.path.join(out_folder, "报表.pdf"))
        check(0 < pages < set_pages, f"user's copy {label}: the other reports are exported ({pages} of {set_pages})")
        os.remove(copy)
        rc, out, err = run(SAMPLE, "--set", out_folder, "--tabulex", TABULEX, env=env)
        check(rc == 0 and "left out" not in out, f"user's copy {label} removed: the shipped report: {out!r} {err!r}")
        check(pdf_pages(os.path.join(out_folder, "报表.pdf")) == set_pages, f"user's copy {label} removed: every page")

    # -- Folders that cannot be written, a disk that fills up ------------------------------------
    def pdf_error(folder, reason):
        return "error: 无法写入PDF文件：" + os.path.join(folder, "报表.pdf") + "（" + reason + "）"

    write_cases = [("ulimit -f", "文件过大", False, pdf_size // 2)]  # the sample's set
    if TESTER or os.geteuid() != 0:
        write_cases.append(("read-only folder", "权限不够", bool(TESTER), None))
    if TESTER:
        write_cases.append(("ulimit -f as a user", "文件过大", True, pdf_size // 2))
        write_cases.append(("another user's folder", "权限不够", True, None))
    for label, reason, as_tester, limit in write_cases:
        print("write:", label, "(as tester)" if as_tester else "")
        folder = os.path.join(root, "write-" + re.sub(r"[^a-z]+", "-", label))
        os.makedirs(folder)
        env = ME
        if as_tester:
            env = user_env(root, "tester-" + os.path.basename(folder))
            give_to_tester(env["HOME"])
            if label != "another user's folder":
                give_to_tester(folder)
        if label == "read-only folder":
            os.chmod(folder, 0o555)
        what = [SAMPLE, "--set", folder] if limit else [bid, templates, folder, "--test-dictionary"]
        rc, out, err = run(*what, "--tabulex", TABULEX, env=env, as_tester=as_tester,
                           wrap=under_ulimit(limit) if limit else ())
        check(rc == 1, f"{label}: exit 1, not {rc}")
        check(pdf_error(folder, reason) in err, f"{label}: the file and the system's reason: {err!r}")
        check(os.listdir(folder) == [], f"{label}: nothing left: {os.listdir(folder)!r}")
        os.chmod(folder, 0o755)

    # An output folder that cannot be made (a file stands where its parent belongs, which stops
    # root too): the folder and the reason in the program's words, not the library's English.
    blocker = os.path.join(root, "blocker")
    with open(blocker, "w") as f:
        f.write("a file")
    rc, out, err = run(bid, templates, os.path.join(blocker, "out"), "--tabulex", TABULEX, "--test-dictionary")
    check(rc == 1, f"folder not made: exit 1, not {rc}")
    check("error: 无法创建目录 %s（不是目录）" % os.path.join(blocker, "out") in err and "filesystem error" not in err,
          f"folder not made: the folder and the reason: {err!r}")

    # A temporary folder ($TMPDIR) that is not there, or is a file: the folder and the reason.
    for folder, reason in [(os.path.join(root, "no-such-tmp"), "没有那个文件或目录"), (blocker, "不是目录")]:
        rc, out, err = run(SAMPLE, "--set", os.path.join(root, "tmp-out"), "--tabulex", TABULEX, env=dict(ME, TMPDIR=folder))
        check(rc == 1 and "error: 无法创建目录 %s/（%s）" % (folder, reason) in err, f"TMPDIR {folder}: {rc} {err!r}")

    # A disk that is really full: a small file system (tmpfs) of the user's own, mounted in a
    # mount namespace of a user namespace (no privilege needed where the kernel allows them), over
    # the output folder; what is left there is listed before the namespace goes.
    folder = os.path.join(root, "write-small-disk")
    os.makedirs(folder)
    env = ME
    if TESTER:
        env = user_env(root, "tester-small-disk")
        give_to_tester(env["HOME"], folder)
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "mount", "-t", "tmpfs", "-o",
                            "size=64k", "tmpfs", folder], capture_output=True,
                           preexec_fn=(lambda: become(TESTER)) if TESTER else None)
    if probe.returncode != 0:
        print("write: small disk skipped, no user namespace here:", probe.stderr.decode(errors="replace").strip())
    else:
        print("write: small disk", "(as tester)" if TESTER else "")
        script = 'mount -t tmpfs -o size=64k tmpfs "$0" || exit 99; "$@"; rc=$?; echo "left: [$(ls -A "$0")]"; exit $rc'
        rc, out, err = run(SAMPLE, "--set", folder, "--tabulex", TABULEX, env=env, as_tester=bool(TESTER),
                           wrap=["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, folder])
        check(rc == 1, f"small disk: exit 1, not {rc}: {err!r}")
        check(pdf_error(folder, "设备上没有空间") in err, f"small disk: the file and the system's reason: {err!r}")
        check("left: []" in out, f"small disk: nothing left: {out!r}")

    # -- A settings folder that cannot be written ------------------------------------------------
    # The spreadsheet server is registered for the user in ~/.config/Velmoran/ComClasses.ini; where
    # that file cannot be written (a folder the user may not write, a full file system), the run
    # registers it for itself, says so once with the file and the reason, and writes the workbooks.
    settings_cases = []
    if TESTER or os.geteuid() != 0:
        settings_cases.append(("read-only", "权限不够", bool(TESTER)))
    settings_cases.append(("full", "设备上没有空间", False))
    if TESTER:
        settings_cases.append(("full", "设备上没有空间", True))
    for label, reason, as_tester in settings_cases:
        print("settings folder:", label, "(as tester)" if as_tester else "")
        env = user_env(root, "settings-%s%s" % (label, "-tester" if as_tester else ""))
        velmoran = os.path.join(env["XDG_CONFIG_HOME"], "Velmoran")
        os.makedirs(velmoran)
        out_folder = os.path.join(env["HOME"], "out")
        os.makedirs(out_folder)
        tabulex = TABULEX
        if as_tester:
            if label == "full":
                # In the user namespace a library of root's belongs to nobody, whom the class
                # registry does not trust: the user's own copy.
                tabulex = os.path.join(env["HOME"], "libTabulex.so")
                shutil.copy(TABULEX, tabulex)
            give_to_tester(env["HOME"])
        wrap = ()
        if label == "read-only":
            os.chmod(velmoran, 0o555)
        else:
            wrap = small_disk_wrap(velmoran, 16, fill=True, then='echo "left: $(ls -A "$0" | tr "\\n" " ")"')
            if wrap is None:
                print("settings folder: full skipped")
                continue
        rc, out, err = run(SAMPLE, "--set", out_folder, "--tabulex", tabulex, env=env, as_tester=as_tester, wrap=wrap)
        check(rc == 0, f"settings {label}: exit 0, not {rc}: {err[-500:]!r}")
        registration = os.path.join(velmoran, "ComClasses.ini")
        told = [line for line in err.splitlines() if "ComClasses.ini" in line]
        check(told == ["设置文件 %s 不能写入（%s），程序的设置不会保存" % (registration, reason)],
              f"settings {label}: told once with the file and the reason: {err[-800:]!r}")
        check("cannot register" not in err, f"settings {label}: no English refusal: {err[-300:]!r}")
        left = [line for line in out.splitlines() if line.startswith("left: ")]
        check(not os.path.exists(registration) if label == "read-only" else
              len(left) == 1 and ".filler" in left[0] and "ComClasses" not in left[0],
              f"settings {label}: nothing written there: {out[-200:]!r}")
        with open(os.path.join(out_folder, "报表.xls"), "rb") as f:
            check(f.read(8) == bytes.fromhex("d0cf11e0a1b11ae1"), f"settings {label}: the .xls workbook is written")
        check(zipfile.is_zipfile(os.path.join(out_folder, "报表.xlsx")), f"settings {label}: the .xlsx workbook is written")
        os.chmod(velmoran, 0o755)

    # -- An export killed while it writes --------------------------------------------------------
    killed = os.path.join(root, "killed")
    os.makedirs(killed)
    sleeper = subprocess.Popen(["sleep", "600"])
    live = "报表.xlsx.~%d_0" % sleeper.pid  # a running process writes it
    with open(os.path.join(killed, live), "w") as f:
        f.write("being written")
    kept = [live]
    if TESTER:
        theirs = "报表.~99999999_1.xls.AbC123"  # a gone process's, but another user's
        with open(os.path.join(killed, theirs), "w") as f:
            f.write("theirs")
        os.chown(os.path.join(killed, theirs), TESTER.pw_uid, TESTER.pw_gid)
        kept.append(theirs)
    rc, out, err = run_tool_killed(TOOL, SAMPLE, "--set", killed, "--tabulex", TABULEX, env=ME, folder=killed)
    check(rc == -signal.SIGKILL, f"killed while writing the PDF: {rc} {err!r}")
    left = sorted(set(os.listdir(killed)) - set(kept))
    check(left and all(re.search(r"\.~\d+_\d+", name) for name in left), f"the killed export left its files: {left!r}")
    # Beside them, what kills of a gone process left while it wrote the workbooks.
    for name in ["报表.~99999999_1.xls.Zq83Lm", "报表.~99999999_2.xlsx.a1B2c3", "报表.~99999999_3.xlsx"]:
        with open(os.path.join(killed, name), "w") as f:
            f.write("left")
    rc, out, err = run(bid, templates, killed, "--tabulex", TABULEX, "--test-dictionary")
    check(rc == 0, f"the next export: {rc} {err!r}")
    check(sorted(os.listdir(killed)) == sorted(kept + ["报表.pdf", "报表.xls", "报表.xlsx"]),
          f"the next export removed what the killed one left, and only that: {sorted(os.listdir(killed))!r}")
    sleeper.kill()
    sleeper.wait()
finally:
    shutil.rmtree(root, ignore_errors=True)

finish()
