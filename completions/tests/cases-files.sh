# File completion in the shells that offer grammar files and directories when there are any,
# and every file only when there are none (bash, zsh): expect LINE WORD...
expect 'synlint ' a.ebnf b.bnf c.txt 'my grammar.ebnf' fatal.ebnf g.ebnf out sub
expect 'synlint --report ' a.ebnf b.bnf c.txt 'my grammar.ebnf' fatal.ebnf g.ebnf out sub
expect 'synlint-import ' a.ebnf b.bnf c.txt 'my grammar.ebnf' fatal.ebnf g.ebnf out sub
expect 'synlint-diagram -o ' out sub
expect 'synlint-lsp ' --start --extern --extern-upper --debounce --help --version
