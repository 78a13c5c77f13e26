# synlint-analyze's rows of the benchmark, sourced by bench/run.sh with its functions and
# grammars at hand. ANALYZE names the binary (default: build/analyze/synlint-analyze).
# Targets: s/MB at the largest size within 1.3x of the smallest, and each run within 2x of
# synlint --report on the same file.

analyze_bin=${ANALYZE:-$root/build/analyze/synlint-analyze}
# grammars with findings that are ERRORs end with status 1: measured with max_status 1
analyze_cmd() {
  if [ "$dry" = 1 ]; then cmd=(cat "${@: -1}"); else cmd=("$analyze_bin" "$@"); fi
}

# row_vs_report LABEL FILE: synlint --report and synlint-analyze on FILE, one row each and
# the ratio of the two
row_vs_report() {
  local report_s
  tool --report "$2"
  measure "${cmd[@]}"
  row "$1" "synlint --report" "$2" "$wc_s"
  report_s=$med_s
  analyze_cmd "$2"
  max_status=1
  measure "${cmd[@]}"
  max_status=0
  row "$1" "synlint-analyze" "$2" "$wc_s"
  vs_report=$(awk -v a="$med_s" -v r="$report_s" 'BEGIN { if (r > 0) printf "%.2f", a / r; else printf "-" }')
  say '%-23s %-34s %5sx  %s\n' "" "  synlint-analyze / --report" "$vs_report" "$(within "$vs_report" 2)"
}

if [ "$dry" = 1 ] || [ -x "$analyze_bin" ]; then
  say '\nsynlint-analyze (%s)\n' "$analyze_bin"
  header size
  declare -A analyze_spmb
  for i in "${!files[@]}"; do
    f=${files[$i]}
    note "timing synlint-analyze on $(basename "$f")"
    wc_time "$f"
    row_vs_report "$(mb_of "$(bytes_of "$f")") MB" "$f"
    [ -z "$fail" ] && analyze_spmb[$i]=$(awk -v s="$med_s" -v b="$(bytes_of "$f")" 'BEGIN { printf "%.9f", s / (b / 1048576) }')
  done
  a=${analyze_spmb[0]:-} b=${analyze_spmb[$((${#files[@]} - 1))]:-}
  if [ -n "$a" ] && [ -n "$b" ] && [ "${#files[@]}" -gt 1 ]; then
    r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (a > 0) ? b / a : 0 }')
    say 'linearity of synlint-analyze: s/MB at %s MB / s/MB at %s MB: %s  %s\n' "$n_last" "$n_first" "$r" "$(within "$r" 1.3)"
  else
    say 'linearity of synlint-analyze: - (one size only)\n'
  fi

  # worst cases: 600,000 rules, each defined after the rules that use it, and a
  # left-recursive cycle through 600,000 rules
  chain=$out/analyze-chain.ebnf cycle=$out/analyze-cycle.ebnf
  [ -s "$chain" ] || python3 -c '
import sys
n = 600000
with open(sys.argv[1], "w") as f:
    f.write("r0 = r1 ;\n")
    for i in range(n - 1, 0, -1):
        f.write(f"r{i} = r{i + 1} \"t\" ;\n" if i < n - 1 else f"r{i} = \"end\" ;\n")' "$chain"
  [ -s "$cycle" ] || python3 -c '
import sys
n = 600000
with open(sys.argv[1], "w") as f:
    for i in range(n):
        f.write(f"c{i} = c{(i + 1) % n} \"x\" | \"y\" ;\n")' "$cycle"
  header shape
  for shape in "reverse chain|$chain" "left-rec. cycle|$cycle"; do
    IFS='|' read -r name f <<<"$shape"
    note "timing synlint-analyze on $(basename "$f")"
    wc_time "$f"
    row_vs_report "$name, $(mb_of "$(bytes_of "$f")") MB" "$f"
  done
  say '  (reverse chain: 600,000 rules, each used before it is defined; left-rec. cycle:\n'
  say '   600,000 rules in one cycle of left corners, each a finding)\n'
else
  say '\nsynlint-analyze: skipped, no binary at %s (build it or set ANALYZE)\n' "$analyze_bin"
fi
