// The end-to-end table of synlint-analyze: each row writes .grammar to g.ebnf in a scratch
// directory and runs synlint-analyze there. Fields, in order: name, args, grammar, out,
// err, status.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/cli/cli_case.h"

namespace {
// The text expected from --help in the row named help. Adjacent literals join into one string, so
// each line carries its own \n, and the last literal adds the empty line that ends the text. An
// option line opens with a tab, but the gap before its description varies: one blank after
// --extern-upper, two after --print-context. A new option in the tool needs its line here too. The
// row also passes g.ebnf and expects no findings, though b is undefined in that grammar, so --help
// ends the run before the analyses.
const char help_text[] =
    "synlint-analyze 1.4 - EBNF grammar analyses\n"
    "Usage: synlint-analyze {OPTION} file\n"
    "\n"
    "Available options:\n"
    "\t--start NAME   The start rule (default: the first rule)\n"
    "\t--extern NAME  A name another tool defines, a terminal (repeatable)\n"
    "\t--extern-upper Every undefined name in upper case is extern\n"
    "\t--sets         Print nullable, FIRST and FOLLOW of every rule\n"
    "\t--sarif        Write a SARIF 2.1.0 log instead of text lines\n"
    "\t--no-print-file-name Do not print file name in error msgs\n"
    "\t--print-context  Print error context\n"
    "\t--help         Displays this help\n"
    "\t--version      Displays the version\n"
    "\n";
// The text expected from --version. Its first line is also the first line of help_text, so a new
// version has to be put in both. Unlike the help, it ends with its last sentence and one \n, with
// no empty line after it. The row passes no file and no grammar, so --version has to be answered
// before a missing file name is refused; without the option, the same lack gives the error of the
// row named no words. The version in a SARIF log comes from SYNLINT_VERSION and does not follow
// this text.
const char version_text[] =
    "synlint-analyze 1.4 - EBNF grammar analyses\n"
    "Free software, provided as is, without any warranty.\n"
    "See the synlint-analyze(1) manual page for the analyses and their codes.\n";

// Designated initializers have to follow the order of the members, and a member left out keeps its
// default, so a row names only what it is about. The missing file is not an ordinary refusal: the
// run ends by SIGABRT, hence .signal in place of .status. That row also asks for --sarif and gives
// no .out, although the Sarif_log constructor writes the head of the log at once, so the file has
// to be read before the log is made. In the last row --sets is used up as a name, so no sets are
// asked for.
const Cli_case command_line_cases[] = {
    {.name = "no words", .err = "ERROR: required file name\n", .status = 1},
    {.name = "help", .args = {"--help", "g.ebnf"}, .grammar = "a = b ;\n", .out = help_text},
    {.name = "version", .args = {"--version"}, .out = version_text},
    {.name = "unknown option", .args = {"--Sets", "g.ebnf"}, .grammar = "a = b ;\n",
     .err = "ERROR: unknown option --Sets\n", .status = 1},
    {.name = "unknown before help", .args = {"-x", "--help"}, .err = "ERROR: unknown option -x\n", .status = 1},
    {.name = "synlint option", .args = {"--report", "g.ebnf"}, .grammar = "a = b ;\n",
     .err = "ERROR: unknown option --report\n", .status = 1},
    {.name = "two file names", .args = {"g.ebnf", "h.ebnf"}, .grammar = "a = b ;\n",
     .err = "ERROR: parameter h.ebnf: file name already set to g.ebnf\n"
            "Please type \"synlint-analyze --help\" for a complete list of the available options\n",
     .status = 1},
    {.name = "start without a name", .args = {"g.ebnf", "--start"}, .grammar = "a = b ;\n",
     .err = "ERROR: option --start needs a name\n", .status = 1},
    {.name = "start with an empty name", .args = {"--start", "", "g.ebnf"}, .grammar = "a = b ;\n",
     .err = "ERROR: option --start needs a name\n", .status = 1},
    {.name = "extern without a name", .args = {"g.ebnf", "--extern"}, .grammar = "a = b ;\n",
     .err = "ERROR: option --extern needs a name\n", .status = 1},
    {.name = "missing file", .args = {"--sarif", "nothere.ebnf"},
     .err = "synlint.read_decls(), line 646: io.Open(), line 111, code 2: \"nothere.ebnf\": No such file or "
            "directory\n",
     .signal = SIGABRT},
    // the word after --start is its name, even when it looks like an option
    {.name = "start takes the next word", .args = {"--start", "--sets", "g.ebnf"}, .grammar = "a = \"x\" ;\n",
     .err = "ERROR: start rule `--sets' is not defined\n", .status = 1},
};

// Findings are expected in order of line and column, after the check's own diagnostics: in the row
// on angle names 2:18 comes ahead of 2:3. Only an ERROR makes the status 1, so rows with nothing
// but warnings give none. A tab adds eight to the column: in the row on an alternative's own
// parenthesis = is at 3, the tab takes it to 11, and the ( is at 12, where the choice is reported.
// A choice inside a group is reported at its first alternative, so "x" ( "a" | "a" ) gives 11, not
// 9.
const Cli_case finding_cases[] = {
    {.name = "no findings", .args = {"g.ebnf"}, .grammar = "expr = term { \"+\" term } ;\nterm = \"x\" | \"(\" expr \")\" ;\n"},
    {.name = "empty grammar", .args = {"g.ebnf"}, .grammar = "# nothing\n"},
    {.name = "undefined name", .args = {"g.ebnf"}, .grammar = "a = \"x\" b | b ;\n",
     .out = "g.ebnf: 1:9: ERROR: name `b' is not defined [undefined-name]\n", .status = 1},
    {.name = "did you mean", .args = {"g.ebnf"}, .grammar = "expression = term ;\nterm = \"x\" | \"(\" expresion \")\" ;\n",
     .out = "g.ebnf: 2:18: ERROR: name `expresion' is not defined -- did you mean `expression'? [undefined-name]\n",
     .status = 1},
    {.name = "did you mean tie goes to the first defined", .args = {"g.ebnf"},
     .grammar = "s = car | cab | cat ;\ncab = \"b\" ;\ncar = \"r\" ;\n",
     .out = "g.ebnf: 1:17: ERROR: name `cat' is not defined -- did you mean `cab'? [undefined-name]\n", .status = 1},
    // closest before first; a transposition is one step; the distance must be below the
    // name's length; distance 3 is too far
    {.name = "did you mean distance and length", .args = {"g.ebnf"},
     .grammar = "s = abcz | trem | ab | b | abcdefg ;\nabyy = \"1\" ;\nabcy = \"2\" ;\nterm = \"3\" ;\nax = \"4\" ;\n"
                "a = \"5\" ;\nabcdxyz = \"6\" ;\n",
     .out = "g.ebnf: 1:5: ERROR: name `abcz' is not defined -- did you mean `abcy'? [undefined-name]\n"
            "g.ebnf: 1:12: ERROR: name `trem' is not defined -- did you mean `term'? [undefined-name]\n"
            "g.ebnf: 1:19: ERROR: name `ab' is not defined -- did you mean `ax'? [undefined-name]\n"
            "g.ebnf: 1:24: ERROR: name `b' is not defined [undefined-name]\n"
            "g.ebnf: 1:28: ERROR: name `abcdefg' is not defined [undefined-name]\n"
            "g.ebnf: 2:1: Warning: rule `abyy' is never used [unused-rule]\n"
            "g.ebnf: 3:1: Warning: rule `abcy' is never used [unused-rule]\n"
            "g.ebnf: 4:1: Warning: rule `term' is never used [unused-rule]\n"
            "g.ebnf: 5:1: Warning: rule `ax' is never used [unused-rule]\n"
            "g.ebnf: 6:1: Warning: rule `a' is never used [unused-rule]\n"
            "g.ebnf: 7:1: Warning: rule `abcdxyz' is never used [unused-rule]\n",
     .status = 1},
    {.name = "unused and unreachable", .args = {"g.ebnf"}, .grammar = "s = \"x\" ;\na = b ;\nb = \"y\" ;\n",
     .out = "g.ebnf: 2:1: Warning: rule `a' is never used [unused-rule]\n"
            "g.ebnf: 3:1: Warning: rule `b' cannot be reached from the start rule `s' [unreachable-rule]\n"},
    {.name = "a rule that uses only itself is unreachable", .args = {"g.ebnf"}, .grammar = "s = \"x\" ;\nl = \"y\" l | \"z\" ;\n",
     .out = "g.ebnf: 2:1: Warning: rule `l' cannot be reached from the start rule `s' [unreachable-rule]\n"},
    {.name = "unproductive", .args = {"g.ebnf"}, .grammar = "s = a | \"y\" ;\na = \"x\" a ;\n",
     .out = "g.ebnf: 2:1: ERROR: rule `a' can never derive a finite text [unproductive-rule]\n", .status = 1},
    {.name = "undefined names are productive", .args = {"g.ebnf"}, .grammar = "s = \"x\" T ;\n",
     .out = "g.ebnf: 1:9: ERROR: name `T' is not defined [undefined-name]\n", .status = 1},
    {.name = "left recursion", .args = {"g.ebnf"}, .grammar = "expr = term \"+\" | \"x\" ;\nterm = expr \"-\" ;\n",
     .out = "g.ebnf: 1:1: Warning: rule `expr' is left-recursive: expr -> term -> expr [left-recursion]\n"
            "g.ebnf: 1:8: Warning: LL(1) conflict in a choice on \"x\" [ll1-conflict]\n"
            "g.ebnf: 2:1: Warning: rule `term' is left-recursive: term -> expr -> term [left-recursion]\n"},
    {.name = "left recursion after an empty part", .args = {"g.ebnf"}, .grammar = "s = [ \"a\" ] { \"b\" } s \"c\" | \"d\" ;\n",
     .out = "g.ebnf: 1:1: Warning: rule `s' is left-recursive: s -> s [left-recursion]\n"
            "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"d\" [ll1-conflict]\n"
            "g.ebnf: 1:5: Warning: LL(1) conflict in an option on \"a\" [ll1-conflict]\n"
            "g.ebnf: 1:13: Warning: LL(1) conflict in a repetition on \"b\" [ll1-conflict]\n"},
    {.name = "cycle of eight names", .args = {"g.ebnf"},
     .grammar = "a = b \"1\" | \"x\" ;\nb = c ;\nc = d ;\nd = e ;\ne = f ;\nf = g ;\ng = a ;\n",
     .out = "g.ebnf: 1:1: Warning: rule `a' is left-recursive: a -> b -> c -> d -> e -> f -> g -> a [left-recursion]\n"
            "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"x\" [ll1-conflict]\n"
            "g.ebnf: 2:1: Warning: rule `b' is left-recursive: b -> c -> d -> e -> f -> g -> a -> b [left-recursion]\n"
            "g.ebnf: 3:1: Warning: rule `c' is left-recursive: c -> d -> e -> f -> g -> a -> b -> c [left-recursion]\n"
            "g.ebnf: 4:1: Warning: rule `d' is left-recursive: d -> e -> f -> g -> a -> b -> c -> d [left-recursion]\n"
            "g.ebnf: 5:1: Warning: rule `e' is left-recursive: e -> f -> g -> a -> b -> c -> d -> e [left-recursion]\n"
            "g.ebnf: 6:1: Warning: rule `f' is left-recursive: f -> g -> a -> b -> c -> d -> e -> f [left-recursion]\n"
            "g.ebnf: 7:1: Warning: rule `g' is left-recursive: g -> a -> b -> c -> d -> e -> f -> g [left-recursion]\n"},
    {.name = "cycle cut after eight names", .args = {"g.ebnf"},
     .grammar = "r1 = r2 ;\nr2 = r3 ;\nr3 = r4 ;\nr4 = r5 ;\nr5 = r6 ;\nr6 = r7 ;\nr7 = r8 ;\nr8 = r9 ;\nr9 = r1 | \"x\" ;\n",
     .out = "g.ebnf: 1:1: Warning: rule `r1' is left-recursive: r1 -> r2 -> r3 -> r4 -> r5 -> r6 -> r7 -> r8 -> ... [left-recursion]\n"
            "g.ebnf: 2:1: Warning: rule `r2' is left-recursive: r2 -> r3 -> r4 -> r5 -> r6 -> r7 -> r8 -> r9 -> ... [left-recursion]\n"
            "g.ebnf: 3:1: Warning: rule `r3' is left-recursive: r3 -> r4 -> r5 -> r6 -> r7 -> r8 -> r9 -> r1 -> ... [left-recursion]\n"
            "g.ebnf: 4:1: Warning: rule `r4' is left-recursive: r4 -> r5 -> r6 -> r7 -> r8 -> r9 -> r1 -> r2 -> ... [left-recursion]\n"
            "g.ebnf: 5:1: Warning: rule `r5' is left-recursive: r5 -> r6 -> r7 -> r8 -> r9 -> r1 -> r2 -> r3 -> ... [left-recursion]\n"
            "g.ebnf: 6:1: Warning: rule `r6' is left-recursive: r6 -> r7 -> r8 -> r9 -> r1 -> r2 -> r3 -> r4 -> ... [left-recursion]\n"
            "g.ebnf: 7:1: Warning: rule `r7' is left-recursive: r7 -> r8 -> r9 -> r1 -> r2 -> r3 -> r4 -> r5 -> ... [left-recursion]\n"
            "g.ebnf: 8:1: Warning: rule `r8' is left-recursive: r8 -> r9 -> r1 -> r2 -> r3 -> r4 -> r5 -> r6 -> ... [left-recursion]\n"
            "g.ebnf: 9:1: Warning: rule `r9' is left-recursive: r9 -> r1 -> r2 -> r3 -> r4 -> r5 -> r6 -> r7 -> ... [left-recursion]\n"
            "g.ebnf: 9:6: Warning: LL(1) conflict in a choice on \"x\" [ll1-conflict]\n"},
    {.name = "nullable repetition", .args = {"g.ebnf"}, .grammar = "s = \"x\" { [ \"a\" ] } ;\n",
     .out = "g.ebnf: 1:9: Warning: the repeated expression can be empty: the repetition can go round without reading "
            "anything [nullable-repetition]\n"
            "g.ebnf: 1:11: Warning: LL(1) conflict in an option on \"a\" [ll1-conflict]\n"},
    {.name = "redundant option", .args = {"g.ebnf"}, .grammar = "s = [ { \"a\" } ] \"b\" ;\n",
     .out = "g.ebnf: 1:5: Warning: the optional expression can be empty already [redundant-option]\n"},
    {.name = "first sets meet", .args = {"g.ebnf"}, .grammar = "s = \"a\" \"b\" | \"a\" \"c\" ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"},
    {.name = "two empty alternatives", .args = {"g.ebnf"}, .grammar = "s = [ \"a\" ] | { \"b\" } ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on $ [ll1-conflict]\n"},
    {.name = "two empty alternatives and no follow", .args = {"g.ebnf"}, .grammar = "s = \"x\" ;\nu = [ \"a\" ] | { \"b\" } ;\n",
     .out = "g.ebnf: 2:1: Warning: rule `u' is never used [unused-rule]\n"
            "g.ebnf: 2:5: Warning: LL(1) conflict in a choice: two alternatives can be empty [ll1-conflict]\n"},
    {.name = "empty alternative and follow", .args = {"g.ebnf"}, .grammar = "s = t \"a\" ;\nt = [ \"b\" ] | \"a\" ;\n",
     .out = "g.ebnf: 2:5: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"},
    {.name = "option meets its follow", .args = {"g.ebnf"}, .grammar = "s = [ \"a\" ] \"a\" ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in an option on \"a\" [ll1-conflict]\n"},
    {.name = "repetition meets its follow", .args = {"g.ebnf"}, .grammar = "s = { \"a\" \"b\" } ( \"a\" | \"c\" ) ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in a repetition on \"a\" [ll1-conflict]\n"},
    {.name = "more than five terminals", .args = {"g.ebnf"},
     .grammar = "s = a1 | a2 ;\na1 = \"g\" | \"b\" | \"c\" | \"d\" | \"e\" | \"f\" | \"a\" ;\na2 = a1 \"x\" ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"a\", \"b\", \"c\", \"d\", \"e\", ... [ll1-conflict]\n"},
    {.name = "end of input last", .args = {"g.ebnf"}, .grammar = "s = u \"z\" | u ;\nu = [ \"a\" ] | [ \"b\" ] ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"a\", \"b\" [ll1-conflict]\n"
            "g.ebnf: 2:5: Warning: LL(1) conflict in a choice on \"z\", $ [ll1-conflict]\n"},
    {.name = "duplicate alternative", .args = {"g.ebnf"}, .grammar = "s = \"a\" | \"b\" | \"a\" | \"b\" ;\n",
     .out = "g.ebnf: 1:5: Warning: alternatives 1 and 3 of the choice are the same [duplicate-alternative]\n"
            "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"a\", \"b\" [ll1-conflict]\n"},
    {.name = "a group is its content", .args = {"g.ebnf"}, .grammar = "s = \"x\" | ( \"a\" ) | ( ( \"a\" ) ) ;\n",
     .out = "g.ebnf: 1:5: Warning: alternatives 2 and 3 of the choice are the same [duplicate-alternative]\n"
            "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"},
    {.name = "groups are not merged", .args = {"g.ebnf"}, .grammar = "s = ( \"a\" \"b\" ) \"c\" | \"a\" ( \"b\" \"c\" ) ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"},
    {.name = "a choice in a group starts at its alternative", .args = {"g.ebnf"},
     .grammar = "s = \"x\" ( \"a\" | \"a\" ) ;\n",
     .out = "g.ebnf: 1:11: Warning: alternatives 1 and 2 of the choice are the same [duplicate-alternative]\n"
            "g.ebnf: 1:11: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"},
    {.name = "an alternative's own parenthesis", .args = {"g.ebnf"}, .grammar = "s =\t( \"a\" ) \"b\" | \"a\" ;\n",
     .out = "g.ebnf: 1:12: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"},
    {.name = "ranges and literals are terminals by text", .args = {"--sets", "g.ebnf"},
     .grammar = "s = \"a\"..\"z\" | \"b\" | \"a\" .. \"z\" ;\n",
     .out = "g.ebnf: 1:5: Warning: alternatives 1 and 3 of the choice are the same [duplicate-alternative]\n"
            "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on \"a\"..\"z\" [ll1-conflict]\n"
            "s: nullable no, FIRST { \"a\"..\"z\", \"b\" }, FOLLOW { $ }\n"},
    {.name = "angle names are at their <", .args = {"g.ebnf"}, .grammar = "s = \"x\" ;\n  <my rule> ::= s ;\n",
     .out = "g.ebnf: 2:11: Warning: invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead\n"
            "g.ebnf: 2:15: Warning: invalid `::=' symbol -- please use `=' instead\n"
            "g.ebnf: 2:18: Warning: guessed usage of the syntax style <ID> for IDs and STRING for literal strings -- "
            "trying to continue anyway\n"
            "g.ebnf: 2:3: Warning: rule `my_rule' is never used [unused-rule]\n"},
};

// With --sets the sets follow the findings, one line a rule in file order. In the row named sets,
// term has "+" in FOLLOW from the repetition after it, and ")" and $ from expr, which it can end;
// empty is neither used nor the start, so its FOLLOW is {}. NUMBER is undefined and adds nothing
// to FIRST of factor, whereas ID and NUM in the extern row are terminals and are listed. Elements
// stand in byte order with $ last: "(" before "-", and B_2 before ID. B_2 also shows that
// --extern-upper accepts digits and underscores.
const Cli_case option_cases[] = {
    {.name = "start", .args = {"--start", "b", "g.ebnf"}, .grammar = "a = \"x\" ;\nb = a ;\n"},
    {.name = "default start is the first rule", .args = {"g.ebnf"}, .grammar = "a = \"x\" ;\nb = a ;\n",
     .out = "g.ebnf: 2:1: Warning: rule `b' is never used [unused-rule]\n"},
    {.name = "start reaches", .args = {"--start", "b", "g.ebnf"}, .grammar = "a = c ;\nb = \"x\" ;\nc = a | \"y\" ;\n",
     .out = "g.ebnf: 1:1: Warning: rule `a' is left-recursive: a -> c -> a [left-recursion]\n"
            "g.ebnf: 1:1: Warning: rule `a' cannot be reached from the start rule `b' [unreachable-rule]\n"
            "g.ebnf: 3:1: Warning: rule `c' is left-recursive: c -> a -> c [left-recursion]\n"
            "g.ebnf: 3:1: Warning: rule `c' cannot be reached from the start rule `b' [unreachable-rule]\n"
            "g.ebnf: 3:5: Warning: LL(1) conflict in a choice on \"y\" [ll1-conflict]\n"},
    {.name = "undefined start", .args = {"--start", "zz", "g.ebnf"}, .grammar = "a ::= \"x\" ;\n",
     .out = "g.ebnf: 1:5: Warning: invalid `::=' symbol -- please use `=' instead\n",
     .err = "ERROR: start rule `zz' is not defined\n", .status = 1},
    {.name = "start in an empty grammar", .args = {"--start", "a", "g.ebnf"}, .grammar = "",
     .err = "ERROR: start rule `a' is not defined\n", .status = 1},
    {.name = "extern", .args = {"--extern", "ID", "--sets", "--extern", "NUM", "g.ebnf"},
     .grammar = "s = ID \"x\" | Foo | NUM ;\n",
     .out = "g.ebnf: 1:14: ERROR: name `Foo' is not defined [undefined-name]\n"
            "s: nullable no, FIRST { ID, NUM }, FOLLOW { $ }\n",
     .status = 1},
    {.name = "extern upper", .args = {"--extern-upper", "--sets", "g.ebnf"},
     .grammar = "s = ID \"x\" | Foo | B_2 | ID \"y\" ;\n",
     .out = "g.ebnf: 1:5: Warning: LL(1) conflict in a choice on ID [ll1-conflict]\n"
            "g.ebnf: 1:14: ERROR: name `Foo' is not defined [undefined-name]\n"
            "s: nullable no, FIRST { B_2, ID }, FOLLOW { $ }\n",
     .status = 1},
    {.name = "a defined name is never extern", .args = {"--extern", "a", "--sets", "g.ebnf"},
     .grammar = "s = a ;\na = \"x\" ;\n",
     .out = "s: nullable no, FIRST { \"x\" }, FOLLOW { $ }\na: nullable no, FIRST { \"x\" }, FOLLOW { $ }\n"},
    {.name = "sets", .args = {"--sets", "g.ebnf"},
     .grammar = "expr = term { \"+\" term } ;\nterm = [ \"-\" ] factor ;\nfactor = NUMBER | \"(\" expr \")\" ;\n"
                "empty = [ \"e\" ] ;\n",
     .out = "g.ebnf: 3:10: ERROR: name `NUMBER' is not defined [undefined-name]\n"
            "g.ebnf: 4:1: Warning: rule `empty' is never used [unused-rule]\n"
            "expr: nullable no, FIRST { \"(\", \"-\" }, FOLLOW { \")\", $ }\n"
            "term: nullable no, FIRST { \"(\", \"-\" }, FOLLOW { \")\", \"+\", $ }\n"
            "factor: nullable no, FIRST { \"(\" }, FOLLOW { \")\", \"+\", $ }\n"
            "empty: nullable yes, FIRST { \"e\" }, FOLLOW {}\n",
     .status = 1},
    {.name = "no file name", .args = {"--no-print-file-name", "g.ebnf"}, .grammar = "s = t ;\n",
     .out = "1:5: ERROR: name `t' is not defined [undefined-name]\n", .status = 1},
    {.name = "print context", .args = {"--print-context", "g.ebnf"}, .grammar = "s =\t\"a\" \"b\" | \"a\" ;\nt = s\n",
     .out = "\n\t\n\t\\_ HERE\n"
            "g.ebnf: 3:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
            "\n\ts =\t\"a\" \"b\" | \"a\" ;\n\t           \\_ HERE\n"
            "g.ebnf: 1:12: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"
            "\n\tt = s\n\t\\_ HERE\n"
            "g.ebnf: 2:1: Warning: rule `t' is never used [unused-rule]\n",
     .status = 1},
};

// The check runs first, as synlint's: its diagnostics, a FATAL ending the run, an ERROR
// making the status 1.
const Cli_case check_cases[] = {
    {.name = "fatal ends the run", .args = {"g.ebnf"}, .grammar = "a = b ;\nc = ;\n",
     .out = "g.ebnf: 2:6: FATAL: expected factor\n", .status = 1},
    {.name = "error alone fails", .args = {"g.ebnf"}, .grammar = "a = \"x\"\n",
     .out = "g.ebnf: 2:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n", .status = 1},
    {.name = "grammar with errors is analysed", .args = {"g.ebnf"}, .grammar = "a = \"x\" ! b ;\n",
     .out = "g.ebnf: 1:9: ERROR: unexpected character `!' -- trying to continue anyway\n"
            "g.ebnf: 1:11: ERROR: name `b' is not defined [undefined-name]\n",
     .status = 1},
    {.name = "fatal with context", .args = {"--print-context", "--no-print-file-name", "g.ebnf"}, .grammar = "a = \"x\" ;\nb b\n",
     .out = "\n\tb b\n\t   \\_ HERE\n2:4: FATAL: expected `='\n", .status = 1},
};
}  // namespace

