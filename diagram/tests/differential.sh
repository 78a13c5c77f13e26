#!/usr/bin/env bash
# Compares two builds of synlint-diagram byte for byte (standard output, standard error,
# exit status, the page written with -o and every file written with --svg) on the
# examples, the golden and seed grammars, generated grammars (the benchmark's and a few
# shapes: many users, undefined names, names alike in case or in a long prefix, a rule of
# more text than one write) and any grammars given, under several sets of options. For a
# change meant to alter nothing, such as one for speed:
#
#   diagram/tests/differential.sh OLD_BINARY NEW_BINARY [GRAMMAR...]
#
# Prints each run that differs and exits 1 when any did.
set -u
[ $# -ge 2 ] || { sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 2; }
old=$(realpath "$1") new=$(realpath "$2")
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/gen_grammar.py" 1M "$work/bench-1M.ebnf" >/dev/null
python3 - "$work" <<'EOF'
import random, sys
out = sys.argv[1]
random.seed(11)
with open(f"{out}/users.ebnf", "w") as f:
    # a name used by every rule, undefined names with more users than a tooltip lists
    f.write("start = " + " ".join(f"r{i}" for i in range(300)) + " ;\n")
    for i in range(300):
        f.write(f'r{i} = common [ missing{i % 7} ] {{ "t{i}" | gone }} r{(i * 7) % 300} ;\n')
    f.write('common = "c" | common "c" ;\n')
with open(f"{out}/names.ebnf", "w") as f:
    # the index's order: case aside first, then byte by byte; long shared prefixes
    names = ["abc", "ABC", "Abc", "aBc", "abcd", "ab", "a", "A", "b", "_x", "x_", "Z", "z9", "z10"]
    names += [f"prefix_shared_long_{k}" for k in ("b", "A", "a", "B", "", "ab", "aB")]
    names += [f"Prefix_Shared_long_{k}" for k in ("b", "a")]
    names += [f"pre{'x' * random.randrange(1, 12)}{random.choice('aAbB')}" for _ in range(40)]
    names = list(dict.fromkeys(names))
    random.shuffle(names)
    for n in names:
        f.write(f"{n} = {random.choice(names)} | {random.choice(names)} undefined_{random.choice('abAB')} ;\n")
with open(f"{out}/long-rule.ebnf", "w") as f:
    # more text than one piece of output, with characters of several bytes
    f.write("long = " + " | ".join(f'"é{i}ü" item{i % 13}' for i in range(12000)) + " ;\n")
    for i in range(13):
        f.write(f"item{i} = {{ \"€\" long }} ;\n")
EOF

grammars=("$root"/examples/*.ebnf "$root"/tests/cli/golden/*.ebnf "$root"/fuzz/seeds/* "$work"/*.ebnf "$@")
options=("" "--print-context" "--no-print-file-name --title T&<x>" "-o page" "--svg svg" "--print-context --svg svg")
runs=0 differ=0
for g in "${grammars[@]}"; do
  [ -f "$g" ] || continue
  for o in "${options[@]}"; do
    for side in old new; do
      bin=$old
      [ "$side" = new ] && bin=$new
      rm -rf "${work:?}/$side"
      mkdir "$work/$side"
      read -r -a words <<<"$o"
      args=()
      for w in "${words[@]}"; do
        case $w in page | svg) args+=("$work/$side/$w") ;; *) args+=("$w") ;; esac
      done
      (cd "$work/$side" && "$bin" "${args[@]}" "$g" >"$work/$side.out" 2>"$work/$side.err")
      echo $? >>"$work/$side.err"
      # the file's path stands in its messages; the same path for both sides
      sed -i "s|$work/$side/|DIR/|g" "$work/$side.out" "$work/$side.err"
    done
    runs=$((runs + 1))
    if ! cmp -s "$work/old.out" "$work/new.out" || ! cmp -s "$work/old.err" "$work/new.err" ||
      ! diff -r "$work/old" "$work/new" >/dev/null; then
      echo "differs: $o ${g#"$root"/}"
      differ=$((differ + 1))
    fi
  done
done
echo "$runs runs, $differ differ"
[ "$differ" -eq 0 ]
