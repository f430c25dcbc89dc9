"""What the scripts that drive a real program share: waiting for what the program does, and (on an
X server) its windows, screen, keys and clicks.

A wait lasts as long as the program keeps working towards what is waited for, however slowly a
loaded machine or a sanitizer build lets it. The program is sampled every quarter second: whether
a thread of it runs, is ready to run or waits for the disk, and the processor time it used. It is
idle over a stretch when fewer than a quarter of the samples found a thread at work and it used
less than a tenth of one processor (what its timers take while it waits: a blinking caret, a
look at the clock). A wait ends with a failure that says what was awaited and what shows when the
program ended, when it has been idle for IDLE_SECONDS (it waits for something that does not come,
say a box nobody answers), or at the overall limit of the run, which only a program busy without
end reaches. A program that works, but is held back by a loaded machine, has a thread ready to
run in nearly every sample.
"""
import collections
import ctypes
import os
import time

IDLE_SECONDS = 30
IDLE_SHARE = 0.1
IDLE_AT_WORK = 0.25
# Below the test command's own time-out (600 s), so that the script can say what it waited for.
OVERALL_SECONDS = 540
_SAMPLE = 0.25
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


class ProgramWatch:
    """Watches a started process (subprocess.Popen). `fail(text)` reports a failure and does not
    return; `describe()` tells what shows, for the failure's text."""

    def __init__(self, proc, fail, describe=lambda: "", overall=OVERALL_SECONDS):
        self.proc = proc
        self.fail = fail
        self.describe = describe
        self.ends = time.monotonic() + overall
        self.overall = overall

    def _sample(self):
        """(when, processor ticks used so far, whether a thread runs, is ready to run or waits for
        the disk); None once the process is gone."""
        pid = self.proc.pid
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            # utime, stime, and those of the children it waited for
            ticks = sum(int(v) for v in fields[11:15])
            working = fields[0] in ("R", "D")
            for tid in os.listdir("/proc/%d/task" % pid):
                try:
                    with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                        working = working or f.read().rsplit(")", 1)[1].split()[0] in ("R", "D")
                except OSError:
                    pass  # the thread ended
            return time.monotonic(), ticks, working
        except (OSError, IndexError, ValueError):
            return None

    @staticmethod
    def _idle(samples):
        """Whether the program was idle over the samples (oldest first)."""
        if len(samples) < 2 or any(s is None for s in samples):
            return False
        seconds = max(samples[-1][0] - samples[0][0], _SAMPLE)
        share = (samples[-1][1] - samples[0][1]) / TICKS_PER_SECOND / seconds
        at_work = sum(1 for s in samples if s[2]) / len(samples)
        return share < IDLE_SHARE and at_work < IDLE_AT_WORK

    def _shown(self):
        text = self.describe()
        return "; " + text if text else ""

    def until(self, check, what):
        """check()'s first true result, asked again as long as the program works."""
        samples = collections.deque()
        while True:
            result = check()
            if result:
                return result
            if self.proc.poll() is not None:
                self.fail("the program ended (exit %s) while waiting for %s%s"
                          % (self.proc.returncode, what, self._shown()))
            now = time.monotonic()
            if now > self.ends:
                self.fail("%s did not come within the overall limit of %d s, though the program kept working%s"
                          % (what, self.overall, self._shown()))
            samples.append(self._sample())
            while len(samples) > 2 and samples[1] is not None and now - samples[1][0] >= IDLE_SECONDS:
                samples.popleft()
            if samples[0] is not None and now - samples[0][0] >= IDLE_SECONDS and self._idle(samples):
                self.fail("%s did not come: the program has been idle for %d s%s"
                          % (what, IDLE_SECONDS, self._shown()))
            time.sleep(_SAMPLE)

    def quiet(self, what, screen=None):
        """Waits until the program has handled everything it was given: it was idle over three
        samples in a row, no thread of it at work in any of them, and screen() (a picture of what
        it shows, when given) changed in no more than a caret's blink meanwhile."""
        state = {"samples": collections.deque(maxlen=3), "shots": collections.deque(maxlen=3)}

        def calm():
            samples, shots = state["samples"], state["shots"]
            samples.append(self._sample())
            if screen:
                shots.append(screen())
            return (len(samples) == 3 and self._idle(samples) and not any(s[2] for s in samples)
                    and (not screen or all(_nearly_same(shots[0], shot) for shot in shots)))

        return self.until(calm, what)

    def ended(self, what):
        """The program's exit code once it ends."""
        self.until(lambda: self.proc.poll() is not None, what)
        return self.proc.returncode


