#!/usr/bin/env python3
"""The user-visible texts of the toolkit-free core, read from its sources.

The workers in jobs/, cloud/, app/ and model/ build their notices from
Chinese string literals; the window translates them at display time in the
context "notices" (ui/notice_texts_qt.cpp). lupdate reads only ui/, so
fill_ts.py writes that context into vocalith_en.ts from this list, and
`core_texts.py --check SOURCE_DIR` (ctest: notice_texts_check) fails while
the catalogue does not hold exactly the core's texts, each translated.

A core text is one whole literal (adjacent literals joined, as the compiler
joins them). A text with a variable part must therefore be kept whole in
the core with its place marked, never built from Chinese pieces around the
variable part: a piece alone cannot be translated in the right order.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

CONTEXT = "notices"
CORE_FOLDERS = ("jobs", "cloud", "app", "model")
CJK = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def _literals(code):
    """(line, text) of every string literal outside comments, adjacent ones joined."""
    spans, i, n = [], 0, len(code)  # (start of its prefix, end, text)
    blanked = list(code)  # the code with its comments blanked, for the joining
    while i < n:
        if code.startswith("//", i) or code.startswith("/*", i):
            end = code.find("\n", i) if code[i + 1] == "/" else code.find("*/", i + 2) + 2
            end = n if end < (i + 2) else end
            blanked[i:end] = " " * (end - i)
            i = end
        elif code[i] == "'":
            i = _skip_char_literal(code, i)
        elif code[i] == '"':
            prefix = re.search(r"(?<![\w])(u8|u|U|L)?R?$", code[max(0, i - 3):i])
            start = i - len(prefix.group(0)) if prefix else i
            raw = prefix is not None and prefix.group(0).endswith("R")
            text, i = _raw_string(code, i) if raw else _string(code, i)
            spans.append((start, i, text))
        else:
            i += 1
    blanked = "".join(blanked)
    out, last_end = [], None
    for start, end, text in spans:
        if last_end is not None and not blanked[last_end:start].strip():
            out[-1] = (out[-1][0], out[-1][1] + text)
        else:
            out.append((code.count("\n", 0, start) + 1, text))
        last_end = end
    return out


def _skip_char_literal(code, i):
    i += 1
    while i < len(code) and code[i] != "'":
        i += 2 if code[i] == "\\" else 1
    return i + 1


def _string(code, i):
    text, i = [], i + 1
    while i < len(code) and code[i] != '"':
        if code[i] == "\\" and i + 1 < len(code):
            text.append(ESCAPES.get(code[i + 1], code[i + 1]))
            i += 2
        else:
            text.append(code[i])
            i += 1
    return "".join(text), i + 1


def _raw_string(code, i):
    open_paren = code.index("(", i)
    closing = ")" + code[i + 1:open_paren] + '"'
    end = code.index(closing, open_paren)
    return code[open_paren + 1:end], end + len(closing)


def core_texts(source_dir):
    """{text: "folder/file:line" of its first use}, in source order."""
    found = {}
    for folder in CORE_FOLDERS:
        for root, dirs, files in os.walk(os.path.join(source_dir, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                code = open(path, encoding="utf-8").read()
                for line, text in _literals(code):
                    if CJK.search(text):
                        found.setdefault(text, f"{os.path.relpath(path, source_dir)}:{line}")
    return found


def catalogue(ts_path):
    """{source: translation} of the context "notices"; None for an unfinished one."""
    root = ET.parse(ts_path).getroot()
    out = {}
    for context in root.iter("context"):
        if context.findtext("name") != CONTEXT:
            continue
        for message in context.iter("message"):
            translation = message.find("translation")
            done = translation is not None and translation.text and translation.get("type") is None
            out[message.findtext("source")] = translation.text if done else None
    return out


def problems(source_dir, ts_path):
    core = core_texts(source_dir)
    held = catalogue(ts_path)
    out = [f"no English for {t!r} ({where})" for t, where in core.items() if not held.get(t)]
    out += [f"{t!r} is no core text any more" for t in held if t not in core]
    return out


def main(argv):
    if len(argv) != 3 or argv[1] != "--check":
        print("usage: core_texts.py --check SOURCE_DIR", file=sys.stderr)
        return 2
    source_dir = argv[2]
    found = problems(source_dir, os.path.join(source_dir, "ui", "translations", "vocalith_en.ts"))
    for p in found:
        print(p)
    if found:
        print("run lupdate and ui/translations/fill_ts.py (see fill_ts.py), with the English in english.py")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
