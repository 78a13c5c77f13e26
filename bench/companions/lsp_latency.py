#!/usr/bin/env python3
"""Latency of synlint-lsp: from a didChange of a whole grammar to its publishDiagnostics.

  lsp_latency.py SERVER GRAMMAR CHANGES [SERVER OPTION...]

Opens GRAMMAR, then sends CHANGES full-text changes one at a time (the text alternates
between the grammar and the grammar with one more comment line), each after the previous
one's diagnostics, and prints the median, the 90th percentile and the slowest in ms, from
the change's first byte written to the notification's last byte read, and the number of
diagnostics.
"""

import json
import os
import selectors
import statistics
import subprocess
import sys
import time


def main():
    server, grammar, changes, *options = sys.argv[1:]
    with open(grammar, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read().encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    p = subprocess.Popen([server, *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    sel = selectors.DefaultSelector()
    sel.register(p.stdout, selectors.EVENT_READ)
    buf = b""

    def encode(m):
        body = json.dumps(m).encode()
        return b"Content-Length: %d\r\n\r\n" % len(body) + body

    def send(m):
        p.stdin.write(m if isinstance(m, bytes) else encode(m))
        p.stdin.flush()

    arrived = 0.0

    def receive():
        """The next message, and when its last byte arrived in arrived."""
        nonlocal buf, arrived
        chunks, size, need = [buf], len(buf), None
        while True:
            if need is None:
                joined = b"".join(chunks)
                chunks = [joined]
                head, sep, _ = joined.partition(b"\r\n\r\n")
                if sep:
                    need = len(head) + 4 + int(head.split(b":")[1])
            if need is not None and size >= need:
                arrived = time.perf_counter()
                joined = b"".join(chunks)
                buf = joined[need:]
                return json.loads(joined[joined.index(b"\r\n\r\n") + 4:need])
            sel.select(60)
            chunk = os.read(p.stdout.fileno(), 1 << 20)
            if not chunk:
                raise SystemExit("the server ended")
            chunks.append(chunk)
            size += len(chunk)

    def diagnostics(version):
        while True:
            m = receive()
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"].get("version") == version:
                return m["params"]["diagnostics"]

    uri = "file:///bench.ebnf"
    send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
    receive()
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "ebnf", "version": 1, "text": text}}})
    count = len(diagnostics(1))
    times = []
    for version in range(2, 2 + int(changes)):
        body = text + ("# edited\n" if version % 2 else "")
        message = encode({"jsonrpc": "2.0", "method": "textDocument/didChange",
                          "params": {"textDocument": {"uri": uri, "version": version}, "contentChanges": [{"text": body}]}})
        t0 = time.perf_counter()
        send(message)
        diagnostics(version)
        times.append((arrived - t0) * 1000)
    send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    receive()
    send({"jsonrpc": "2.0", "method": "exit"})
    p.wait(timeout=20)
    times.sort()
    p90 = times[min(len(times) - 1, int(len(times) * 0.9))]
    print("%.1f %.1f %.1f %d" % (statistics.median(times), p90, times[-1], count))


if __name__ == "__main__":
    main()
