#!/usr/bin/env python3
"""Generate large grammars in synlint's own notation for the benchmark.

Every grammar is consistent: each name is defined by exactly one rule and every
rule but the first is referenced at least once, so synlint reports nothing but
the unused start rule. The output is a function of the arguments alone (fixed
seed), so the same command writes the same bytes on every run.

  gen_grammar.py SIZE OUT                         mixed realistic grammar of SIZE bytes
  gen_grammar.py --shape html-literals SIZE OUT   literals full of "&" and "<"
  gen_grammar.py --shape nesting SIZE OUT         every rule nested --depth levels deep
  gen_grammar.py --shape refs-line OUT            one line of --refs references
  gen_grammar.py --shape long-ident OUT           one name of --ident-length bytes
  gen_grammar.py --no-comments SIZE OUT           the mixed grammar without comment lines
  gen_grammar.py --to-go IN OUT                   IN's rules in Go's EBNF notation (ebnflint)

SIZE takes a K, M or G suffix (powers of 1024): 1M is 1048576 bytes.
"""

import argparse
import random
import re
import sys

MAX_NESTING = 1000  # synlint stops with a FATAL one level deeper

WORDS = (
    "expression term factor statement block declaration definition identifier literal "
    "number string char digit letter type param argument list item element operator "
    "unary binary primary postfix prefix assignment condition loop body header clause "
    "case label field member record array index pointer reference module import export "
    "package class interface method function procedure result value name path qualified "
    "simple compound selector designator constant variable scope section entry guard "
    "pattern match range bound limit size width format escape sequence choice option "
    "repeat group comment space newline token keyword symbol set map tuple lambda "
    "closure generic template attribute annotation directive pragma macro include "
    "target source input output stream buffer channel signal event handler action "
    "rule production alternative terminal start end tail head init update test"
).split()

KEYWORDS = (
    "if then else elsif end while do for repeat until begin return module import const "
    "type var procedure case of record array pointer to nil true false and or not div "
    "mod in is loop exit with by select when goto"
).split()

OPERATORS = [
    "+", "-", "*", "/", "=", "#", "<", ">", "<=", ">=", "==", "!=", "&", "&&", "|",
    "||", "^", "~", "!", "?", ":", ":=", "::", ";", ",", ".", "..", "...", "->", "=>",
    "<<", ">>", "(", ")", "[", "]", "{", "}", "'", "`", "@", "$", "%", "+=", "-=",
]

# Written exactly as they appear between the quotes; synlint keeps escapes undecoded.
ESCAPED = [
    "\\n", "\\t", "\\r", "\\\\", "\\\"", "\\a", "\\b", "\\x00", "\\x1B", "\\x7F",
    "\\xFF", "\\r\\n", "\\\"\\\"", "\\x41\\x42", "\\x0a", "\\\\n", "\\t\\t",
]

MIXED = [
    "end if", "#include", "#define", "0x", "<?xml", "-->", "<!--", "\u00ab", "\u00bb",
    "\u2192", "\u00e9t\u00e9", "\\\"quoted\\\"", "C:\\\\", "a b", "# not a comment",
    "{ not a group }", "( x )", "[", "..",
]

RANGES = [
    ("a", "z"), ("A", "Z"), ("0", "9"), ("a", "f"), ("A", "F"), ("0", "7"),
    ("\\x00", "\\x1F"), ("\\x20", "\\x7E"), ("\\x80", "\\xFF"), ("\u03b1", "\u03c9"),
]

HTML_PIECES = [
    "&", "<", ">", "&amp;", "&lt;", "&gt;", "<br>", "</", "<!--", "&&", "<<=", "<b>",
    "&#60;", "<&>", "a", "x", "1", " ", "&nbsp;", "<<", "&=",
]

COMMENT_WORDS = WORDS + [
    "see", "the", "a", "of", "is", "may", "must", "not", "be", "empty", "TODO:", "NOTE:",
    "e.g.", "\"x\"", "{", "}", "(", ")", "|", ";", "=", "--", "section", "3.2", "only",
]


