#!/usr/bin/python3
"""«保存表格» against an installation that `cmake --install` made: installs the build into a
temporary prefix, puts the window tests' program into the installation's bin/ folder (where the
program finds its installation from its own place) and runs the tests of an installed program
there (InstalledProgramDialogTest.*) in fresh user folders: as the user running this, and, when
that is root and a user `tester` exists, as that user, to whom every folder of the
installation is given so that only the program keeps the save out of it.

    InstalledSaveTable.py BUILD TEST_PROGRAM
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

build, test_program = (os.path.abspath(a) for a in sys.argv[1:3])
FILTER = "--gtest_filter=InstalledProgramDialogTest.*"
failures = []


def run_tests(program, home, user=None):
    env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": os.environ.get("LANG", "C.UTF-8"),
           "TMPDIR": home, "QT_QPA_PLATFORM": "offscreen", "LUMTREX_VIRTUAL_PRINTER": "1",
           # The user's pictures in its own home, which this script removes.
           "LUMTREX_PNG_DIR": os.path.join(home, "png") if user else os.environ.get("LUMTREX_PNG_DIR", os.path.join(home, "png"))}
    env.update({k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")})
    ids = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []} if user else {}
    result = subprocess.run([program, FILTER], env=env, cwd=home, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=540, **ids)
    out = result.stdout.decode("utf-8", "replace")
    print(out)
    # A test that skipped (the program did not find itself installed) does not pass here.
    if result.returncode != 0 or "[  PASSED  ] 1 test" not in out:
        failures.append("as %s" % (user.pw_name if user else pwd.getpwuid(os.geteuid()).pw_name))


work = tempfile.mkdtemp(prefix="lumtrex-installed-save-")
try:
    os.chmod(work, 0o755)
    prefix = os.path.join(work, "prefix")
    installed = subprocess.run(["cmake", "--install", build, "--prefix", prefix], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    if installed.returncode != 0:
        sys.exit("cmake --install failed:\n" + installed.stdout.decode("utf-8", "replace"))
    program = os.path.join(prefix, "bin", os.path.basename(test_program))
    try:
        os.link(test_program, program)
    except OSError:
        shutil.copy2(test_program, program)
    home = os.path.join(work, "home")
    os.makedirs(home)
    run_tests(program, home)

    tester = tester_who_reaches(program, left_out="the run as that user is left out")
    if tester:
        # The user may write into every folder of the installation (its files stay root's).
        for folder, _, _ in os.walk(prefix):
            os.chown(folder, tester.pw_uid, tester.pw_gid)
        user_home = os.path.join(work, "tester-home")
        os.makedirs(user_home)
        os.chown(user_home, tester.pw_uid, tester.pw_gid)
        run_tests(program, user_home, tester)
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit("the installed program's «保存表格» failed: " + ", ".join(failures))
print("«保存表格» refuses every folder of the installation and its prefix")
