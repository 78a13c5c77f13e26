#!/usr/bin/env python3
"""bash's completion as a user meets it: an interactive bash on a pseudo-terminal, the
completion file sourced, a command line typed and Tab pressed; the line bash then holds must
be the completed one (readline inserts a single match itself).

usage: bash_interactive.py SOURCE_DIR SYNLINT_DIR SCRATCH_DIR
"""
import os
import pty
import select
import subprocess
import sys
import time

source_dir, synlint_dir, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
subprocess.run(["bash", "-c", '. "$0" "$1" "$2"', os.path.join(source_dir, "completions/tests/fixture.sh"),
                scratch, source_dir], check=True)
os.chdir(scratch)

pid, fd = pty.fork()
if pid == 0:
    os.environ.update(PATH=synlint_dir + os.pathsep + os.environ["PATH"], PS1="$ ", INPUTRC="/dev/null",
                      TERM="dumb", HOME=scratch)
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])


def read_until(marker, timeout=10):
    out, end = b"", time.time() + timeout
    while marker not in out and time.time() < end:
        if select.select([fd], [], [], 0.1)[0]:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
    return out.decode(errors="replace")


def run(command):
    os.write(fd, (command + "; echo '<<done>>'\n").encode())
    read_until(b"<<done>>\r\n")


run("bind 'set bell-style none'; . " + os.path.join(source_dir, "completions/bash/synlint"))
failures = 0
cases = [
    ("synlint --print-t", "synlint --print-text "),
    ("synlint-analyze g.ebnf --start string_", "synlint-analyze g.ebnf --start string_char "),
    ("synlint-analyze g.ebnf --extern b", "synlint-analyze g.ebnf --extern boolean "),
    ("synlint-import --from w", "synlint-import --from w3c "),
    ("synlint fat", "synlint fatal.ebnf "),
    ("synlint su", "synlint sub/"),
    ("synlint my", "synlint my\\ grammar.ebnf "),
]
for typed, want in cases:
    # Tab, then print what the line holds: the widget's variables stand for it
    os.write(fd, typed.encode() + b"\t")
    time.sleep(0.3)
    os.write(fd, b"\x01echo \"<<\x05>>\" #\n")  # C-a, echo, C-e: the line becomes an echo of itself
    out = read_until(b">>\r\n")
    got = out[out.rfind("<<") + 2:out.rfind(">>")] if "<<" in out else out
    if got != want:
        print(f"FAIL: {typed!r}<Tab> gives {got!r}, want {want!r}")
        failures += 1
os.write(fd, b"exit\n")
os.waitpid(pid, 0)
if failures:
    print(f"{failures} failed")
    sys.exit(1)
print("bash completion, interactive: all cases passed")
