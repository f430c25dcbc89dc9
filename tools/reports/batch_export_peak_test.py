#!/usr/bin/env python3
# An export's memory does not grow with the number of unit projects: a project of eight unit
# projects exports its bill reports to a PDF (`batch_export --outputs pdf --peak`) within the
# memory a project of two of the same size takes beyond its load, though it has four times the
# pages; the peaks of its drawing and of its finishing are printed apart. What a run kept of
# every project it had printed (the laid-out tables waiting to be printed, the material lists of
# their data) made the export of eight take twice as much more.
# What one large unit project takes is bounded a page: the shipped report set of one unit
# project of 4 MiB of XML (its unit price analysis some 3,200 pages of small blocks) exports to a
# PDF within 48 KiB a page beyond the load. Its blocks each starting a chunk of cells half left
# empty, a caption list of some kilobytes copied onto every item of its data and its laid-out
# record read back whole beside its table made that 54 KiB. Its count pass, which lays every report
# out before the first is printed, holds a report's data and its block at hand, not all its rows
# and pages: within 150 MiB beyond the load (166 MiB when every laid-out table was whole in memory).
# It takes about 91 MiB in most runs; about one run in ten, the same file, takes some 34 MiB more
# for the whole export (125-127 MiB for the count pass), so the bound leaves room for that.
# Under a sanitizer, whose allocator keeps freed memory aside (its quarantine fills with the pages
# written), no bound is checked.
#   batch_export_peak_test.py BATCH_EXPORT BID_DUMP
import os
import re
import shutil
import subprocess
import sys
import tempfile

batch_export, bid_dump = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="batch-export-peak.")
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LUMTREX_VIRTUAL_PRINTER="1",
           XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
           XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_STATE_HOME=os.path.join(work, "state"),
           XDG_RUNTIME_DIR=os.path.join(work, "runtime"), TMPDIR=os.path.join(work, "tmp"))
os.makedirs(env["TMPDIR"])
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
failures = []
sanitized = re.search(rb"lib[at]san", subprocess.run(["ldd", batch_export], stdout=subprocess.PIPE).stdout)


def run(args):
    proc = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = proc.stdout.decode(errors="replace")
    if proc.returncode != 0:
        print(out)
        raise SystemExit(f"failed ({proc.returncode}): {' '.join(args)}")
    return out


def peak(out, stage):
    m = re.search(rf"^{stage}: peak memory: (\d+) kB", out, re.M)
    if not m:
        raise SystemExit(f"no {stage} peak in:\n{out}")
    return int(m.group(1)) / 1024


try:
    files = {}
    for units in (2, 8):
        path = os.path.join(work, f"units-{units}.ZWQ")
        run([bid_dump, "--make-large", path, str(2 * units), str(units), "--varied"])
        files[units] = path
    templates = os.path.join(work, "templates")
    run([batch_export, "--make-templates", files[2], templates])
    beyond, pages = {}, {}
    for units, path in files.items():
        out_folder = os.path.join(work, f"out-{units}")
        out = run([batch_export, path, templates, out_folder, "--outputs", "pdf", "--peak"])
        pdf = os.path.join(out_folder, "报表.pdf")
        beyond[units] = peak(out, "pdf") - peak(out, "load")
        # the stages apart: the count pass, the PDF's drawing, then its finishing (each from
        # what the process held when the one before ended); the whole is the highest
        stages = [peak(out, "count pass"), peak(out, "pdf drawing"), peak(out, "pdf finishing")]
        if peak(out, "pdf") != max(stages) or not (
                out.index("count pass:") < out.index("pdf drawing:") < out.index("pdf finishing:")):
            failures.append(f"the PDF's stages of {units} unit projects: {stages} against {peak(out, 'pdf')}")
        pages[units] = int(run(["qpdf", "--show-npages", pdf]))
        run(["qpdf", "--check", pdf])
        print(f"{units} unit projects: {pages[units]} pages, the export {beyond[units]:.1f} MiB beyond the load")
    if pages[8] < 3.5 * pages[2]:
        failures.append(f"eight unit projects printed {pages[8]} pages against {pages[2]}")
    allowed = max(beyond[2] / 4, 8)
    if beyond[8] - beyond[2] > allowed and not sanitized:
        failures.append(f"the export of eight unit projects took {beyond[8] - beyond[2]:.1f} MiB more than that of "
                        f"two (at most {allowed:.1f})")
    large = os.path.join(work, "large-unit.ZWQ")
    run([bid_dump, "--make-large", large, "4", "1", "--varied"])
    out_folder = os.path.join(work, "out-large")
    out = run([batch_export, large, "--set", out_folder, "--outputs", "pdf", "--peak"])
    large_pages = int(run(["qpdf", "--show-npages", os.path.join(out_folder, "报表.pdf")]))
    per_page = (peak(out, "pdf") - peak(out, "load")) * 1024 / large_pages
    counted = peak(out, "count pass") - peak(out, "load")
    print(f"one unit project of 4 MiB: {large_pages} pages, {per_page:.1f} KiB a page beyond the load, "
          f"its count pass {counted:.1f} MiB beyond it")
    if counted > 150 and not sanitized:
        failures.append(f"the count pass of one unit project of 4 MiB took {counted:.1f} MiB beyond the load "
                        f"(at most 150)")
    if large_pages < 4000:
        failures.append(f"one unit project of 4 MiB printed {large_pages} pages")
    if per_page > 48 and not sanitized:
        failures.append(f"one unit project of 4 MiB took {per_page:.1f} KiB a page beyond the load (at most 48)")
    if os.listdir(env["TMPDIR"]):
        failures.append(f"left in the temporary folder: {os.listdir(env['TMPDIR'])}")
finally:
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
