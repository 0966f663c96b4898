"""Reads cmake/layers.txt, the one table of the layers, for the layer check
and for the README's layout table.

Line kinds ('#' starts a comment):
  FOLDER: FOLDERS...                  what FOLDER may include, besides itself
  unchecked: FOLDERS...               folders the check skips
  holds FOLDER: TEXT                  what FOLDER holds, in words (README)
  third-party NAME: headers H...; links L...; in FOLDERS...
                                      a library's headers (a name, a folder
                                      prefix ending in '/', or a prefix
                                      ending in '*'), its link names, and
                                      the folders that own it
  system links: NAMES...              link names every folder may use
"""
import sys
from dataclasses import dataclass, field


@dataclass
class LayerTable:
    allowed: dict = field(default_factory=dict)    # folder -> set of folders
    order: list = field(default_factory=list)      # folders as written
    includes_order: dict = field(default_factory=dict)  # folder -> [folders] as written
    unchecked: list = field(default_factory=list)
    holds: dict = field(default_factory=dict)      # folder -> words
    libraries: dict = field(default_factory=dict)  # name -> {headers, links, owners}
    system_links: set = field(default_factory=set)


def _third_party(path, n, name, rest):
    lib = {"headers": [], "links": [], "owners": set()}
    for part in rest.split(";"):
        words = part.split()
        if not words:
            continue
        kind, values = words[0], words[1:]
        if kind == "headers":
            lib["headers"] += values
        elif kind == "links":
            lib["links"] += values
        elif kind == "in":
            lib["owners"].update(v.rstrip("/") for v in values)
        else:
            sys.exit(f"{path}:{n}: third-party {name}: expected 'headers', 'links' or 'in', not '{kind}'")
    return lib


def read_table(path):
    table = LayerTable()
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                sys.exit(f"{path}:{n}: expected 'folder: folders'")
            key, rest = line.split(":", 1)
            key, rest = key.strip(), rest.strip()
            if key.startswith("holds "):
                table.holds[key[len("holds "):].strip().rstrip("/")] = rest
            elif key.startswith("third-party "):
                name = key[len("third-party "):].strip()
                table.libraries[name] = _third_party(path, n, name, rest)
            elif key == "system links":
                table.system_links.update(rest.split())
            elif key == "unchecked":
                table.unchecked += rest.split()
            elif " " in key:
                sys.exit(f"{path}:{n}: unknown line '{key}:'")
            else:
                folder = key.rstrip("/")
                targets = [t.rstrip("/") for t in rest.split()]
                table.allowed[folder] = set(targets)
                table.includes_order[folder] = targets
                table.order.append(folder)
    return table
