#!/usr/bin/python3
"""Starts the real LumtrexPrinter on an X server (run under xvfb-run) with a ZWQX archive of the
fixture bid file, waits until the project tree shows, clicks the export command of the main
window and saves a screenshot of the batch print dialog.

    PrintSelectScreenshot.py PROGRAM BID_DUMP OUT.png [X Y]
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
click = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else (358, 90)
work = tempfile.mkdtemp(prefix="lumtrex-batch-")
env = dict(os.environ)
for name in ("CONFIG", "DATA", "STATE", "CACHE"):
    env["XDG_%s_HOME" % name] = os.path.join(work, name.lower())
env["VELMORAN_MACHINE_DIR"] = os.path.join(work, "machine")
env.setdefault("LUMTREX_VIRTUAL_PRINTER", "1")
os.makedirs(os.path.join(work, "config", "Velmoran"))
with open(os.path.join(work, "config", "Velmoran", "registry.conf"), "w") as f:
    f.write('[Software\\Velmoran\\LumtrexPrinter\\Tips]\n"Show"=sz:"0"\n')

bid = os.path.join(work, "fixture.ZWQ")
subprocess.run([bid_dump, "--make-fixture", bid], check=True, stdout=subprocess.DEVNULL)
archive = os.path.join(work, "a.ZWQX")
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    z.write(bid, "招标控制价.ZWQ")

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())


def click_at(x, y):
    root = x11.XDefaultRootWindow(ctypes.c_void_p(display))
    x11.XWarpPointer(ctypes.c_void_p(display), 0, ctypes.c_ulong(root), 0, 0, 0, 0, x, y)
    x11.XFlush(ctypes.c_void_p(display))
    time.sleep(0.2)
    xtst.XTestFakeButtonEvent(ctypes.c_void_p(display), 1, 1, 0)
    xtst.XTestFakeButtonEvent(ctypes.c_void_p(display), 1, 0, 0)
    x11.XFlush(ctypes.c_void_p(display))


proc = subprocess.Popen([program, archive], env=env)
TREE = (0xE6, 0xF0, 0xFB)
rc = 1
try:
    deadline = time.time() + 60
    while time.time() < deadline and proc.poll() is None:
        time.sleep(0.5)
        shot = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")
        if shot.getpixel((60, 300)) == TREE and shot.getpixel((60, 400)) == TREE:
            time.sleep(1.0)
            if os.environ.get("SHOT_MAIN"):
                shot.save(os.environ["SHOT_MAIN"])
            click_at(*click)
            time.sleep(4.0)
            ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB").save(out)
            print("export clicked; screenshot saved to", out)
            rc = 0
            break
finally:
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    subprocess.run(["rm", "-rf", work])
sys.exit(rc)
