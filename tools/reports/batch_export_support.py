"""What the tests of batch_export share: the list of failures, a user's own folders, a run of the
tool (with a limit on the size of the files it may write, as another user, behind a wrapping
command; or killed while it writes), a small file system of the user's own, the page count of a
PDF and the user `tester` the tests run as when run as root."""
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


def run_tool(tool, *args, env, as_user=None, limit=None, wrap=(), timeout=600):
    """Runs `tool` with `args` (behind the command `wrap`) in `env`, as `as_user` (a pwd entry)
    when given; with `limit`, no file it writes may grow past that many bytes, as under `ulimit
    -f`: the limit's signal keeps its default action, which ends a process that does not ignore
    it. (exit status or -signal, stdout, stderr)."""

    def before():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if as_user:
            become(as_user)

    p = subprocess.run([*wrap, tool, *args], env=env, capture_output=True, timeout=timeout, preexec_fn=before)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def run_tool_killed(tool, *args, env, folder, timeout=600):
    """Runs `tool` with `args` in `env` and kills it (SIGKILL, no chance to clean up) as soon as a
    file it writes aside appears in `folder` ("<name>.~<its pid>_<n>"). (exit status or -signal,
    stdout, stderr); the tool's own end when it wrote no such file."""
    with subprocess.Popen([tool, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as p:
        mark = ".~%d_" % p.pid
        while p.poll() is None:
            if os.path.isdir(folder) and any(mark in name for name in os.listdir(folder)):
                p.kill()
                break
        out, err = p.communicate(timeout=timeout)
        return p.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def small_disk_wrap(folder, kib, *, fill=False, then=""):
    """The command that runs a command (appended to it) with a file system of `kib` KiB of its own
    (tmpfs in a mount namespace of a user namespace) over `folder`; with `fill`, filled up first;
    `then`, shell text run after the command (its output on stdout). None where the kernel allows
    no user namespace (the reason printed)."""
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"], capture_output=True)
    if probe.returncode != 0:
        print("no user namespace here:", probe.stderr.decode(errors="replace").strip())
        return None
    filling = ' && { cat /dev/zero > "$0/.filler" 2>/dev/null; true; }' if fill else ""
    script = ('mount -t tmpfs -o size=%dk,mode=0755 tmpfs "$0"%s || exit 99; "$@"; rc=$?; %s; exit $rc'
              % (kib, filling, then or "true"))
    return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, folder]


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
