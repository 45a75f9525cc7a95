"""Runs one of the project's scripts with tools of the test's own first on
PATH: each notes its arguments and fails, which stops the script at that
step, so the notes show how far it got and nothing is built or installed."""

import os
import subprocess
from pathlib import Path

NOTING_TOOL = '#!/bin/sh\necho "${0##*/} $*" >>"$FAKE_TOOL_CALLS"\nexit 1\n'


def run_with_fakes(command, folder, noting, others=None, env=None):
    """`command`'s exit status, output, errors and the noting tools' calls,
    with the tools named in `noting`, and those of `others` (name: script),
    written into `folder`, which stands first on PATH, and `env` added to
    the environment."""
    folder = Path(folder)
    scripts = {name: NOTING_TOOL for name in noting}
    scripts.update(others or {})
    for name, text in scripts.items():
        tool = folder / name
        tool.write_text(text)
        tool.chmod(0o755)
    calls = folder / "calls"
    env = dict(os.environ, **(env or {}), PATH=f"{folder}:{os.environ['PATH']}", FAKE_TOOL_CALLS=str(calls))
    done = subprocess.run([str(part) for part in command], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120)
    called = calls.read_text().splitlines() if calls.exists() else []
    return done.returncode, done.stdout, done.stderr, called