def _nearly_same(a, b):
    """Whether two pictures of the screen differ at most in a caret's blink: a spot no larger
    than 8 by 40 pixels."""
    from PIL import ImageChops
    box = ImageChops.difference(a, b).getbbox()
    return box is None or (box[2] - box[0] <= 8 and box[3] - box[1] <= 40)


# -- X11 through Xlib and XTest ------------------------------------------------------------------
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


class XScreen:
    """The X server of $DISPLAY: its top-level windows, its screen, keys and clicks."""

    RETURN = 0xFF0D

    def __init__(self):
        x11 = ctypes.CDLL("libX11.so.6")
        xtst = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_void_p)]
        x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A window can close between listing the windows and asking about one (a message box
        # going away): Xlib's default handler would end the script for that; the failed call
        # returns 0.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x11.XSetErrorHandler(ctypes.cast(self._handler, ctypes.c_void_p))
        self.x11, self.xtst = x11, xtst
        self.display = ctypes.c_void_p(x11.XOpenDisplay(os.environ["DISPLAY"].encode()))
        self.root = x11.XDefaultRootWindow(self.display)
        self._net_wm_name = x11.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        self._utf8 = x11.XInternAtom(self.display, b"UTF8_STRING", 0)

    def grab(self):
        """The whole screen as an RGB picture."""
        from PIL import ImageGrab
        return ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")

    def title_of(self, window):
        kind, fmt, count, rest, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(),
                                        ctypes.c_void_p())
        if self.x11.XGetWindowProperty(self.display, window, self._net_wm_name, 0, 1024, 0, self._utf8,
                                       ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                       ctypes.byref(rest), ctypes.byref(data)) != 0:
            return ""
        if not data.value:
            return ""
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        self.x11.XFree(data)
        return text

    def shown_windows(self):
        """(title, x, y, width, height) of every top-level window on the screen, topmost last."""
        root_ret, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        self.x11.XQueryTree(self.display, self.root, ctypes.byref(root_ret), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(n))
        found = []
        for i in range(n.value):
            attrs = XWindowAttributes()
            if self.x11.XGetWindowAttributes(self.display, children[i], ctypes.byref(attrs)) and attrs.map_state == 2:
                found.append((self.title_of(children[i]), attrs.x, attrs.y, attrs.width, attrs.height))
        if children:
            self.x11.XFree(children)
        return found

    def titles(self):
        return [w[0] for w in self.shown_windows()]

    def describe(self):
        return "shown: %r" % self.titles()

    def window(self, titles):
        """The shown window whose title starts with one of `titles`, or None."""
        for w in self.shown_windows():
            if any(w[0].startswith(t) for t in titles):
                return w
        return None

    def _sent(self):
        # Handled by the server once this returns: the events are on their way to the program.
        self.x11.XSync(self.display, 0)

    def point(self, x, y):
        self.x11.XWarpPointer(self.display, 0, self.root, 0, 0, 0, 0, x, y)
        self._sent()

    def click(self, x, y):
        self.point(x, y)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self._sent()

    def key(self, keysym, shift=False, alt=False):
        """Presses and releases a key (a keysym number or an X keysym name), with Shift or Alt."""
        if isinstance(keysym, str):
            keysym = self.x11.XStringToKeysym(keysym.encode())
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        mods = ([0xFFE1] if shift else []) + ([0xFFE9] if alt else [])
        for m in mods:
            self.xtst.XTestFakeKeyEvent(self.display, self.x11.XKeysymToKeycode(self.display, m), 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        for m in reversed(mods):
            self.xtst.XTestFakeKeyEvent(self.display, self.x11.XKeysymToKeycode(self.display, m), 0, 0)
        self._sent()

    def type_text(self, text):
        for c in text:
            keysym = ord(c)
            code = self.x11.XKeysymToKeycode(self.display, keysym)
            self.key(keysym, shift=self.x11.XKeycodeToKeysym(self.display, code, 0) != keysym)
