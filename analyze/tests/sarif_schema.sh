#!/usr/bin/env bash
# Validates real logs of synlint-analyze against the SARIF 2.1.0 schema with the SARIF SDK's
# multitool from npm, installed under WORK. Without npm it skips (exit 77), except in CI.
#   sarif_schema.sh SYNLINT_ANALYZE WORK
set -euo pipefail
bin=$1
work=$2
mkdir -p "$work"
cd "$work"

skip() {
  echo "SKIPPED: $*"
  [ -n "${CI:-}" ] && exit 1
  exit 77
}
command -v npm >/dev/null || skip "npm not found (apt-get install npm)"
tool=$work/node_modules/.bin/sarif-multitool
if [ ! -x "$tool" ]; then
  npm install --no-audit --no-fund --no-save --prefix "$work" @microsoft/sarif-multitool@5.7.0 >npm.log 2>&1 ||
    skip "npm install @microsoft/sarif-multitool failed: $(tail -3 npm.log)"
fi

# one grammar for each kind of result, the check's FATAL included
printf 's ::=\t\xc3\xa9 | "\xc3\xa9" | "\xc3\xa9" | u | s "x" ;\nu = [ v ] { [ "a" ] } ;\nw = w ;\n' >findings.ebnf
printf 'a = b ;\nc = ;\n' >fatal.ebnf
printf 'expr = term { "+" term } ;\nterm = "x" | "(" expr ")" ;\n' >clean.ebnf
printf 's = "\xff" | "\xff" | t ;\nt = u ;\n' >bytes.ebnf
status=0
for g in findings fatal clean bytes; do
  "$bin" --sarif --sets "$g.ebnf" >"$g.sarif" || true
  rm -f "$g.out.sarif"
  "$tool" validate -o "$g.out.sarif" "$g.sarif" >"$g.log" 2>&1 || { echo "$g: validator failed"; cat "$g.log"; status=1; continue; }
  # the validator's own exit status is 0 whatever it finds: its errors are in its log
  if grep -q '"level": *"error"' "$g.out.sarif"; then
    echo "$g.sarif does not validate:"
    grep -o '"text": *"[^"]*"' "$g.out.sarif" | head -20
    status=1
  else
    echo "$g.sarif: valid SARIF 2.1.0 ($(grep -c '"ruleId"' "$g.sarif") results)"
  fi
done
exit $status
