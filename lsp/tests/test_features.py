"""Every capability on small grammars, through the protocol."""

import os
import subprocess
import tempfile
import unittest

from client import SOURCE_DIR, Client, apply_edits, frame

URI = "file:///g.ebnf"

CALC = """# a calculator
expr = term { "+" term } ;
term = factor { "*" factor } ;
factor = digit { digit } | "(" expr ")" | ident ;
digit = "0".."9" ;   # digit in a comment
"""


def read_example(name):
    with open(os.path.join(SOURCE_DIR, "examples", name), encoding="utf-8") as f:
        return f.read()


def span(d):
    r = d["range"]
    return (r["start"]["line"], r["start"]["character"], r["end"]["character"])


class Diagnostics(unittest.TestCase):
    def test_foreign_habits_each_at_its_symbol(self):
        with Client() as c:
            diags = c.open(URI, read_example("foreign.ebnf"))
            syntax = [(span(d), d["severity"], d["message"].split(" --")[0]) for d in diags if d["code"] == "syntax"]
            self.assertEqual(syntax, [
                ((12, 5, 8), 2, "invalid `::=' symbol"),
                ((13, 34, 35), 2, "invalid rule terminator `.'"),
                ((15, 7, 10), 1, "unexpected character `''"),
                ((20, 0, 8), 2, "invalid identifier syntax `<SOME ID>'"),
                ((22, 18, 19), 2, "guessed usage of the syntax style <ID> for IDs and STRING for literal strings"),
                ((23, 0, 0), 1, "unexpected symbol"),
            ])
            for d in diags:
                self.assertEqual(d["source"], "synlint")

    def test_findings_of_the_analyses(self):
        text = ('start = expr ;\n'
                'expr = expr "+" term | term ;\n'
                'term = { [ "x" ] } | termm ;\n'
                'lonely = "y" ;\n')
        with Client() as c:
            diags = c.open(URI, text)
            found = {(d["code"], span(d), d["severity"]) for d in diags}
            for want in [("left-recursion", (1, 0, 4), 2), ("nullable-repetition", (2, 7, 8), 2),
                         ("unused-rule", (3, 0, 6), 2), ("undefined-name", (2, 21, 26), 1)]:
                self.assertIn(want, found)
            message = [d["message"] for d in diags if d["code"] == "undefined-name"][0]
            self.assertEqual(message, "name `termm' is not defined -- did you mean `term'?")
            h = c.request("textDocument/hover", c.at(URI, 1, 1))["contents"]["value"]
            self.assertTrue(h.endswith("Nullable: yes. FIRST: `\"+\"`, `\"x\"`."), h)
            actions = c.request("textDocument/codeAction", {"textDocument": {"uri": URI}, "range": {
                "start": {"line": 2, "character": 21}, "end": {"line": 2, "character": 21}}, "context": {"diagnostics": []}})
            self.assertEqual([a["title"] for a in actions], ["Replace `termm` with `term`", "Define `termm`"])
            self.assertEqual(actions[0]["diagnostics"][0]["code"], "undefined-name")
            self.assertEqual(apply_edits(text, actions[0]["edit"]["changes"][URI]), text.replace("termm", "term"))

    def test_options_reach_the_analyses(self):
        with Client("--start", "nowhere") as c:
            self.assertEqual([(d["code"], d["message"]) for d in c.open(URI, "a = \"x\" ;\n")],
                             [("start-rule", "start rule `nowhere' is not defined")])
        with Client("--extern-upper") as c:
            self.assertEqual(c.open(URI, "a = NUMBER ;\n"), [])

    def test_missing_semicolon_on_the_line_the_check_names(self):
        with Client() as c:
            diags = c.open(URI, "a = b\nb = \"x\" ;\n")
            self.assertEqual([(span(d), d["message"].split(" --")[0]) for d in diags if d["code"] == "syntax"][:1],
                             [((1, 2, 3), "unexpected symbol")])

    def test_fatal_is_a_diagnostic_and_the_server_goes_on(self):
        with Client() as c:
            diags = c.open(URI, "a = \"x\" ;\nb = \"\\q\" ;\n")
            self.assertEqual([(span(d), d["severity"], d["message"]) for d in diags],
                             [((1, 4, 7), 1, "invalid escape sequence \"\\q\"")])
            c.change(URI, "a = \"x\" ;\na = \"y\" ;\n", 2)
            self.assertEqual([d["message"] for d in c.diagnostics(URI, 2)], ["id `a' already defined in line 1"])
            c.change(URI, "a = \"x\" ;\n", 3)
            self.assertEqual([d for d in c.diagnostics(URI, 3) if d["code"] == "syntax"], [])

    def test_empty_and_blank_texts(self):
        with Client() as c:
            self.assertEqual(c.open(URI, ""), [])
            for version, text in enumerate(["\n\n", "# only a comment", "   "], 2):
                c.change(URI, text, version)
                self.assertEqual(c.diagnostics(URI, version), [])
            self.assertEqual(c.request("textDocument/semanticTokens/full", {"textDocument": {"uri": URI}})["data"], [])
            self.assertEqual(c.request("textDocument/documentSymbol", {"textDocument": {"uri": URI}}), [])

    def test_invalid_utf8_in_a_message_is_escaped(self):
        with Client() as c:
            diags = c.open(URI, "a = \u00e9 ;\n")
            self.assertEqual(diags[0]["message"], "unexpected character `\\xC3' -- trying to continue anyway")
            self.assertEqual(span(diags[0]), (0, 4, 5))

    def test_positions_count_utf16_code_units(self):
        with Client() as c:
            c.open(URI, "a = \"\U0001F600\u00e9\" b ;\nb = \"x\" ;\n")
            h = c.request("textDocument/hover", c.at(URI, 0, 10))
            self.assertEqual(h["range"], {"start": {"line": 0, "character": 10}, "end": {"line": 0, "character": 11}})
            # incremental change with UTF-16 positions: rename b to bb after the emoji
            c.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2}, "contentChanges": [
                {"range": {"start": {"line": 0, "character": 10}, "end": {"line": 0, "character": 11}}, "text": "bb"},
                {"range": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 1}}, "text": "bb"}]})
            self.assertEqual([d for d in c.diagnostics(URI, 2) if d["code"] == "syntax"], [])
            syms = c.request("textDocument/documentSymbol", {"textDocument": {"uri": URI}})
            self.assertEqual([s["name"] for s in syms], ["a", "bb"])

    def test_a_burst_of_changes_gives_one_check(self):
        with Client() as c:
            c.open(URI, "a = \"x\" ;\n")
            burst = b""
            for v in range(2, 22):  # in one write: no debounce interval passes between them
                burst += frame({"jsonrpc": "2.0", "method": "textDocument/didChange",
                                "params": {"textDocument": {"uri": URI, "version": v},
                                           "contentChanges": [{"text": "a = \"x\" ;\n" * v}]}})
            c.send_raw(burst)
            diags = c.diagnostics(URI)
            self.assertEqual(diags[0]["message"], "id `a' already defined in line 1")
            # the one result is that of the last version; no other arrives
            c.request("textDocument/documentSymbol", {"textDocument": {"uri": URI}})
            published = [m for m in c.notifications if m["method"] == "textDocument/publishDiagnostics"]
            self.assertEqual(published, [])

    def test_many_documents_at_once(self):
        with Client() as c:
            uris = ["file:///g%d.ebnf" % k for k in range(10)]
            batch = b"".join(frame({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
                "uri": u, "languageId": "ebnf", "version": 1, "text": "a%d = b ;\n" % k}}}) for k, u in enumerate(uris))
            c.send_raw(batch)
            for u in uris:
                self.assertEqual([d["message"] for d in c.diagnostics(u, 1)], ["name `b' is not defined"])

    def test_close_clears_and_forgets(self):
        with Client() as c:
            c.open(URI, "a = b\n")
            c.notify("textDocument/didClose", {"textDocument": {"uri": URI}})
            self.assertEqual(c.diagnostics(URI), [])
            self.assertEqual(c.call("textDocument/hover", c.at(URI, 0, 0))["error"]["code"], -32803)


