#!/usr/bin/env bash
# `cmake --install` into ~/.local of a scratch home, as the README shows: every program with
# its manual page and its bash, zsh and fish completions, the documents and helpers beside
# them, and each shell finding the installed completions there as the README says.
# usage: install.sh BUILD_DIR SCRATCH_DIR
set -u
build=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/home"
HOME=$(cd "$scratch/home" && pwd) && export HOME
unset XDG_DATA_HOME XDG_CONFIG_HOME BASH_COMPLETION_USER_DIR
prefix=$HOME/.local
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

# the completions as installed, each shell loading them the way it does
export PATH="$prefix/bin:$PATH"
want='--report'
got=$(bash -c '. "$1/share/bash-completion/completions/synlint"
  COMP_WORDS=(synlint --rep) COMP_CWORD=1; _synlint synlint --rep synlint; echo "${COMPREPLY[*]}"' _ "$prefix")
[ "$got" = "$want" ] || fail "installed bash completion gives '$got'"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  # bash-completion loads a command's completion on first use, from ~/.local/share too
  got=$(bash -c '. /usr/share/bash-completion/bash_completion; __load_completion synlint && complete -p synlint')
  [ "$got" = "complete -F _synlint synlint" ] || fail "bash-completion does not find the completion: '$got'"
fi
if command -v fish > /dev/null; then
  got=$(fish -c 'complete -C"synlint --rep"' | cut -f1)
  [ "$got" = "$want" ] || fail "fish does not find the installed completion: '$got'"
fi
if command -v zsh > /dev/null; then
  # with the README's fpath line, compinit binds the installed function to the command
  got=$(zsh -f -c 'fpath=(~/.local/share/zsh/site-functions $fpath); autoload -Uz compinit
    compinit -u -D; print -r -- $_comps[synlint]')
  [ "$got" = _synlint ] || fail "zsh binds '$got' to synlint, not _synlint"
fi

if ((failures)); then echo "$failures failed"; exit 1; fi
echo "install: programs, manual pages, completions, documents and helpers in place"
