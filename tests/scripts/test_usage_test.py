#!/usr/bin/python3
"""Runs test.sh with the words it takes and with words it must refuse.

test.sh runs from a copy in a folder of the test's own, beside copies of
scripts/machine.sh and scripts/ensure-packages.sh, so that it builds and
logs nothing in the checkout.  Fakes stand first on PATH: a dpkg that names
the machine's architecture (amd64, or arm64 for the cases of an ARM
machine), a dpkg-query that finds every package installed, and a cmake,
ctest, wine, wineserver, apt-get and sudo that each note their arguments and
fail, which stops each suite at its first step.

    test_usage_test.py TEST_SH
"""

import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from fake_tools import run_with_fakes  # noqa: E402

TEST_SH = None
USAGE = "usage: ./test.sh"
PRESETS = ("linux64", "linux32", "linux32-scalar", "win32", "win64", "win32-scalar",
           "linux-arm64", "linux-armhf", "shaders", "sanitize")
ARM64_SUITES = ("linux-arm64", "linux-armhf", "shaders", "sanitize")
SHIPPED = ("win32", "win64", "linux64", "linux32", "linux-arm64", "linux-armhf")
FAKE_TOOLS = ("cmake", "ctest", "wine", "wineserver", "apt-get", "sudo")
INSTALLED = "#!/bin/sh\nprintf 'install ok installed'\n"

# Each refused: the word test.sh must name.
REFUSED = {
    ("linux65",): "linux65",
    ("--all",): "--all",
    ("",): "",
    ("linux64", "Linux32"): "Linux32",
    ("linux64", "packages", "dist"): "dist",
}
HELP = (("--help",), ("-h",), ("linux64", "--help"), ("nosuch", "-h"))


def run_test_sh(words, arch="amd64"):
    """test.sh's exit status, output, errors and the fake tools' calls, on a
    machine of that architecture."""
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        (root / "scripts").mkdir()
        (root / "bin").mkdir()
        shutil.copy(TEST_SH, root / "test.sh")
        for script in ("machine.sh", "ensure-packages.sh"):
            shutil.copy(Path(TEST_SH).parent / "scripts" / script, root / "scripts")
        return run_with_fakes([root / "test.sh", *words], root / "bin", FAKE_TOOLS,
                              {"dpkg-query": INSTALLED, "dpkg": f"#!/bin/sh\necho {arch}\n"})


class Words(unittest.TestCase):
    def test_unknown_words_are_refused_with_the_usage(self):
        for words, named in REFUSED.items():
            with self.subTest(words=words):
                status, out, err, called = run_test_sh(words)
                self.assertEqual(status, 2, err)
                self.assertEqual(called, [], "ran although refused")
                self.assertEqual(out, "")
                self.assertTrue(err.startswith(f"test.sh: no suite named '{named}'\n{USAGE}"), err)

    def test_help_prints_the_usage_and_runs_nothing(self):
        for words in HELP:
            with self.subTest(words=words):
                status, out, err, called = run_test_sh(words)
                self.assertEqual(status, 0, err)
                self.assertEqual(called, [])
                self.assertEqual(err, "")
                self.assertTrue(out.startswith(USAGE), out)
                for suite in PRESETS + ("packages",):
                    self.assertIn(f" {suite}", out)

    def test_suites_named_are_built_in_order_with_their_tests(self):
        # The packages suite builds the six shipped builds, tests and all,
        # before it packs them.
        cases = (((), PRESETS + SHIPPED), (("sanitize", "linux64"), ("sanitize", "linux64")),
                 (("packages",), SHIPPED))
        for words, presets in cases:
            with self.subTest(words=words):
                status, out, err, called = run_test_sh(words)
                self.assertNotIn("no suite named", err)
                self.assertEqual(status, 1, "a fake cmake's failure breaks each suite")
                configured = [call for call in called if call.startswith("cmake --preset")]
                self.assertEqual(configured, [f"cmake --preset {preset} -DSCANLINE50_WERROR=ON -DSCANLINE50_TESTS=ON"
                                              for preset in presets], called)



class ArmMachine(unittest.TestCase):
    def test_runs_its_own_suites_and_says_why_not_the_others(self):
        status, out, err, called = run_test_sh((), "arm64")
        configured = [call.split()[2] for call in called if call.startswith("cmake --preset")]
        self.assertEqual(configured, list(ARM64_SUITES), called)
        for suite in set(PRESETS + ("packages",)) - set(ARM64_SUITES):
            self.assertRegex(out, f"==> {suite}: not on this arm64 machine: .+\n")
        self.assertNotIn("wine", " ".join(called))

    def test_a_suite_it_cannot_run_is_refused_with_the_reason(self):
        status, out, err, called = run_test_sh(("linux-arm64", "win32"), "arm64")
        self.assertEqual(status, 2, err)
        self.assertEqual(called, [])
        self.assertEqual(err, "test.sh: win32 does not run on this arm64 machine: "
                              "its DLLs run under an x86 Wine: on amd64 machines\n")


if __name__ == "__main__":
    TEST_SH = sys.argv.pop(1)
    unittest.main(verbosity=2)
