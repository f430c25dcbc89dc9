#!/usr/bin/python3
"""Starts the real LumtrexPrinter on an X server (run under xvfb-run) with a ZWQX archive of the
fixture bid file on its command line, waits until the project tree shows, and saves a
screenshot. With --click X Y it then clicks there (the export command at 358, 90 opens the batch
print dialog; the virtual printer stands in for a real one), waits and saves the screen after the
click instead; SHOT_MAIN names a file for the screen before it.

    ProgramScreenshot.py PROGRAM BID_DUMP OUT.png [--click X Y]
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time
import zipfile

from PIL import ImageGrab

program, bid_dump, out = sys.argv[1:4]
click = (int(sys.argv[5]), int(sys.argv[6])) if len(sys.argv) > 6 and sys.argv[4] == "--click" else None
work = tempfile.mkdtemp(prefix="lumtrex-shot-")
env = dict(os.environ)
if click:
    env.setdefault("LUMTREX_VIRTUAL_PRINTER", "1")
for name in ("CONFIG", "DATA", "STATE", "CACHE"):
    env["XDG_%s_HOME" % name] = os.path.join(work, name.lower())
env["VELMORAN_MACHINE_DIR"] = os.path.join(work, "machine")
# The tip of the day stays closed on this start.
os.makedirs(os.path.join(work, "config", "Velmoran"))
with open(os.path.join(work, "config", "Velmoran", "registry.conf"), "w") as f:
    f.write('[Software\\Velmoran\\LumtrexPrinter\\Tips]\n"Show"=sz:"0"\n')

bid = os.path.join(work, "fixture.ZWQ")
subprocess.run([bid_dump, "--make-fixture", bid], check=True, stdout=subprocess.DEVNULL)
archive = os.path.join(work, "a.ZWQX")
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    z.write(bid, "招标控制价.ZWQ")



def click_at(x, y):
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = ctypes.c_void_p(x11.XOpenDisplay(os.environ["DISPLAY"].encode()))
    root = x11.XDefaultRootWindow(display)
    x11.XWarpPointer(display, 0, ctypes.c_ulong(root), 0, 0, 0, 0, x, y)
    x11.XFlush(display)
    time.sleep(0.2)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)


proc = subprocess.Popen([program, archive], env=env)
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
