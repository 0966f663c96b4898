#!/usr/bin/env python3
"""The core-text check of ui/translations/core_texts.py: which literals it
reads as the core's texts, and that it fails on a text the catalogue lacks,
leaves unfinished, or keeps after the core dropped it."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "translations"))
import core_texts  # noqa: E402

TS_HEAD = '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="en">\n'


def ts(messages, context="notices"):
    body = "".join(f"<message><source>{s}</source>{t}</message>" for s, t in messages)
    return TS_HEAD + f"<context><name>{context}</name>{body}</context></TS>\n"


class Literals(unittest.TestCase):
    def test_reads_the_literals_as_the_compiler_does(self):
        cases = [
            ("a plain literal", 'f("提示");', [(1, "提示")]),
            ("a line comment", '// "注释"\nf("甲");', [(2, "甲")]),
            ("a block comment", '/* "注释"\n */ f("甲");', [(2, "甲")]),
            ("adjacent literals", 'f("甲，"\n  "乙。");', [(1, "甲，乙。")]),
            ("adjacent across a comment", 'f("甲" /* x */ "乙");', [(1, "甲乙")]),
            ("an argument between", 'f("甲", "乙");', [(1, "甲"), (1, "乙")]),
            ("a quote character", "c = '\"'; f(\"甲\");", [(1, "甲")]),
            ("an escaped quote", r'f("甲\"乙");', [(1, '甲"乙')]),
            ("a slash in a literal", 'f("http://x", "甲");', [(1, "http://x"), (1, "甲")]),
            ("a prefixed literal", 'f(u8"甲" "乙");', [(1, "甲乙")]),
            ("a raw literal", 'f(R"x(甲"乙)x");', [(1, '甲"乙')]),
        ]
        for name, code, expected in cases:
            with self.subTest(name):
                self.assertEqual(core_texts._literals(code), expected)


class Check(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for folder, name, code in [
            ("cloud", "notice.cpp", '// "一条注释"\nTip t = Notice("网络不稳定，", "请重试。");\n'),
            ("jobs", "job.h", 'const char kWhy[] = "the file could not be read";\nTip p = Notice("音频过差，", "");\n'),
            ("engine", "prompt.cpp", 'const char kPrompt[] = "以下是句子。";\n'),  # no core folder
        ]:
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
            with open(os.path.join(self.root, folder, name), "w", encoding="utf-8") as f:
                f.write(code)
        self.ts = os.path.join(self.root, "en.ts")

    def tearDown(self):
        self.dir.cleanup()

    def write_ts(self, text):
        with open(self.ts, "w", encoding="utf-8") as f:
            f.write(text)

    def test_finds_the_chinese_texts_of_the_core_folders_only(self):
        self.assertEqual(core_texts.core_texts(self.root),
                         {"网络不稳定，": "cloud/notice.cpp:2", "请重试。": "cloud/notice.cpp:2",
                          "音频过差，": "jobs/job.h:2"})

    def test_a_catalogue_holding_each_text_translated_passes(self):
        self.write_ts(ts([("网络不稳定，", "<translation>Unstable.</translation>"),
                          ("请重试。", "<translation>Retry.</translation>"),
                          ("音频过差，", "<translation>Too poor.</translation>")]))
        self.assertEqual(core_texts.problems(self.root, self.ts), [])

    def test_names_each_missing_unfinished_and_stale_text(self):
        self.write_ts(ts([("网络不稳定，", "<translation>Unstable.</translation>"),
                          ("请重试。", '<translation type="unfinished">Retry.</translation>'),
                          ("旧的提示", "<translation>Old.</translation>")]))
        self.assertEqual(core_texts.problems(self.root, self.ts),
                         ["no English for '音频过差，' (jobs/job.h:2)",
                          "no English for '请重试。' (cloud/notice.cpp:2)",
                          "'旧的提示' is no core text any more"])

    def test_only_the_notices_context_counts(self):
        self.write_ts(ts([("网络不稳定，", "<translation>Unstable.</translation>")], context="vlui::CMainDlg"))
        self.assertEqual(len(core_texts.problems(self.root, self.ts)), 3)


if __name__ == "__main__":
    unittest.main()
