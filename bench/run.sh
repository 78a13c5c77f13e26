#!/usr/bin/env bash
# Benchmark of synlint on generated grammars: wall time, throughput, peak memory,
# linearity in the input size, instructions per input byte, the same rules checked by
# Go's ebnflint, and the start-up against /bin/true.
#
#   bench/run.sh [--dry-run]
#
# Environment:
#   SYNLINT        binary to measure (default: build/synlint under the project root)
#   EBNFLINT       ebnflint binary (default: built from Debian's golang-golang-x-exp-dev)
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
    sed -n '2,19s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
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

# the median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.6f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure CMD...: runs CMD once under GNU time and timeout, for its peak RSS and to stop a
# run that hangs, then $runs times bare, for the wall time: the two wrappers cost some
# milliseconds a run, which would weigh on the small grammars' figures alone. Sets med_s
# (median wall seconds of the bare runs) and peak_kb, or fail when a run did not succeed:
# one that ended with a status above max_status (0 unless the caller sets it).
max_status=0
measure() {
  local i rc t0 t1 kb times=()
  med_s="" peak_kb=0 fail=""
  rc=0
  /usr/bin/time -f %M -o "$out/time.txt" timeout -k 5 "$limit" "$@" >/dev/null 2>"$out/stderr.txt" || rc=$?
  if [ "$rc" -gt "$max_status" ]; then
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then fail="timeout ${limit}s"; else fail="exit $rc"; fi
    note "$(basename "$1") failed ($fail): $(head -c 300 "$out/stderr.txt")"
    return 0
  fi
  kb=$(tail -n 1 "$out/time.txt")
  case $kb in '' | *[!0-9]*) die "cannot read peak RSS from GNU time: $(cat "$out/time.txt")" ;; esac
  peak_kb=$kb
  for ((i = 0; i < runs; i++)); do
    rc=0
    t0=${EPOCHREALTIME:-$(date +%s.%N)}
    "$@" >/dev/null 2>"$out/stderr.txt" || rc=$?
    t1=${EPOCHREALTIME:-$(date +%s.%N)}
    if [ "$rc" -gt "$max_status" ]; then
      fail="exit $rc"
      note "$(basename "$1") failed ($fail): $(head -c 300 "$out/stderr.txt")"
      return 0
    fi
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
  done
  med_s=$(printf '%s\n' "${times[@]}" | median)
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

# row LABEL COMMAND FILE WC_SECONDS [RSS_LIMIT]: one line of the table from med_s and
# peak_kb; the peak RSS over the file size is held to RSS_LIMIT (default 5, - for none)
row() {
  local bytes rss mbs ratio vs_wc limit=${5:-5}
  bytes=$(bytes_of "$3")
  if [ -n "$fail" ]; then
    say '%-23s %-34s %s\n' "$1" "$2" "$fail"
    return
  fi
  mbs=$(awk -v b="$bytes" -v s="$med_s" 'BEGIN { printf "%.1f", (s > 0) ? b / 1048576 / s : 0 }')
  rss=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
  ratio=$(awk -v k="$peak_kb" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')
  vs_wc=$(awk -v s="$med_s" -v w="$4" 'BEGIN { if (w > 0) printf "%.1f", s / w; else printf "-" }')
  local verdict=""
  if [ "$limit" != - ]; then verdict=$(within "$ratio" "$limit"); fi
  say '%-23s %-34s %9.4f %8s %8s %6sx %-4s %7sx\n' "$1" "$2" "$med_s" "$mbs" "$rss" "$ratio" "$verdict" "$vs_wc"
}

header() {
  say '%-23s %-34s %9s %8s %8s %12s %8s\n' "$1" "command" "wall s" "MB/s" "RSS MB" "RSS/file" "vs wc -l"
}

wc_time() {
  measure wc -l "$1"
  [ -z "$fail" ] || die "wc -l failed on $1"
  wc_s=$med_s
}

# the commands, and the peak RSS each may take at the largest size, in file sizes
commands=("" "--report" "--sort --print-text --print-index" "--print-html")
rss_limit() { case $1 in '' | --report) echo 2 ;; *) echo 4 ;; esac; }
label_of() { if [ -n "$1" ]; then printf '%s' "$1"; else printf '(plain check)'; fi; }
inconsistent=""

