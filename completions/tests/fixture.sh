# The directory the completion tests complete in, made afresh: grammar files of each kind, a
# file of another kind, a directory, and grammars whose rule names are known.
# usage: . fixture.sh SCRATCH_DIR SOURCE_DIR
rm -rf "$1" && mkdir -p "$1/sub" "$1/out" && cd "$1" || exit 1
: > a.ebnf; : > b.bnf; : > c.txt; : > d.json; : > sub/x.json; : > 'my grammar.ebnf'
cp "$2/examples/foreign.ebnf" g.ebnf
# a FATAL in line 2: synlint prints no rules, so the names come from scanning the lines
printf 'alpha = "a" ;\nbeta = ( alpha ;\n<my rule> ::= alpha .\n' > fatal.ebnf
