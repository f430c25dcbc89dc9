#!/usr/bin/env python3
"""Checks that CI's build (LUMTREX_CI_BUILD=ON) and a user's build compile every object alike
but for the debug information: configures a scratch tree with the other value of the option and
the build's other settings, and compares each object's compile command with this build's after
dropping the -g options. Exits 1 naming the first objects that differ.

    CheckSameOptimisation.py SOURCE_DIR BUILD_DIR [--plant -DNAME=VALUE]

--plant gives the scratch tree one more setting, to prove that a difference is caught.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# The settings of the build that decide how objects compile, copied to the scratch tree.
KEPT = re.compile(r"^(CMAKE_BUILD_TYPE|CMAKE_(C|CXX)_FLAGS(_[A-Z]+)?|CMAKE_(C|CXX)_COMPILER|"
                  r"LUMTREX_[A-Z_]+)(:[A-Z]+)?=(.*)$")


def cache_settings(build):
    settings = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            m = KEPT.match(line.rstrip("\n"))
            if m:
                settings[m.group(1)] = m.group(6)
    return settings


def commands(build):
    """Each object's compile options, with the build folder's path and -g options taken out."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    result = {}
    for e in entries:
        args = shlex.split(e["command"])
        out = args[args.index("-o") + 1] if "-o" in args else e["file"]
        args = [a.replace(build, "<build>") for a in args if not re.fullmatch(r"-g[0-9a-z]*", a)]
        result[out.replace(build, "<build>")] = args
    return result


def main():
    source, build = (os.path.abspath(p) for p in sys.argv[1:3])
    plant = sys.argv[4:5] if sys.argv[3:4] == ["--plant"] else []
    settings = cache_settings(build)
    ci = settings.get("LUMTREX_CI_BUILD", "OFF").upper() in ("ON", "1", "TRUE", "YES")
    settings["LUMTREX_CI_BUILD"] = "OFF" if ci else "ON"
    scratch = tempfile.mkdtemp(prefix="same-optimisation-")
    try:
        other = os.path.join(scratch, "build")
        configure = ["cmake", "-S", source, "-B", other, "-G", "Ninja"]
        configure += [f"-D{k}={v}" for k, v in sorted(settings.items())] + plant
        done = subprocess.run(configure, capture_output=True, text=True)
        if done.returncode != 0:
            print(done.stdout + done.stderr)
            print("the scratch tree did not configure")
            return 1
        mine, theirs = commands(build), commands(other)
        ours_name = "CI's" if ci else "a user's"
        theirs_name = "a user's" if ci else "CI's"
        differ = []
        for out in sorted(set(mine) | set(theirs)):
            a, b = mine.get(out), theirs.get(out)
            if a != b:
                differ.append((out, a, b))
        for out, a, b in differ[:5]:
            print(f"{out}:\n  {ours_name}: {' '.join(a) if a else '(not built)'}\n"
                  f"  {theirs_name}: {' '.join(b) if b else '(not built)'}")
        if differ:
            print(f"{len(differ)} of {len(set(mine) | set(theirs))} objects compile otherwise in "
                  f"{theirs_name} build than in {ours_name}")
            return 1
        print(f"{len(mine)} objects compile alike in CI's build and a user's (debug information aside)")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
