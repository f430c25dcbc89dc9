#!/usr/bin/python3
"""Runs a test program as the normal user `tester`, from a fresh home of its own with only
$XDG_DATA_HOME/Velmoran/ in it (as other programs of the suite leave it). The program runs from
a fresh folder of its own beside the original (a hard link to it, else a copy), which that user
may read but not write and which holds nothing else, as an installation's bin/ holds no settings
file that earlier runs left. Exits 77 (skipped) where that cannot be done: not run by root, no
user `tester`, or a build or source folder that user cannot reach (a clone in a private folder).
With --small-disk, the program runs with a small file system of that user's own (SmallDisk.py).

    AsUser.py [--small-disk SIZE_KIB] PROGRAM [ARGS...]
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

import SmallDisk

small_disk = None
if sys.argv[1] == "--small-disk":
    small_disk = int(sys.argv[2])
    del sys.argv[1:3]

if os.geteuid() != 0:
    print("AsUser.py: needs root to run the program as another user; skipped")
    sys.exit(77)
try:
    user = pwd.getpwnam("tester")
except KeyError:
    print("AsUser.py: no user tester; skipped")
    sys.exit(77)

program = os.path.abspath(sys.argv[1])
# The program reads the sources' share/ and test data beside this script.
reach = subprocess.run(["/bin/sh", "-c", 'for p; do [ -r "$p" ] || exit 1; done', "sh",
                        os.path.dirname(program), os.path.dirname(os.path.abspath(__file__))],
                       user=user.pw_uid, group=user.pw_gid, extra_groups=[])
if reach.returncode != 0:
    print("AsUser.py: the user tester cannot reach the build or source folder; skipped")
    sys.exit(77)
home = tempfile.mkdtemp(prefix="lumtrex-as-user-")
bindir = tempfile.mkdtemp(prefix="as-user-bin-", dir=os.path.dirname(program))
try:
    os.chmod(bindir, 0o755)
    own_program = os.path.join(bindir, os.path.basename(program))
    try:
        os.link(program, own_program)
    except OSError:
        shutil.copy2(program, own_program)
    os.chmod(home, 0o755)
    os.makedirs(os.path.join(home, ".local", "share", "Velmoran"))
    pictures = os.path.join(home, "png")
    os.makedirs(pictures)
    for folder, _, _ in os.walk(home):
        os.chown(folder, user.pw_uid, user.pw_gid)
    env = {
        "HOME": home,
        "USER": user.pw_name,
        "LOGNAME": user.pw_name,
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LANG": os.environ.get("LANG", "C.UTF-8"),
        "TMPDIR": home,
        "QT_QPA_PLATFORM": "offscreen",
        "LUMTREX_VIRTUAL_PRINTER": "1",
        "LUMTREX_PNG_DIR": pictures,
    }
    # A sanitizer build's settings (leak detection off for the GUI tests, say) hold for the user's run too.
    env.update({k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS")})
    command = [own_program] + sys.argv[2:]
    if small_disk is not None:
        disk = os.path.join(home, "small-disk")
        os.makedirs(disk)
        os.chown(disk, user.pw_uid, user.pw_gid)
        command = SmallDisk.command(small_disk, disk, command, user)
        if command is None:
            sys.exit(77)
    # Ended before the test command's own time-out, so that the folders made here are removed.
    try:
        result = subprocess.run(command, env=env, cwd=home, user=user.pw_uid,
                                group=user.pw_gid, extra_groups=[], timeout=540)
    except subprocess.TimeoutExpired:
        print("AsUser.py: the program did not end within 540 s")
        sys.exit(1)
    # What the run drew, for a look, beside the test's other pictures.
    keep = os.environ.get("LUMTREX_PNG_DIR")
    if keep:
        os.makedirs(keep, exist_ok=True)
        for name in os.listdir(pictures):
            shutil.copy(os.path.join(pictures, name), keep)
    sys.exit(result.returncode)
finally:
    shutil.rmtree(home, ignore_errors=True)
    shutil.rmtree(bindir, ignore_errors=True)
