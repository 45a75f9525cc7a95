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
    ("native", "dist"): "dist",
    ("dist", "native", "native"): "native",
    ("bench-arm", "now"): "now",
}
HELP = (("--help",), ("-h",))
TAKEN = ((), ("dist",), ("native",), ("dist", "native"), ("bench",),
         ("bench", "--benchmark_filter=Ratios", "--benchmark_list_tests"), ("bench-arm",), ("bench-preview",),
         ("bench-preview", "--rounds", "1"))


def run_build_sh(words):
    """build.sh's exit status, output, errors and the fake tools' calls, on
    an amd64 machine, which takes every word."""
    with tempfile.TemporaryDirectory() as folder:
        return run_with_fakes([BUILD_SH, *words], folder, FAKE_TOOLS, {"dpkg": "#!/bin/sh\necho amd64\n"})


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



class Machines(unittest.TestCase):
    """build.sh on a root machine of each architecture with nothing
    installed: the packages it asks for, before apt's first call stops it."""

    def asked_for(self, arch, words=()):
        others = {"dpkg": f"#!/bin/sh\necho {arch}\n", "dpkg-query": "#!/bin/sh\nexit 1\n",
                  "id": "#!/bin/sh\necho 0\n"}
        with tempfile.TemporaryDirectory() as folder:
            status, out, err, called = run_with_fakes([BUILD_SH, *words], folder, FAKE_TOOLS, others)
        self.assertEqual(status, 1, err)
        self.assertEqual(called, ["apt-get -o DPkg::Lock::Timeout=900 update -qq"])
        [line] = [line for line in out.splitlines() if line.startswith("Installing:")]
        return line.split()[1:]

    def test_each_machine_asks_for_its_own_builds_alone(self):
        # architecture, words: packages it must ask for, packages it must not
        cases = {
            ("amd64", ()): ({"g++-multilib", "libpng-dev:i386", "g++-mingw-w64-i686", "libc6-dev-arm64-cross"}, set()),
            ("amd64", ("dist", "native")): ({"g++", "libpng-dev", "libbenchmark-dev"},
                                            {"g++-multilib", "g++-mingw-w64-i686", "clang"}),
            ("arm64", ()): ({"clang", "libc6-dev-armhf-cross", "g++-mingw-w64-x86-64"},
                            {"g++-multilib", "libc6-dev-arm64-cross", "libbenchmark-dev"}),
            ("arm64", ("native",)): ({"clang", "libpng-dev"}, {"libc6-dev-armhf-cross", "g++-mingw-w64-i686"}),
            ("armhf", ()): ({"clang", "g++-mingw-w64-i686"}, {"binutils-aarch64-linux-gnu"}),
        }
        for (arch, words), (wanted, unwanted) in cases.items():
            with self.subTest(arch=arch, words=words):
                asked = set(self.asked_for(arch, words))
                self.assertLessEqual(wanted, asked)
                self.assertEqual(asked & unwanted, set())
                if arch != "amd64":
                    self.assertEqual([package for package in asked if package.endswith(":i386")], [])


if __name__ == "__main__":
    BUILD_SH = sys.argv.pop(1)
    unittest.main(verbosity=2)
