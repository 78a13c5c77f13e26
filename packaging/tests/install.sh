#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: every program with its manual page and its bash,
# zsh and fish completions where those shells look, the documents and helpers beside them,
# and the installed completions working from there.
# usage: install.sh BUILD_DIR SCRATCH_DIR
set -u
build=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
prefix=$(cd "$scratch" && pwd)/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has() { [ -e "$prefix/$1" ] || fail "not installed: $1"; }

cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "FAIL: cmake --install"; exit 1; }
[ -x "$prefix/bin/synlint" ] || fail "no bin/synlint"
for program in "$prefix"/bin/*; do
  p=${program##*/}
  has "share/man/man1/$p.1"
  has "share/bash-completion/completions/$p"
  has "share/zsh/site-functions/_$p"
  has "share/fish/vendor_completions.d/$p.fish"
done
for f in share/doc/synlint/copyright share/doc/synlint/README.md share/doc/synlint/examples/expr.ebnf \
  share/fish/vendor_functions.d/__synlint_grammar_files.fish share/synlint/synlint-check \
  share/synlint/pre-commit share/synlint/synlint.el share/synlint/vscode-tasks.json; do
  has "$f"
done
[ -x "$prefix/share/synlint/pre-commit" ] || fail "share/synlint/pre-commit is not executable"

# the completions as installed, each loaded the way its shell loads it
want='--report'
got=$(bash -c '. "$1/share/bash-completion/completions/synlint"
  COMP_WORDS=(synlint --rep) COMP_CWORD=1; _synlint synlint --rep synlint; echo "${COMPREPLY[*]}"' _ "$prefix")
[ "$got" = "$want" ] || fail "installed bash completion gives '$got'"
if command -v fish > /dev/null; then
  got=$(P=$prefix PATH="$prefix/bin:$PATH" fish --no-config -c 'set -p fish_complete_path $P/share/fish/vendor_completions.d
    set -p fish_function_path $P/share/fish/vendor_functions.d; complete -C"synlint --rep"' | cut -f1)
  [ "$got" = "$want" ] || fail "installed fish completion gives '$got'"
fi
if command -v zsh > /dev/null; then
  # compinit finds the installed file on fpath and binds it to the command
  got=$(P=$prefix zsh -f -c 'fpath=($P/share/zsh/site-functions $fpath); autoload -Uz compinit
    compinit -u -D; print -r -- $_comps[synlint]')
  [ "$got" = _synlint ] || fail "zsh binds '$got' to synlint, not _synlint"
fi

if ((failures)); then echo "$failures failed"; exit 1; fi
echo "install: programs, manual pages, completions, documents and helpers in place"
