# fish completion for synlint: its option words, then grammar files (*.ebnf, *.bnf, *.txt
# and directories first).
complete -c synlint -f -k -a '(__synlint_grammar_files ebnf bnf txt)'
complete -c synlint -l report -d 'Report unused and undefined names'
complete -c synlint -l sort -d 'Sort the rules by name'
complete -c synlint -l print-text -d 'Print the rules as text'
complete -c synlint -l print-html -d 'Print the rules as HTML'
complete -c synlint -l print-index -d 'Number the rules and tag each reference'
complete -c synlint -l no-print-file-name -d 'Leave the file name out of diagnostics'
complete -c synlint -l print-source -d 'Echo the source with line numbers'
complete -c synlint -l print-context -d 'Show the source line above each diagnostic'
complete -c synlint -l help -d 'List the options'
complete -c synlint -l version -d 'Name the version'
