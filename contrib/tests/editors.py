#!/usr/bin/env python3
"""The editor integrations read real synlint output as synlint means it.

For grammars with diagnostics (foreign habits, ERRORs, a FATAL, tabs before the column, a
file name with a blank), each diagnostic line that synlint writes is read by:
- the README's extended regular expression (the reference reading);
- the Emacs entry of contrib/synlint.el: its regular expression taken from the file and
  translated faithfully from Emacs syntax to Python's, its group numbers and type taken from
  the file, its column read as Emacs does by default (screen columns, tab-width 8, first
  column 1);
- the VS Code problemMatcher of contrib/vscode-tasks.json: its regular expression (JavaScript
  syntax, the same in Python for what it uses) and group numbers taken from the file, the
  severity mapped as VS Code maps it (warning/error/info by name, else the matcher's own);
- Vim, for real: Neovim headless runs the README's `:set` line, `:make`, and visits each
  quickfix entry; the cursor must land on the byte synlint names.

usage: editors.py SOURCE_DIR SYNLINT SCRATCH_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys

source_dir, synlint, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


readme = read(os.path.join(source_dir, "README.md"))
section = readme[readme.index("## Diagnostics in an editor or CI"):]
readme_ere = re.search(r"```\n(\^.*\$)\n```", section).group(1)
# a POSIX ERE without classes or back-references reads the same in Python
readme_re = re.compile(readme_ere)
vim_set = re.search(r"In Vim, `:(set [^`]*)`", section).group(1)

# ---------------------------------------------------------------- fixtures
if os.path.exists(scratch):
    shutil.rmtree(scratch)
os.makedirs(scratch)
os.chdir(scratch)
shutil.copy(os.path.join(source_dir, "examples", "foreign.ebnf"), "foreign.ebnf")
with open("tabs.ebnf", "w") as f:
    # tabs before the columns named: the first at the start of lines, the second after text
    f.write("\tlist ::= item ;\n\titem = 'x' ;\n\t\tother = \"a\" . \n")
with open("my grammar.ebnf", "w") as f:
    f.write("a = b ;\nb = ( \"x\" ;\n")  # a FATAL
grammars = ["foreign.ebnf", "tabs.ebnf", "my grammar.ebnf"]


def byte_index(text, col):
    """The byte of a line that synlint's column names: a tab advances it by 8, any other byte
    by 1; past the end, the end."""
    c = 1
    for i, b in enumerate(text.encode()):
        if c >= col:
            return i
        c += 8 if b == 9 else 1
    return len(text.encode())


def screen_index(text, col0):
    """The byte at 0-based screen column col0, as Emacs and Vim place it (tab stops every 8)."""
    c = 0
    for i, ch in enumerate(text):
        nxt = (c // 8 + 1) * 8 if ch == "\t" else c + 1
        if col0 < nxt:
            return i
        c = nxt
    return len(text)


expected = []  # (file, line, col, kind, message, byte)
for g in grammars:
    out = subprocess.run([synlint, g], capture_output=True, text=True).stdout
    lines = read(g).split("\n")
    for line in out.splitlines():
        m = readme_re.match(line)
        if not m:
            fail(f"{g}: README's expression does not match {line!r}")
            continue
        file, ln, col, kind, message = m.groups()
        ln, col = int(ln), int(col)
        text = lines[ln - 1] if ln <= len(lines) else ""
        expected.append((file, ln, col, kind, message, byte_index(text, col), line, text))
if len(expected) < 10:
    fail(f"only {len(expected)} diagnostics to test with")

# ---------------------------------------------------------------- Emacs
el = read(os.path.join(source_dir, "contrib", "synlint.el"))
entry = re.search(r"'\(synlint\s+\"((?:[^\"\\]|\\.)*)\"\s+(\d+) (\d+) (\d+) \((\d+)\)\)\)", el)
if not entry:
    fail("no (synlint REGEXP FILE LINE COLUMN (WARNING)) entry in contrib/synlint.el")
else:
    # the elisp string's escapes, then Emacs regexp syntax: \( \) \| \(?: are the operators,
    # bare ( ) | { } literal characters
    elisp = re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), entry.group(1))
    py, i = "", 0
    while i < len(elisp):
        if elisp.startswith("\\(?:", i):
            py, i = py + "(?:", i + 4
        elif elisp[i] == "\\" and i + 1 < len(elisp) and elisp[i + 1] in "()|":
            py, i = py + elisp[i + 1], i + 2
        elif elisp[i] in "(){}|":
            py, i = py + "\\" + elisp[i], i + 1
        elif elisp[i] == "\\":
            py, i = py + elisp[i:i + 2], i + 2
        else:
            py, i = py + elisp[i], i + 1
    emacs_re = re.compile(py)
    fg, lg, cg, wg = (int(entry.group(k)) for k in range(2, 6))
    for file, ln, col, kind, message, byte, line, text in expected:
        m = emacs_re.match(line)
        if not m:
            fail(f"Emacs: no match for {line!r}")
            continue
        got_type = "warning" if m.group(wg) is not None else "error"
        want_type = "warning" if kind == "Warning" else "error"
        if (m.group(fg), int(m.group(lg))) != (file, ln) or got_type != want_type:
            fail(f"Emacs: {line!r} read as {m.group(fg)!r} line {m.group(lg)} {got_type}")
        if screen_index(text, int(m.group(cg)) - 1) != byte:
            fail(f"Emacs: {line!r}: column {m.group(cg)} is not byte {byte}")

# ---------------------------------------------------------------- VS Code
tasks = json.loads(read(os.path.join(source_dir, "contrib", "vscode-tasks.json")))
matcher = tasks["tasks"][0]["problemMatcher"]
pattern = matcher["pattern"]
js_re = re.compile(pattern["regexp"], re.ASCII)  # \d in JavaScript is [0-9]


def vscode_severity(value):
    named = {"error": "error", "warning": "warning", "warn": "warning", "info": "info"}
    return named.get(value.lower()) or {"E": "error", "W": "warning", "I": "info"}.get(value) \
        or matcher.get("severity", "error")


for file, ln, col, kind, message, byte, line, text in expected:
    m = js_re.match(line)
    if not m:
        fail(f"VS Code: no match for {line!r}")
        continue
    got = (m.group(pattern["file"]), int(m.group(pattern["line"])), int(m.group(pattern["column"])),
           vscode_severity(m.group(pattern["severity"])), m.group(pattern["message"]))
    want = (file, ln, col, "warning" if kind == "Warning" else "error", message)
    if got != want:
        fail(f"VS Code: {line!r} read as {got}, want {want}")

# ---------------------------------------------------------------- Vim (Neovim)
nvim = shutil.which("nvim")
if not nvim:
    print("nvim is not installed: the README's Vim line not run")
else:
    env = dict(os.environ, PATH=os.path.dirname(synlint) + os.pathsep + os.environ["PATH"])
    for g in grammars:
        script = f"""
