# fish completion for synlint-analyze: its option words, grammar files, and after --start the
# rule names (after --extern the undefined names) of the grammar file on the command line.

# The rule names ($argv[1] = defined) or the names used but never defined (undefined) of the
# grammar file before the cursor, from synlint's own reading of it (the synlint beside this
# program, else the one on the path); defined names from a plain scan of the lines when synlint
# cannot read the file to its end. Only a regular file is read, never run or evaluated.
function __synlint_analyze_names --argument-names kind
    set -l tokens (commandline -opc)
    set -l file
    set -l skip 0
    for t in $tokens[2..-1]
        if test $skip = 1
            set skip 0
            continue
        end
        switch $t
            case --start --extern
                set skip 1
                continue
            case '-*'
                continue
        end
        set file (string replace -r '^~/' "$HOME/" -- $t)
        break
    end
    test -n "$file" -a -f "$file" -a -r "$file"; or return
    string match -q -- '-*' $file; and set file ./$file
    set -l checker synlint
    if string match -q -- '*/*' $tokens[1]
        set -l beside (string replace -r '/[^/]*$' '' -- $tokens[1])/synlint
        test -x $beside; and set checker $beside
    end
    set -l limit
    command -q timeout; and set limit timeout 5
    set -l names
    if command -q $checker
        if test "$kind" = defined
            set names (command $limit $checker --no-print-file-name --print-text $file 2>/dev/null | string match -rg -- '^([A-Za-z_][A-Za-z0-9_]*) = ')
        else
            set names (command $limit $checker --no-print-file-name --report $file 2>/dev/null | string match -rg -- '^([A-Za-z_][A-Za-z0-9_]*): NOT DEFINED,')
        end
    end
    if test "$kind" = defined -a (count $names) -eq 0
        # a name, or a <SOME ID> name, before "=", ":=" or "::=" at the start of a line
        for n in (command $limit cat -- $file 2>/dev/null | string match -rg -- '^\s*([A-Za-z_][A-Za-z0-9_]*|<[^>]*>)\s*:{0,2}=')
            if string match -q -- '<*' $n
                set n (string sub -s 2 -e -1 -- $n | string replace -ra -- '[^A-Za-z0-9_]' _)
            end
            string match -qr -- '^[A-Za-z_][A-Za-z0-9_]*$' $n; and set -a names $n
        end
    end
    set -l what Rule
    test "$kind" = defined; or set what 'Undefined name'
    printf "%s\t$what\n" $names
end

complete -c synlint-analyze -f -k -a '(__synlint_grammar_files ebnf bnf txt)'
complete -c synlint-analyze -l start -x -a '(__synlint_analyze_names defined)' -d 'The start rule'
complete -c synlint-analyze -l extern -x -a '(__synlint_analyze_names undefined)' -d 'A name another tool defines'
complete -c synlint-analyze -l extern-upper -d 'Every undefined upper-case name is extern'
complete -c synlint-analyze -l sets -d 'Print nullable, FIRST and FOLLOW of each rule'
complete -c synlint-analyze -l sarif -d 'Write a SARIF log'
complete -c synlint-analyze -l no-print-file-name -d 'Leave the file name out of diagnostics'
complete -c synlint-analyze -l print-context -d 'Show the source line above each diagnostic'
complete -c synlint-analyze -l help -d 'List the options'
complete -c synlint-analyze -l version -d 'Name the version'
