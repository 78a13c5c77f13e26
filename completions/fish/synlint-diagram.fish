# fish completion for synlint-diagram: its option words, then grammar files.
complete -c synlint-diagram -f -k -a '(__synlint_grammar_files ebnf bnf txt)'
complete -c synlint-diagram -s o -r -k -a '(__synlint_grammar_files html htm)' -d 'Write the page to FILE'
complete -c synlint-diagram -l title -x -d 'The heading of the page'
complete -c synlint-diagram -l svg -x -a '(__fish_complete_directories)' -d 'Write one SVG file per rule into DIR'
complete -c synlint-diagram -l no-print-file-name -d 'Leave the file name out of diagnostics'
complete -c synlint-diagram -l print-context -d 'Show the source line above each diagnostic'
complete -c synlint-diagram -l help -d 'List the options'
complete -c synlint-diagram -l version -d 'Name the version'
