# Completion cases every shell must give alike: expect LINE WORD..., run in the fixture
# directory; a directory is written without its trailing "/".
expect 'synlint --print-t' --print-text
expect 'synlint --' --report --sort --print-text --print-html --print-index \
  --no-print-file-name --print-source --print-context --help --version
expect 'synlint-analyze --s' --start --sets --sarif
expect 'synlint-analyze --ext' --extern --extern-upper
expect 'synlint-analyze g.ebnf --start ' list item number sign digit string quote string_char
expect 'synlint-analyze --sets g.ebnf --start st' string string_char
expect 'synlint-analyze g.ebnf --extern ' boolean
expect 'synlint-analyze fatal.ebnf --start ' alpha beta my_rule
expect 'synlint-analyze --start '
expect 'synlint-analyze nothing.ebnf --start '
expect 'synlint-diagram -' -o --title --svg --no-print-file-name --print-context --help --version
expect 'synlint-diagram --svg ' out sub
expect 'synlint-diagram --title '
expect 'synlint-import --from a' abnf antlr auto
expect 'synlint-import --from ' iso w3c abnf go bnf antlr lark auto
expect 'synlint-import -' --from -o --help --version
expect 'synlint-lsp -' --start --extern --extern-upper --debounce --help --version
expect 'synlint-lsp --start '
expect 'synlint-lsp --debounce '
expect 'synlint sub/' sub/x.json
expect 'synlint-analyze --start alpha fa' fatal.ebnf