note "binary: $label"
files=()
for n in $sizes; do files+=("$(grammar "grammar-${n}M.ebnf" "${n}M")"); done
plain_1m=$(grammar "grammar-${sizes%% *}M-no-comments.ebnf" --no-comments "${sizes%% *}M")
shape_refs=$(grammar refs-line.ebnf --shape refs-line)
shape_ident=$(grammar long-ident.ebnf --shape long-ident)
shape_html=$(grammar html-literals-10M.ebnf --shape html-literals 10M)
shape_nest=$(grammar nesting-10M.ebnf --shape nesting 10M)

for f in "${files[@]}" "$plain_1m" "$shape_refs" "$shape_ident" "$shape_html" "$shape_nest"; do
  check_consistent "$f"
done

say 'synlint benchmark: %s\n' "$label"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
say 'host: %s, %s; median of %s runs, wall clock; MB = 2^20 bytes; stdout to /dev/null\n' \
  "$(uname -m)" "${cpu:-unknown cpu}" "$runs"
say 'targets: --report <= 20 instructions/byte (15 without comments); >= 10x ebnflint MB/s at 10 and 50 MB;\n'
say '  peak RSS at the largest size <= 2x file (plain check, --report), <= 4x (sort and prints), <= 5x (worst cases);\n'
say '  s/MB at largest size within 1.3x of smallest; start-up within 1.3x of /bin/true\n\n'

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
    rss_cap=5
    if [ "$i" -eq $((${#files[@]} - 1)) ]; then rss_cap=$(rss_limit "$c"); fi
    row "$(mb_of "$(bytes_of "$f")") MB" "$(label_of "$c")" "$f" "$wc_s" "$rss_cap"
    if [ -z "$fail" ]; then
      spmb["$i $c"]=$(awk -v s="$med_s" -v b="$(bytes_of "$f")" 'BEGIN { printf "%.9f", s / (b / 1048576) }')
    fi
  done
done
say '  (the RSS limit is 5x below the largest size, where the process'"'"'s fixed size counts)\n'

# Go's ebnflint on the same rules in Go's notation, built from the Debian package's source
# (golang-go, golang-golang-x-exp-dev); the row is skipped where it cannot be built.
ebnflint_bin() {
  if [ -n "${EBNFLINT:-}" ]; then
    [ -x "$EBNFLINT" ] && printf '%s\n' "$EBNFLINT"
    return
  fi
  local b="$out/ebnflint" src
  if [ -x "$b" ]; then printf '%s\n' "$b"; return; fi
  command -v go >/dev/null 2>&1 || { note "ebnflint: go not found (apt-get install golang-go)"; return; }
  for src in /usr/share/gocode; do
    [ -d "$src/src/golang.org/x/exp/ebnflint" ] || continue
    if GO111MODULE=off GOPATH="$src" GOCACHE="$out/gocache" GOFLAGS= go build -o "$b" golang.org/x/exp/ebnflint \
      >"$out/ebnflint-build.log" 2>&1; then
      printf '%s\n' "$b"
    else
      note "ebnflint: build failed, see $out/ebnflint-build.log"
    fi
    return
  done
  note "ebnflint: no source (apt-get install golang-golang-x-exp-dev)"
}

say '\nGo'"'"'s ebnflint on the same rules in its notation (target: synlint --report >= 10x its MB/s)\n'
if [ "$dry" = 1 ]; then
  say '  skipped: dry run\n'
elif ! ebnf=$(ebnflint_bin) || [ -z "$ebnf" ]; then
  say '  skipped: ebnflint cannot be built here (needs golang-go and golang-golang-x-exp-dev)\n'
else
  header "size (Go notation)"
  for i in "${!files[@]}"; do
    f=${files[$i]}
    n=$(echo "$sizes" | awk -v i="$i" '{ print $(i + 1) }')
    g="$out/$(basename "$f" .ebnf).go.ebnf"
    if [ ! -s "$g" ] || [ "$gen" -nt "$g" ] || [ "$f" -nt "$g" ]; then
      note "converting $(basename "$f") to Go's notation"
      python3 "$gen" --to-go "$f" "$g.tmp" >"$g.start" || die "gen_grammar.py --to-go failed"
      mv "$g.tmp" "$g"
    fi
    start=$(cat "$g.start")
    note "timing ebnflint on $(basename "$g")"
    wc_time "$g"
    measure "$ebnf" -start "$start" "$g"
    row "$(mb_of "$(bytes_of "$g")") MB" "ebnflint -start $start" "$g" "$wc_s" -
    if [ -z "$fail" ]; then
      # the two in turn, run by run, so that both meet the same load on a shared machine
      note "timing synlint --report and ebnflint in turn"
      s_times=() g_times=()
      for ((k = 0; k < runs; k++)); do
        t0=${EPOCHREALTIME:-$(now)}
        "$bin" --report "$f" >/dev/null 2>&1 || true
        t1=${EPOCHREALTIME:-$(now)}
        "$ebnf" -start "$start" "$g" >/dev/null 2>&1 || true
        t2=${EPOCHREALTIME:-$(now)}
        s_times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
        g_times+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.6f", b - a }')")
      done
      s_mbs=$(awk -v b="$(bytes_of "$f")" -v s="$(printf '%s\n' "${s_times[@]}" | median)" \
        'BEGIN { printf "%.1f", (s > 0) ? b / 1048576 / s : 0 }')
      go_mbs=$(awk -v b="$(bytes_of "$g")" -v s="$(printf '%s\n' "${g_times[@]}" | median)" \
        'BEGIN { printf "%.1f", (s > 0) ? b / 1048576 / s : 0 }')
      x=$(awk -v a="$s_mbs" -v b="$go_mbs" 'BEGIN { printf "%.1f", (b > 0) ? a / b : 0 }')
      verdict=""
      if [ "$n" -ge 10 ]; then verdict=$(within 10 "$x"); fi
      say '  %s MB, in turn: synlint --report %s MB/s, ebnflint %s MB/s: %sx %s\n' "$n" "$s_mbs" "$go_mbs" "$x" "$verdict"
    fi
  done
fi

first=0 last=$((${#files[@]} - 1))
n_first=$(echo "$sizes" | awk '{ print $1 }')
n_last=$(echo "$sizes" | awk '{ print $NF }')
say '\nlinearity: s/MB at %s MB / s/MB at %s MB (target <= 1.30)\n' "$n_last" "$n_first"
for c in "${commands[@]}"; do
  a=${spmb["$first $c"]:-} b=${spmb["$last $c"]:-}
  if [ -z "$a" ] || [ -z "$b" ] || [ "$last" -eq "$first" ]; then
    say '  %-34s -\n' "$(label_of "$c")"
    continue
  fi
  r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (a > 0) ? b / a : 0 }')
  say '  %-34s %5s  %s\n' "$(label_of "$c")" "$r" "$(within "$r" 1.3)"
done

# instructions FILE TARGET NAME: --report under callgrind, one line of the table
instructions() {
  local f=$1 cg_out="$out/callgrind.out.$3" cg_log="$out/callgrind.$3.log" rc=0 ir ipb
  note "callgrind on $(basename "$f")"
  tool --report "$f"
  timeout -k 5 "$limit" valgrind --tool=callgrind --callgrind-out-file="$cg_out" "${cmd[@]}" \
    >/dev/null 2>"$cg_log" || rc=$?
  ir=$(sed -n 's/^==[0-9]*== Collected : *\([0-9]*\).*/\1/p' "$cg_log" | tail -n 1)
  if [ -z "$ir" ] && command -v callgrind_annotate >/dev/null 2>&1; then
    ir=$(callgrind_annotate "$cg_out" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
  fi
  if [ "$rc" -ne 0 ] || [ -z "$ir" ]; then
    say '  %-34s failed (exit %s), see %s\n' "$(basename "$f")" "$rc" "$cg_log"
  else
    ipb=$(awk -v i="$ir" -v b="$(bytes_of "$f")" 'BEGIN { printf "%.1f", i / b }')
    say '  %-34s %11s instructions, %5s per byte (target <= %s)  %s\n' "$(basename "$f")" "$ir" "$ipb" "$2" \
      "$(within "$ipb" "$2")"
  fi
}

say '\ninstructions per input byte, --report on the %s MB grammars, with and without comments\n' "$n_first"
if [ "$have_valgrind" = 0 ]; then
  say '  skipped: valgrind not found (apt-get install valgrind)\n'
else
  instructions "${files[0]}" 20 "report-${n_first}M"
  instructions "$plain_1m" 15 "report-${n_first}M-no-comments"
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

# Start-up: what a run on a small grammar costs beyond starting a process. synlint and
# /bin/true run in turn, pair by pair, so that both see the same load.
startup() {
  local name=$1 k t0 t1 t2 a=() b=()
  shift
  for ((k = 0; k < ${BENCH_STARTUP_RUNS:-200}; k++)); do
    t0=$EPOCHREALTIME
    /bin/true
    t1=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    t2=$EPOCHREALTIME
    a+=("$(awk -v x="$t0" -v y="$t1" 'BEGIN { printf "%.6f", y - x }')")
    b+=("$(awk -v x="$t1" -v y="$t2" 'BEGIN { printf "%.6f", y - x }')")
  done
  local ta tb r calls=- faults
  ta=$(printf '%s\n' "${a[@]}" | median)
  tb=$(printf '%s\n' "${b[@]}" | median)
  r=$(awk -v x="$ta" -v y="$tb" 'BEGIN { printf "%.2f", (x > 0) ? y / x : 0 }')
  if command -v strace >/dev/null 2>&1; then
    calls=$(strace -f -c -o "$out/strace.txt" "$@" >/dev/null 2>&1; awk '$NF == "total" { print $4 }' "$out/strace.txt")
    calls="$calls/$(strace -f -c -o "$out/strace.txt" /bin/true; awk '$NF == "total" { print $4 }' "$out/strace.txt")"
  fi
  faults="$(/usr/bin/time -f %R "$@" 2>&1 >/dev/null | tail -n 1)/$(/usr/bin/time -f %R /bin/true 2>&1 | tail -n 1)"
  say '  %-34s %9.6f %9.6f %6sx %-4s %15s %15s\n' "$name" "$tb" "$ta" "$r" "$(within "$r" 1.3)" "$calls" "$faults"
}

say '\nstart-up, median of %s pairs (target within 1.3x of /bin/true)\n' "${BENCH_STARTUP_RUNS:-200}"
if [ "$dry" = 1 ] || [ -z "${EPOCHREALTIME:-}" ]; then
  say '  skipped: dry run, or a shell without EPOCHREALTIME\n'
else
  say '  %-34s %9s %9s %7s %-4s %15s %15s\n' "run" "wall s" "true s" "ratio" "" "syscalls/true" "faults/true"
  : >"$out/empty.ebnf"
  startup "synlint empty.ebnf" "$bin" "$out/empty.ebnf"
  if [ -f "$root/examples/expr.ebnf" ]; then startup "synlint --report expr.ebnf" "$bin" --report "$root/examples/expr.ebnf"; fi
  say '  (syscalls: strace -c -f; faults: minor page faults, GNU time %%R)\n'
fi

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
