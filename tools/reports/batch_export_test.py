#!/usr/bin/env python3
"""batch_export as a user runs it on what a user has: a ZWQX archive is unwrapped as the program
does and exported; a file that does not load says why and exits 1; no run leaves a folder behind
in the temporary folder.

usage: batch_export_test.py BATCH_EXPORT TABULEX
"""
import os
import subprocess
import sys
import tempfile
import zipfile

TOOL, TABULEX = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


with tempfile.TemporaryDirectory() as root:
    tmp = os.path.join(root, "tmp")
    os.makedirs(tmp)
    runtime = os.path.join(root, "runtime")  # Qt's own folder, else made in the temporary one
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, TMPDIR=tmp, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen",
               LUMTREX_VIRTUAL_PRINTER="1")
    for name in ("CONFIG", "DATA", "CACHE", "STATE"):
        env["XDG_%s_HOME" % name] = os.path.join(root, name.lower())

    def run(*args):
        p = subprocess.run([TOOL, *args], env=env, capture_output=True, timeout=300)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    fx = os.path.join(root, "fx")
    rc, out, err = run("--make-fixture", fx)
    check(rc == 0, "the fixture is written: %r" % err)
    zwqx = os.path.join(root, "某综合楼.ZWQX")
    with zipfile.ZipFile(zwqx, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(os.path.join(fx, "fixture.ZWQ"), "招标控制价.ZWQ")
    rc, out, err = run(zwqx, os.path.join(fx, "templates"), os.path.join(root, "out"), "--tabulex", TABULEX,
                       "--test-dictionary")
    check(rc == 0 and "load: ok, 3 documents" in out, "a ZWQX is unwrapped and loaded: %r %r" % (out, err))
    check(os.path.getsize(os.path.join(root, "out", "报表.pdf")) > 0, "the ZWQX's reports are exported")
    check(os.listdir(tmp) == [], "nothing left after a run: %r" % os.listdir(tmp))

    # A file of the shipped layout reads with the dictionary the program ships, without an option:
    # the templates of its bill and its export, with no load note (a field the tables lack).
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "examples",
                          "sample-tender.ZWQ")
    sample_templates = os.path.join(root, "sample-templates")
    rc, out, err = run("--make-templates", sample, sample_templates)
    check(rc == 0 and "load: ok" in out and "note:" not in out, "the sample's templates: %r %r" % (out, err))
    rc, out, err = run(sample, sample_templates, os.path.join(root, "out-sample"), "--tabulex", TABULEX)
    check(rc == 0 and "load: ok" in out and "note:" not in out, "the sample exported: %r %r" % (out, err))
    check(os.path.getsize(os.path.join(root, "out-sample", "报表.pdf")) > 0, "the sample's reports are exported")
    rc, out, err = run(sample, sample_templates, os.path.join(root, "out-x"), "--test-dictionary", "--program-dir", root)
    check(rc == 2, "--test-dictionary with --program-dir is a wrong command line: %r" % err)

    # Files that do not load: exit 1 with the reason on stdout or stderr, nothing left behind.
    no_project = os.path.join(root, "no-project.ZWQ")
    with zipfile.ZipFile(no_project, "w") as z:
        z.writestr("readme.txt", "no project here")
    no_entry = os.path.join(root, "no-entry.ZWQX")
    with zipfile.ZipFile(no_entry, "w") as z:
        z.writestr("readme.txt", "no bid file here")
    not_zip = os.path.join(root, "not-zip.ZWQX")
    with open(not_zip, "wb") as f:
        f.write(b"PK\x03\x04garbage")
    for path, reason in [(no_project, "缺少“Project”"), (no_entry, "缺少“Project”"), (not_zip, "不是压缩文件")]:
        rc, out, err = run(path, os.path.join(fx, "templates"), os.path.join(root, "out2"))
        label = os.path.basename(path)
        check(rc == 1, f"{label}: exit {rc}")
        check(reason in out + err, f"{label}: says {reason!r}: {out!r} {err!r}")
        check(os.listdir(tmp) == [], f"{label}: nothing left: {os.listdir(tmp)!r}")

print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
