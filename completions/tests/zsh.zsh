#!/usr/bin/env zsh
# zsh's completion run for real: an interactive zsh on a pseudo-terminal (zpty) is sent each
# command line and a Tab; a compadd wrapper there writes every match the completion functions
# offer to a file, which this script compares with the expected words.
# usage: zsh.zsh SOURCE_DIR SYNLINT_DIR SCRATCH_DIR
emulate -L zsh

source_dir=${1:A} synlint_dir=${2:A} scratch=${3:a}
mkdir -p $scratch
capture=$scratch/captured
. $source_dir/completions/tests/fixture.sh $scratch/tree $source_dir

zmodload zsh/zpty || { print "zsh/zpty is missing"; exit 1 }
zpty comp zsh -f -i
# the terminal's echo is drained as it comes, so that the shell never blocks writing it
drain() { local chunk; while zpty -rt comp chunk 2> /dev/null; do :; done; return 0 }
send() { zpty -w -n comp "$1"; drain }
send "PS1='' PS2='' RPS1=''; unsetopt beep; bindkey -e; LISTMAX=100000"$'\n'
send "PATH=${(q)synlint_dir}:\$PATH; fpath=(${(q)source_dir}/completions/zsh \$fpath)"$'\n'
send "autoload -Uz compinit && compinit -u -D"$'\n'
# additions the caller collects into an array of its own (-O, -A, -D) are left alone; a match
# is written unquoted and with the prefix (-p) that file completion gives apart
send 'compadd() { local -a got; local pre= i
  if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi
  for (( i = 1; i < $#; i++ )); do [[ $@[i] == -- ]] && break; [[ $@[i] == -p ]] && { pre=$@[i+1]; break }; done
  builtin compadd -A got "$@"; (( $#got )) && print -rl -- $pre${(Q)^got} >> '${(q)capture}'; builtin compadd "$@"; }'$'\n'

# capture waits for the marker that the command after the Tab writes to the capture file
capture_until_marker() {
  local i
  for (( i = 0; i < 200; i++ )); do
    [[ -s $capture && "$(<$capture)" == *$1* ]] && return 0
    drain; sleep 0.05
  done
  return 1
}

# the set-up is read and run before the first Tab
: > $capture
send "print -r -- ready >> ${(q)capture}"$'\n'
capture_until_marker ready || { print "the interactive zsh did not start"; exit 1 }

failures=0
# expect LINE WORD... : the completions of LINE typed up to its end, in any order
expect() {
  local line=$1 marker="<<end of completion>>" i
  shift
  : > $capture
  send "$line"$'\t'
  send $'\C-u'"print -r -- ${(q)marker} >> ${(q)capture}"$'\n'
  capture_until_marker $marker
  local -a got want
  [[ -n $ZSH_COMPLETION_DEBUG ]] && { print -r -- "--- $line"; cat $capture }
  got=(${(f)"$(<$capture)"})
  got=(${(ou)${got:#$marker}%/})
  want=(${(ou)@})
  if [[ "${(pj:\n:)got}" != "${(pj:\n:)want}" ]]; then
    print -r -- "FAIL: '$line'"
    print -r -- "  want: $want"
    print -r -- "  got:  $got"
    (( failures++ ))
  fi
  return 0
}

send "cd ${(q)scratch}/tree"$'\n'
. $source_dir/completions/tests/cases.sh
. $source_dir/completions/tests/cases-files.sh
zpty -d comp
if (( failures )); then print "$failures failed"; exit 1; fi
print "zsh completion: all cases passed"
