#!/usr/bin/env python3
"""Holds every #include "..." of the product folders to the layer table.

usage: check_layers.py ROOT TABLE

The table names each folder and the folders it may include from (besides
itself). A source file belongs to the longest folder of the table that holds
it. Fails on an include of a folder not allowed (upward or sideways), of a
folder not in the table, on a source file outside every folder of the table
in a top-level folder that builds (has a CMakeLists.txt), and on a cycle in
the table itself. Folders named in `unchecked:` are skipped (tests, benchmarks).
"""
import os
import re
import sys

SOURCE = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(path):
    allowed, unchecked = {}, set()
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                sys.exit(f"{path}:{n}: expected 'folder: folders'")
            folder, rest = line.split(":", 1)
            folder = folder.strip().rstrip("/")
            if folder == "unchecked":
                unchecked.update(rest.split())
            else:
                allowed[folder] = set(rest.split())
    return allowed, unchecked


def cycle_in(allowed):
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(allowed.get(node, ())):
            if state.get(nxt) == 1:
                return path + [nxt]
            if nxt not in state:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(allowed):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def folder_of(path, folders):
    best = None
    for f in folders:
        if path == f or path.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    root, table = argv[1], argv[2]
    allowed, unchecked = read_table(table)
    problems = []
    for folder, targets in sorted(allowed.items()):
        for t in sorted(targets - set(allowed)):
            problems.append(f"{table}: {folder} may include {t}, which is not in the table")
    cycle = cycle_in(allowed)
    if cycle:
        problems.append(f"{table}: the arrows form a cycle: {' -> '.join(cycle)}")

    tops = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)) and not d.startswith("."))
    for top in tops:
        if top in unchecked or not os.path.exists(os.path.join(root, top, "CMakeLists.txt")):
            continue
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                owner = folder_of(rel, allowed)
                if owner is None:
                    problems.append(f"{rel}: in no folder of the layer table")
                    continue
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = folder_of(m.group(1), allowed)
                        if target is None:
                            problems.append(f'{rel}:{n}: "{m.group(1)}" is in no folder of the layer table')
                        elif target != owner and target not in allowed[owner]:
                            problems.append(f'{rel}:{n}: {owner} may not include "{m.group(1)}" ({target})')
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
