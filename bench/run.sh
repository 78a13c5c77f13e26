#!/usr/bin/env bash
# Benchmark of synlint on generated grammars: wall time, throughput, peak memory,
# linearity in the input size and instructions per input byte.
#
#   bench/run.sh [--dry-run]
#
# Environment:
#   SYNLINT        binary to measure (default: build/synlint under the project root)
#   BENCH_SIZES    grammar sizes in MB (default: "1 10 50"); the first and last give the linearity
#   BENCH_RUNS     timed runs per figure, the median is reported (default: 5)
#   BENCH_TIMEOUT  seconds before one run is given up (default: 300)
#   BENCH_OUT      scratch directory for grammars and logs (default: bench/out)
#
# --dry-run measures `cat FILE` in place of synlint, to check the plumbing
# without a binary. The table goes to standard output (and to BENCH_OUT/results.txt),
# progress to standard error.
set -eu
export LC_ALL=C  # decimal points in EPOCHREALTIME and awk, byte-wise sort

die() {
  printf 'run.sh: %s\n' "$*" >&2
  exit 1
}
note() { printf 'run.sh: %s\n' "$*" >&2; }
need() { command -v "$1" >/dev/null 2>&1 || die "$1 not found; $2"; }

dry=0
for arg in "$@"; do
  case $arg in
  --dry-run) dry=1 ;;
  -h | --help)
    sed -n '2,17s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
    exit 0
    ;;
  *) die "unknown argument $arg (try --help)" ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gen="$root/bench/gen_grammar.py"
out="${BENCH_OUT:-$root/bench/out}"
runs="${BENCH_RUNS:-5}"
sizes="${BENCH_SIZES:-1 10 50}"
limit="${BENCH_TIMEOUT:-300}"

case $runs in '' | *[!0-9]* | 0) die "BENCH_RUNS must be a positive integer" ;; esac
case $limit in '' | *[!0-9]* | 0) die "BENCH_TIMEOUT must be a positive integer" ;; esac
for n in $sizes; do
  case $n in *[!0-9]* | 0) die "BENCH_SIZES holds whole numbers of MB, not '$n'" ;; esac
done
[ -n "$sizes" ] || die "BENCH_SIZES is empty"

need python3 "install Python 3 (apt-get install python3)"
need timeout "install coreutils"
need awk "install gawk or mawk"
[ -x /usr/bin/time ] || die "GNU time not found at /usr/bin/time; apt-get install time"
/usr/bin/time -f %M true 2>/dev/null || die "/usr/bin/time does not take -f %M; GNU time is needed (apt-get install time)"
have_valgrind=1
command -v valgrind >/dev/null 2>&1 || have_valgrind=0

if [ "$dry" = 1 ]; then
  bin="cat"
  label="cat (dry run: options dropped, figures are not synlint's)"
