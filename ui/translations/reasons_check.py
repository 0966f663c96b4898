#!/usr/bin/env python3
"""Checks that the Chinese catalogue (reasons.py) knows each reason the core
starts: every literal a reason begins with in the workers' sources
(ItemOutcome::Failed("..."), error = "...", reason = "...", *why = "...").

usage: reasons_check.py --check SOURCE_DIR   (ctest: reasons_check)
A literal followed by a place ("the disk holding " + dir + ...) counts as
known when an entry begins with it; a whole literal must be an entry or the
part of one before ": ".
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from reasons import M  # noqa: E402

# The folders whose reasons reach the window's rows and notices.
FOLDERS = ("jobs", "cloud", "app", "model", "audio", "text")
STARTS = re.compile(r'(?:Failed\(|\berror = |\breason = |\*why = |\*error = |kStopped\[\] = |kNoSpeech\[\] = )"([a-z][^"\\]*)"')


def reasons(source_dir):
    found = {}
    for folder in FOLDERS:
        for root, dirs, files in os.walk(os.path.join(source_dir, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(".cpp"):
                    continue
                path = os.path.join(root, name)
                for n, line in enumerate(open(path, encoding="utf-8"), 1):
                    for m in STARTS.finditer(line):
                        found.setdefault(m.group(1), f"{os.path.relpath(path, source_dir)}:{n}")
    return found


def known(text):
    for key in M:
        if key == text or key.startswith(text.rstrip(": ") + ":") or key.startswith(text) and text.endswith(" "):
            return True
        pattern = "^" + re.sub(r"%\d", "(.+)", re.escape(key).replace(r"\%", "%")) + "$"
        if re.match(pattern, text.rstrip(": ")):
            return True
    return text.rstrip(": ") in M


def main(argv):
    if len(argv) != 3 or argv[1] != "--check":
        print("usage: reasons_check.py --check SOURCE_DIR", file=sys.stderr)
        return 2
    missing = [f"no Chinese for {t!r} ({where})" for t, where in reasons(argv[2]).items() if not known(t)]
    for line in missing:
        print(line)
    if missing:
        print("add them to ui/translations/reasons.py, then run ui/translations/fill_reasons_ts.py")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
