#!/usr/bin/env bash
# The option words completed are the programs' own: every option a built program's --help
# lists is completed for it, and the bash, zsh and fish completions offer the same words.
# usage: options.sh SOURCE_DIR PROGRAM=PATH...   (one for each program that is built)
set -u
source_dir=$1
shift
. "$source_dir/completions/bash/synlint"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in synlint synlint-analyze synlint-diagram synlint-lsp synlint-import; do
  _synlint_options "$program"
  zsh_file=$source_dir/completions/zsh/_$program fish_file=$source_dir/completions/fish/$program.fish
  for o in "${_synlint_opts[@]}"; do
    grep -qF -- "'$o[" "$zsh_file" || grep -qF -- "'*$o[" "$zsh_file" || fail "$program: zsh does not complete $o"
    if [[ $o == --* ]]; then
      grep -qE -- "^complete -c $program .*-l ${o#--}( |$)" "$fish_file" || fail "$program: fish does not complete $o"
    else
      grep -qE -- "^complete -c $program .*-s ${o#-}( |$)" "$fish_file" || fail "$program: fish does not complete $o"
    fi
  done
  # and no more: the option words of the zsh and fish files are the bash list's
  for o in $(grep -oE -- "^ *'\*?--?[a-z][a-z0-9-]*\[" "$zsh_file" | tr -d " '*["); do
    [[ " ${_synlint_opts[*]} " == *" $o "* ]] || fail "$program: zsh completes $o, bash does not"
  done
  for o in $(grep "^complete -c " "$fish_file" | grep -oE -- " -[ls] [a-z][a-z0-9-]*" | sed -e 's/ -l /--/' -e 's/ -s /-/'); do
    [[ " ${_synlint_opts[*]} " == *" $o "* ]] || fail "$program: fish completes $o, bash does not"
  done
done

for built in "$@"; do
  program=${built%%=*} path=${built#*=}
  _synlint_options "$program"
  before=$failures
  help=$("$path" --help 2> /dev/null)
  [[ -n $help ]] || fail "$program --help writes nothing"
  for o in $(grep -oE -- '(^|[[:space:][(,|])--?[a-z][a-z0-9-]*' <<< "$help" | sed 's/^[^-]*//' | sort -u); do
    [[ " ${_synlint_opts[*]} " == *" $o "* ]] || fail "$program --help lists $o, which is not completed"
  done
  ((failures == before)) && echo "$program: every option of --help is completed"
done

if ((failures)); then echo "$failures failed"; exit 1; fi
echo "completion options: bash, zsh and fish alike"