else
  bin="${SYNLINT:-$root/build/synlint}"
  case $bin in
  */*) ;;
  *) bin=$(command -v "$bin") || die "SYNLINT=$SYNLINT is not a command on PATH" ;;
  esac
  if [ ! -f "$bin" ] || [ ! -x "$bin" ]; then
    die "no synlint binary at $bin; build it (cmake -S . -B build && cmake --build build) or set SYNLINT"
  fi
  label="$bin"
fi

mkdir -p "$out"
results="$out/results.txt"
: >"$results"
# shellcheck disable=SC2059 # say takes a printf format
say() { printf "$@" | tee -a "$results"; }

now() {
  if [ -n "${EPOCHREALTIME:-}" ]; then printf '%s\n' "$EPOCHREALTIME"; else date +%s.%N; fi
}

# The command line for one measurement: synlint with its options, or cat alone.
tool() {
  local file=${*: -1}
  if [ "$dry" = 1 ]; then cmd=(cat "$file"); else cmd=("$bin" "$@"); fi
}

# Generating the 50 MB grammar takes a while; the output is a function of the
# arguments alone, so a file is reused until the generator changes.
grammar() {
  local file="$out/$1"
  shift
  if [ ! -s "$file" ] || [ "$gen" -nt "$file" ]; then
    note "generating $(basename "$file")"
    python3 "$gen" "$@" "$file.tmp" || die "gen_grammar.py failed for $(basename "$file")"
    mv "$file.tmp" "$file"
  fi
  printf '%s\n' "$file"
}

# measure CMD...: runs CMD $runs times with stdout to /dev/null and sets med_s (median
# wall seconds) and peak_kb (highest peak RSS), or fail when a run did not succeed.
measure() {
  local i rc t0 t1 kb times=()
  med_s="" peak_kb=0 fail=""
  for ((i = 0; i < runs; i++)); do
    rc=0
    t0=$(now)
    /usr/bin/time -f %M -o "$out/time.txt" timeout -k 5 "$limit" "$@" >/dev/null 2>"$out/stderr.txt" || rc=$?
    t1=$(now)
    if [ "$rc" -ne 0 ]; then
      if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then fail="timeout ${limit}s"; else fail="exit $rc"; fi
      note "$(basename "$1") failed ($fail): $(head -c 300 "$out/stderr.txt")"
      return 0
    fi
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
    kb=$(tail -n 1 "$out/time.txt")
    case $kb in '' | *[!0-9]*) die "cannot read peak RSS from GNU time: $(cat "$out/time.txt")" ;; esac
    if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
  done
  med_s=$(printf '%s\n' "${times[@]}" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.6f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
}

# A consistent grammar gives no diagnostics: the IDs report is its heading and the
# line of the unused start rule, nothing else.
check_consistent() {
  local file=$1 rep rc=0
  rep="$out/report-$(basename "$1" .ebnf).txt"
  if [ "$dry" = 1 ]; then return 0; fi
  timeout -k 5 "$limit" "$bin" --report "$file" >"$rep" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ] || [ "$(wc -l <"$rep")" -ne 2 ] || [ "$(head -n 1 "$rep")" != "IDs report:" ] ||
    ! tail -n 1 "$rep" | grep -Eq '^[A-Za-z_][A-Za-z0-9_]*: defined in line [0-9]+, NOT USED$'; then
    note "$(basename "$file"): unexpected --report output (exit $rc), see $rep:"
    head -c 600 "$rep" >&2
    printf '\n' >&2
    inconsistent="$inconsistent $(basename "$file")"
  fi
}

bytes_of() { wc -c <"$1" | tr -d ' '; }
mb_of() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
# within VALUE LIMIT: "ok" when VALUE <= LIMIT, else "MISS"
within() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0) ? "ok" : "MISS" }'; }

# row LABEL COMMAND FILE WC_SECONDS: one line of the table from med_s and peak_kb
row() {
  local bytes rss mbs ratio vs_wc
  bytes=$(bytes_of "$3")
  if [ -n "$fail" ]; then
    say '%-23s %-34s %s\n' "$1" "$2" "$fail"
    return
  fi
  mbs=$(awk -v b="$bytes" -v s="$med_s" 'BEGIN { printf "%.1f", (s > 0) ? b / 1048576 / s : 0 }')
  rss=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
  ratio=$(awk -v k="$peak_kb" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')
  vs_wc=$(awk -v s="$med_s" -v w="$4" 'BEGIN { if (w > 0) printf "%.1f", s / w; else printf "-" }')
  say '%-23s %-34s %9.4f %8s %8s %6sx %-4s %7sx\n' "$1" "$2" "$med_s" "$mbs" "$rss" "$ratio" \
    "$(within "$ratio" 5)" "$vs_wc"
}

header() {
  say '%-23s %-34s %9s %8s %8s %12s %8s\n' "$1" "command" "wall s" "MB/s" "RSS MB" "RSS/file" "vs wc -l"
}

wc_time() {
  measure wc -l "$1"
  [ -z "$fail" ] || die "wc -l failed on $1"
  wc_s=$med_s
}

commands=("--report" "--sort --print-text --print-index" "--print-html")
inconsistent=""

note "binary: $label"
files=()
for n in $sizes; do files+=("$(grammar "grammar-${n}M.ebnf" "${n}M")"); done
shape_refs=$(grammar refs-line.ebnf --shape refs-line)
shape_ident=$(grammar long-ident.ebnf --shape long-ident)
shape_html=$(grammar html-literals-10M.ebnf --shape html-literals 10M)
shape_nest=$(grammar nesting-10M.ebnf --shape nesting 10M)

for f in "${files[@]}" "$shape_refs" "$shape_ident" "$shape_html" "$shape_nest"; do
  check_consistent "$f"
done

say 'synlint benchmark: %s\n' "$label"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
say 'host: %s, %s; median of %s runs, wall clock; MB = 2^20 bytes; stdout to /dev/null\n' \
  "$(uname -m)" "${cpu:-unknown cpu}" "$runs"
say 'targets: s/MB at largest size within 1.3x of smallest; --report <= 40 instructions/byte; peak RSS <= 5x file\n\n'

header size
declare -A spmb
for i in "${!files[@]}"; do
  f=${files[$i]}
  n=$(echo "$sizes" | awk -v i="$i" '{ print $(i + 1) }')
  note "timing grammar-${n}M.ebnf"
  wc_time "$f"
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2086 # the options are separate words
    tool $c "$f"
    measure "${cmd[@]}"
    row "$(mb_of "$(bytes_of "$f")") MB" "$c" "$f" "$wc_s"
    if [ -z "$fail" ]; then
      spmb["$i $c"]=$(awk -v s="$med_s" -v b="$(bytes_of "$f")" 'BEGIN { printf "%.9f", s / (b / 1048576) }')
    fi
  done
done

first=0 last=$((${#files[@]} - 1))
n_first=$(echo "$sizes" | awk '{ print $1 }')
n_last=$(echo "$sizes" | awk '{ print $NF }')
say '\nlinearity: s/MB at %s MB / s/MB at %s MB (target <= 1.30)\n' "$n_last" "$n_first"
for c in "${commands[@]}"; do
  a=${spmb["$first $c"]:-} b=${spmb["$last $c"]:-}
  if [ -z "$a" ] || [ -z "$b" ] || [ "$last" -eq "$first" ]; then
    say '  %-34s -\n' "$c"
    continue
  fi
  r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (a > 0) ? b / a : 0 }')
  say '  %-34s %5s  %s\n' "$c" "$r" "$(within "$r" 1.3)"
done

say '\ninstructions per input byte, --report on the %s MB grammar (target <= 40)\n' "$n_first"
if [ "$have_valgrind" = 0 ]; then
  say '  skipped: valgrind not found (apt-get install valgrind)\n'
else
  f=${files[0]}
  cg_out="$out/callgrind.out.report-${n_first}M"
  cg_log="$out/callgrind.log"
  note "callgrind on $(basename "$f")"
  tool --report "$f"
  rc=0
  timeout -k 5 "$limit" valgrind --tool=callgrind --callgrind-out-file="$cg_out" "${cmd[@]}" \
    >/dev/null 2>"$cg_log" || rc=$?
  ir=$(sed -n 's/^==[0-9]*== Collected : *\([0-9]*\).*/\1/p' "$cg_log" | tail -n 1)
  if [ -z "$ir" ] && command -v callgrind_annotate >/dev/null 2>&1; then
    ir=$(callgrind_annotate "$cg_out" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
  fi
  if [ "$rc" -ne 0 ] || [ -z "$ir" ]; then
    say '  failed (exit %s), see %s\n' "$rc" "$cg_log"
  else
    ipb=$(awk -v i="$ir" -v b="$(bytes_of "$f")" 'BEGIN { printf "%.1f", i / b }')
    say '  %s instructions, %s per byte  %s\n' "$ir" "$ipb" "$(within "$ipb" 40)"
  fi
fi

say '\nworst cases\n'
header shape
for shape in "refs-line|--report|$shape_refs" "long-ident|--report|$shape_ident" \
  "html-literals|--print-html|$shape_html" "nesting|--sort --print-text --print-index|$shape_nest"; do
  IFS='|' read -r name c f <<<"$shape"
  note "timing $(basename "$f")"
  wc_time "$f"
  # shellcheck disable=SC2086
  tool $c "$f"
  measure "${cmd[@]}"
  row "$name, $(mb_of "$(bytes_of "$f")") MB" "$c" "$f" "$wc_s"
done
say '  (refs-line: 10,000,000 references on one line; long-ident: a 20 MB name, defined and used;\n'
say '   html-literals: literals full of & and <; nesting: every rule 1000 levels deep)\n'

# The companion commands' rows: each bench/companions/NAME.sh is sourced here, with this
# script's functions, the generated grammars and the figures measured so far at hand.
for companion in "$root"/bench/companions/*.sh; do
  [ -f "$companion" ] || continue
  # shellcheck disable=SC1090
  . "$companion"
done

if [ -n "$inconsistent" ]; then
  say '\nWARNING: --report gave more than the start rule (or failed) on:%s; see %s/report-*.txt\n' \
    "$inconsistent" "$out"
  exit 2
fi