def parse_size(text):
    factors = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    t = text.strip().upper().removesuffix("B")
    mult = factors.get(t[-1:], 1) if t else 1
    digits = t[:-1] if t[-1:] in factors else t
    try:
        value = int(float(digits) * mult)
    except ValueError:
        raise argparse.ArgumentTypeError(f"bad size {text!r}; use e.g. 1M, 500K, 1048576")
    if value <= 0:
        raise argparse.ArgumentTypeError(f"size must be positive: {text!r}")
    return value


class Writer:
    """Counts bytes as they go out, so the generator can aim at a size."""

    def __init__(self, path):
        self.f = open(path, "wb")
        self.size = 0

    def write(self, text):
        data = text.encode("utf-8")
        self.f.write(data)
        self.size += len(data)

    def close(self):
        self.f.close()


class Names:
    """Distinct, realistic-looking identifiers in three common styles."""

    def __init__(self, rng):
        self.rng = rng
        self.taken = set()
        self.suffix = {}

    def make(self):
        rng = self.rng
        words = [rng.choice(WORDS) for _ in range(rng.choices((1, 2, 3), (25, 55, 20))[0])]
        style = rng.random()
        if style < 0.6:
            base = "_".join(words)
        elif style < 0.85:
            base = "".join(w.capitalize() for w in words)
        else:
            base = "_".join(words).upper()
        name = base
        while name in self.taken:  # words hold no digits, so suffixed names never meet a base
            n = self.suffix.get(base, 1) + 1
            self.suffix[base] = n
            name = f"{base}_{n}"
        self.taken.add(name)
        return name


def wrap(tokens, first, indent, width):
    """Joins tokens with blanks into lines no wider than width (tokens are never split)."""
    lines, line = [], first
    for tok in tokens:
        if not line.strip():
            line += tok
        elif len(line) + 1 + len(tok) > width:
            lines.append(line)
            line = indent + tok
        else:
            line += " " + tok
    lines.append(line)
    return lines


def comment_line(rng, width):
    text = "#"
    while len(text) < width:
        text += " " + rng.choice(COMMENT_WORDS)
    return text


