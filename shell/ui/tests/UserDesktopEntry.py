#!/usr/bin/python3
"""What `scripts/dev run` installs for the user before it starts the program (its step
install_desktop_entry, run from the script itself) in a fresh $XDG_DATA_HOME, twice, as the
user running the test and, when that is root and a user `tester` exists who can read the
sources, as that user: the desktop entry starting the program of the build folder and naming its
icon by name, valid for desktop-file-validate; the icon in the theme's sizes where desktops look
it up by that name (ThemeIcons.py: PNG files gdk-pixbuf reads, the window icon's picture); the
MIME types registered.

    UserDesktopEntry.py SOURCE BUILD
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "reports"))
from batch_export_support import tester_who_reaches  # noqa: E402
from ThemeIcons import check_theme_icons  # noqa: E402

source, build = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def install_for(user, home):
    """Runs the step as `user` (None: this process's user) with `home` as its home; the data folder."""
    data = os.path.join(home, "data")
    env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_DATA_HOME": data,
           "LUMTREX_BUILD_DIR": build, "LANG": "C.UTF-8"}
    ids = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []} if user else {}
    for run in (1, 2):  # a second run finds everything in place
        result = subprocess.run(["/bin/bash", "-c", 'source "$1/scripts/dev" && install_desktop_entry', "bash", source],
                                env=env, cwd=home, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **ids)
        check(result.returncode == 0, "run %d of install_desktop_entry: %s" % (run, result.stdout.decode("utf-8", "replace")))
    return data


def check_installed(data, who, work):
    entry_file = os.path.join(data, "applications", "lumtrexprinter.desktop")
    check(os.path.isfile(entry_file), who + ": the desktop entry")
    if not os.path.isfile(entry_file):
        return
    entry = dict(line.split("=", 1) for line in open(entry_file, encoding="utf-8").read().splitlines() if "=" in line)
    check(entry.get("Exec") == os.path.join(build, "shell", "LumtrexPrinter") + " %f", who + ": Exec=%r" % entry.get("Exec"))
    check(entry.get("Icon") == "lumtrexprinter", who + ": Icon=%r" % entry.get("Icon"))
    valid = subprocess.run(["desktop-file-validate", entry_file], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(valid.returncode == 0, who + ": a valid entry: " + valid.stdout.decode("utf-8", "replace"))
    found = check_theme_icons(os.path.join(data, "icons"), entry.get("Icon", ""), os.path.join(source, "share", "icon.ico"),
                              lambda ok, what: check(ok, who + ": " + what), work)
    shipped = os.listdir(os.path.join(source, "share", "icons", "hicolor"))
    check(sorted("%dx%d" % (n, n) for n in found) == sorted(shipped), who + ": every size the sources ship")
    check(os.path.isfile(os.path.join(data, "mime", "packages", "lumtrexprinter.xml")), who + ": the MIME types")
    for kind in ("x-lumtrex-zwq", "x-lumtrex-zwqx"):
        check(os.path.isfile(os.path.join(data, "mime", "application", kind + ".xml")), who + ": %s registered" % kind)


work = tempfile.mkdtemp(prefix="lumtrex-desktop-entry-")
try:
    home = os.path.join(work, "home")
    os.makedirs(home)
    check_installed(install_for(None, home), "as %s" % pwd.getpwuid(os.geteuid()).pw_name, work)
    tester = tester_who_reaches(os.path.join(source, "scripts", "dev"), os.path.join(source, "share", "icon.ico"),
                                left_out="the run as that user is left out")
    if tester:
        os.chmod(work, 0o755)
        user_home = os.path.join(work, "tester-home")
        os.makedirs(user_home)
        os.chown(user_home, tester.pw_uid, tester.pw_gid)
        check_installed(install_for(tester, user_home), "as tester", work)
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit("%d checks failed" % len(failures))
print("the desktop entry, icons and MIME types installed for the user")
