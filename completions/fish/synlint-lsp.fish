# fish completion for synlint-lsp, which speaks the Language Server Protocol on standard input
# and output and takes no file: the names after --start and --extern are not completed.
complete -c synlint-lsp -f
complete -c synlint-lsp -l start -x -d 'Start rule of the analyses'
complete -c synlint-lsp -l extern -x -d 'A name another tool defines'
complete -c synlint-lsp -l extern-upper -d 'Every undefined upper-case name is extern'
complete -c synlint-lsp -l debounce -x -d 'Changes closer than MS milliseconds are checked once'
complete -c synlint-lsp -l help -d 'List the options'
complete -c synlint-lsp -l version -d 'Name the version'
