# File names for a grammar argument of synlint and its companions: the files with one of the
# suffixes given (without the dot) first, then directories, then every other file.
function __synlint_grammar_files
    set -l comp (commandline -ct)
    set -l files (complete -C"__fish_command_without_completions $comp")
    set -l first
    for suffix in $argv
        set -a first (string match -r -- '.*\.'(string escape --style=regex -- $suffix)'(\t.*)?$' $files)
    end
    set -a first (string match -r -- '.*/(\t.*)?$' $files)
    set -l rest
    for f in $files
        contains -- $f $first; or set -a rest $f
    end
    printf '%s\n' $first $rest
end
