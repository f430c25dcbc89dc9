#!/usr/bin/python3
"""Starts the real LumtrexPrinter on an X server (run under xvfb-run) with a bid file (ZWQ or
ZWQX) on its command line, in fresh user folders, waits until the project tree shows, and saves a
screenshot once the program has drawn everything. With --click X Y it then clicks there (the
export command at 358, 90 opens the batch print dialog; the virtual printer stands in for a real
one), waits until the program has handled the click and saves the screen after it instead;
SHOT_MAIN names a file for the screen before it. With --unit N the tree's N-th entry (from 0, in document order)
is chosen first, by keys, and the screen shows its tables.

Every wait is for what the program does (see XProgram.py): a slow start on a loaded machine is
waited for; a program that stops working without showing the tree fails with what it shows.

    ProgramScreenshot.py PROGRAM FILE OUT.png [--click X Y] [--unit N]
"""
import os
import subprocess
import sys
import tempfile

from XProgram import ProgramWatch, XScreen

program, bid, out = sys.argv[1:4]
options = sys.argv[4:]
click = None
unit = None
while options:
    if options[0] == "--click" and len(options) >= 3:
        click = (int(options[1]), int(options[2]))
        options = options[3:]
    elif options[0] == "--unit" and len(options) >= 2:
        unit = int(options[1])
        options = options[2:]
    else:
        sys.exit("ProgramScreenshot.py: wrong arguments: %s" % " ".join(options))
work = tempfile.mkdtemp(prefix="lumtrex-shot-")
env = dict(os.environ)
if click:
    env.setdefault("LUMTREX_VIRTUAL_PRINTER", "1")
env["HOME"] = os.path.join(work, "home")
for name in ("CONFIG", "DATA", "STATE", "CACHE"):
    env["XDG_%s_HOME" % name] = os.path.join(work, name.lower())
env["VELMORAN_MACHINE_DIR"] = os.path.join(work, "machine")
# The tip of the day stays closed on this start.
os.makedirs(os.path.join(work, "config", "Velmoran"))
with open(os.path.join(work, "config", "Velmoran", "registry.conf"), "w") as f:
    f.write('[Software\\Velmoran\\LumtrexPrinter\\Tips]\n"Show"=sz:"0"\n')

x = XScreen()
TREE = (0xE6, 0xF0, 0xFB)  # the project tree's background


def fail(text):
    x.grab().save(out)
    print("FAIL: %s; last screen saved to %s" % (text, out), file=sys.stderr)
    sys.exit(1)


def tree_shown():
    # The tree fills the left of the project-data page, below the caption panel and the level
    # buttons.
    shot = x.grab()
    return shot.getpixel((60, 300)) == TREE and shot.getpixel((60, 400)) == TREE


proc = subprocess.Popen([program, bid], env=env)
try:
    watch = ProgramWatch(proc, fail, x.describe)
    watch.until(tree_shown, "the project tree")
    watch.quiet("the grid's rows drawn", x.grab)
    if unit is not None:
        # The tree has the focus after the open: Home, then Down to the entry.
        x.click(60, 300)
        for key in ["Home"] + ["Down"] * unit:
            x.key(key)
        watch.quiet("the tables of the tree's entry %d" % unit, x.grab)
    shot = x.grab()
    if click:
        if os.environ.get("SHOT_MAIN"):
            shot.save(os.environ["SHOT_MAIN"])
        x.click(*click)
        watch.quiet("the click at %d, %d handled" % click, x.grab)
        shot = x.grab()
    shot.save(out)
    print("tree shown; screenshot saved to", out)
finally:
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    subprocess.run(["rm", "-rf", work])
sys.exit(0)
