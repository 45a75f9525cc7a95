#!/usr/bin/python3
"""Runs build.sh with the words it takes and with words it must refuse.

A cmake of the test's own stands first on PATH, and an apt-get and a sudo
for packages that may be missing: each notes its arguments and fails, which
stops build.sh at its first step, so nothing is built or installed and the
notes show whether build.sh got that far.

    build_usage_test.py BUILD_SH
"""

import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from fake_tools import run_with_fakes  # noqa: E402

BUILD_SH = None
USAGE = "usage: ./build.sh"
FAKE_TOOLS = ("cmake", "apt-get", "sudo")
FIRST_STEPS = ("cmake --preset ", "apt-get ", "sudo ")

# Each refused: the word build.sh must name.
REFUSED = {
    ("disst",): "disst",
    ("--dist",): "--dist",
    ("build",): "build",
    ("",): "",
    ("dist", "now"): "now",
    ("dist", "--help"): "--help",
    ("bench-arm", "now"): "now",
}
HELP = (("--help",), ("-h",))
TAKEN = ((), ("dist",), ("bench",), ("bench", "--benchmark_filter=Ratios", "--benchmark_list_tests"),
         ("bench-arm",), ("bench-preview",), ("bench-preview", "--rounds", "1"))


def run_build_sh(words):
    """build.sh's exit status, output, errors and the fake tools' calls."""
    with tempfile.TemporaryDirectory() as folder:
        return run_with_fakes([BUILD_SH, *words], folder, FAKE_TOOLS)


class Words(unittest.TestCase):
    def test_unknown_words_are_refused_with_the_usage(self):
        for words, named in REFUSED.items():
            with self.subTest(words=words):
                status, out, err, called = run_build_sh(words)
                self.assertEqual(status, 2, err)
                self.assertEqual(called, [], "built although refused")
                self.assertEqual(out, "")
                self.assertIn(f"build.sh: unknown word '{named}'\n", err)
                self.assertIn(USAGE, err)

    def test_help_prints_the_usage_and_builds_nothing(self):
        for words in HELP:
            with self.subTest(words=words):
                status, out, err, called = run_build_sh(words)
                self.assertEqual(status, 0, err)
                self.assertEqual(called, [])
                self.assertEqual(err, "")
                self.assertTrue(out.startswith(USAGE), out)
                for command in ("./build.sh dist", "./build.sh bench"):
                    self.assertIn(command, out)

    def test_known_words_reach_the_build(self):
        for words in TAKEN:
            with self.subTest(words=words):
                status, out, err, called = run_build_sh(words)
                self.assertNotIn("unknown word", err)
                self.assertEqual(status, 1, "a fake tool's failure stops build.sh")
                self.assertEqual(len(called), 1, called)
                self.assertTrue(called[0].startswith(FIRST_STEPS), called)


if __name__ == "__main__":
    BUILD_SH = sys.argv.pop(1)
    unittest.main(verbosity=2)
