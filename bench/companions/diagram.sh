# synlint-diagram rows of the benchmark, sourced by bench/run.sh with its functions and
# settings. The page of the 1 MB and 10 MB grammars and of the benchmark's largest, to
# standard output and through -o: seconds per MB must stay within 1.3x from 1 to 10 MB and
# to the largest size, 1 MB within 0.05 s, peak memory within 10x the file.
#
#   SYNLINT_DIAGRAM  binary to measure (default: build/diagram/synlint-diagram)

diagram_bin="${SYNLINT_DIAGRAM:-$root/build/diagram/synlint-diagram}"

diagram_row() {  # LABEL OPTIONS FILE: one line from med_s and peak_kb, against 10x memory
  local bytes rss ratio mbs
  bytes=$(bytes_of "$3")
  if [ -n "$fail" ]; then
    say '%-23s %-34s %s\n' "$1" "$2" "$fail"
    return
  fi
  mbs=$(awk -v b="$bytes" -v s="$med_s" 'BEGIN { printf "%.1f", (s > 0) ? b / 1048576 / s : 0 }')
  rss=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
  ratio=$(awk -v k="$peak_kb" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')
  say '%-23s %-34s %9.4f %8s %8s %6sx %-4s\n' "$1" "$2" "$med_s" "$mbs" "$rss" "$ratio" "$(within "$ratio" 10)"
}

say '\nsynlint-diagram: %s\n' "$diagram_bin"
if [ "$dry" = 1 ] || [ ! -x "$diagram_bin" ]; then
  say '  skipped: %s\n' "$([ "$dry" = 1 ] && echo "dry run" || echo "no binary; build the target synlint-diagram or set SYNLINT_DIAGRAM")"
else
  say 'targets: s/MB at 10 MB and at the largest size within 1.3x of 1 MB; 1 MB in at most 0.05 s; peak RSS <= 10x file\n'
  say '%-23s %-34s %9s %8s %8s %12s\n' size command "wall s" "MB/s" "RSS MB" "RSS/file"
  declare -A diagram_spmb
  diagram_sizes="1 10"
  [ "$n_last" -gt 10 ] && diagram_sizes="1 10 $n_last"
  for n in $diagram_sizes; do
    f=$(grammar "grammar-${n}M.ebnf" "${n}M")
    for c in "page to stdout" "-o page.html"; do
      if [ "$c" = "page to stdout" ]; then
        cmd=("$diagram_bin" "$f")
      else
        cmd=("$diagram_bin" -o "$out/diagram-page.html" "$f")
      fi
      note "timing synlint-diagram on $(basename "$f"), $c"
      measure "${cmd[@]}"
      diagram_row "$(mb_of "$(bytes_of "$f")") MB" "synlint-diagram, $c" "$f"
      if [ -z "$fail" ]; then
        diagram_spmb["$n $c"]=$(awk -v s="$med_s" -v b="$(bytes_of "$f")" 'BEGIN { printf "%.9f", s / (b / 1048576) }')
        [ "$n" = 1 ] && [ "$c" = "page to stdout" ] && diagram_1mb_s=$med_s
      fi
    done
  done
  rm -f "$out/diagram-page.html"
  for c in "page to stdout" "-o page.html"; do
    for n in $diagram_sizes; do
      [ "$n" = 1 ] && continue
      a=${diagram_spmb["1 $c"]:-} b=${diagram_spmb["$n $c"]:-}
      if [ -n "$a" ] && [ -n "$b" ]; then
        r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (a > 0) ? b / a : 0 }')
        say '  linearity, %-22s s/MB at %s MB / s/MB at 1 MB = %5s  %s\n' "$c:" "$n" "$r" "$(within "$r" 1.3)"
      fi
    done
  done
  if [ -n "${diagram_1mb_s:-}" ]; then
    say '  1 MB page in %s s (target <= 0.05)  %s\n' "$diagram_1mb_s" "$(within "$diagram_1mb_s" 0.05)"
  fi
fi
