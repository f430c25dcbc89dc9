#!/usr/bin/python3
"""The real LumtrexPrinter under a virtual X server (run under xvfb-run), driven as a user drives
it: it opens the sample bid file from its command line, then every file of the broken-file table
(`bid_dump --make-broken`) through «打开招标文件» and its open dialog, answering the question
whether to close the open project and each refusal's box with Enter; the program must live through all of
them with the sample still open, and end with exit code 0 when its close button is clicked. Screenshots of the main window,
the open dialog and the first refusals go to OUT_FOLDER. Every wait is for what the program does
(see XProgram.py), however slowly a loaded machine lets it work.

    ProgramSmoke.py PROGRAM BID_DUMP OUT_FOLDER
"""
import os
import subprocess
import sys
import tempfile

from XProgram import ProgramWatch, XScreen

program, bid_dump, shots = sys.argv[1:4]
os.makedirs(shots, exist_ok=True)
work = tempfile.mkdtemp(prefix="lumtrex-smoke-")
env = dict(os.environ)
for name in ("CONFIG", "DATA", "STATE", "CACHE"):
    env["XDG_%s_HOME" % name] = os.path.join(work, name.lower())
env["VELMORAN_MACHINE_DIR"] = os.path.join(work, "machine")
env["LUMTREX_VIRTUAL_PRINTER"] = "1"
os.makedirs(os.path.join(work, "config", "Velmoran"))
with open(os.path.join(work, "config", "Velmoran", "registry.conf"), "w") as f:
    f.write('[Software\\Velmoran\\LumtrexPrinter\\Tips]\n"Show"=sz:"0"\n')


def tool(*args):
    return subprocess.run([bid_dump, *args], check=True, capture_output=True, text=True).stdout


# The sample bid file that ships with the program.
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "share", "examples",
                      "sample-tender.ZWQ")
BROKEN = os.path.join(work, "broken")
table = [line.split("\t", 1)[0] for line in tool("--make-broken", BROKEN).splitlines() if "\t" in line]

x = XScreen()


def shot(name):
    x.grab().save(os.path.join(shots, name + ".png"))


def fail(text):
    print("FAIL:", text, file=sys.stderr)
    try:
        shot("smoke-failure")
    finally:
        if proc.poll() is None:
            proc.kill()
        subprocess.run(["rm", "-rf", work])
    sys.exit(1)


def wait_for(titles):
    """The shown window whose title starts with one of `titles`."""
    return watch.until(lambda: x.window(titles), "a window %s" % "/".join(titles))


def wait_gone(window, what):
    watch.until(lambda: not any(w[:3] == window[:3] for w in x.shown_windows()), what)


proc = subprocess.Popen([program, SAMPLE], env=env)
watch = ProgramWatch(proc, fail, x.describe)
try:
    main = wait_for(["ZWQ助手"])
    TREE = (0xE6, 0xF0, 0xFB)  # the project tree's background, left on the project-data page

    def tree_shown():
        return x.grab().getpixel((main[1] + 60, main[2] + 300)) == TREE

    watch.until(tree_shown, "the sample's project tree")
    watch.quiet("the sample's tables drawn", x.grab)
    shot("smoke-main")

    OPEN, BOXES = "打开", ("确认", "错误", "提示")
    for i, name in enumerate(table):
        # The start page (its page control at the left of the page bar), then «打开招标文件»
        # through its access key.
        x.click(main[1] + 70, main[2] + 60)
        watch.quiet("the start page shown", x.grab)
        x.key(ord("o"), alt=True)
        dialog = wait_for([OPEN])
        x.point(dialog[1] + dialog[3] // 2, dialog[2] + dialog[4] // 2)
        # Typed once the dialog stands and has given its name field the keys.
        watch.quiet("the open dialog drawn", x.grab)
        if i == 0:
            shot("smoke-open-dialog")
        x.type_text(os.path.join(BROKEN, name))
        # Enter until the dialog takes the name: the name's completion list can take one. Another
        # Enter only once the program has handled the last one and still shows the dialog alone.
        for _ in range(3):
            x.key(x.RETURN)
            watch.quiet("the Enter in the open dialog handled")
            shown = x.titles()
            if not any(t.startswith(OPEN) for t in shown) or any(t.startswith(BOXES) for t in shown):
                break
        box = wait_for(BOXES)
        if box[0].startswith("确认"):
            # The sample is open: the question whether to close it comes first; a refused file
            # leaves it open.
            x.point(box[1] + box[3] // 2, box[2] + box[4] // 2)
            x.key(x.RETURN)
            wait_gone(box, "the question whether to close the sample gone")
            box = wait_for(["错误", "提示"])
        x.point(box[1] + box[3] // 2, box[2] + box[4] // 2)
        if i < 3 or name.startswith("entry-"):
            watch.quiet("the refusal of %s drawn" % name, x.grab)
            shot("smoke-refused-" + os.path.splitext(name)[0])
        x.key(x.RETURN)
        wait_gone(box, "the refusal of %s gone" % name)
        print("refused:", name)

    # The sample is still open: the project-data page (the page bar's second control) shows its
    # tree again.
    x.click(main[1] + 210, main[2] + 60)
    watch.until(tree_shown, "the sample's project tree after the refused files (did they close the sample?)")
    watch.quiet("the sample's tables drawn", x.grab)
    shot("smoke-sample-kept")

    # The close button at the caption panel's top right ends the program.
    x.click(main[1] + main[3] - 15, main[2] + 12)
    code = watch.ended("the program's end after its close button")
    if code != 0:
        fail("the program ended with exit code %d" % code)
    print("the sample and %d broken files opened; the program ended cleanly" % len(table))
finally:
    if proc.poll() is None:
        proc.kill()
    subprocess.run(["rm", "-rf", work])
sys.exit(0)
