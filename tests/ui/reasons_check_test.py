#!/usr/bin/env python3
"""The reasons check of ui/translations/reasons_check.py: which literals it
reads as the start of a reason, and which of them count as known."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "translations"))
import reasons_check  # noqa: E402


class Check(unittest.TestCase):
    def tree(self, code):
        root = tempfile.mkdtemp()
        os.makedirs(os.path.join(root, "jobs"))
        with open(os.path.join(root, "jobs", "job.cpp"), "w", encoding="utf-8") as f:
            f.write(code)
        return root

    def test_reads_the_forms_a_reason_starts_in(self):
        code = ('return ItemOutcome::Failed("the text is empty");\n'
                'result.error = "the disk holding " + dir + " is full";\n'
                '*why = "no output name";\n'
                'log("not a reason at all");\n'
                'error = "Capitalised text is no reason";\n')
        found = reasons_check.reasons(self.tree(code))
        self.assertEqual(sorted(found), ["no output name", "the disk holding ", "the text is empty"])
        self.assertEqual(found["the text is empty"], "jobs/job.cpp:1")

    def test_known_whole_before_a_detail_and_before_a_place(self):
        cases = [
            ("a whole entry", "the text is empty", True),
            ("the part before a detail", "the audio file could not be written: ", True),
            ("the start before a place", "the disk holding ", True),
            ("an entry with its place filled", "the folder /x does not exist", True),
            ("a reason nobody translated", "the flux capacitor overheated", False),
            ("a piece of an entry that ends no word", "the disk hol", False),
        ]
        for name, text, known in cases:
            with self.subTest(name):
                self.assertEqual(reasons_check.known(text), known)

    def test_fails_on_a_new_reason_and_passes_on_known_ones(self):
        self.assertEqual(reasons_check.main(["x", "--check", self.tree('Failed("the text is empty");\n')]), 0)
        self.assertEqual(reasons_check.main(["x", "--check", self.tree('Failed("a brand new reason");\n')]), 1)


if __name__ == "__main__":
    unittest.main()
