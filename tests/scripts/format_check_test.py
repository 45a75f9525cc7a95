#!/usr/bin/python3
"""Runs the format check on small trees of its own, with and without git:
it must check the files it should (and only those), fail on one that is not
formatted wherever it sits, and fail when it finds nothing to check.

    format_check_test.py CHECK_FORMAT_SH CLANG_FORMAT_FILE
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK_FORMAT = None
STYLE = None
GOOD = "int answer();\n"
BAD = "int   answer( ) ;\n"


def run_check(files, tracked=None):
    """Writes FILES (name -> text) beside the project's .clang-format and runs
    the check there; with TRACKED (names), in a git repository tracking just
    those.  Returns its exit status and everything it printed."""
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        shutil.copy(STYLE, root / ".clang-format")
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        if tracked is not None:
            subprocess.run(["git", "init", "-q", folder], check=True)
            if tracked:
                subprocess.run(["git", "-C", folder, "add", "--", *tracked], check=True)
        done = subprocess.run([CHECK_FORMAT, folder], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=60)
    return done.returncode, done.stdout


# Each: what it shows, the files, the ones git tracks (None: no git), whether
# the check passes, and what its output must hold.
CASES = (
    ("outside git, every file formatted",
     {"a.c": GOOD, "sub dir/b c.cpp": GOOD, "x.h": GOOD}, None, True, "3 files"),
    ("outside git, one file not formatted, in a folder with a space",
     {"a.c": GOOD, "sub dir/b c.cpp": BAD}, None, False, "sub dir/b c.cpp:1:"),
    ("outside git, build/ is not checked",
     {"a.c": GOOD, "build/generated.c": BAD}, None, True, "1 files"),
    ("outside git, nothing to check",
     {"README.md": BAD}, None, False, "no C or C++ files"),
    ("in git, a tracked file not formatted",
     {"a.c": GOOD, "b.cpp": BAD}, ["a.c", "b.cpp"], False, "b.cpp:1:"),
    ("in git, only tracked files are checked",
     {"a.c": GOOD, "scratch.cpp": BAD}, ["a.c"], True, "1 files"),
    ("in git, nothing tracked",
     {"a.c": GOOD}, [], False, "no C or C++ files"),
)


class FormatCheck(unittest.TestCase):
    def test_cases(self):
        for what, files, tracked, passes, said in CASES:
            with self.subTest(what):
                status, out = run_check(files, tracked)
                self.assertEqual(status == 0, passes, out)
                self.assertIn(said, out)


if __name__ == "__main__":
    STYLE = sys.argv.pop(2)
    CHECK_FORMAT = sys.argv.pop(1)
    unittest.main(verbosity=2)
