#!/usr/bin/env bash
# The README's walk of one corpus grammar through synlint-import, synlint-analyze and
# synlint-diagram is the programs' own output, and its picture the diagram drawn now.
# SYNLINT_UPDATE_GOLDEN=1 rewrites both.
#   walkthrough.sh IMPORT ANALYZE DIAGRAM SOURCE_DIR SCRATCH_DIR
set -euo pipefail
import=$1 analyze=$2 diagram=$3 source=$4 scratch=$5
corpus=../shared/corpus/lua-jluavm.ebnf
cd "$source"
[ -f "$corpus" ] || { echo "no corpus beside the project"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch"

# Runs a command of the walk from the scratch folder, as the README shows it.
block="$scratch/block.txt"
: >"$block"
step() {
  echo "\$ $*" >>"$block"
  local prog=$1
  shift
  case $prog in
    synlint-import) prog=$import ;;
    synlint-analyze) prog=$analyze ;;
    synlint-diagram) prog=$diagram ;;
  esac
  (cd "$scratch" && "$prog" "$@" >>"$block" 2>&1) || echo "(exit status $?)" >>"$block"
}
mkdir -p "$scratch/shared"
ln -s "$source/../shared/corpus" "$scratch/shared/corpus"
mkdir -p "$scratch/work"
scratch=$scratch/work
step synlint-import "$corpus" -o lua.ebnf
step synlint-analyze lua.ebnf
step synlint-diagram lua.ebnf -o lua.html
step synlint-diagram --svg lua-svg lua.ebnf
scratch=${scratch%/work}

begin='<!-- walkthrough: lua -->'
end='<!-- end walkthrough -->'
expected=$(printf '%s\n```\n' "$begin"; cat "$block"; printf '```\n%s' "$end")
picture=docs/walkthrough-Block.svg
if [ "${SYNLINT_UPDATE_GOLDEN:-}" = 1 ]; then
  python3 - "$begin" "$end" "$expected" <<'PY'
import sys
begin, end, block = sys.argv[1:]
text = open("README.md").read()
a, b = text.index(begin), text.index(end) + len(end)
open("README.md", "w").write(text[:a] + block + text[b:])
PY
  cp "$scratch/work/lua-svg/Block.svg" "$picture"
  echo "rewrote the README's walkthrough and $picture"
  exit 0
fi
actual=$(sed -n "\\|^$begin\$|,\\|^$end\$|p" README.md)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  echo "the README's walkthrough is not what the programs write now (SYNLINT_UPDATE_GOLDEN=1 rewrites it)"
  exit 1
fi
cmp "$scratch/work/lua-svg/Block.svg" "$picture" || {
  echo "$picture is not the diagram drawn now (SYNLINT_UPDATE_GOLDEN=1 rewrites it)"
  exit 1
}
echo "walkthrough matches"