class MixedGrammar:
    """A realistic grammar: rules reference mostly rules further down (top-down
    style), a few hub rules are referenced everywhere, and every rule gets at
    least one reference because each new name is introduced by a reference."""

    MAX_DEPTH = 4
    WINDOW = 48  # referenced names not yet defined, kept small so the tail is short

    def __init__(self, rng, out, target, html, comments=True):
        self.rng, self.out, self.target, self.html = rng, out, target, html
        self.comments = comments
        self.names = Names(rng)
        self.rule_names = [None, self.names.make()]  # index = rule number
        self.next_new = 2  # number of the next name no reference has introduced
        self.current = 1
        self.finishing = False
        self.window = self.WINDOW

    # -- references -------------------------------------------------------

    def fresh_ref(self):
        k = self.next_new
        self.next_new += 1
        self.rule_names.append(self.names.make())
        return self.rule_names[k]

    def ref(self):
        rng = self.rng
        pending = self.next_new - self.current - 1
        if not self.finishing and pending < self.window:
            p_fresh = 0.5 if pending * 4 < self.window else 0.15
            if self.current == 1 or rng.random() < p_fresh:  # the start rule names the top level
                return self.fresh_ref()
        hi = self.next_new  # names 2 .. hi-1 have been introduced; the start rule stays unreferenced
        r = rng.random()
        if r < 0.3:
            k = rng.randrange(2, min(hi, 40))
        elif r < 0.8:
            k = rng.randrange(max(2, hi - 200), hi)
        else:
            k = rng.randrange(2, hi)
        return self.rule_names[k]

    # -- expressions ------------------------------------------------------

    def literal(self):
        rng = self.rng
        if self.html:
            parts = rng.choices(HTML_PIECES, k=rng.randint(2, 12))
            if parts[0] == " ":
                parts[0] = "&"
            return '"' + "".join(parts) + '"'
        r = rng.random()
        if r < 0.35:
            text = rng.choice(KEYWORDS)
        elif r < 0.7:
            text = rng.choice(OPERATORS)
        elif r < 0.85:
            text = rng.choice(ESCAPED)
        elif r < 0.93:
            text = rng.choice(MIXED)
        else:
            text = rng.choice(WORDS)
        return '"' + text + '"'

    def range_(self):
        lo, hi = self.rng.choice(RANGES)
        return f'"{lo}".."{hi}"' if self.rng.random() < 0.7 else f'"{lo}" .. "{hi}"'

    def factor(self, depth, toks):
        rng = self.rng
        r = rng.random()
        p_ref = 0.3 if self.html else 0.5
        if depth >= self.MAX_DEPTH:
            r *= 0.81  # only leaves below the depth limit
        if r < p_ref:
            toks.append(self.ref())
        elif r < 0.77:
            toks.append(self.literal())
        elif r < 0.81:
            toks.append(self.range_())
        elif r < 0.86:
            toks.append("(")
            self.expression(depth + 1, toks, min_alts=2 if rng.random() < 0.7 else 1)
            toks.append(")")
        elif r < 0.93:
            toks.append("[")
            self.expression(depth + 1, toks)
            toks.append("]")
        else:
            toks.append("{")
            self.expression(depth + 1, toks)
            toks.append("}")

    def term(self, depth, toks):
        for _ in range(self.rng.choices((1, 2, 3, 4, 5, 6), (35, 30, 18, 9, 5, 3))[0]):
            self.factor(depth, toks)

    def alternatives(self, depth, min_alts=1):
        rng = self.rng
        if depth == 0:
            n = rng.choices(range(1, 9), (45, 20, 13, 8, 5, 4, 3, 2))[0]
        else:
            n = rng.choices(range(1, 5), (60, 25, 10, 5))[0]
        alts = []
        for _ in range(max(n, min_alts)):
            toks = []
            self.term(depth, toks)
            alts.append(toks)
        return alts

    def expression(self, depth, toks, min_alts=1):
        for i, alt in enumerate(self.alternatives(depth, min_alts)):
            if i:
                toks.append("|")
            toks.extend(alt)

    # -- rules ------------------------------------------------------------

    def rule_text(self):
        rng = self.rng
        name = self.rule_names[self.current]
        alts = self.alternatives(0)
        if not self.finishing and self.next_new <= self.current + 1:
            alts[-1].append(self.fresh_ref())  # keep the chain of pending rules alive
        width = rng.randint(60, 100)
        lines = []
        r = rng.random()
        if r < 0.12:
            lines.append(comment_line(rng, rng.randint(20, width - 10)))
        elif r < 0.14:
            lines += ["", "# " + "-" * 8 + " " + " ".join(rng.choices(WORDS, k=2)) + " " + "-" * 8]
        style = rng.random()
        if len(alts) >= 3 and style < 0.45:
            bar_indent = rng.choice(("    ", "  ", "\t"))
            if rng.random() < 0.5:
                lines.append(f"{name} =")
                lines += wrap(alts[0], bar_indent + "  ", bar_indent + "    ", width)
            else:
                lines += wrap(alts[0], f"{name} =", " " * (len(name) + 3), width)
                bar_indent = " " * (len(name) + 1)
            for alt in alts[1:]:
                lines += wrap(alt, bar_indent + "|", bar_indent + "    ", width)
            lines.append(bar_indent + ";")
        else:
            toks = []
            for i, alt in enumerate(alts):
                if i:
                    toks.append("|")
                toks.extend(alt)
            toks.append(";")
            indent = " " * (len(name) + 3) if style < 0.75 else rng.choice(("    ", "\t"))
            lines += wrap(toks, f"{name} =", indent, width)
        if rng.random() < 0.05:
            lines[-1] += "  " + comment_line(rng, rng.randint(10, 40))
        if not self.comments:
            lines = [line for line in lines if not line.startswith("#")]
            lines[-1] = lines[-1].split("  #")[0]
        return "\n".join(lines) + "\n"

    def generate(self):
        out, rng = self.out, self.rng
        if self.comments:
            out.write(f"# synlint benchmark grammar: {self.target} bytes, generated, do not edit\n\n")
        total_rule_bytes = 0
        while True:
            pending = self.next_new - self.current - 1
            if not self.finishing and self.current > 1:
                # narrow the window near the end, so that few rules are left to close
                avg = total_rule_bytes / (self.current - 1)
                room = self.target - out.size
                self.window = min(self.WINDOW, max(1, int(room / (3 * avg))))
                if out.size + (pending + 3) * avg * 1.5 + 4096 >= self.target:
                    self.finishing = True
            before = out.size
            out.write(self.rule_text())
            total_rule_bytes += out.size - before
            if self.finishing and self.current + 1 >= self.next_new:
                break
            self.current += 1
        if self.comments:
            pad_with_comments(rng, out, self.target)
        else:
            pad_with_blanks(out, self.target)


