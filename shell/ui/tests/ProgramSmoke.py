#!/usr/bin/python3
"""The real LumtrexPrinter under a virtual X server (run under xvfb-run), driven as a user drives
it: it opens the sample bid file from its command line, then every file of the broken-file table
(`bid_dump --make-broken`) through «打开招标文件» and its open dialog, answering the question
whether to close the open project and each refusal's box with Enter; the program must live through all of
them with the sample still open, and end with exit code 0 when its close button is clicked. Screenshots of the main window,
the open dialog and the first refusals go to OUT_FOLDER.

    ProgramSmoke.py PROGRAM BID_DUMP OUT_FOLDER
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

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

# -- X11 through Xlib and XTest ------------------------------------------------------------------
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeycodeToKeysym.restype = ctypes.c_ulong
x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                             ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
# A window can close between listing the windows and asking about one (a message box going
# away): Xlib's default handler would end this script for that; the failed call returns 0.
X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
x11.XSetErrorHandler(ctypes.cast(X_ERROR_HANDLER, ctypes.c_void_p))
display = ctypes.c_void_p(x11.XOpenDisplay(os.environ["DISPLAY"].encode()))
root = x11.XDefaultRootWindow(display)
NET_WM_NAME = x11.XInternAtom(display, b"_NET_WM_NAME", 0)
UTF8_STRING = x11.XInternAtom(display, b"UTF8_STRING", 0)


def title_of(window):
    kind, fmt, count, rest, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(display, window, NET_WM_NAME, 0, 1024, 0, UTF8_STRING, ctypes.byref(kind),
                              ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data)) != 0:
        return ""
    if not data.value:
        return ""
    text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
    x11.XFree(data)
    return text


def shown_windows():
    """(title, x, y, width, height) of every top-level window on the screen, topmost last."""
    root_ret, parent, children, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, root, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(n))
    found = []
    for i in range(n.value):
        attrs = XWindowAttributes()
        if x11.XGetWindowAttributes(display, children[i], ctypes.byref(attrs)) and attrs.map_state == 2:
            found.append((title_of(children[i]), attrs.x, attrs.y, attrs.width, attrs.height))
    if children:
        x11.XFree(children)
    return found


def wait_for(titles, seconds=60):
    """The shown window whose title starts with one of `titles`; fails when none shows in time."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if proc.poll() is not None:
            fail("the program ended (exit %d) while waiting for %s" % (proc.returncode, "/".join(titles)))
        for w in shown_windows():
            if any(w[0].startswith(t) for t in titles):
                return w
        time.sleep(0.2)
    fail("no window %s showed; shown: %r" % ("/".join(titles), [w[0] for w in shown_windows()]))


def wait_gone(window, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline and any(w[:3] == window[:3] for w in shown_windows()):
        time.sleep(0.2)


def point(x, y):
    x11.XWarpPointer(display, 0, root, 0, 0, 0, 0, x, y)
    x11.XFlush(display)
    time.sleep(0.2)


def click(x, y):
    point(x, y)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)
    time.sleep(0.3)


def key(keysym, shift=False, alt=False):
    code = x11.XKeysymToKeycode(display, keysym)
    mods = ([0xFFE1] if shift else []) + ([0xFFE9] if alt else [])
    for m in mods:
        xtst.XTestFakeKeyEvent(display, x11.XKeysymToKeycode(display, m), 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    for m in reversed(mods):
        xtst.XTestFakeKeyEvent(display, x11.XKeysymToKeycode(display, m), 0, 0)
    x11.XFlush(display)
    time.sleep(0.02)


def type_text(text):
    for c in text:
        keysym = ord(c)
        code = x11.XKeysymToKeycode(display, keysym)
        key(keysym, shift=x11.XKeycodeToKeysym(display, code, 0) != keysym)


RETURN = 0xFF0D


def shot(name):
    ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB").save(os.path.join(shots, name + ".png"))


def fail(text):
    print("FAIL:", text, file=sys.stderr)
    try:
        shot("smoke-failure")
    finally:
        if proc.poll() is None:
            proc.kill()
        subprocess.run(["rm", "-rf", work])
    sys.exit(1)


proc = subprocess.Popen([program, SAMPLE], env=env)
try:
    main = wait_for(["ZWQ助手"])
    TREE = (0xE6, 0xF0, 0xFB)  # the project tree's background, left on the project-data page
    deadline = time.time() + 60
    while True:
        screen = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")
        if screen.getpixel((main[1] + 60, main[2] + 300)) == TREE:
            break
        if time.time() > deadline:
            fail("the sample's project tree did not show")
        if proc.poll() is not None:
            fail("the program ended (exit %d) opening the sample" % proc.returncode)
        time.sleep(0.5)
    time.sleep(1.0)
    shot("smoke-main")

    for i, name in enumerate(table):
        # The start page (its page control at the left of the page bar), then «打开招标文件»
        # through its access key.
        click(main[1] + 70, main[2] + 60)
        key(ord("o"), alt=True)
        dialog = wait_for(["打开"])
        point(dialog[1] + dialog[3] // 2, dialog[2] + dialog[4] // 2)
        if i == 0:
            shot("smoke-open-dialog")
        type_text(os.path.join(BROKEN, name))
        # Enter until the dialog takes the name: the name's completion list can take one. The next
        # Enter waits until the last one was handled (the dialog gone or a box shown), however
        # busy the machine is.
        deadline = time.time() + 60
        while time.time() < deadline:
            key(RETURN)
            step = time.time() + 10
            while time.time() < step:
                shown = [w[0] for w in shown_windows()]
                if not any(t.startswith("打开") for t in shown) or any(t.startswith(("确认", "错误", "提示")) for t in shown):
                    break
                time.sleep(0.2)
            else:
                continue
            break
        box = wait_for(["确认", "错误", "提示"])
        if box[0].startswith("确认"):
            # The sample is open: the question whether to close it comes first; a refused file
            # leaves it open.
            point(box[1] + box[3] // 2, box[2] + box[4] // 2)
            key(RETURN)
            wait_gone(box)
            box = wait_for(["错误", "提示"])
        point(box[1] + box[3] // 2, box[2] + box[4] // 2)
        if i < 3 or name.startswith("entry-"):
            time.sleep(0.5)
            shot("smoke-refused-" + os.path.splitext(name)[0])
        key(RETURN)
        wait_gone(box)
        if proc.poll() is not None:
            fail("the program ended (exit %d) after %s" % (proc.returncode, name))
        print("refused:", name)

    # The sample is still open: the project-data page (the page bar's second control) shows its
    # tree again.
    click(main[1] + 210, main[2] + 60)
    deadline = time.time() + 30
    while ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB").getpixel((main[1] + 60, main[2] + 300)) != TREE:
        if time.time() > deadline:
            fail("the refused files closed the sample: its project tree is gone")
        time.sleep(0.5)
    shot("smoke-sample-kept")

    # The close button at the caption panel's top right ends the program.
    click(main[1] + main[3] - 15, main[2] + 12)
    try:
        code = proc.wait(60)
    except subprocess.TimeoutExpired:
        fail("the program did not end after its close button")
    if code != 0:
        fail("the program ended with exit code %d" % code)
    print("the sample and %d broken files opened; the program ended cleanly" % len(table))
finally:
    if proc.poll() is None:
        proc.kill()
    subprocess.run(["rm", "-rf", work])
sys.exit(0)
