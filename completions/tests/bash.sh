#!/usr/bin/env bash
# The bash completion function, called as bash calls it: COMP_WORDS, COMP_CWORD, COMP_LINE
# and COMP_POINT set for a command line typed up to its end, and the command, the current
# and the previous word as arguments.
# usage: bash.sh SOURCE_DIR SYNLINT_DIR SCRATCH_DIR
set -u
source_dir=$(cd "$1" && pwd) synlint_dir=$(cd "$2" && pwd)
. "$source_dir/completions/tests/fixture.sh" "$3" "$source_dir"
export PATH="$synlint_dir:$PATH"
. "$source_dir/completions/bash/synlint"

failures=0
# expect LINE WORD... : the completions of LINE, in any order
expect() {
  local line=$1
  shift
  # words as bash splits a line without quotes or word-break characters; a trailing blank
  # starts an empty word
  read -r -a COMP_WORDS <<< "$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  complete_words "$@"
}

# complete_words WORD... : the completions of the command line in COMP_WORDS, typed up to the
# end of its last word
complete_words() {
  local line="${COMP_WORDS[*]}" got want
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  if [[ -n ${completion_path:-} ]]; then
    local saved_path=$PATH
    PATH=$completion_path
    _synlint "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "$prev"
    PATH=$saved_path
  else
    _synlint "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "$prev"
  fi
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort)
  want=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line'"; echo "  want: $(echo $want)"; echo "  got:  $(echo $got)"
    failures=$((failures + 1))
  fi
}

. "$source_dir/completions/tests/cases.sh"
. "$source_dir/completions/tests/cases-files.sh"

# bash only: quotes in words, which bash leaves in COMP_WORDS as typed
COMP_WORDS=(synlint "'my g"); complete_words 'my grammar.ebnf'
COMP_WORDS=(synlint 'my\ g'); complete_words 'my grammar.ebnf'
COMP_WORDS=(synlint-analyze '"g.eb"nf' --start 'q'); complete_words quote
COMP_WORDS=(synlint-analyze "'my grammar.ebnf'" --start ''); complete_words
# without synlint on the path the names come from scanning the file
mkdir -p tools && for t in cat timeout; do ln -sf "$(command -v $t)" tools/$t; done
completion_path=$PWD/tools
expect 'synlint-analyze g.ebnf --start s' sign string string_char
expect 'synlint-analyze g.ebnf --extern '
completion_path=
if ((failures)); then echo "$failures failed"; exit 1; fi
echo "bash completion: all cases passed"