def pad_with_comments(rng, out, target):
    """Fills up to the exact target with comment lines (no-op once past it)."""
    left = target - out.size
    while left > 0:
        if left <= 2:
            text = "#\n" if left == 2 else "\n"
        else:
            n = min(left, rng.randint(40, 90))  # line length, newline included
            text = comment_line(rng, n)[: n - 1] + "\n"
        out.write(text)
        left -= len(text)


def pad_with_blanks(out, target):
    """Fills up to the exact target with empty lines, for the grammar without comments."""
    if target > out.size:
        out.write("\n" * (target - out.size))


# -- worst-case shapes ------------------------------------------------------


def short_name(k):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    s = ""
    while True:
        k, d = divmod(k, 36)
        s = digits[d] + s
        if k == 0:
            return "t" + s


def gen_refs_line(rng, out, refs):
    """One rule on one line referring refs times to a pool of defined names."""
    pool = [short_name(k) for k in range(min(4096, refs))]
    first = pool[:]
    rng.shuffle(first)
    out.write(f"# worst case: one line with {refs} references\n")
    out.write("start =")
    out.write(" " + " ".join(first))
    left = refs - len(first)
    while left > 0:
        n = min(left, 1 << 20)
        out.write(" " + " ".join(rng.choices(pool, k=n)))
        left -= n
    out.write(" ;\n")
    for name in pool:
        out.write(f'{name} = "{rng.choice(KEYWORDS)}" | "{rng.choice(OPERATORS)}" ;\n')


def gen_long_ident(out, length):
    """A name of length bytes, defined once and referred to once."""
    alphabet = "abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    name = (alphabet * (length // len(alphabet) + 1))[:length]
    out.write(f"# worst case: one identifier of {length} bytes\n")
    out.write('start = "(" ' + name + ' ")" ;\n')
    out.write(name + ' = "x" | "y" ;\n')


def gen_nesting(rng, out, target, depth):
    """Rules nested depth levels deep, each referring to the next one innermost."""
    names = Names(rng)
    leaves = [names.make() for _ in range(64)]
    opener = {"(": ")", "[": "]", "{": "}"}

    def leaf_factor():
        r = rng.random()
        if r < 0.6:
            return rng.choice(leaves)
        return '"' + rng.choice(KEYWORDS + OPERATORS) + '"'

    def body(inner_ref):
        head, tail = [], []
        for _ in range(depth):
            head += [leaf_factor() for _ in range(rng.choice((0, 0, 1, 1, 2)))]
            o = rng.choice("([{")
            head.append(o)
            after = []
            r = rng.random()
            if r < 0.4:
                after = [leaf_factor() for _ in range(rng.randint(1, 2))]
            elif r < 0.6:
                after = ["|"] + [leaf_factor() for _ in range(rng.randint(1, 2))]
            tail.append([opener[o]] + after)
        inner = [leaf_factor() for _ in range(rng.randint(1, 3))] + inner_ref
        toks = head + inner
        for part in reversed(tail):
            toks += part
        return toks

    leaf_bytes = 64 * 40
    out.write(f"# worst case: every rule nested {depth} levels deep\n")
    name = names.make()
    last_rule = 0
    first = True
    while True:
        more = out.size + 2 * last_rule + leaf_bytes < target
        nxt = names.make() if more else None
        inner_ref = ([leaves[0]] if first else []) + ([nxt] if nxt else [])
        before = out.size
        toks = body(inner_ref) + [";"]
        out.write("\n".join(wrap(toks, f"{name} =", "    ", rng.randint(70, 100))) + "\n")
        last_rule = out.size - before
        first = False
        if not nxt:
            break
        name = nxt
    for i, leaf in enumerate(leaves):
        tail = f" | {leaves[i + 1]}" if i + 1 < len(leaves) else ""
        out.write(f'{leaf} = "{rng.choice(KEYWORDS)}"{tail} ;\n')
    pad_with_comments(rng, out, target)


