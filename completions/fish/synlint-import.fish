# fish completion for synlint-import: its option words, the notations, then grammar files in
# any of them.
complete -c synlint-import -f -k -a '(__synlint_grammar_files ebnf bnf txt abnf g4 lark)'
complete -c synlint-import -l from -x -d 'The notation of the file' -a 'iso\tISO/IEC\ 14977 w3c\tW3C\ EBNF abnf\tABNF go\tGo\ EBNF bnf\tBNF antlr\tANTLR\ 4 lark\tLark auto\tDecide\ from\ the\ text'
complete -c synlint-import -s o -r -k -a '(__synlint_grammar_files ebnf)' -d 'Write the grammar to FILE'
complete -c synlint-import -l help -d 'List the options'
complete -c synlint-import -l version -d 'Name the version'
