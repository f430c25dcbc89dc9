#!/usr/bin/env python3
"""Checks of the include graph of the source tree.

Every `#include "..."` line names a header from the project root (or, failing that, beside the
including file). From these lines the check builds two graphs and refuses cycles in them:

  folders  a node is the folder of a file; an edge runs from a file's folder to the folder of a
           header it includes (inside one folder there is no edge);
  files    a node is a file; an edge runs from a file to each header it includes (headers that
           include each other, directly or through others, compile only in some orders).

and, with `ui`, refuses an include of a header in a ui/ folder from a file outside every ui/
folder and outside shell/: only the ui targets and the shell may see widgets; with `rooted`, an
include that names a header of the tree only from beside the including file
(`#include "Macro_p.h"` for "macro/lang/Macro_p.h").

Files in tests/, bench/ and fuzz/ folders are not part of the graph, nor are build folders (a
folder holding CMakeCache.txt), hidden folders and the folders named with --exclude (paths
from the root). The programs of tools/ are part of it: they stand above every library, and a
library that reached into one would close a cycle.

    CheckIncludeGraph.py --root <dir> [--exclude <path>...] folders|files|ui|rooted...

Exits 1 and lists every cycle (each edge with a line that makes it) or offending include when
a check fails; 0 otherwise.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx")
SKIPPED_FOLDERS = {"tests", "bench", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(root, excluded, skipped=SKIPPED_FOLDERS):
    """The source files below root as paths relative to it, with '/' separators; folders named
    in `skipped` are passed over wherever they lie."""
    for folder, subfolders, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel
        if "CMakeCache.txt" in files:
            subfolders[:] = []
            continue
        subfolders[:] = sorted(
            d for d in subfolders
            if not d.startswith(".") and d not in skipped
            and (rel + "/" + d if rel else d) not in excluded)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield rel + "/" + name if rel else name


def includes(root, files, beside_only=False):
    """(file, line number, included file) for every quoted include that names a file of the set;
    with `beside_only`, only those that name it from the including file's folder, not from the
    root."""
    known = set(files)
    for file in files:
        folder = os.path.dirname(file)
        with open(os.path.join(root, file), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                beside = os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")
                if name in known:
                    if not beside_only:
                        yield file, number, name
                elif beside in known:
                    yield file, number, beside


def strongly_connected(nodes, edges):
    """The components of more than one node (Tarjan, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def cycles(links, node_of):
    """Text lines describing each cycle of the graph whose edges the include links make."""
    edges, witness, nodes = {}, {}, set()
    for file, number, header in links:
        a, b = node_of(file), node_of(header)
        nodes.update((a, b))
        if a == b:
            continue
        edges.setdefault(a, set()).add(b)
        witness.setdefault((a, b), f"{file}:{number} includes {header}")
    report = []
    for component in strongly_connected(nodes, edges):
        members = set(component)
        report.append("  cycle among " + ", ".join(component) + ":")
        for a in component:
            for b in sorted(edges.get(a, ()) & members):
                report.append(f"    {a} -> {b}  ({witness[(a, b)]})")
    return report


def folder_of(path):
    return os.path.dirname(path) or "."


def file_of(path):
    return path


def in_ui(path):
    folders = path.split("/")[:-1]
    return "ui" in folders or folders[:1] == ["shell"]


def ui_offences(links):
    return [f"  {file}:{number} includes {header}" for file, number, header in links
            if in_ui(header) and not in_ui(file)]


def unrooted_offences(root, files):
    return [f"  {file}:{number} includes {header} by its name beside the file"
            for file, number, header in includes(root, files, beside_only=True)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--exclude", action="append", default=[])
    parser.add_argument("checks", nargs="+", choices=["folders", "files", "ui", "rooted"])
    args = parser.parse_args()

    excluded = {e.strip("/") for e in args.exclude}
    files = list(source_files(args.root, excluded))
    links = list(includes(args.root, files))
    failed = False
    for check in args.checks:
        if check == "folders":
            report, what = cycles(links, folder_of), "Include cycles between folders"
        elif check == "files":
            report, what = cycles(links, file_of), "Include cycles between files"
        elif check == "ui":
            report, what = ui_offences(links), "ui/ headers included outside the ui folders and the shell"
        else:
            report, what = unrooted_offences(args.root, files), "Includes not named from the root"
        if report:
            failed = True
            print(what + ":\n" + "\n".join(report))
        else:
            print(f"{check}: none in {len(files)} files, {len(links)} includes")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