class Navigation(unittest.TestCase):
    def setUp(self):
        self.c = Client()
        self.c.open(URI, CALC)

    def tearDown(self):
        self.c.close()

    def test_hover(self):
        h = self.c.request("textDocument/hover", self.c.at(URI, 2, 10))
        value = h["contents"]["value"]
        self.assertTrue(value.startswith("```ebnf\nfactor =  digit { digit } | \"(\" expr \")\" | ident ;\n```\n\n"
                                         "Defined in line 4, used 2 times."), value)
        self.assertEqual(h["range"]["start"], {"line": 2, "character": 7})
        undefined = self.c.request("textDocument/hover", self.c.at(URI, 3, 44))["contents"]["value"]
        self.assertEqual(undefined, "`ident` is not defined, used 1 time.")
        self.assertIsNone(self.c.request("textDocument/hover", self.c.at(URI, 1, 16)))  # a literal

    def test_definition_references_highlight(self):
        d = self.c.request("textDocument/definition", self.c.at(URI, 3, 10))
        self.assertEqual((d["uri"], d["range"]["start"]), (URI, {"line": 4, "character": 0}))
        refs = self.c.request("textDocument/references", self.c.at(URI, 4, 2, context={"includeDeclaration": True}))
        self.assertEqual([r["range"]["start"]["line"] for r in refs], [3, 3, 4])
        refs = self.c.request("textDocument/references", self.c.at(URI, 4, 2, context={"includeDeclaration": False}))
        self.assertEqual(len(refs), 2)
        hl = self.c.request("textDocument/documentHighlight", self.c.at(URI, 1, 0))
        self.assertEqual([(h["range"]["start"]["line"], h["kind"]) for h in hl], [(1, 3), (3, 2)])
        self.assertIsNone(self.c.request("textDocument/definition", self.c.at(URI, 3, 44)))  # undefined

    def test_rename(self):
        self.assertEqual(self.c.request("textDocument/prepareRename", self.c.at(URI, 4, 1)),
                         {"range": {"start": {"line": 4, "character": 0}, "end": {"line": 4, "character": 5}}, "placeholder": "digit"})
        self.assertIsNone(self.c.request("textDocument/prepareRename", self.c.at(URI, 4, 10)))
        edit = self.c.request("textDocument/rename", self.c.at(URI, 4, 1, newName="cipher"))
        renamed = apply_edits(CALC, edit["changes"][URI])
        self.assertEqual(renamed, CALC.replace("digit {", "cipher {").replace("{ digit }", "{ cipher }")
                         .replace("digit =", "cipher ="))
        self.assertIn("# digit in a comment", renamed)
        for name, why in (("2x", "is not a name"), ("a-b", "is not a name"), ("", "is not a name"), ("term", "already defined in line 3")):
            m = self.c.call("textDocument/rename", self.c.at(URI, 4, 1, newName=name))
            self.assertEqual(m["error"]["code"], -32803)
            self.assertIn(why, m["error"]["message"])

    def test_rename_keeps_the_angle_style(self):
        text = "<a rule> ::= <b> \"x\" ;\n<b> ::= word ;\n"
        self.c.open("file:///angle.ebnf", text)
        edit = self.c.request("textDocument/rename", self.c.at("file:///angle.ebnf", 1, 1, newName="bee"))
        self.assertEqual(apply_edits(text, edit["changes"]["file:///angle.ebnf"]), "<a rule> ::= <bee> \"x\" ;\n<bee> ::= word ;\n")

    def test_document_symbols(self):
        syms = self.c.request("textDocument/documentSymbol", {"textDocument": {"uri": URI}})
        self.assertEqual([(s["name"], s["kind"], s["range"]["start"]["line"], s["range"]["end"]["character"]) for s in syms],
                         [("expr", 12, 1, 26), ("term", 12, 2, 30), ("factor", 12, 3, 49), ("digit", 12, 4, 18)])
        self.assertEqual(syms[0]["selectionRange"]["end"], {"line": 1, "character": 4})

    def test_completion(self):
        items = self.c.request("textDocument/completion", self.c.at(URI, 3, 18))["items"]  # after "factor = d"
        self.assertEqual([i["label"] for i in items], ["digit"])
        self.assertEqual(items[0]["detail"], "digit =  \"0\"..\"9\" ;")
        items = self.c.request("textDocument/completion", self.c.at(URI, 5, 0))["items"]
        self.assertEqual(sorted(i["label"] for i in items), ["digit", "expr", "factor", "term"])

    def test_semantic_tokens(self):
        legend = self.c.init_result["capabilities"]["semanticTokensProvider"]["legend"]
        data = self.c.request("textDocument/semanticTokens/full", {"textDocument": {"uri": URI}})["data"]
        line = col = 0
        seen = []
        for k in range(0, len(data), 5):
            dl, dc, n, t, mods = data[k:k + 5]
            line, col = line + dl, (col + dc if dl == 0 else dc)
            names = [m for b, m in enumerate(legend["tokenModifiers"]) if mods >> b & 1]
            seen.append((line, col, n, legend["tokenTypes"][t], names))
        self.assertEqual(seen[:4], [(0, 0, 14, "comment", []), (1, 0, 4, "function", ["declaration", "definition"]),
                                    (1, 7, 4, "function", []), (1, 14, 3, "string", [])])
        self.assertIn((3, 42, 5, "variable", []), seen)  # ident, undefined
        self.assertEqual(seen[-1], (4, 21, 20, "comment", []))
        # each kind of token its own pair of type and modifiers
        pairs = {(t, tuple(m)) for _, _, _, t, m in seen}
        self.assertEqual(len(pairs), 5)


