# synlint-lsp's row of the benchmark, sourced by bench/run.sh: the time from a didChange of a
# whole 220 KB grammar (the size of SQL:2016's) to its publishDiagnostics, target 50 ms. Each
# change comes alone, so the server checks it at once; "0" turns the debounce off altogether.
lsp_bin=${SYNLINT_LSP:-$root/build/lsp/synlint-lsp}
if [ "$dry" = 1 ]; then
  say '\nsynlint-lsp: skipped in a dry run\n'
elif [ ! -x "$lsp_bin" ]; then
  say '\nsynlint-lsp: skipped, no binary at %s (build the target synlint-lsp or set SYNLINT_LSP)\n' "$lsp_bin"
else
  lsp_changes=$((runs * 4))
  lsp_generated=$(grammar grammar-220K.ebnf 220K)
  lsp_corpus=$root/../shared/corpus/sql2016-w3c.ebnf
  say '\nsynlint-lsp: didChange to publishDiagnostics, %s changes each, ms (target: median <= 50)\n' "$lsp_changes"
  say '%-34s %-14s %8s %8s %8s %12s\n' grammar debounce median p90 max diagnostics
  for lsp_file in "$lsp_generated" "$lsp_corpus"; do
    [ -f "$lsp_file" ] || continue
    for lsp_debounce in default 0; do
      lsp_args=()
      [ "$lsp_debounce" = default ] || lsp_args=(--debounce "$lsp_debounce")
      note "timing synlint-lsp on $(basename "$lsp_file"), debounce $lsp_debounce"
      if lsp_fig=$(timeout -k 5 "$limit" python3 "$root/bench/companions/lsp_latency.py" "$lsp_bin" "$lsp_file" \
        "$lsp_changes" "${lsp_args[@]}" 2>"$out/stderr.txt"); then
        read -r lsp_med lsp_p90 lsp_max lsp_count <<<"$lsp_fig"
        lsp_verdict=""
        [ "$lsp_debounce" = default ] && lsp_verdict=$(within "$lsp_med" 50)
        say '%-34s %-14s %8s %8s %8s %12s %s\n' "$(basename "$lsp_file") ($(($(bytes_of "$lsp_file") / 1024)) KB)" \
          "$lsp_debounce" "$lsp_med" "$lsp_p90" "$lsp_max" "$lsp_count" "$lsp_verdict"
      else
        say '%-34s %-14s failed: %s\n' "$(basename "$lsp_file")" "$lsp_debounce" "$(head -c 200 "$out/stderr.txt")"
      fi
    done
  done
  say '  (sql2016-w3c.ebnf as it is: W3C notation, which the check gives up on at line 2)\n'
fi
