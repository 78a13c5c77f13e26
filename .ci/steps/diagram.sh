#!/usr/bin/env bash
# synlint-diagram in CI beyond ctest: the browser checks may not be skipped here, and the
# installed program and manual page draw a page.
set -euo pipefail
cd "$(dirname "$0")/../.."

SYNLINT_REQUIRE_BROWSER=1 python3 diagram/tests/browser.py build/diagram/synlint-diagram . build/diagram-browser

stage=$(mktemp -d)
DESTDIR="$stage" cmake --install build --prefix /usr/local >/dev/null
test -f "$stage/usr/local/share/man/man1/synlint-diagram.1"
"$stage/usr/local/bin/synlint-diagram" examples/json.ebnf -o "$stage/json.html"
grep -q '<h2 id="json">' "$stage/json.html"
rm -rf "$stage"
