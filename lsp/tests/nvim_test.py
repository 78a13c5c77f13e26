"""Runs nvim_test.lua in Neovim headless on a copy of examples/foreign.ebnf, with the Neovim
configuration taken from the README's synlint-lsp section."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

nvim = shutil.which("nvim")
if not nvim:
    print("skipped: nvim is not installed (Debian: neovim)")
    sys.exit(77)
here = os.path.dirname(os.path.abspath(__file__))
source = os.environ["SYNLINT_SOURCE_DIR"]
with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
    readme = f.read()
section = readme[readme.index("### synlint-lsp"):]
section = section[: section.index("\n---\n")]
configs = re.findall(r"```lua\n(-- Neovim (0\.[0-9]+).*?)```", section, re.S)
assert [v for _, v in configs] == ["0.8", "0.7"], configs
with tempfile.TemporaryDirectory() as scratch:
    grammar = os.path.join(scratch, "foreign.ebnf")
    shutil.copy(os.path.join(source, "examples", "foreign.ebnf"), grammar)
    env = dict(os.environ, GRAMMAR=grammar, HOME=scratch, XDG_CONFIG_HOME=scratch, XDG_DATA_HOME=scratch,
               XDG_STATE_HOME=scratch, XDG_CACHE_HOME=scratch,
               PATH=os.path.dirname(os.environ["SYNLINT_LSP"]) + os.pathsep + os.environ.get("PATH", ""))
    for text, version in configs:
        path = os.path.join(scratch, "config-%s.lua" % version)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        env["CONFIG_" + version.replace(".", "_")] = path
    r = subprocess.run([nvim, "--headless", "-u", "NONE", "-i", "NONE", "-n", "-c", "luafile " + os.path.join(here, "nvim_test.lua")],
                       env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    sys.stdout.write(r.stdout)
    sys.stderr.write(r.stderr)
    sys.exit(r.returncode)
