"""A scripted JSON-RPC client of synlint-lsp for the tests: frames, requests, notifications."""

import json
import os
import selectors
import subprocess
import time

SERVER = os.environ.get("SYNLINT_LSP", "synlint-lsp")
SOURCE_DIR = os.environ.get("SYNLINT_SOURCE_DIR", ".")


def frame(body):
    if isinstance(body, (dict, list)):
        body = json.dumps(body).encode()
    elif isinstance(body, str):
        body = body.encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Client:
    def __init__(self, *args, initialize=True):
        self.proc = subprocess.Popen([SERVER, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""
        self.next_id = 1
        self.notifications = []
        self.sel = selectors.DefaultSelector()
        self.sel.register(self.proc.stdout, selectors.EVENT_READ)
        if initialize:
            self.init_result = self.request("initialize", {"processId": None, "rootUri": None, "capabilities": {}})
            self.notify("initialized", {})

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        self.send_raw(frame(message))

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def receive(self, timeout=20):
        """The next message from the server, or None at the end of its output."""
        deadline = time.monotonic() + timeout
        chunks, size, need, body = [self.buffer], len(self.buffer), None, 0
        while True:
            if need is None:
                joined = b"".join(chunks)
                chunks = [joined]
                head, sep, _ = joined.partition(b"\r\n\r\n")
                if sep:
                    length = None
                    for line in head.split(b"\r\n"):
                        name, _, value = line.partition(b":")
                        if name.strip().lower() == b"content-length":
                            length = int(value)
                    assert length is not None, head
                    body = len(head) + 4
                    need = body + length
            if need is not None and size >= need:
                joined = b"".join(chunks)
                self.buffer = joined[need:]
                return json.loads(joined[body:need])
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no message from the server")
            if not self.sel.select(left):
                continue
            chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
            if not chunk:
                return None
            chunks.append(chunk)
            size += len(chunk)

    def response(self, id, timeout=20):
        while True:
            m = self.receive(timeout)
            assert m is not None, "the server ended"
            if "method" in m and "id" not in m:
                self.notifications.append(m)
                continue
            assert m.get("id") == id, m
            return m

    def call(self, method, params=None):
        """The whole response to a request."""
        i = self.next_id
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": i, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return self.response(i)

    def request(self, method, params=None):
        m = self.call(method, params)
        assert "error" not in m, m
        return m["result"]

    def diagnostics(self, uri, version=None, timeout=20):
        """The next publishDiagnostics for uri (of that version, when given)."""
        deadline = time.monotonic() + timeout
        while True:
            for k, m in enumerate(self.notifications):
                if m["method"] == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                    if version is None or m["params"].get("version") == version:
                        # this one and the older ones of the document go; the others' stay
                        self.notifications = [n for j, n in enumerate(self.notifications) if j > k or not (
                            n["method"] == "textDocument/publishDiagnostics" and n["params"]["uri"] == uri)]
                        diags = m["params"]["diagnostics"]
                        # a fault of the check process (under the sanitizers, say) is never a result
                        for d in diags:
                            assert not d["message"].startswith("the check ended abnormally"), d
                        return diags
            m = self.receive(max(0.01, deadline - time.monotonic()))
            assert m is not None, "the server ended"
            self.notifications.append(m)

    def open(self, uri, text, version=1):
        self.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "ebnf", "version": version, "text": text}})
        return self.diagnostics(uri, version)

    def change(self, uri, text, version):
        self.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version}, "contentChanges": [{"text": text}]})

    def at(self, uri, line, character, **extra):
        return {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}, **extra}

    def shutdown(self):
        self.request("shutdown")
        self.notify("exit")
        return self.proc.wait(timeout=20)


def utf16_len(s):
    return len(s.encode("utf-16-le")) // 2


def apply_edits(text, edits):
    """Text edits with UTF-16 positions applied, last first, as an editor does."""
    lines = text.split("\n")

    def offset(pos):
        line = pos["line"]
        if line >= len(lines):
            return len(text)
        start = sum(len(l) + 1 for l in lines[:line])
        units, chars = 0, 0
        for ch in lines[line]:
            if units >= pos["character"]:
                break
            units += utf16_len(ch)
            chars += 1
        return start + chars

    spans = sorted(((offset(e["range"]["start"]), offset(e["range"]["end"]), e["newText"]) for e in edits), reverse=True)
    for start, end, new in spans:
        text = text[:start] + new + text[end:]
    return text
