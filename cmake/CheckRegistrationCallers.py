#!/usr/bin/env python3
"""Every registration or installation function of the product has a caller in the product.

A module is reached only when a start-up list calls its Register...() or Install...() function;
one that only tests call is built and tested, yet the running program never sees it. The check
takes every function a header declares at file (or namespace) scope whose name begins with
"Register" or "Install", and looks for a line of product code, other than the function's own
declarations and definition, that names it (a call, or the function handed to a start-up list).

Product code is every source file except those in tests/, structure/, bench/ and fuzz/ folders, the
test-support library (testsupport/), build folders (a folder holding CMakeCache.txt), hidden
folders and the folders named with --exclude (paths from the root). Tools (tools/ folders) are
programs the build ships, so their calls count.

    CheckRegistrationCallers.py --root <dir> [--exclude <path>...]

Exits 1 and lists every function without a caller (with the header that declares it); 0
otherwise.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from CheckIncludeGraph import source_files  # noqa: E402

SKIPPED_FOLDERS = {"tests", "structure", "bench", "fuzz", "testsupport"}
# A declaration or definition at file or namespace scope: a return type at the start of the line,
# then the (possibly qualified) name and its parameter list.
DECLARATION = re.compile(
    r"^(?!\s*(?:return|else|case|throw|delete|new|co_return)\b)"
    r"(?:inline\s+|static\s+|\[\[nodiscard\]\]\s+)*[A-Za-z_][\w:<>,]*(?:\s*[*&])?\s+[*&]?"
    r"(?:\w+::)*((?:Register|Install)\w*)\s*\(")
NAME = re.compile(r"\b((?:Register|Install)\w*)\b")
# Functions of the name pattern that register no module, each with the reason it may lack a caller.
NOT_MODULES = {
    "RegisterSvcConstructors": "the container's way for a class to declare constructors that take "
                               "arguments; no product component is built with arguments",
}


def strip_comment(line):
    at = line.find("//")
    return line if at < 0 else line[:at]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--exclude", action="append", default=[])
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    excluded = {e.strip("/") for e in args.exclude}

    declared = {}  # name -> header that declares it
    used = set()
    for file in source_files(root, excluded, SKIPPED_FOLDERS):
        with open(os.path.join(root, file), encoding="utf-8", errors="replace") as f:
            for line in f:
                code = strip_comment(line)
                m = DECLARATION.match(code)
                if m:
                    if file.endswith((".h", ".hpp")):
                        declared.setdefault(m.group(1), file)
                    # The rest of a one-line definition may call others.
                    code = code[m.end():]
                for name in NAME.findall(code):
                    used.add(name)
    missing = sorted((header, name) for name, header in declared.items()
                     if name not in used and name not in NOT_MODULES)
    if missing:
        print("Registration functions that no product code calls (only tests reach them):")
        for header, name in missing:
            print("  %s: %s" % (header, name))
        return 1
    print("%d registration functions, each called by the product" % len(declared))
    return 0


if __name__ == "__main__":
    sys.exit(main())
