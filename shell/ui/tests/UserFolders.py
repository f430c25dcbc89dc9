"""The fresh user folders the scripts that run the program give each run."""
import os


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
