#!/usr/bin/env bash
# Compares two builds of synlint-analyze byte for byte (standard output, standard error,
# exit status) on the examples, the golden and seed grammars, generated grammars (the
# benchmark's, many terminals, the reverse chain and the left-recursive cycle) and any
# grammars given, under several sets of options. For a change meant to alter nothing,
# such as one for speed:
#
#   analyze/tests/differential.sh OLD_BINARY NEW_BINARY [GRAMMAR...]
#
# Prints each run that differs and exits 1 when any did.
set -u
[ $# -ge 2 ] || { sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 2; }
old=$1 new=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/gen_grammar.py" 1M "$work/bench-1M.ebnf" >/dev/null
python3 - "$work" <<'EOF'
import random, sys
out = sys.argv[1]
random.seed(7)
n = 3000  # more terminals than a set keeps as a row of bits
with open(f"{out}/many-terminals.ebnf", "w") as f:
    f.write("start = { item } ;\n")
    f.write("item = " + " | ".join(f'"t{i}" a{i % 50}' for i in range(n)) + " | a1 | a2 ;\n")
    for j in range(50):
        alts = " | ".join(f'"t{random.randrange(n)}"' for _ in range(80))
        f.write(f'a{j} = [ {alts} ] {{ "t{j}" | a{(j + 1) % 50} }} ;\n')
m = 60000
with open(f"{out}/chain.ebnf", "w") as f:
    f.write("r0 = r1 ;\n")
    for i in range(m - 1, 0, -1):
        f.write(f'r{i} = r{i + 1} "t" ;\n' if i < m - 1 else f'r{i} = "end" ;\n')
with open(f"{out}/cycle.ebnf", "w") as f:
    for i in range(m):
        f.write(f'c{i} = c{(i + 1) % m} "x" | "y" ;\n')
with open(f"{out}/edges.ebnf", "w") as f:
    f.write('s = a b c | s ;\na = [ "x" ] | ;\nb = { "y" } b ;\nc = a b | "z" | a | a ;\n'
            'd = d ;\ne = { e } ;\nf = [ f ] "y" f ;\ng = ( "b" "c" ) | "b" "c" | "b" ( "c" ) ;\n'
            'h = UPPER lower | lowr ;\n')
EOF

grammars=("$root"/examples/*.ebnf "$root"/tests/cli/golden/*.ebnf "$root"/fuzz/seeds/* "$root"/fuzz/seeds-analyze_fuzz/*
  "$work"/*.ebnf "$@")
options=("" "--sets" "--sarif" "--print-context" "--extern-upper --sets" "--sets --sarif --no-print-file-name"
  "--start expr --print-context --sarif" "--extern UPPER --extern lowr --start h")
runs=0 differ=0
for g in "${grammars[@]}"; do
  [ -f "$g" ] || continue
  for o in "${options[@]}"; do
    # shellcheck disable=SC2086 # the options are words
    "$old" $o "$g" >"$work/old.out" 2>"$work/old.err"
    echo $? >>"$work/old.err"
    # shellcheck disable=SC2086
    "$new" $o "$g" >"$work/new.out" 2>"$work/new.err"
    echo $? >>"$work/new.err"
    runs=$((runs + 1))
    if ! cmp -s "$work/old.out" "$work/new.out" || ! cmp -s "$work/old.err" "$work/new.err"; then
      echo "differs: $o ${g#"$root"/}"
      differ=$((differ + 1))
    fi
  done
done
echo "$runs runs, $differ differ"
[ "$differ" -eq 0 ]
