"""Runs nvim_test.lua in Neovim headless on a copy of examples/foreign.ebnf."""

import os
import shutil
import subprocess
import sys
import tempfile

nvim = shutil.which("nvim")
if not nvim:
    print("skipped: nvim is not installed (Debian: neovim)")
    sys.exit(77)
here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as scratch:
    grammar = os.path.join(scratch, "foreign.ebnf")
    shutil.copy(os.path.join(os.environ["SYNLINT_SOURCE_DIR"], "examples", "foreign.ebnf"), grammar)
    env = dict(os.environ, GRAMMAR=grammar, HOME=scratch, XDG_CONFIG_HOME=scratch, XDG_DATA_HOME=scratch,
               XDG_STATE_HOME=scratch, XDG_CACHE_HOME=scratch)
    r = subprocess.run([nvim, "--headless", "-u", "NONE", "-i", "NONE", "-n", "-c", "luafile " + os.path.join(here, "nvim_test.lua")],
                       env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    sys.stdout.write(r.stdout)
    sys.stderr.write(r.stderr)
    sys.exit(r.returncode)
