#!/usr/bin/env bash
# Fuzzes each harness named in fuzz/targets.txt (synlint and the companion commands) for
# SECONDS under AddressSanitizer and UndefinedBehaviorSanitizer, with JOBS fuzzer processes
# (default 1). FUZZ_TARGETS="a b" picks some of them. An input of synlint_fuzz is one byte of
# option bits, then the grammar (see synlint_fuzz.cpp); fuzz/regressions/ holds such inputs,
# fuzz/regressions/HARNESS/ those of another harness, and fuzz/seeds-HARNESS/ its own seeds. For a readable
# grammar file every end other than exit status 0 or 1 is a bug, so any saved crash or hang
# fails the run, as does a regression input that does not pass.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: fuzz/run.sh SECONDS [JOBS]" >&2
  exit 2
fi
seconds=$1
jobs=${2:-1}

fuzz_dir=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$fuzz_dir")
build=$root/build-fuzz
out=$build/findings
mkdir -p "$build"

# Job 0 fuzzes the sanitizer build's allocator, a heap block per object; the other jobs
# fuzz the product's arena.
variants=(heap arena)

# LLVM's edge coverage runs about three times as many inputs a second as GCC's classic
# instrumentation; GCC serves where clang cannot compile the tree. FUZZ_CXX picks one.
build_harnesses() {
  local variant arena flags=
  # a compiler crash would leave its reproducer files behind in the temporary directory
  case $1 in *clang*) flags=-fno-crash-diagnostics ;; esac
  for variant in "${variants[@]}"; do
    arena=OFF
    [ "$variant" = arena ] && arena=ON
    cmake -S "$fuzz_dir" -B "$build/$1/$variant" -DCMAKE_CXX_COMPILER="$1" -DFUZZ_ARENA=$arena \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" &&
      cmake --build "$build/$1/$variant" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" || return 1
  done
}
export AFL_QUIET=1
bin=
for cxx in ${FUZZ_CXX:-afl-clang-fast++ afl-g++}; do
  echo "== building the instrumented harnesses with $cxx in build-fuzz/$cxx/"
  if build_harnesses "$cxx" >"$build/build-$cxx.log" 2>&1; then
    bin=$build/$cxx
    break
  fi
  echo "$cxx cannot build them (all in build-fuzz/build-$cxx.log):"
  grep -m 5 -E 'error|Error' "$build/build-$cxx.log" | sed 's/^/    /'
done
[ -n "$bin" ] || exit 1
unset AFL_QUIET

# afl-fuzz insists on these values; memory is never freed before the end of a run by design,
# so leak checking would only list all of it
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:symbolize=0

# Succeeds when both harnesses end input $1 with exit status 0 or 1; otherwise says how one
# ended, with its standard error in $build/replay.err.
check_input() {
  local variant status
  for variant in "${variants[@]}"; do
    status=0
    timeout 10 "$bin/$variant/$target" "$1" >/dev/null 2>"$build/replay.err" || status=$?
    case $status in
      0 | 1) continue ;;
      124) echo "$variant: hang (over 10 s)" ;;
      *) if [ "$status" -gt 128 ]; then echo "$variant: signal $((status - 128))"; else echo "$variant: exit status $status"; fi ;;
    esac
    return 1
  done
}

failed=0
shopt -s nullglob
targets=${FUZZ_TARGETS:-$(sed -e 's/#.*//' "$fuzz_dir/targets.txt" | xargs)}

fuzz_target() {
target=$1
out=$build/findings/$target
mkdir -p "$build/findings"  # afl-fuzz makes its output directory, not the ones above it
seeds=$build/seeds/$target
regressions=$fuzz_dir/regressions
[ "$target" = synlint_fuzz ] || regressions=$fuzz_dir/regressions/$target
rm -rf "$seeds"
mkdir -p "$seeds"
# a later run on the same tree goes on from the inputs that the last one found
for f in "$out"/fuzzer0/queue/id:*; do
  n=${f##*/id:}
  cp "$f" "$seeds/previous-${n%%,*}"
done
rm -rf "$out"

echo "== $target: replaying ${regressions#"$root"/}/"
for f in "$regressions"/*.*; do
  [ "${f##*/}" = README.md ] && continue
  if why=$(check_input "$f"); then
    echo "ok   ${f#"$root"/}"
    cp "$f" "$seeds/regression-$(basename "$f")"
  else
    echo "FAIL ${f#"$root"/}: $why"
    sed 's/^/    /' "$build/replay.err" | head -20
    failed=1
  fi
done

# Every grammar at hand, each under a few option sets; the fuzzer flips the option bits from
# there. fuzz/seeds/ holds small grammars with one habit each, cheap for the fuzzer to vary.
# The shared corpus sits beside the project, in CI as in a checkout.
corpus=$root/../shared/corpus
for f in "$fuzz_dir"/seeds/*.ebnf "$root"/tests/cli/golden/*.ebnf "$root"/examples/*.ebnf "$corpus"/*.ebnf \
  "$fuzz_dir/seeds-$target"/*; do
  # a large grammar costs each of its mutations more time than it adds in coverage
  [ "$(stat -c %s "$f")" -le 16384 ] || continue
  name=$(basename "$(dirname "$f")")-$(basename "$f" .ebnf)
  for options in 00 17 ff; do
    { printf "\\x$options"; cat "$f"; } >"$seeds/$name-$options.ebnf"
  done
done
printf '\x00' >"$seeds/empty.ebnf"
echo "$(ls "$seeds" | wc -l) seeds, $(ls "$seeds" | grep -c '^previous-' || true) of them from the last run"

echo "== $target: fuzzing for $seconds s with $jobs job(s)"
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1
export AFL_SKIP_CRASHES=1 AFL_NO_WARN_INSTABILITY=1
pids=()
for ((j = 0; j < jobs; j++)); do
  variant=${variants[$((j > 0))]}
  # All secondaries: the deterministic stages of a main instance would spend the whole budget
  # walking the bytes of the first few seeds. Up to 64 KiB an input runs well within the time
  # limit under the sanitizers, unless something in the checker is wrong.
  afl-fuzz -i "$seeds" -o "$out" -S "fuzzer$j" -m none -t 5000 -G 65536 -V "$seconds" -x "$fuzz_dir/ebnf.dict" \
    -- "$bin/$variant/$target" @@ </dev/null >"$build/afl-$target-$j.log" 2>&1 &
  pids+=($!)
done
for ((j = 0; j < jobs; j++)); do
  if ! wait "${pids[$j]}"; then
    echo "afl-fuzz job $j failed:"
    tail -30 "$build/afl-$target-$j.log"
    failed=1
  fi
done

execs=0
for stats in "$out"/*/fuzzer_stats; do
  execs=$((execs + $(sed -n 's/^execs_done *: *//p' "$stats")))
done
echo "$target: executions: $execs"

found=("$out"/*/crashes/id* "$out"/*/hangs/id*)
if [ ${#found[@]} -gt 0 ]; then
  echo "saved crashes and hangs (see one with: ${bin#"$root"/}/heap/$target --show FILE):"
  for f in "${found[@]}"; do echo "  ${f#"$root"/}"; done
  failed=1
fi
}

for t in $targets; do fuzz_target "$t"; done
if [ "$failed" -ne 0 ]; then
  echo "fuzzing FAILED"
  exit 1
fi
echo "fuzzing passed"
