"""What the tests of batch_export share: the list of failures, a user's own folders, a run of the
tool (with a limit on the size of the files it may write, as another user, behind a wrapping
command), the page count of a PDF and the user `tester` the tests run as when run as root."""
import os
import pwd
import re
import resource
import signal
import subprocess
import sys

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def finish():
    """Says how many checks failed and ends the test with its verdict."""
    print("%d failure(s)" % len(failures))
    sys.exit(1 if failures else 0)


def user_env(root, name):
    """Fresh folders of their own below `root` for a user of the tool (`name`), owned by the running
    user: the environment the tool runs in."""
    home = os.path.join(root, name)
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen", LUMTREX_VIRTUAL_PRINTER="1",
               TMPDIR=os.path.join(home, "tmp"), XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    for part in ("CONFIG", "DATA", "CACHE", "STATE"):
        env["XDG_%s_HOME" % part] = os.path.join(home, part.lower())
    for folder in (home, env["TMPDIR"], env["XDG_RUNTIME_DIR"]):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    return env


def become(user):
    """Takes the rights of `user` (a pwd entry) and of none of the running user's groups."""
    os.setgroups([])
    os.setgid(user.pw_gid)
    os.setuid(user.pw_uid)


def run_tool(tool, *args, env, as_user=None, limit=None, kill_at_limit=False, wrap=(), timeout=600):
    """Runs `tool` with `args` (behind the command `wrap`) in `env`, as `as_user` (a pwd entry)
    when given; with `limit`, no file it writes may grow past that many bytes: a write past it
    fails as on a full disk, or with `kill_at_limit` the limit's signal ends the process as a kill
    does, without a chance to clean up. (exit status or -signal, stdout, stderr)."""

    def before():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL if kill_at_limit else signal.SIG_IGN)
        if as_user:
            become(as_user)

    p = subprocess.run([*wrap, tool, *args], env=env, capture_output=True, timeout=timeout, preexec_fn=before)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def pdf_pages(path):
    """The number of pages of the PDF file, 0 when it is no PDF."""
    out = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else 0


def tester_who_reaches(*paths, left_out):
    """The user `tester` (a pwd entry) when the test runs as root, that user exists and may run or
    read each of `paths` (the tool first); None otherwise, printing `left_out` (what the test leaves
    out then) when the user cannot reach them (a clone in a private folder)."""
    if os.geteuid() != 0:
        return None
    try:
        tester = pwd.getpwnam("tester")
    except KeyError:
        return None
    test = '[ -x "$1" ] && shift && for f; do [ -r "$f" ] || exit 1; done'
    reach = subprocess.run(["/bin/sh", "-c", test, "sh", *paths], preexec_fn=lambda: become(tester), cwd="/")
    if reach.returncode != 0:
        print("the user tester cannot reach the build or source folder: " + left_out)
        return None
    return tester
