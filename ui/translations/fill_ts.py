#!/usr/bin/env python3
"""Fills vocalith_en.ts from english.py after lupdate has listed the texts.

usage: lupdate -no-obsolete -I . -source-language zh_CN -target-language en ui -ts ui/translations/vocalith_en.ts
       python3 ui/translations/fill_ts.py
lupdate reads only ui/; the context "notices", the core's own texts, is
written here from their sources (core_texts.py). Fails on a source text
without an English one, so none is forgotten.
"""
import html
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from english import M  # noqa: E402
from core_texts import CONTEXT, core_texts  # noqa: E402

path = os.path.join(here, "vocalith_en.ts")
ts = open(path, encoding="utf-8").read()
missing = []


def notices_context():
    messages = "".join(
        f"    <message>\n        <source>{html.escape(text, quote=False)}</source>\n"
        "        <translation type=\"unfinished\"></translation>\n    </message>\n"
        for text in core_texts(os.path.join(here, "..", "..")))
    return f"<context>\n    <name>{CONTEXT}</name>\n{messages}</context>\n"


old_notices = re.compile(r"<context>\s*<name>" + CONTEXT + r"</name>.*?</context>\n", re.S)
ts = old_notices.sub("", ts)
ts = ts.replace("</TS>", notices_context() + "</TS>")


def fill(m):
    source = html.unescape(m.group(2))
    if source not in M:
        missing.append(source)
        return m.group(0)
    return f'{m.group(1)}<translation>{html.escape(M[source], quote=False)}</translation>'


pattern = re.compile(r'(<source>(.*?)</source>\s*(?:<comment>.*?</comment>\s*)?)<translation[^>]*?(?:/>|>.*?</translation>)', re.S)
ts = pattern.sub(fill, ts)
open(path, "w", encoding="utf-8").write(ts)
if missing:
    print("no English for:", *missing, sep="\n  ")
    sys.exit(1)
