#!/usr/bin/env python3
"""batch_export as a user runs it on what a user has: a ZWQX archive is unwrapped as the program
does and exported; a file that does not load says why and exits 1; no run leaves a folder behind
in the temporary folder.

usage: batch_export_test.py BATCH_EXPORT TABULEX
"""
import functools
import os
import sys
import tempfile
import zipfile

from batch_export_support import check, finish, run_tool, user_env

TOOL, TABULEX = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

with tempfile.TemporaryDirectory() as root:
    env = user_env(root, "me")
    tmp = env["TMPDIR"]
    run = functools.partial(run_tool, TOOL, env=env, timeout=300)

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

finish()
