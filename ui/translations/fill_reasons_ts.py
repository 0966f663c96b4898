#!/usr/bin/env python3
"""Writes reasons_zh.ts (context "reasons") from reasons.py.

usage: python3 ui/translations/fill_reasons_ts.py
The Chinese window reads the file (ui/reason_texts.cpp) to say the core's
reasons in Chinese. Fails on a translation whose %n places differ from its
English text's.
"""
import html
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from reasons import M  # noqa: E402

bad = [k for k, v in M.items() if sorted(re.findall(r"%\d", k)) != sorted(re.findall(r"%\d", v))]
if bad:
    print("the places differ in:", *bad, sep="\n  ")
    sys.exit(1)
messages = "".join(
    f"    <message>\n        <source>{html.escape(k, quote=False)}</source>\n"
    f"        <translation>{html.escape(v, quote=False)}</translation>\n    </message>\n"
    for k, v in M.items())
text = ('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n'
        '<TS version="2.1" language="zh_CN" sourcelanguage="en">\n'
        f"<context>\n    <name>reasons</name>\n{messages}</context>\n</TS>\n")
open(os.path.join(here, "reasons_zh.ts"), "w", encoding="utf-8").write(text)