set nomore shortmess+=F
{vim_set}
silent make
let out = []
for i in range(1, len(getqflist()))
  execute 'silent cc ' . i
  let e = getqflist()[i - 1]
  call add(out, [bufname('%'), e.lnum, line('.'), col('.'), e.type, e.text, e.valid])
endfor
call writefile([json_encode(out)], 'qf.json')
qall!
"""
        with open("test.vim", "w") as f:
            f.write(script)
        if os.path.exists("qf.json"):
            os.remove("qf.json")
        subprocess.run([nvim, "--headless", "-u", "NONE", "-i", "NONE", "-n", "-S", "test.vim", g],
                       env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if not os.path.exists("qf.json"):
            fail(f"Vim: no quickfix list for {g}")
            continue
        got = json.loads(read("qf.json"))
        want = [e for e in expected if e[0] == g]
        if len(got) != len(want):
            fail(f"Vim: {g}: {len(got)} quickfix entries for {len(want)} diagnostics")
        lines = read(g).split("\n")
        for (buf, lnum, cur_line, cur_col, typ, text_, valid), (file, ln, col, kind, message, byte, line, text) \
                in zip(got, want):
            last = max(len(lines) - 1, 1) if lines[-1] == "" else len(lines)
            want_line = min(ln, last)
            want_text = lines[want_line - 1]
            want_col = min(byte, max(len(want_text.encode()) - 1, 0)) + 1 if ln <= last else cur_col
            got_v = (buf, lnum, cur_line, cur_col, typ, text_, valid)
            want_v = (file, ln, want_line, want_col, kind[0], message, 1)
            if got_v != want_v:
                fail(f"Vim: {line!r}: quickfix {got_v}, want {want_v}")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print(f"editors: {len(expected)} diagnostics read alike by the README, Emacs, VS Code"
      + (" and Vim" if nvim else ""))
