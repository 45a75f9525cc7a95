#!/usr/bin/python3
"""Runs build.sh with the words it takes and with words it must refuse.

A cmake of the test's own stands first on PATH, and an apt-get and a sudo
for packages that may be missing: each notes its arguments and fails, which
stops build.sh at its first step, so nothing is built or installed and the
notes show whether build.sh got that far.

    build_usage_test.py BUILD_SH
"""

import shutil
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
    ("all", "native"): "native",
    ("native", "win32"): "win32",
    ("dist", "win32", "all"): "all",
    ("win32", "win32"): "win32",
    ("linux32-scalar",): "linux32-scalar",
}
HELP = (("--help",), ("-h",))
TAKEN = ((), ("dist",), ("native",), ("dist", "native"), ("all",), ("dist", "all"), ("win32",),
         ("dist", "linux-armhf", "win64"), ("bench",),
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
                self.assertIn("unless named, all six on amd64, the machine's own on arm64, armhf and i386\n", out)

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
        # Nothing a test needs, whatever is built; the benchmark brings its own.
        tests = {"googletest", "libbenchmark-dev", "libbenchmark-dev:i386", "python3", "wine", "qemu-user"}
        # architecture, words: packages it must ask for, packages it must not
        cases = {
            ("amd64", ()): ({"g++-multilib", "libpng-dev:i386", "g++-mingw-w64-i686", "libc6-dev-arm64-cross"}, tests),
            ("amd64", ("dist", "native")): ({"cmake", "ninja-build", "g++", "libpng-dev", "dpkg-dev", "fakeroot"},
                                            tests | {"g++-multilib", "g++-mingw-w64-i686", "clang"}),
            ("arm64", ()): ({"clang", "libpng-dev"},
                            tests | {"g++", "libc6-dev-armhf-cross", "g++-mingw-w64-i686", "g++-mingw-w64-x86-64"}),
            ("arm64", ("dist", "all")): ({"clang", "libc6-dev-armhf-cross", "g++-mingw-w64-x86-64"},
                                         tests | {"g++-multilib", "libc6-dev-arm64-cross"}),
            ("arm64", ("dist", "win32")): ({"g++-mingw-w64-i686"}, tests | {"clang", "g++-mingw-w64-x86-64"}),
            ("armhf", ("dist",)): ({"clang"}, tests | {"g++-mingw-w64-i686", "binutils-aarch64-linux-gnu"}),
            ("i386", ()): ({"g++", "libpng-dev"}, tests | {"g++-mingw-w64-i686", "g++-multilib"}),
            ("amd64", ("bench",)): ({"g++", "googletest", "libbenchmark-dev"}, {"g++-mingw-w64-i686"}),
        }
        for (arch, words), (wanted, unwanted) in cases.items():
            with self.subTest(arch=arch, words=words):
                asked = set(self.asked_for(arch, words))
                self.assertLessEqual(wanted, asked)
                self.assertEqual(asked & unwanted, set())
                if arch != "amd64":
                    self.assertEqual([package for package in asked if package.endswith(":i386")], [])

    def test_a_build_the_machine_does_not_make_is_refused_with_what_it_makes(self):
        with tempfile.TemporaryDirectory() as folder:
            status, out, err, called = run_with_fakes([BUILD_SH, "dist", "linux64"], folder, FAKE_TOOLS,
                                                      {"dpkg": "#!/bin/sh\necho arm64\n"})
        self.assertEqual(status, 2, err)
        self.assertEqual(called, [])
        self.assertEqual(err, "build.sh: this arm64 machine does not make linux64; "
                              "it makes win32 win64 linux-arm64 linux-armhf\n")


class Folders(unittest.TestCase):
    """build.sh from a copy in a folder of the test's own, on an arm64
    machine with every package installed: how it configures its build
    folder, before the fake cmake stops it."""

    def configured(self, cache=False):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            (root / "scripts").mkdir()
            (root / "bin").mkdir()
            shutil.copy(BUILD_SH, root / "build.sh")
            for script in ("machine.sh", "ensure-packages.sh"):
                shutil.copy(Path(BUILD_SH).parent / "scripts" / script, root / "scripts")
            if cache:
                (root / "build" / "linux-arm64").mkdir(parents=True)
                (root / "build" / "linux-arm64" / "CMakeCache.txt").write_text("SCANLINE50_TESTS:BOOL=ON\n")
            others = {"dpkg": "#!/bin/sh\necho arm64\n",
                      "dpkg-query": "#!/bin/sh\nprintf 'install ok installed'\n"}
            status, out, err, called = run_with_fakes([root / "build.sh"], root / "bin", FAKE_TOOLS, others)
        self.assertEqual(status, 1, err)
        return called

    def test_a_new_folder_has_warnings_as_errors_and_no_tests(self):
        self.assertEqual(self.configured(),
                         ["cmake --preset linux-arm64 -DSCANLINE50_WERROR=ON -DSCANLINE50_TESTS=OFF"])

    def test_a_folder_test_sh_made_keeps_its_tests(self):
        self.assertEqual(self.configured(cache=True), ["cmake --preset linux-arm64"])


if __name__ == "__main__":
    BUILD_SH = sys.argv.pop(1)
    unittest.main(verbosity=2)
