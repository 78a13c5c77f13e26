#!/usr/bin/env bash
# The commit hooks in scratch git repositories: contrib/synlint-check on files as the
# pre-commit framework calls it, contrib/pre-commit as git runs it (staged content only), and
# the hook of .pre-commit-hooks.yaml through the pre-commit framework itself when it is
# installed.
# usage: hooks.sh SOURCE_DIR SYNLINT_DIR SCRATCH_DIR
set -u
source_dir=$(cd "$1" && pwd) synlint_dir=$(cd "$2" && pwd) scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch" && scratch=$(cd "$scratch" && pwd)
export PATH="$synlint_dir:$PATH"
export GIT_CONFIG_NOSYSTEM=1 HOME=$scratch/home GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t
mkdir -p "$HOME"
check=$source_dir/contrib/synlint-check

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect STATUS OUTPUT-PATTERN COMMAND...: COMMAND's exit status is STATUS (0, or "fail" for any
# other) and its output (both streams) matches the extended regular expression
expect() {
  local want=$1 pattern=$2 out status
  shift 2
  out=$("$@" 2>&1)
  status=$?
  if [[ $want == 0 && $status -ne 0 || $want == fail && $status -eq 0 ]]; then
    fail "$* exited $status, want $want; output:"; printf '%s\n' "$out" | sed 's/^/    /'
  elif [[ -n $pattern ]] && ! grep -qE -- "$pattern" <<< "$out"; then
    fail "$*: output does not match /$pattern/:"; printf '%s\n' "$out" | sed 's/^/    /'
  elif [[ -z $pattern && -n $out ]]; then
    fail "$*: output where none was expected:"; printf '%s\n' "$out" | sed 's/^/    /'
  fi
}

cd "$scratch" || exit 1
printf 'a = "a" b ;\nb = "b" ;\n' > good.ebnf
printf 'a ::= "a" ;\n' > warned.ebnf          # a Warning only
printf "a = 'a' ;\n" > error.ebnf             # an ERROR, and synlint exits 0
printf 'a = ( "a" ;\n' > fatal.bnf             # a FATAL
cp good.ebnf -- '-dash file.ebnf'

echo "== synlint-check on files"
expect 0 '' "$check" good.ebnf
expect 0 '^warned.ebnf: 1:5: Warning: ' "$check" warned.ebnf
expect fail '^error.ebnf: 1:5: ERROR: ' "$check" error.ebnf
expect fail '^fatal.bnf: 1:12: FATAL: ' "$check" fatal.bnf
expect fail 'No such file' "$check" missing.ebnf
expect 0 '' "$check" -- '-dash file.ebnf'
expect fail '1 of 3 grammar files have an ERROR or a FATAL' "$check" good.ebnf error.ebnf warned.ebnf
expect fail 'HERE' "$check" --print-context error.ebnf
expect 0 '^1:	' "$check" --print-source good.ebnf
SYNLINT=no-such-synlint expect fail 'no-such-synlint is not installed' "$check" good.ebnf

echo "== contrib/pre-commit as a git hook"
git init -q repo && cd repo || exit 1
cp "$source_dir/contrib/pre-commit" .git/hooks/pre-commit   # a copy, as users install it
mkdir -p 'sub dir'
cp ../good.ebnf 'sub dir/g.ebnf' && git add 'sub dir/g.ebnf'
expect 0 '' git commit -q -m good
cp ../error.ebnf 'sub dir/g.ebnf' && git add 'sub dir/g.ebnf'
expect fail "^sub dir/g.ebnf: 1:5: ERROR: " git commit -q -m error
# what is staged counts, not the working tree
printf 'a = "a" ;\n' > 'sub dir/g.ebnf'
(cd 'sub dir' && expect fail "^sub dir/g.ebnf: 1:5: ERROR: " git commit -q -m 'error staged, fixed in the tree')
git add 'sub dir/g.ebnf' && cp ../error.ebnf 'sub dir/g.ebnf'
expect 0 '' git commit -q -m 'good staged, broken in the tree'
git checkout -q -- 'sub dir/g.ebnf'
cp ../fatal.bnf f.bnf && cp ../error.ebnf notes.txt && git add f.bnf notes.txt
expect fail '^f.bnf: 1:12: FATAL: ' git commit -q -m fatal
git rm -q --cached f.bnf && rm f.bnf
expect 0 '' git commit -q -m 'not a grammar file'
cp ../warned.ebnf w.ebnf && git add w.ebnf
expect 0 '^w.ebnf: 1:5: Warning: ' git commit -q -m 'warnings pass'
git rm -q w.ebnf
expect 0 '' git commit -q -m 'a deleted grammar'
cd ..

echo "== .pre-commit-hooks.yaml through the pre-commit framework"
if command -v pre-commit > /dev/null; then
  export PRE_COMMIT_HOME=$scratch/pre-commit-home
  expect 0 '' pre-commit validate-manifest "$source_dir/.pre-commit-hooks.yaml"
  # the hook repository as pre-commit sees it: the manifest and the script, committed
  git init -q hook-repo && mkdir -p hook-repo/contrib
  cp "$source_dir/.pre-commit-hooks.yaml" hook-repo/ && cp "$check" hook-repo/contrib/
  git -C hook-repo add . && git -C hook-repo commit -q -m hook
  git init -q user-repo && cd user-repo || exit 1
  cp ../good.ebnf good.ebnf && cp ../error.ebnf error.bnf && cp ../error.ebnf error.txt
  git add .
  expect 0 'synlint.*Passed' pre-commit try-repo ../hook-repo synlint --files good.ebnf error.txt
  expect fail '^error.bnf: 1:5: ERROR: ' pre-commit try-repo ../hook-repo synlint --files good.ebnf error.bnf
  # the README's configuration, pointed at the hook repository
  sed -n '/^```yaml$/,/^```$/p' "$source_dir/README.md" | sed '1d;$d' |
    sed -e "s|^\( *- repo: \).*|\1$scratch/hook-repo|" -e "s|^\( *rev: \).*|\1$(git -C ../hook-repo rev-parse HEAD)|" \
    > .pre-commit-config.yaml
  grep -q 'id: synlint' .pre-commit-config.yaml || fail "no synlint hook in the README's configuration"
  expect fail '^error.bnf: 1:5: ERROR: ' pre-commit run --files good.ebnf error.bnf
  git rm -q --cached error.bnf && rm error.bnf
  expect 0 'installed' pre-commit install
  expect 0 'synlint.*Passed' git commit -q -m 'checked by the hook'
  cd ..
else
  echo "pre-commit is not installed: the framework's run not tested"
fi

if ((failures)); then echo "$failures failed"; exit 1; fi
echo "commit hooks: all cases passed"
