#!/usr/bin/python3
"""Starts the real LumtrexPrinter on an X server (run under xvfb-run) with a bid file (ZWQ or
ZWQX) on its command line, in fresh user folders, waits until the project tree shows, and saves a
screenshot. With --click X Y it then clicks there (the export command at 358, 90 opens the batch
print dialog; the virtual printer stands in for a real one), waits and saves the screen after the
click instead; SHOT_MAIN names a file for the screen before it. With --unit N the tree's N-th
entry (from 0, in document order) is chosen first, by keys, and the screen shows its tables.

    ProgramScreenshot.py PROGRAM FILE OUT.png [--click X Y] [--unit N]
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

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


def x11():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    return lib, ctypes.c_void_p(lib.XOpenDisplay(os.environ["DISPLAY"].encode()))


def press_keys(keys):
    """Presses and releases each key (an X keysym name) in turn."""
    lib, display = x11()
    xtst = ctypes.CDLL("libXtst.so.6")
    for key in keys:
        code = lib.XKeysymToKeycode(display, lib.XStringToKeysym(key.encode()))
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
        lib.XFlush(display)
        time.sleep(0.15)


def click_at(x, y):
    lib, display = x11()
    xtst = ctypes.CDLL("libXtst.so.6")
    root = lib.XDefaultRootWindow(display)
    lib.XWarpPointer(display, 0, ctypes.c_ulong(root), 0, 0, 0, 0, x, y)
    lib.XFlush(display)
    time.sleep(0.2)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    lib.XFlush(display)


proc = subprocess.Popen([program, bid], env=env)
TREE = (0xE6, 0xF0, 0xFB)  # the project tree's background
shot = None
try:
    deadline = time.time() + 60
    while time.time() < deadline and proc.poll() is None:
        time.sleep(0.5)
        shot = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")
        # The tree fills the left of the project-data page, below the caption panel and the
        # level buttons.
        if shot.getpixel((60, 300)) == TREE and shot.getpixel((60, 400)) == TREE:
            time.sleep(1.0)  # let the grid paint its rows
            if unit is not None:
                # The tree has the focus after the open: Home, then Down to the entry.
                click_at(60, 300)
                press_keys(["Home"] + ["Down"] * unit)
                time.sleep(1.5)
            shot = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")
            if click:
                if os.environ.get("SHOT_MAIN"):
                    shot.save(os.environ["SHOT_MAIN"])
                click_at(*click)
                time.sleep(4.0)
                shot = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")
            shot.save(out)
            print("tree shown; screenshot saved to", out)
            break
    else:
        if shot is not None:
            shot.save(out)
        print("the tree did not show; last screen saved to", out, file=sys.stderr)
        sys.exit(1)
finally:
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    subprocess.run(["rm", "-rf", work])
sys.exit(0)
