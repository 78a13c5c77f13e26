"""The base protocol and the lifecycle: frames, malformed messages, error codes, exit statuses."""

import json
import subprocess
import unittest

from client import SERVER, Client, frame

URI = "file:///g.ebnf"


class CommandLine(unittest.TestCase):
    def run_server(self, *args):
        return subprocess.run([SERVER, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=20)

    def test_help_and_version(self):
        for word, first in (("--help", b"synlint-lsp 1.4 - EBNF language server\nUsage: synlint-lsp {OPTION}\n"),
                            ("--version", b"synlint-lsp 1.4 - EBNF language server\n")):
            r = self.run_server(word)
            self.assertEqual(r.returncode, 0)
            self.assertTrue(r.stdout.startswith(first), r.stdout)
            self.assertEqual(r.stderr, b"")

    def test_usage_errors(self):
        for args, err in ((["--bogus"], b"ERROR: unknown option --bogus\n"),
                          (["--start"], b"ERROR: --start needs a name\n"),
                          (["--debounce", "x"], b"ERROR: invalid --debounce x\n")):
            r = self.run_server(*args)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (1, b"", err))


class Lifecycle(unittest.TestCase):
    def test_shutdown_then_exit_is_status_0(self):
        with Client() as c:
            caps = c.init_result["capabilities"]
            for cap in ("hoverProvider", "definitionProvider", "referencesProvider", "documentHighlightProvider",
                        "renameProvider", "documentSymbolProvider", "completionProvider", "codeActionProvider",
                        "semanticTokensProvider"):
                self.assertIn(cap, caps)
            self.assertEqual(caps["renameProvider"], {"prepareProvider": True})
            self.assertEqual(c.init_result["serverInfo"]["name"], "synlint-lsp")
            self.assertEqual(c.shutdown(), 0)

    def test_exit_without_shutdown_is_status_1(self):
        with Client() as c:
            c.notify("exit")
            self.assertEqual(c.proc.wait(timeout=20), 1)

    def test_end_of_input_is_status_1(self):
        with Client() as c:
            c.open(URI, "a = b ;\nb = \"x\" ;\n")
            c.proc.stdin.close()
            self.assertEqual(c.proc.wait(timeout=20), 1)

    def test_requests_before_initialize_and_after_shutdown(self):
        with Client(initialize=False) as c:
            self.assertEqual(c.call("textDocument/hover", c.at(URI, 0, 0))["error"]["code"], -32002)
            c.request("initialize", {"capabilities": {}})
            self.assertEqual(c.call("initialize", {"capabilities": {}})["error"]["code"], -32600)
            c.request("shutdown")
            self.assertEqual(c.call("textDocument/hover", c.at(URI, 0, 0))["error"]["code"], -32600)
            c.notify("exit")
            self.assertEqual(c.proc.wait(timeout=20), 0)


class Malformed(unittest.TestCase):
    def error_for(self, c, raw):
        c.send_raw(raw)
        m = c.receive()
        self.assertIn("error", m, m)
        return m

    def test_error_responses(self):
        cases = [
            # bytes sent, error code, id of the response
            (frame("{not json"), -32700, None),
            (frame(b'{"jsonrpc":"2.0","id":5,"method":"x\xff"}'), -32700, None),  # invalid UTF-8
            (frame("[1, 2]"), -32600, None),
            (frame("42"), -32600, None),
            (frame({"id": 6, "method": "shutdown"}), -32600, 6),  # no jsonrpc
            (frame({"jsonrpc": "1.0", "id": 7, "method": "shutdown"}), -32600, 7),
            (frame({"jsonrpc": "2.0", "id": 8}), -32600, 8),  # neither request nor notification
            (frame({"jsonrpc": "2.0", "id": 9, "method": 3}), -32600, 9),
            (frame({"jsonrpc": "2.0", "id": [1], "method": "shutdown"}), -32600, None),
            (frame({"jsonrpc": "2.0", "id": 10, "method": "textDocument/nonsense", "params": {}}), -32601, 10),
            (frame({"jsonrpc": "2.0", "id": 11, "method": "textDocument/hover", "params": "x"}), -32602, 11),
            (frame({"jsonrpc": "2.0", "id": 12, "method": "textDocument/hover", "params": {"textDocument": {}}}), -32602, 12),
            (frame({"jsonrpc": "2.0", "id": 13, "method": "textDocument/hover",
                    "params": {"textDocument": {"uri": URI}, "position": {"line": "x", "character": 0}}}), -32602, 13),
            (frame({"jsonrpc": "2.0", "id": 14, "method": "textDocument/hover",
                    "params": {"textDocument": {"uri": "file:///not-open.ebnf"}, "position": {"line": 0, "character": 0}}}), -32803, 14),
            (b"Content-Type: application/json\r\n\r\n", -32700, None),  # no Content-Length
            (b"Content-Length: twelve\r\n\r\n", -32700, None),
            (b"no colon here\r\n\r\n", -32700, None),
        ]
        with Client() as c:
            c.open(URI, "a = \"x\" ;\n")
            for raw, code, id in cases:
                with self.subTest(raw=raw):
                    m = self.error_for(c, raw)
                    self.assertEqual((m["error"]["code"], m["id"]), (code, id))
            # still answering, and an unknown notification gets no answer at all
            c.notify("$/unknownNotification", {"x": 1})
            c.notify("textDocument/didChange", {"nonsense": True})
            c.notify("textDocument/didChange", {"textDocument": {"uri": "file:///not-open.ebnf", "version": 2},
                                                "contentChanges": [{"text": "x"}]})
            self.assertIsNone(c.request("textDocument/hover", c.at(URI, 0, 6)))
            self.assertEqual(c.shutdown(), 0)

    def test_frames_split_joined_and_with_bare_line_feeds(self):
        with Client() as c:
            body = json.dumps({"jsonrpc": "2.0", "id": 50, "method": "textDocument/documentSymbol",
                               "params": {"textDocument": {"uri": URI}}}).encode()
            c.open(URI, "a = \"x\" ;\n")
            data = b"content-length: %d\n\n" % len(body) + body
            for k in range(len(data)):  # byte by byte
                c.send_raw(data[k:k + 1])
            self.assertEqual(c.response(50)["result"][0]["name"], "a")
            two = frame({"jsonrpc": "2.0", "id": 51, "method": "shutdown"}) + frame({"jsonrpc": "2.0", "method": "exit"})
            c.send_raw(two)
            self.assertIsNone(c.response(51)["result"])
            self.assertEqual(c.proc.wait(timeout=20), 0)

    def test_oversized_frame_is_skipped(self):
        with Client() as c:
            c.send_raw(b"Content-Length: 300000000\r\n\r\n" + b"x" * 1000)
            self.assertEqual(c.receive()["error"]["code"], -32700)
            c.proc.stdin.close()
            self.assertEqual(c.proc.wait(timeout=20), 1)


if __name__ == "__main__":
    unittest.main()
