// The end-to-end table: each row writes .grammar to g.ebnf in a scratch directory and runs
// synlint there. Fields, in order: name, args, grammar, out, err, status, signal.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/cli/cli_case.h"

using namespace std::string_view_literals;

namespace {
// Compared whole with standard output, tabs and the closing blank line included, so a new or
// reworded option line has to be entered here too. It stays plain under --print-html, where the
// version text is converted.
const char help_text[] =
    "synlint 1.4 - EBNF syntax checker\n"
    "Usage: synlint {OPTION} file\n"
    "\n"
    "Available options:\n"
    "\t--report       Report unused/undeclared ids\n"
    "\t--sort         Sort declarations\n"
    "\t--print-text   Print decls in ASCII\n"
    "\t--print-html   Print decls in HTML\n"
    "\t--print-index  Print index numbers of decls\n"
    "\t--no-print-file-name Do not print file name in error msgs\n"
    "\t--print-source Print source with line numbers\n"
    "\t--print-context  Print error context\n"
    "\t--help         Displays this help\n"
    "\n";
// The plain form. The html version row spells out the same three lines by hand, with one code
// element to a line, so an edit here has to be repeated there.
const char version_text[] =
    "synlint 1.4 - EBNF syntax checker\n"
    "Free software, provided as is, without any warranty.\n"
    "See the synlint(1) manual page for the notation and the diagnostics.\n";
// Goes to standard error with status 1 when the words hold no file name, even after --help or
// --version has printed its text.
const char required[] = "ERROR: required file name\n";

// Words take effect from left to right: in --help -x --version the help is printed, -x stops the
// run, and the version text does not appear. A lone dash counts as an option, an empty word as a
// file name. A missing file fails at the open with code 2; a directory opens and fails at the read
// with code 21. Both end in SIGABRT, and the numbers inside those messages are part of the
// compared text.
const Cli_case command_line_cases[] = {
    {.name = "no words", .err = required, .status = 1},
    {.name = "help alone", .args = {"--help"}, .out = help_text, .err = required, .status = 1},
    {.name = "version alone", .args = {"--version"}, .out = version_text, .err = required, .status = 1},
    {.name = "help with file", .args = {"--help", "g.ebnf"}, .grammar = "a = b ;\n", .out = help_text},
    {.name = "unknown option", .args = {"--Sort", "g.ebnf"}, .err = "ERROR: unknown option --Sort\n", .status = 1},
    {.name = "lone dash", .args = {"-"}, .err = "ERROR: unknown option -\n", .status = 1},
    {.name = "unknown after help", .args = {"--help", "-x", "--version"}, .out = help_text,
     .err = "ERROR: unknown option -x\n", .status = 1},
    {.name = "two file names", .args = {"g.ebnf", "h.ebnf"}, .grammar = "a = ;\n",
     .err = "ERROR: parameter h.ebnf: file name already set to g.ebnf\n"
            "Please type \"synlint --help\" for a complete list of the available options\n",
     .status = 1},
    {.name = "html version", .args = {"--print-html", "--version"},
     .out = "<code>synlint&nbsp;1.4&nbsp;-&nbsp;EBNF&nbsp;syntax&nbsp;checker<br>\n</code>"
            "<code>Free&nbsp;software,&nbsp;provided&nbsp;as&nbsp;is,&nbsp;without&nbsp;any&nbsp;warranty.<br>\n</code>"
            "<code>See&nbsp;the&nbsp;synlint(1)&nbsp;manual&nbsp;page&nbsp;for&nbsp;the&nbsp;notation&nbsp;and&nbsp;the&nbsp;"
            "diagnostics.<br>\n</code>",
     .err = required, .status = 1},
    {.name = "html help stays plain", .args = {"--print-html", "--help"}, .out = help_text, .err = required,
     .status = 1},
    {.name = "empty word is a file name", .args = {""},
     .err = "synlint.read_decls(), line 646: io.Open(), line 111, code 2: \"\": No such file or directory\n",
     .signal = SIGABRT},
    {.name = "missing file", .args = {"nothere.ebnf"},
     .err = "synlint.read_decls(), line 646: io.Open(), line 111, code 2: \"nothere.ebnf\": No such file or "
            "directory\n",
     .signal = SIGABRT},
    {.name = "directory as grammar", .args = {"."},
     .err = "synlint.read_decls(), line 649: io.ReadLine(), line 339, code 21: io.Read(), line 296, code 21: Is a "
            "directory\n",
     .signal = SIGABRT},
};

// Diagnostics about the grammar are expected on standard output, and the rows with a FATAL line
// are the ones that set a status. In the recovery row c is taken as a further factor of a, so the
// = in column 3 does not fit and is reported at 2:4. Parsing resumes with d as a rule name, and
// the ; in column 6 is met where = is due, hence 2:7.
const Cli_case checker_cases[] = {
    {.name = "clean grammar", .args = {"g.ebnf"}, .grammar = "expr = term { \"+\" term } ;\nterm = \"x\" ;\n"},
    {.name = "rule without =", .args = {"g.ebnf"}, .grammar = "a b ;\n", .out = "g.ebnf: 1:4: FATAL: expected `='\n",
     .status = 1},
    {.name = "missing ; at eof", .args = {"g.ebnf"}, .grammar = "a = b\n",
     .out = "g.ebnf: 2:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"},
    {.name = "recovery after missing ;", .args = {"g.ebnf"}, .grammar = "a = b\nc = d;\n",
     .out = "g.ebnf: 2:4: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
            "g.ebnf: 2:7: FATAL: expected `='\n",
     .status = 1},
    {.name = "report", .args = {"--report", "g.ebnf"}, .grammar = "expr = term ;\n",
     .out = "IDs report:\nexpr: defined in line 1, NOT USED\nterm: NOT DEFINED, used 1 times\n"},
    {.name = "overview example", .args = {"--report", "g.ebnf"},
     .grammar = "# sums\nexpr = term { \"+\" term } ;\nterm = NUMBER | \"(\" expr \")\"\n",
     .out = "g.ebnf: 4:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
            "IDs report:\nNUMBER: NOT DEFINED, used 1 times\n"},
};

}  // namespace

CLI_TABLE(Command_line, command_line_cases);
CLI_TABLE(Checker, checker_cases);