# -- the same rules in Go's notation ----------------------------------------

GO_TOKEN = re.compile(r'"(?:[^"\\\n]|\\.)*"|#[^\n]*|[A-Za-z_][A-Za-z0-9_]*|\.\.|;')
HIGH_ESCAPE = re.compile(r"\\x([89A-Fa-f][0-9A-Fa-f])")


def to_go(src, dst):
    """Writes src's rules as Go's ebnf package reads them: "." ends a rule, "…" joins a
    range, "//" starts a comment. Every name gets an upper-case first letter ("X" before
    one that has none), since Go takes lower-case names for lexical productions, which may
    refer to no other kind. Escapes \\x80 and up become \\u0080 and up: a range must join
    two characters, and a lone byte is none in UTF-8. Prints the start rule's new name."""
    names = {}
    start = []

    def name_of(n):
        go = names.get(n)
        if go is None:
            go = n if n[0].isupper() else "X" + n
            names[n] = go
            if not start:
                start.append(go)
        return go

    def convert(m):
        t = m.group(0)
        c = t[0]
        if c == '"':
            return HIGH_ESCAPE.sub(lambda h: "\\u00" + h.group(1), t)
        if c == "#":
            return "//" + t[1:]
        if c == ";":
            return "."
        if t == "..":
            return "\u2026"
        return name_of(t)

    with open(src, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    out = GO_TOKEN.sub(convert, text)
    if len(set(names.values())) != len(names):
        sys.exit("to-go: two names meet once prefixed")
    with open(dst, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(out)
    print(start[0] if start else "")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--to-go":
        to_go(sys.argv[2], sys.argv[3])
        return 0

    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shape", choices=("mixed", "refs-line", "long-ident", "html-literals", "nesting"),
                    default="mixed")
    ap.add_argument("--no-comments", action="store_true", help="no comment lines (mixed)")
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--refs", type=int, default=10_000_000, help="references on the line (refs-line)")
    ap.add_argument("--ident-length", type=parse_size, default=20 << 20, help="name length (long-ident)")
    ap.add_argument("--depth", type=int, default=MAX_NESTING, help="nesting levels (nesting)")
    ap.add_argument("size", nargs="?", type=parse_size, help="target size (mixed, html-literals, nesting)")
    ap.add_argument("out", help="output file")
    args = ap.parse_args()

    sized = args.shape in ("mixed", "html-literals", "nesting")
    if sized and args.size is None:
        ap.error(f"--shape {args.shape} needs a size")
    if not sized and args.size is not None:
        ap.error(f"--shape {args.shape} takes no size (see --refs and --ident-length)")
    if not 1 <= args.depth <= MAX_NESTING:
        ap.error(f"--depth must be 1..{MAX_NESTING}")
    if args.no_comments and args.shape != "mixed":
        ap.error("--no-comments is for the mixed grammar")
    if args.refs < 1:
        ap.error("--refs must be positive")

    rng = random.Random(args.seed)
    out = Writer(args.out)
    try:
        if args.shape == "mixed":
            MixedGrammar(rng, out, args.size, html=False, comments=not args.no_comments).generate()
        elif args.shape == "html-literals":
            MixedGrammar(rng, out, args.size, html=True).generate()
        elif args.shape == "nesting":
            gen_nesting(rng, out, args.size, args.depth)
        elif args.shape == "refs-line":
            gen_refs_line(rng, out, args.refs)
        else:
            gen_long_ident(out, args.ident_length)
    finally:
        out.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
