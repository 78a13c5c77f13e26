#!/usr/bin/env bash
# synlint-analyze as installed: the program and its manual page land beside synlint's, and
# the installed program runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build --prefix /usr/local >/dev/null
test -x "$stage/usr/local/bin/synlint-analyze"
test -f "$stage/usr/local/share/man/man1/synlint-analyze.1"
status=0
out=$("$stage/usr/local/bin/synlint-analyze" --extern NUMBER examples/analyze.ebnf) || status=$?
[ "$status" -eq 1 ] || { echo "synlint-analyze: exit status $status, expected 1"; exit 1; }
grep -q "did you mean \`expr'? \[undefined-name\]" <<<"$out"
"$stage/usr/local/bin/synlint-analyze" --sarif examples/expr.ebnf | grep -q '"name": *"synlint-analyze"'
echo "synlint-analyze installed and runs"
