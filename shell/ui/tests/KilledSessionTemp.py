#!/usr/bin/python3
"""The temporary folder of a killed session, with the bid file a ZWQX archive was unpacked into,
goes when the next session starts, also when that session opens no file; the folder of a
session still running stays, and so does one of another user. The real LumtrexPrinter in fresh
user folders (offscreen): session A opens the shipped sample ZWQX and keeps running, session B
opens it and is killed (SIGKILL), session C starts without a file. Run by root it does the same
again as the user `tester` (when that user exists and can reach the program), with a dead
session's folder of root's beside it that must stay.

    KilledSessionTemp.py PROGRAM SAMPLE.ZWQX [--as-user WORK OTHERS_FOLDER]
"""
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from UserFolders import fresh_user_env  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "reports"))
from batch_export_support import tester_who_reaches  # noqa: E402

program, sample = (os.path.abspath(a) for a in sys.argv[1:3])
as_user = len(sys.argv) > 5 and sys.argv[3] == "--as-user"
failures = []
from XProgram import OVERALL_SECONDS  # noqa: E402
WAIT = OVERALL_SECONDS  # seconds: only a bound for a program that never does what is waited for


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            check(False, "waited %d s for %s" % (WAIT, what))
            return False
        time.sleep(0.1)
    return True


def dead_pid():
    """A process number that is gone: a child that ended."""
    child = subprocess.Popen(["/bin/true"])
    child.wait()
    return child.pid


# The user's run works in the folder root prepared, beside root's folder of a dead session.
work = sys.argv[4] if as_user else tempfile.mkdtemp(prefix="lumtrex-killed-session-")
others = sys.argv[5] if as_user else None
sessions = []
try:
    env = fresh_user_env(work)
    env["QT_QPA_PLATFORM"] = "offscreen"
    os.makedirs(env["HOME"], exist_ok=True)
    os.makedirs(os.path.join(work, "config", "Velmoran"))
    with open(os.path.join(work, "config", "Velmoran", "registry.conf"), "w") as f:
        f.write('[Software\\Velmoran\\LumtrexPrinter\\Tips]\n"Show"=sz:"0"\n')
    temp = os.path.join(work, "cache", "Velmoran")

    def start(*args):
        proc = subprocess.Popen([program, *args], env=env, cwd=env["HOME"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        sessions.append(proc)
        return proc

    def folders_of(proc):
        return glob.glob(os.path.join(temp, "LumtrexPrinter.~%d_*" % proc.pid))

    def unpacked(proc):
        """The session's temporary folder once the archive's bid file lies in it, else None."""
        for folder in folders_of(proc):
            if any(n.upper().endswith(".ZWQ") for _, _, names in os.walk(folder) for n in names):
                return folder
        return None

    running = start(sample)
    killed = start(sample)
    wait_for(lambda: unpacked(running) and unpacked(killed), "both sessions to unpack the ZWQX")
    kept, gone = unpacked(running), unpacked(killed)
    killed.send_signal(signal.SIGKILL)
    killed.wait()
    check(gone is not None and os.path.isdir(gone), "the killed session left its folder")
    without_file = start()
    if gone:
        wait_for(lambda: not os.path.exists(gone), "the next session, without a file, to remove " + gone)
    check(without_file.poll() is None, "the session without a file runs")
    check(kept is not None and unpacked(running) == kept, "the running session's folder stays: %s" % kept)
    check(not folders_of(without_file), "a session that opens no file makes no temporary folder")
    if others:
        # Another user's dead session: not this user's to remove.
        check(os.path.isdir(others), "another user's folder stays: " + others)
    print("%s: a killed session's folder gone at the next start, the running one's kept" % pwd.getpwuid(os.geteuid()).pw_name)
finally:
    for proc in sessions:
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    if not as_user:
        shutil.rmtree(work, ignore_errors=True)

tester = None if as_user else tester_who_reaches(program, sample, os.path.abspath(__file__),
                                                 left_out="the run as that user is left out")
if tester:
    user_work = tempfile.mkdtemp(prefix="lumtrex-killed-session-user-")
    try:
        os.chmod(user_work, 0o755)
        # root's folder of a dead session, where the user's sessions keep theirs.
        cache = os.path.join(user_work, "cache", "Velmoran")
        roots = os.path.join(cache, "LumtrexPrinter.~%d_0" % dead_pid())
        os.makedirs(roots)
        for folder in (user_work, os.path.dirname(cache), cache):
            os.chown(folder, tester.pw_uid, tester.pw_gid)
        result = subprocess.run(["/usr/bin/python3", os.path.abspath(__file__), program, sample, "--as-user",
                                 user_work, roots],
                                env={"HOME": user_work, "USER": "tester", "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                     "LANG": os.environ.get("LANG", "C.UTF-8"), "TMPDIR": user_work},
                                cwd=user_work, user=tester.pw_uid, group=tester.pw_gid, extra_groups=[])
        check(result.returncode == 0, "the run as the user tester")
    finally:
        shutil.rmtree(user_work, ignore_errors=True)

if failures:
    sys.exit("%d checks failed" % len(failures))
