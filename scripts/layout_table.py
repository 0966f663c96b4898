#!/usr/bin/env python3
"""Writes the README's layout table from cmake/layers.txt.

usage: layout_table.py TABLE README          rewrite the table in README
       layout_table.py --check TABLE README  exit 1 when README's table differs

The table stands between the two marker lines below; one row per folder
with a "holds" line, in the order of those lines, then the third-party
libraries with the folders that own them.
"""
import sys

from layer_table import read_table

BEGIN = "<!-- layout table: written by scripts/layout_table.py from cmake/layers.txt -->"
END = "<!-- end of layout table -->"


def rows(table):
    lines = ["| folder | what it holds | may include |", "|---|---|---|"]
    for folder, words in table.holds.items():
        if folder in table.unchecked:
            may = "anything"
        elif folder in table.allowed:
            may = ", ".join(table.includes_order[folder]) or "—"
        else:
            sys.exit(f"holds {folder}: no such folder in the table")
        lines.append(f"| `{folder}/` | {words} | {may} |")
    missing = [f for f in table.order + table.unchecked if f not in table.holds]
    if missing:
        sys.exit("no 'holds' line for: " + " ".join(missing))
    lines += ["", "Third-party libraries, and the only folders that include their headers",
              "(directly or through ours) and link them:", "",
              "| library | folders |", "|---|---|"]
    for name, lib in table.libraries.items():
        lines.append(f"| {name} | {', '.join(sorted(lib['owners']))} |")
    return lines


def with_table(readme_text, table_lines):
    lines = readme_text.split("\n")
    try:
        begin, end = lines.index(BEGIN), lines.index(END)
    except ValueError:
        sys.exit(f"the README has no marker lines {BEGIN!r} and {END!r}")
    return "\n".join(lines[: begin + 1] + table_lines + lines[end:])


def main(argv):
    check = len(argv) == 4 and argv[1] == "--check"
    if len(argv) != 3 and not check:
        sys.exit(__doc__)
    table_path, readme_path = argv[-2], argv[-1]
    with open(readme_path, encoding="utf-8") as f:
        current = f.read()
    wanted = with_table(current, rows(read_table(table_path)))
    if not check:
        with open(readme_path, "w", encoding="utf-8") as f:
            f.write(wanted)
        return 0
    if wanted != current:
        print(f"{readme_path}: the layout table differs from {table_path}; "
              f"run: python3 scripts/layout_table.py {table_path} {readme_path}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
