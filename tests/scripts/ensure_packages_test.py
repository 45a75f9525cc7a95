#!/usr/bin/python3
"""Runs scripts/ensure-packages.sh's ensure_packages against an apt of the
test's own, whose simulation (`apt-get -s`) plans what each case needs: a
plan that removes or downgrades a package must stop it before anything is
installed, naming the package that brings it; a harmless one installs with
--no-remove; a failing one shows apt's own error.  dpkg-query finds nothing
installed, id says root, and dpkg notes the architectures it is asked to add
or remove, so nothing on the machine changes.

    ensure_packages_test.py SCRIPTS_DIR
"""

import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from fake_tools import run_with_fakes  # noqa: E402

SCRIPTS = None
# Notes every call; a simulation prints "Inst NAME (1.0 ...)" for each
# package asked for, and $FAKE_HARM too when $FAKE_HARMFUL is among them.
APT_GET = r"""#!/bin/sh
echo "apt-get $*" >>"$FAKE_TOOL_CALLS"
case " $* " in *" -s "*) ;; *) exit 0 ;; esac
for word in "$@"; do
    case $word in -* | install) continue ;; esac
    [ "$word" = "$FAKE_HARMFUL" ] && printf '%s\n' "$FAKE_HARM"
    echo "Inst $word (1.0 Debian:12 [arm64])"
done
[ -z "$FAKE_FAILS" ] && exit 0
echo "E: $FAKE_FAILS"
exit 100
"""
DPKG = """#!/bin/sh
case $1 in
--print-architecture) echo arm64 ;;
--print-foreign-architectures) ;;
--compare-versions) exec /usr/bin/dpkg "$@" ;;
*) echo "dpkg $*" >>"$FAKE_TOOL_CALLS" ;;
esac
"""
OTHERS = {"apt-get": APT_GET, "dpkg": DPKG, "dpkg-query": "#!/bin/sh\nexit 1\n", "id": "#!/bin/sh\necho 0\n"}


def ensure(packages, harmful="", harm="", fails=""):
    """ensure_packages's exit status, output, errors and the tools' calls."""
    script = f'. "{SCRIPTS}/machine.sh"; . "{SCRIPTS}/ensure-packages.sh"; ensure_packages "$@"'
    with tempfile.TemporaryDirectory() as folder:
        env = {"FAKE_HARMFUL": harmful, "FAKE_HARM": harm, "FAKE_FAILS": fails}
        return run_with_fakes(["sh", "-c", script, "ensure", *packages], folder, (), OTHERS, env)


def installs(called):
    return [call for call in called if call.startswith("apt-get") and " install " in call and " -s " not in call]


class Plans(unittest.TestCase):
    def test_harm_stops_before_anything_is_installed(self):
        cases = (  # harm in the plan, what the refusal must say
            ("Remv gcc [4:12.2.0-3]", "would make apt remove gcc"),
            ("Remv gcc [4:12.2.0-3]\nRemv g++ [4:12.2.0-3]", "remove gcc g++"),
            ("Inst libpng16-16 [1.6.39-2] (1.6.38-1 Debian:12 [arm64])",
             "downgrade libpng16-16 (1.6.39-2 to 1.6.38-1)"),
        )
        for harm, said in cases:
            with self.subTest(harm=harm):
                status, out, err, called = ensure(["cmake", "g++-multilib", "clang"], "g++-multilib", harm)
                self.assertEqual(status, 1, err)
                self.assertIn(said, err)
                self.assertIn("Installing g++-multilib would make apt", err, "names the package that brings it")
                self.assertIn("nothing was changed", err)
                self.assertEqual(installs(called), [], called)

    def test_an_upgrade_is_no_harm(self):
        status, out, err, called = ensure(["libpng-dev"], "libpng-dev",
                                          "Inst libpng16-16 [1.6.38-1] (1.6.39-2 Debian:12 [arm64])")
        self.assertEqual(status, 0, err)
        self.assertEqual(len(installs(called)), 1, called)

    def test_a_harmless_plan_installs_without_removing(self):
        status, out, err, called = ensure(["cmake", "clang"])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "Installing: cmake clang\n")
        [install] = installs(called)
        self.assertIn("--no-remove", install.split())
        self.assertTrue(install.endswith(" cmake clang"), install)

    def test_without_recommends_both_the_plan_and_the_install(self):
        status, out, err, called = ensure(["--no-install-recommends", "cmake", "clang"])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "Installing: cmake clang\n")
        [plan] = [call for call in called if " -s " in call]
        [install] = installs(called)
        for call in (plan, install):
            self.assertIn("--no-install-recommends", call.split())
            self.assertTrue(call.endswith(" cmake clang"), call)

    def test_apt_errors_are_shown_and_nothing_installed(self):
        status, out, err, called = ensure(["cmake"], fails="Unable to correct problems, you have held broken packages.")
        self.assertEqual(status, 1)
        self.assertIn("E: Unable to correct problems, you have held broken packages.", err)
        self.assertEqual(installs(called), [], called)

    def test_an_architecture_added_for_a_refused_plan_is_taken_away(self):
        status, out, err, called = ensure(["libpng-dev:i386"], "libpng-dev:i386", "Remv gcc [4:12.2.0-3]")
        self.assertEqual(status, 1, err)
        dpkg = [call for call in called if call.startswith("dpkg")]
        self.assertEqual(dpkg, ["dpkg --add-architecture i386", "dpkg --remove-architecture i386"])


if __name__ == "__main__":
    SCRIPTS = sys.argv.pop(1)
    unittest.main(verbosity=2)
