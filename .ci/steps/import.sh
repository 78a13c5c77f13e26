#!/usr/bin/env bash
# synlint-import as installed: its binary and manual page in a scratch prefix, and one
# grammar of another notation taken through it and checked by the installed synlint.
set -euo pipefail
cd "$(dirname "$0")/../.."

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build --prefix /usr/local >/dev/null
bin=$stage/usr/local/bin
test -f "$stage/usr/local/share/man/man1/synlint-import.1"
"$bin/synlint-import" --version >/dev/null
"$bin/synlint-import" --from abnf import/tests/rfc-style.abnf -o "$stage/rfc.ebnf" 2>"$stage/warnings.txt"
report=$("$bin/synlint" --report "$stage/rfc.ebnf")
expected=$'IDs report:\nroots: defined in line 4, NOT USED'
if [ "$report" != "$expected" ]; then
  echo "synlint --report on the converted grammar:"
  echo "$report"
  exit 1
fi
echo "synlint-import installed and converting"
