#!/usr/bin/env bash
# Validates real logs of synlint-analyze against the SARIF 2.1.0 schema twice, both from
# npm and installed under WORK: with the SARIF SDK's multitool, and with ajv against the
# schema file that @microsoft/jest-sarif ships (the multitool lets a wrong enumeration value
# pass). Without npm it skips (exit 77), except in CI.
#   sarif_schema.sh SYNLINT_ANALYZE WORK
set -euo pipefail
bin=$(realpath "$1")
work=$2
mkdir -p "$work"
script_dir=$(cd "$(dirname "$0")" && pwd)
cd "$work"

skip() {
  echo "SKIPPED: $*"
  [ -n "${CI:-}" ] && exit 1
  exit 77
}
command -v npm >/dev/null || skip "npm not found (apt-get install npm)"
tool=$work/node_modules/.bin/sarif-multitool
if [ ! -x "$tool" ] || [ ! -d "$work/node_modules/@microsoft/jest-sarif" ]; then
  npm install --no-audit --no-fund --no-save --prefix "$work" @microsoft/sarif-multitool@5.7.0 \
    @microsoft/jest-sarif@1.0.0-beta.0 >npm.log 2>&1 ||
    skip "npm install of the validators failed: $(tail -3 npm.log)"
fi
command -v node >/dev/null || skip "node not found (apt-get install nodejs)"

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
NODE_PATH=$work/node_modules node "$script_dir/sarif_schema.js" findings.sarif fatal.sarif clean.sarif bytes.sarif ||
  status=1
exit $status
