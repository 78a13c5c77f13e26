#!/usr/bin/env python3
"""Pages and SVG files of synlint-diagram as an XML parser sees them.

  wellformed.py SYNLINT_DIAGRAM SOURCE_DIR SCRATCH_DIR

For every example, golden and corpus grammar and a few hostile ones: the page parses as
XML (so also as HTML without error recovery), every id is unique, every link points to an
id of the page, nothing is loaded from elsewhere and there is no script; each rule has one
inline SVG with a view box, and every label sits in a text right after its rect. With
--svg, every file parses on its own and links only to files beside it. Exit status 0 when
all hold.
"""

import glob
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

XHTML = "{http://www.w3.org/1999/xhtml}"
SVG = "{http://www.w3.org/2000/svg}"

failures = []


def fail(where, what):
    failures.append(f"{where}: {what}")


def hostile_grammars(scratch):
    """Grammars made to break markup: every byte 128-255, entities, quotes, CDATA ends."""
    high = bytes(b for b in range(128, 256))
    grammars = {
        "escapes.ebnf": b'r = "<script>" | "&amp;" | "\\"" | "]]>" | "' + high + b'" | "--><!--" | x ;\n'
                        b"x = \"'\" \"<![CDATA[\" ;\n",
        "foreign.ebnf": b"<a b> ::= <c-d> x&y '<q>' \xff\xfe ;\n<c-d> ::= \"\xc3\xa9\" .\n",
        "empty-name.ebnf": b"<> ::= <> \"x\" | \"y\" ;\n",
        "wide.ebnf": b"w = " + b" ".join(b'"item%d"' % i for i in range(400)) + b" | ( "
                     + b" ".join(b"w" for _ in range(100)) + b" ) ;\n",
        "nesting.ebnf": b"n = " + b"( \"x\" | [ \"y\" { " * 333 + b'"z"' + b" } ] )" * 333 + b" ;\n",
        "long.ebnf": b"l = \"" + b"\xe2\x82\xac" * 300 + b"\" " + b"a" * 5000 + b" ;\n",
        "wide-chars.ebnf": "w = \"\u6f22\u5b57\" | \"\U0001F600\" | \"\u6f22\" | \"e\u0301\" | \"\u200b\" ;\n".encode(),
    }
    paths = []
    for name, text in grammars.items():
        path = os.path.join(scratch, name)
        with open(path, "wb") as f:
            f.write(text)
        paths.append(path)
    return paths


def check_svg(where, svg, in_page, files=None):
    box = svg.get("viewBox", "").split()
    if len(box) != 4 or box[:2] != ["0", "0"]:
        fail(where, f"view box {svg.get('viewBox')!r}")
    elif svg.get("width") != box[2] or svg.get("height") != box[3]:
        fail(where, "size differs from the view box")
    # every label right after its rect, in the same parent
    for parent in svg.iter():
        children = list(parent)
        for i, child in enumerate(children):
            if child.tag == SVG + "text":
                if i == 0 or children[i - 1].tag != SVG + "rect":
                    fail(where, "a text without its rect")
    for a in svg.iter(SVG + "a"):
        href = a.get("href", "")
        if in_page:
            continue  # checked with the page's links
        if "/" in href or not href.endswith(".svg") or not os.path.exists(os.path.join(files, href)):
            fail(where, f"link {href!r}")


def check_page(where, path, rules):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        fail(where, f"not well-formed: {e}")
        return
    if root.tag != XHTML + "html":
        fail(where, f"root {root.tag}")
    ids = {}
    for e in root.iter():
        i = e.get("id")
        if i is None:
            continue
        if i in ids:
            fail(where, f"id {i!r} twice")
        ids[i] = e
        if not i or any(c.isspace() for c in i):
            fail(where, f"id {i!r}")
    for e in root.iter():
        tag = e.tag.split("}")[-1]
        if tag in ("script", "iframe", "object", "embed", "img", "link", "image", "use", "foreignObject"):
            fail(where, f"a {tag} element")
        for name, value in e.attrib.items():
            if name.startswith("on"):
                fail(where, f"event attribute {name}")
            if name in ("src", "{http://www.w3.org/1999/xlink}href"):
                fail(where, f"{name}={value!r}")
            if name == "href" and (not value.startswith("#") or value[1:] not in ids):
                fail(where, f"link {value!r} goes nowhere in the page")
        if tag == "style" and ("url(" in (e.text or "") or "@import" in (e.text or "")):
            fail(where, "a style that loads something")
    svgs = list(root.iter(SVG + "svg"))
    sections = [s for s in root.iter(XHTML + "section")]
    if len(svgs) != len(sections) or any(len(list(s.iter(SVG + "svg"))) != 1 for s in sections):
        fail(where, f"{len(svgs)} diagrams for {len(sections)} rules")
    if rules is not None and len(sections) != rules:
        fail(where, f"{len(sections)} rules on the page, {rules} in the grammar")
    for svg in svgs:
        check_svg(where, svg, True)


def rule_count(synlint, grammar):
    """The rules as synlint --print-text counts them, or None when it cannot tell."""
    r = subprocess.run([synlint, "--print-text", grammar], capture_output=True)
    if r.returncode != 0:
        return None
    return sum(1 for line in r.stdout.split(b"\n") if b" =  " in line and not b": " in line.split(b" =  ")[0])


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    tool, source, scratch = sys.argv[1:]
    synlint = os.path.join(os.path.dirname(os.path.dirname(tool)), "synlint")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    grammars = sorted(glob.glob(os.path.join(source, "examples", "*.ebnf")))
    grammars += sorted(glob.glob(os.path.join(source, "tests", "cli", "golden", "*.ebnf")))
    grammars += sorted(glob.glob(os.path.join(source, "..", "shared", "corpus", "*.ebnf")))
    grammars += sorted(glob.glob(os.path.join(source, "fuzz", "seeds", "*.ebnf")))
    grammars += hostile_grammars(scratch)
    pages = 0
    for n, grammar in enumerate(grammars):
        where = os.path.relpath(grammar, source)
        page = os.path.join(scratch, f"page-{n}.html")
        r = subprocess.run([tool, "-o", page, grammar], capture_output=True, timeout=120)
        if r.returncode not in (0, 1) or r.stderr:
            fail(where, f"exit {r.returncode}, stderr {r.stderr[:300]!r}")
            continue
        if not os.path.exists(page):
            if b"FATAL" not in r.stdout:
                fail(where, "no page and no FATAL")
            continue
        if b"FATAL" in r.stdout:
            fail(where, "a page after a FATAL")
        pages += 1
        check_page(where, page, rule_count(synlint, grammar) if os.path.exists(synlint) else None)
        files = os.path.join(scratch, f"svg-{n}")
        r = subprocess.run([tool, "--svg", files, grammar], capture_output=True, timeout=120)
        if r.returncode not in (0, 1) or r.stderr:
            fail(where, f"--svg: exit {r.returncode}, stderr {r.stderr[:300]!r}")
            continue
        for svg_file in sorted(glob.glob(os.path.join(files, "*.svg"))):
            try:
                svg = ET.parse(svg_file).getroot()
            except ET.ParseError as e:
                fail(svg_file, f"not well-formed: {e}")
                continue
            if svg.tag != SVG + "svg":
                fail(svg_file, f"root {svg.tag}")
            check_svg(os.path.relpath(svg_file, scratch), svg, False, files)
    for f in failures[:100]:
        print(f)
    print(f"{pages} pages of {len(grammars)} grammars checked, {len(failures)} problems")
    return 1 if failures or pages == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
