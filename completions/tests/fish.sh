#!/usr/bin/env bash
# fish's completion run by fish itself: `complete -C LINE` prints what fish offers for LINE
# typed up to its end, with the completion files and functions of this tree loaded the way
# fish autoloads installed ones.
# usage: fish.sh SOURCE_DIR SYNLINT_DIR SCRATCH_DIR
set -u
source_dir=$(cd "$1" && pwd) synlint_dir=$(cd "$2" && pwd) scratch=$3
mkdir -p "$scratch/bin"
# fish loads the completions of a command only when it is one: the companions are stand-ins
# here, and synlint the one built
for p in synlint-analyze synlint-diagram synlint-lsp synlint-import; do
  printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/$p"
  chmod +x "$scratch/bin/$p"
done
export PATH="$synlint_dir:$(cd "$scratch/bin" && pwd):$PATH" SOURCE_DIR=$source_dir
. "$source_dir/completions/tests/fixture.sh" "$scratch/tree" "$source_dir"

# the words fish offers for $1, without descriptions, in fish's order
offered() {
  LINE=$1 fish --no-config -c '
    set -p fish_complete_path $SOURCE_DIR/completions/fish
    set -p fish_function_path $SOURCE_DIR/completions/fish/functions
    complete -C"$LINE"' | sed -e 's/\t.*//' -e 's|/$||'
}

failures=0
fail() { echo "FAIL: '$1'"; echo "  want: $2"; echo "  got:  $3"; failures=$((failures + 1)); }
# expect LINE WORD... : the completions of LINE, in any order
expect() {
  local line=$1 got want
  shift
  got=$(offered "$line" | sort -u)
  want=$(printf '%s\n' "$@" | sed '/^$/d' | sort -u)
  [[ $got == "$want" ]] || fail "$line" "$(echo $want)" "$(echo $got)"
}
# expect_first LINE N WORD... : the first N completions of LINE are the first N WORDs in any
# order, the rest the other WORDs in any order
expect_first() {
  local line=$1 n=$2 all got want
  shift 2
  all=$(offered "$line")
  got="$(head -n "$n" <<< "$all" | sort) / $(tail -n +"$((n + 1))" <<< "$all" | sort)"
  want="$(printf '%s\n' "${@:1:n}" | sort) / $(printf '%s\n' "${@:n+1}" | sed '/^$/d' | sort)"
  [[ $got == "$want" ]] || fail "$line" "$(echo $want)" "$(echo $got)"
}

cd "$scratch/tree" || exit 1
. "$source_dir/completions/tests/cases.sh"
# fish offers every file, grammar files and directories first
expect_first 'synlint ' 8 a.ebnf b.bnf c.txt 'my grammar.ebnf' fatal.ebnf g.ebnf out sub d.json
expect_first 'synlint-import --from go ' 8 a.ebnf b.bnf c.txt 'my grammar.ebnf' fatal.ebnf g.ebnf out sub d.json
expect_first 'synlint-diagram -o ' 2 out sub a.ebnf b.bnf c.txt 'my grammar.ebnf' fatal.ebnf g.ebnf d.json
expect 'synlint-lsp '
if ((failures)); then echo "$failures failed"; exit 1; fi
echo "fish completion: all cases passed"
