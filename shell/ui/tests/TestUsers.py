"""What the scripts that run the program share: fresh user folders for a run, and the normal
user `tester` they run it as again where they can."""
import os
import pwd
import subprocess


def fresh_user_env(work, base=None):
    """`base` (this process's environment) with HOME and the XDG folders below `work`, none of
    them made yet, the machine-wide settings folder there too, and the virtual printer."""
    env = {k: v for k, v in (os.environ if base is None else base).items() if not k.startswith("XDG_")}
    env["HOME"] = os.path.join(work, "home")
    for name in ("CONFIG", "DATA", "STATE", "CACHE"):
        env["XDG_%s_HOME" % name] = os.path.join(work, name.lower())
    env["VELMORAN_MACHINE_DIR"] = os.path.join(work, "machine")
    env["LUMTREX_VIRTUAL_PRINTER"] = "1"
    return env


def tester_who_can(test, paths, what):
    """The user `tester` when this runs as root, that user exists and the shell test `test` holds
    for it over `paths` ($1, $2, ...: that it can reach them); else None, and when the user exists
    but cannot, a line saying that `what` is left out."""
    if os.geteuid() != 0:
        return None
    try:
        tester = pwd.getpwnam("tester")
    except KeyError:
        return None
    if subprocess.run(["/bin/sh", "-c", test, "sh", *paths], user=tester.pw_uid, group=tester.pw_gid,
                      extra_groups=[]).returncode != 0:
        print("the user tester cannot reach %s: %s as that user is left out" % (" ".join(paths), what))
        return None
    return tester
