#!/usr/bin/env python3
"""Fills vocalith_en.ts from english.py after lupdate has listed the texts.

usage: lupdate -no-obsolete -I . -source-language zh_CN -target-language en ui -ts ui/translations/vocalith_en.ts
       python3 ui/translations/fill_ts.py
Fails on a source text without an English one, so none is forgotten.
"""
import html
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from english import M  # noqa: E402

path = os.path.join(here, "vocalith_en.ts")
ts = open(path, encoding="utf-8").read()
missing = []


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
