#!/usr/bin/env bash
# The VS Code extension of synlint-lsp packaged with npm, in a copy under build/ so that the
# source tree gets no node_modules; the package must hold the extension's files and the
# language client it depends on.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Debian ships npm apart from nodejs (scripts/deps/test-lsp.txt); NodeSource's nodejs carries
# its own, which Debian's npm package would conflict with.
if ! command -v npm >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends npm
fi

work=build/vscode-extension
rm -rf "$work"
mkdir -p "$work"
cp -R editors/vscode/. "$work"
cd "$work"
npm install --no-audit --no-fund --loglevel=error
npx --no-install vsce package --skip-license --allow-missing-repository --out synlint-lsp.vsix
listing=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' synlint-lsp.vsix)
for f in extension/package.json extension/extension.js extension/language-configuration.json \
  extension/node_modules/vscode-languageclient/package.json; do
  grep -qx "$f" <<<"$listing" || { echo "synlint-lsp.vsix lacks $f"; exit 1; }
done
if grep -q '^extension/node_modules/@vscode/vsce/' <<<"$listing"; then
  echo "synlint-lsp.vsix holds the packaging tool"
  exit 1
fi
echo "built $work/synlint-lsp.vsix ($(wc -c <synlint-lsp.vsix) bytes)"