// These rows expect the words to be judged before the grammar: several pass a = b ; with b
// undefined, yet expect only the message about the command line. Words are read from the left, as
// -x is refused although --help follows it. Option names are matched with their case, so --Sets is
// unknown while --sets is not. --start and --extern need a word after them, and an empty one after
// --start counts as none. A second file name is refused with the first one quoted, and that is the
// one error here that adds a hint to --help.
CLI_TABLE(Analyze_command_line, command_line_cases);
// A rule that names itself, like l, counts as used and is only unreachable; an unused rule is not
// reported as unreachable as well. Long lists are cut: seven rules in a cycle print eight names,
// the first one repeated, while nine rules print eight names and "...", and a conflict on seven
// terminals names five. A choice names one pair of duplicates: in "a" | "b" | "a" | "b"
// alternatives 2 and 4 are equal too, but only 1 and 3 appear. Nothing uses u, so its FOLLOW is
// empty and the conflict has no terminal to name.
CLI_TABLE(Analyze_findings, finding_cases);
// The start rule is the root for both use and reach: with --start b nothing is reported for b,
// though no rule names it, while by default it is unused. In the row named start reaches, a and c
// name each other, so they are used but unreachable. An undefined start is refused only after the
// check, so the ::= warning is still on out while the error goes to err. Repeated --extern options
// add up, and one for a defined name changes nothing. Under --print-context the marker for column
// 12 stands after eleven blanks.
CLI_TABLE(Analyze_options, option_cases);
// In the first row b is undefined as well, but no finding is expected, as the analyses do not
// start after a FATAL. After an ERROR they do: in a = "x" ! b the ! is passed over and b, at
// column 11, is still looked up, so both messages appear. A missing ; at the end of the text is
// reported after the last newline, at 2:1, and rule a itself gives no finding. In the last row
// --no-print-file-name takes the file name off the message, while the context still comes before
// it, its marker three blanks in for column 4.
CLI_TABLE(Analyze_check, check_cases);
