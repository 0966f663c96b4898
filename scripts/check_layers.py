#!/usr/bin/env python3
"""Holds the product folders' includes and link lines to the layer table.

usage: check_layers.py ROOT TABLE

The table names each folder and the folders it may include from (besides
itself), and which folders own each third-party library ("third-party"
lines). A source file belongs to the longest folder of the table that holds
it. The check fails on:
- an include of a folder not allowed (upward or sideways) or not in the
  table, made directly or reached through the headers it includes;
- a third-party header reached, directly or through our headers, from a
  folder that does not own that library;
- a target_link_libraries line naming a library of a folder not allowed, a
  third-party library the folder does not own, or a name the table does not
  know;
- a source file outside every folder of the table in a top-level folder that
  builds (has a CMakeLists.txt), and a cycle in the table itself.
Folders named in `unchecked:` are skipped (tests, benchmarks).
"""
import os
import re
import sys

from layer_table import read_table

SOURCE = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
TARGET_DEF = re.compile(r'\badd_(?:library|executable)\s*\(\s*([A-Za-z0-9_.+-]+)')
LINK_LINE = re.compile(r'\btarget_link_libraries\s*\(([^)]*)\)', re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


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


def header_matches(include, pattern):
    if pattern.endswith("*"):
        return include.startswith(pattern[:-1])
    if pattern.endswith("/"):
        return include.startswith(pattern)
    return include == pattern


def library_of_header(include, libraries):
    for name, lib in libraries.items():
        if any(header_matches(include, p) for p in lib["headers"]):
            return name
    return None


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


class Tree:
    """The product folders' sources: who includes what, read once."""

    def __init__(self, root, allowed, unchecked):
        self.root = root
        self.sources = []      # root-relative source paths, in a stable order
        self.cmake_files = []  # root-relative CMakeLists.txt of product folders
        self.stray = []
        self._includes = {}
        tops = sorted(d for d in os.listdir(root)
                      if os.path.isdir(os.path.join(root, d)) and not d.startswith("."))
        for top in tops:
            if top in unchecked or not os.path.exists(os.path.join(root, top, "CMakeLists.txt")):
                continue
            for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
                dirnames.sort()
                for name in sorted(filenames):
                    rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                    if name == "CMakeLists.txt":
                        self.cmake_files.append(rel)
                    elif name.endswith(SOURCE):
                        if folder_of(rel, allowed) is None:
                            self.stray.append(rel)
                        else:
                            self.sources.append(rel)

    def includes(self, rel):
        """[(line, kind, name)] of a file: kind "local" or "system"."""
        if rel not in self._includes:
            found = []
            path = os.path.join(self.root, rel)
            if os.path.isfile(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            found.append((n, "local", m.group(1)))
                            continue
                        m = SYSTEM_INCLUDE.match(line)
                        if m:
                            found.append((n, "system", m.group(1)))
            self._includes[rel] = found
        return self._includes[rel]

    def reached(self, rel):
        """Every file reached from rel through our headers, with the chain of
        headers that leads there: {header: [first, ..., header]}."""
        chains = {}
        todo = [(rel, [])]
        while todo:
            current, chain = todo.pop(0)
            for _, kind, name in self.includes(current):
                if kind != "local" or name in chains:
                    continue
                chains[name] = chain + [name]
                todo.append((name, chain + [name]))
        return chains


def check_includes(tree, allowed, libraries, problems):
    for rel in tree.sources:
        owner = folder_of(rel, allowed)
        direct_faults = set()
        for n, kind, name in tree.includes(rel):
            if kind == "system":
                lib = library_of_header(name, libraries)
                if lib and owner not in libraries[lib]["owners"]:
                    problems.append(f'{rel}:{n}: {owner} may not use {lib} (<{name}>)')
                continue
            target = folder_of(name, allowed)
            if target is None:
                problems.append(f'{rel}:{n}: "{name}" is in no folder of the layer table')
                direct_faults.add(name)
            elif target != owner and target not in allowed[owner]:
                problems.append(f'{rel}:{n}: {owner} may not include "{name}" ({target})')
                direct_faults.add(name)
        # What our headers bring in: only the first chain to each fault is
        # named, and nothing behind a direct fault already named.
        seen_libs = set()
        for header, chain in sorted(tree.reached(rel).items(), key=lambda kv: (len(kv[1]), kv[0])):
            if chain[0] in direct_faults:
                continue
            via = " -> ".join(chain[:-1])
            if len(chain) > 1:
                target = folder_of(header, allowed)
                if target is not None and target != owner and target not in allowed[owner]:
                    problems.append(f'{rel}: {owner} may not include "{header}" ({target}), reached through {via}')
                    continue
            for _, kind, name in tree.includes(header):
                lib = library_of_header(name, libraries) if kind == "system" else None
                if lib and owner not in libraries[lib]["owners"] and lib not in seen_libs:
                    seen_libs.add(lib)
                    problems.append(f'{rel}: {owner} may not use {lib} (<{name}>), reached through '
                                    + " -> ".join(chain))


def read_link_lines(tree):
    """{target: folder} of our own libraries and programs, and every link
    line as (CMakeLists path, folder, [names])."""
    targets, lines = {}, []
    for rel in tree.cmake_files:
        folder = os.path.dirname(rel)
        with open(os.path.join(tree.root, rel), encoding="utf-8") as f:
            text = strip_cmake_comments(f.read())
        for m in TARGET_DEF.finditer(text):
            targets[m.group(1)] = folder
        for m in LINK_LINE.finditer(text):
            words = m.group(1).split()
            lines.append((rel, folder, [w for w in words[1:] if w not in LINK_KEYWORDS]))
    return targets, lines


def check_link_lines(tree, allowed, libraries, system_links, problems):
    targets, lines = read_link_lines(tree)
    link_owner = {}
    for name, lib in libraries.items():
        for link in lib["links"]:
            link_owner[link] = name
    for rel, cmake_folder, names in lines:
        owner = folder_of(cmake_folder, allowed)
        if owner is None:
            continue
        for name in names:
            if name in system_links:
                continue
            if name in targets:
                target = folder_of(targets[name], allowed)
                if target is None or (target != owner and target not in allowed[owner]):
                    problems.append(f"{rel}: {owner} may not link {name} ({target or targets[name]})")
            elif name in link_owner:
                lib = link_owner[name]
                if owner not in libraries[lib]["owners"]:
                    problems.append(f"{rel}: {owner} may not link {name} ({lib})")
            else:
                problems.append(f"{rel}: links {name}, which is neither ours nor a library of the table")


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    root, table_path = argv[1], argv[2]
    table = read_table(table_path)
    allowed, libraries = table.allowed, table.libraries
    problems = []
    for folder, targets in sorted(allowed.items()):
        for t in sorted(targets - set(allowed)):
            problems.append(f"{table_path}: {folder} may include {t}, which is not in the table")
    for name, lib in sorted(libraries.items()):
        for t in sorted(lib["owners"] - set(allowed)):
            problems.append(f"{table_path}: {name} is owned by {t}, which is not in the table")
    cycle = cycle_in(allowed)
    if cycle:
        problems.append(f"{table_path}: the arrows form a cycle: {' -> '.join(cycle)}")

    tree = Tree(root, allowed, table.unchecked)
    for rel in tree.stray:
        problems.append(f"{rel}: in no folder of the layer table")
    check_includes(tree, allowed, libraries, problems)
    check_link_lines(tree, allowed, libraries, table.system_links, problems)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