class Code_actions(unittest.TestCase):
    def actions(self, c, uri, text, line=0, end_line=10**6):
        return c.request("textDocument/codeAction", {"textDocument": {"uri": uri}, "range": {
            "start": {"line": line, "character": 0}, "end": {"line": end_line, "character": 1000}}, "context": {"diagnostics": []}})

    def fix_all(self, text, left=None):
        """Applies the first quick fix offered for the whole text until none is left; then the
        diagnostics are those of left (codes), none when it is not given."""
        with Client() as c:
            diags = c.open(URI, text)
            titles = []
            for version in range(2, 40):
                actions = self.actions(c, URI, text)
                if not actions:
                    self.assertEqual([d["code"] for d in diags], left or [], text)
                    return text, titles
                titles.append(actions[0]["title"])
                text = apply_edits(text, actions[0]["edit"]["changes"][URI])
                c.change(URI, text, version)
                diags = c.diagnostics(URI, version)
            self.fail("the quick fixes do not come to an end: %s" % titles)

    def synlint(self, text, *options):
        with tempfile.NamedTemporaryFile("w", suffix=".ebnf", delete=False) as f:
            f.write(text)
        try:
            return subprocess.run([os.environ["SYNLINT"], *options, f.name], capture_output=True, text=True, timeout=20)
        finally:
            os.unlink(f.name)

    def test_foreign_grammar_fixed_checks_without_a_warning(self):
        fixed, titles = self.fix_all(read_example("foreign.ebnf"))
        self.assertEqual(titles[:4], ["Replace every `::=` and `:=` with `=`", "Replace every rule terminator `.` with `;`",
                                      "Write every `<SOME ID>` as `SOME_ID` and every bare word as a quoted literal",
                                      "Quote '+' as \"+\""])
        r = self.synlint(fixed, "--report")
        self.assertEqual((r.returncode, r.stdout), (0, "IDs report:\nlist: defined in line 13, NOT USED\n"), fixed)
        self.assertIn('<string char> ::= a | b | c'.replace("<string char> ::=", "string_char =").replace("a | b | c", '"a" | "b" | "c";'), fixed)
        self.assertIn('boolean = "boolean" ;\n', fixed)

    def test_angle_fix_keeps_the_meaning(self):
        text = "<top> ::= <a b> word ;\n<a b> ::= \"x\" | other ;\n"
        with Client() as c:
            c.open(URI, text)
            action = [a for a in self.actions(c, URI, text) if a["title"].startswith("Write every")][0]
            after = apply_edits(text, action["edit"]["changes"][URI])
            self.assertEqual(after, "<top> ::= <a b> word ;\n<a b> ::= \"x\" | other ;\n"
                             .replace("<top>", "top").replace("<a b>", "a_b").replace("word", "\"word\"").replace("other", "\"other\""))
            # the same rules as read
            printed = [[l for l in self.synlint(t, "--print-text").stdout.splitlines() if ": Warning: " not in l]
                       for t in (text, after)]
            self.assertEqual(printed[0], printed[1])

    def test_missing_semicolon_before_the_next_rule(self):
        fixed, titles = self.fix_all("a = b\nb = \"x\" ;\n")
        self.assertEqual((fixed, titles), ("a = b;\nb = \"x\" ;\n", ["Insert the missing `;`"]))

    def test_actions_only_where_asked(self):
        text = "a ::= b ;\nb = \"x\" ;\nc = d ;\n"
        with Client() as c:
            c.open(URI, text)
            self.assertEqual([a["title"] for a in self.actions(c, URI, text, 1, 1)], [])
            self.assertEqual([a["title"] for a in self.actions(c, URI, text, 0, 0)], ["Replace every `::=` and `:=` with `=`"])
            self.assertEqual([a["title"] for a in self.actions(c, URI, text, 2, 2)], ["Define `d`"])


if __name__ == "__main__":
    unittest.main()
