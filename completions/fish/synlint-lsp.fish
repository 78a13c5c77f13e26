# fish completion for synlint-lsp, which speaks the Language Server Protocol on standard input
# and output and takes no file.
complete -c synlint-lsp -f
complete -c synlint-lsp -l help -d 'List the options'
complete -c synlint-lsp -l version -d 'Name the version'
