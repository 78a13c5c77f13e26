# synlint-import rows of the benchmark, sourced by bench/run.sh with its helpers. The 10 MB
# native grammar is written out in ISO, W3C, ABNF and Go notation by the converter below
# (a tokenizer of the native notation and one spelling per target); each must convert in
# under a second.
# shellcheck shell=bash

import_bin="${SYNLINT_IMPORT:-$root/build/import/synlint-import}"

# import_form NOTATION NATIVE OUT: NATIVE written in NOTATION
import_form() {
  python3 - "$1" "$2" "$3" <<'PY'
import re, sys
form, src, dst = sys.argv[1:]
text = open(src, encoding="utf-8", errors="surrogateescape").read()
string = r'"(?:[^"\\]|\\.)*"'
range_re = re.compile('(' + string + r')[ \t]*\.\.[ \t]*(' + string + ')')
tok = re.compile(r'#[^\n]*|[A-Za-z_][A-Za-z0-9_]*|' + range_re.pattern + '|' + string +
                 r'|[=;|()\[\]{}]|\n|[ \t\r]+')
esc = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", '"': '"', "\\": "\\"}

def decode(s):
    out, i, body = [], 0, s[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\":
            e = body[i + 1]
            if e == "x":
                out.append(chr(int(body[i + 2:i + 4], 16))); i += 4; continue
            out.append(esc[e]); i += 2; continue
        out.append(c); i += 1
    return "".join(out)

def name(t):
    if form != "abnf":
        return t
    # ABNF names ignore case: the case pattern keeps "Value" and "value" apart
    cases = "".join("u" if c.isupper() else "l" for c in t if c.isalpha())
    return t.replace("_", "-") + ("-C" + cases if "u" in cases else "")

def rng(t):
    lo_tok, hi_tok = range_re.fullmatch(t).groups()
    lo, hi = decode(lo_tok), decode(hi_tok)
    if form == "go":
        return lo_tok + " … " + hi_tok
    if len(lo) == 1 and len(hi) == 1 and form == "abnf":
        return "%%x%X-%X" % (ord(lo), ord(hi))
    if len(lo) == 1 and len(hi) == 1 and form == "w3c":
        return "[#x%X-#x%X]" % (ord(lo), ord(hi))
    return "(" + lit(lo_tok) + (" / " if form == "abnf" else " | ") + lit(hi_tok) + ")"

def lit(s):
    v = decode(s)
    if form == "go":
        return s
    if form == "abnf":
        if all(0x20 <= ord(c) <= 0x7E and c != '"' for c in v):
            return '%s"' + v + '"'
        return "%x" + ".".join("%X" % ord(c) for c in v)
    if '"' not in v and all(ord(c) >= 0x20 for c in v):
        return '"' + v + '"'
    if "'" not in v and all(ord(c) >= 0x20 for c in v):
        return "'" + v + "'"
    if form == "w3c":
        return "(" + " ".join("#x%X" % ord(c) for c in v) + ")"
    # ISO has no escapes: a quote between apostrophes, a control character as a special sequence
    return "(" + ", ".join("'\"'" if c == '"' else "? x%X ?" % ord(c) if ord(c) < 0x20 else "'" + c + "'" for c in v) + ")"

out, stack, prev = [], [], None
ends = ("name", "lit", "range", ")", "]", "}")
for m in tok.finditer(text):
    t = m.group(0)
    if t[0] == "#":
        out.append({"abnf": ";", "go": "//", "w3c": "//", "iso": "(*"}[form] + t[1:] + (" *)" if form == "iso" else ""))
        continue
    if t == "\n" or t[0] in " \t\r":
        out.append(t); continue
    kind = "name" if t[0].isalpha() or t[0] == "_" else ("range" if range_re.fullmatch(t) else "lit") if t[0] == '"' else t
    if form == "iso" and prev in ends and kind in ("name", "lit", "range", "(", "[", "{"):
        out.append(",")
    if kind == "name":
        out.append(name(t))
    elif kind == "lit":
        out.append(lit(t))
    elif kind == "range":
        out.append(rng(t))
    elif t == "=":
        out.append({"w3c": "::="}.get(form, "="))
    elif t == ";":
        out.append({"go": ".", "iso": ";"}.get(form, ""))
    elif t == "|":
        out.append("/" if form == "abnf" else "|")
    elif t in "[{":
        stack.append(t)
        out.append("*(" if form == "abnf" and t == "{" else "(" if form == "w3c" else t)
    elif t in "]}":
        o = stack.pop()
        out.append(")" if form in ("w3c", "abnf") and o == "{" else t)
        if form == "w3c": out[-1] = ")?" if o == "[" else ")*"
    else:
        out.append(t)
    prev = kind if kind in ends else (t if t in ends else None)
open(dst, "w", encoding="utf-8", errors="surrogateescape").write("".join(out))
PY
}

if [ "$dry" != 1 ] && [ ! -x "$import_bin" ]; then
  note "no synlint-import at $import_bin: skipping its rows (build it or set SYNLINT_IMPORT)"
else
  import_native=$(grammar "grammar-10M.ebnf" 10M)
  say '\nsynlint-import: the 10 MB grammar written in each notation, converted back (target < 1 s)\n'
  header notation
  for form in iso w3c abnf go; do
    f="$out/import-10M.$form"
    if [ ! -s "$f" ] || [ "$import_native" -nt "$f" ]; then
      note "writing $(basename "$f")"
      import_form "$form" "$import_native" "$f.tmp" || die "could not write the $form form"
      mv "$f.tmp" "$f"
    fi
    wc_time "$f"
    if [ "$dry" = 1 ]; then cmd=(cat "$f"); else cmd=("$import_bin" --from "$form" "$f"); fi
    measure "${cmd[@]}"
    row "$form $(mb_of "$(bytes_of "$f")") MB" "--from $form" "$f" "$wc_s" -  # no memory target
    if [ -z "$fail" ]; then say '  %-21s %s\n' "under 1 s" "$(within "$med_s" 1)"; fi
  done

  # linearity: the smallest and the largest grammar of the benchmark in each notation
  if [ "$n_first" != "$n_last" ]; then
    say 'linearity of synlint-import: s/MB at %s MB / s/MB at %s MB (target <= 1.30)\n' "$n_last" "$n_first"
    for form in iso w3c abnf go; do
      import_spmb=()
      for n in "$n_first" "$n_last"; do
        f="$out/import-${n}M.$form" native=$(grammar "grammar-${n}M.ebnf" "${n}M")
        if [ ! -s "$f" ] || [ "$native" -nt "$f" ]; then
          note "writing $(basename "$f")"
          import_form "$form" "$native" "$f.tmp" || die "could not write the $form form"
          mv "$f.tmp" "$f"
        fi
        note "timing synlint-import on $(basename "$f")"
        if [ "$dry" = 1 ]; then cmd=(cat "$f"); else cmd=("$import_bin" --from "$form" "$f"); fi
        measure "${cmd[@]}"
        [ -z "$fail" ] && import_spmb+=("$(awk -v s="$med_s" -v b="$(bytes_of "$f")" 'BEGIN { printf "%.9f", s / (b / 1048576) }')")
      done
      if [ "${#import_spmb[@]}" -eq 2 ]; then
        r=$(awk -v a="${import_spmb[0]}" -v b="${import_spmb[1]}" 'BEGIN { printf "%.2f", (a > 0) ? b / a : 0 }')
        say '  --from %-27s %5s  %s\n' "$form" "$r" "$(within "$r" 1.3)"
      else
        say '  --from %-27s failed\n' "$form"
      fi
    done
  fi
fi
