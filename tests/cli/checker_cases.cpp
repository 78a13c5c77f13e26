// The checker end to end, one table per area: each row writes .grammar to its file (g.ebnf
// unless .file says otherwise) and runs synlint there. Fields, in order: name, args, grammar,
// out, err, status, signal, file. Positions are where the reader stands when a check fails,
// so most diagnostics point one character past the symbol they are about.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_case.h"

using namespace std::string_view_literals;

namespace {
// Gives an empty string for n of 0 or less. One tab in HTML output is nbsp(8).
std::string nbsp(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "&nbsp;";
  return s;
}

// the three kinds in turn, so a bound that counts only one of them shows
std::string nest(int depth, std::string_view inner) {
  // The two arrays match index by index, so i % 3 picks a pair that belongs together: nest(4, "b")
  // gives ([{(b)}]).
  static constexpr char open[] = "([{", close[] = ")]}";
  std::string s;
  for (int i = 0; i < depth; ++i) s += open[i % 3];
  s += inner;
  // Counts from depth - 1 down to 0, so the bracket opened last is closed first. The test comes
  // before the decrement, so depth 0 makes no pass.
  for (int i = depth; i-- > 0;) s += close[i % 3];
  return s;
}

// nest(depth, " b") as both prints write it: parentheses leave nothing, brackets and braces stay
std::string printed_nest(int depth, bool html) {
  // Each piece that is not empty starts with its own blank. For depth 3 the plain result is " [ {
  // b } ]", and put after "a = " it leaves the two blanks seen behind the = of a printed rule.
  static constexpr const char* open[] = {"", " [", " {"};
  static constexpr const char* close[] = {"", " ]", " }"};
  std::string s;
  for (int i = 0; i < depth; ++i) s += open[i % 3];
  s += html ? " <i>b</i>" : " b";
  for (int i = depth; i-- > 0;) s += close[i % 3];
  return s;
}

// The deepest nesting that is accepted. This and the strings below are built at run time in the
// order they are written, so a string has to stand above the strings and tables that use it.
const std::string nested_1000 = "a = " + nest(1000, "b") + " ;\n";
// The levels i = 0, 3, up to 999 are parentheses, so 334 pairs vanish and 333 pairs each of
// brackets and braces are printed.
const std::string printed_1000_text = "a = " + printed_nest(1000, false) + " ;\n";
const std::string printed_1000_html = "a = " + printed_nest(1000, true) + " ;<br>\n";
// Two groups side by side, each at the limit. A depth count that was not lowered again on the way
// out would reach 2000 here, and the second group would be refused.
const std::string nested_1000_twice = "a = " + nest(1000, "b") + " " + nest(1000, "c") + " ;\n";
const std::string nested_1001 = "a = " + nest(1001, "b") + " ;\n";
// Nothing closes these, but the run stops at the 1001st parenthesis, long before the line end, so
// the message is the same as for nested_1001. A parser that recursed without a bound would go a
// million levels deep here.
const std::string million_parens = "a = " + std::string(1000000, '(') + "\n";
// Column 1006 follows from the input: "a = " fills columns 1 to 4, the 1001st opening sign is in
// column 1005, and the reader stands one past it. Another limit would change both numbers in this
// text.
const char too_deep[] = "g.ebnf: 1:1006: FATAL: expression nested too deeply (more than 1000 levels)\n";

// Tabs, plain symbols and a careful read (the "$x" run) on one line: every column is
// counted from the line as written, in a plain check as in a run that makes the tree.
const std::string columns_line = "a\t= \"lit\"\tname \"q\"..\"r\" $x b\t\t\"z\" c = ;";
// The line end is added here and not in columns_line, because context_at puts the bare line inside
// its own block.
const std::string columns_grammar = columns_line + "\n";
// A tab counts as eight columns wherever it stands. So a is 1, the tab 2 to 9, = is 10, "lit" 12
// to 16, the next tab 17 to 24, name 25 to 28, "q".."r" 30 to 37, and $ is 39, reported at the
// character itself. After the two tabs behind b, "z" is 59 to 61 and c is 63. The = in column 65
// cannot continue the rule, which gives 66; the ; in column 67 stands where a rule name is due,
// which gives 68.
const std::string columns_out = "g.ebnf: 1:39: ERROR: unexpected character `$' -- trying to continue anyway\n"
                                "g.ebnf: 1:66: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
                                "g.ebnf: 1:68: FATAL: expected rule name\n";
// Builds one context block for the shared line. col counts from 1 and must not be less: column 39
// puts 38 blanks before the marker, while 0 would turn into a huge size in the cast.
std::string context_at(int col) {
  return "\n\t" + columns_line + "\n\t" + std::string(static_cast<std::size_t>(col - 1), ' ') + "\\_ HERE\n";
}
// The messages are those of columns_out, each with its block directly before it; the line is shown
// again for each message, though the three are about one line.
const std::string columns_context_out =
    context_at(39) + "g.ebnf: 1:39: ERROR: unexpected character `$' -- trying to continue anyway\n" + context_at(66) +
    "g.ebnf: 1:66: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n" + context_at(68) +
    "g.ebnf: 1:68: FATAL: expected rule name\n";

// An unexpected character is reported where it stands, and the run from it up to a blank or the
// line end is kept as a literal, so 'abc'; leaves its rule without a terminator. A control byte
// ends a literal: in the tab row the tab in column 7 closes "x", y becomes a name, and the next
// quote opens a literal that the line feed in column 18 ends. A second := brings no second
// warning. Texts holding a NUL need the sv suffix, or they would end at that byte.
const Cli_case lexer_cases[] = {
    {.name = "blanks and comments", .args = {"--print-text", "g.ebnf"}, .grammar = "a_1\r=\r_b9 # ; c\r\n;\n",
     .out = "a_1 =  _b9 ;\n"},
    {.name = "tab adds eight columns", .args = {"g.ebnf"}, .grammar = "\ta b ;\n",
     .out = "g.ebnf: 1:12: FATAL: expected `='\n", .status = 1},
    {.name = "columns in a plain check", .args = {"g.ebnf"}, .grammar = columns_grammar, .out = columns_out,
     .status = 1},
    {.name = "a careful read keeps the column", .args = {"g.ebnf"}, .grammar = "a := b ;\tc\t:= d e\tf = ;\n",
     .out = "g.ebnf: 1:4: Warning: invalid `:=' symbol -- please use `=' instead\n"
            "g.ebnf: 1:43: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
            "g.ebnf: 1:45: FATAL: expected rule name\n",
     .status = 1},
    {.name = "columns with the tree", .args = {"--sort", "g.ebnf"}, .grammar = columns_grammar,
     .out = columns_out, .status = 1},
    {.name = "columns under the context", .args = {"--print-context", "g.ebnf"}, .grammar = columns_grammar,
     .out = columns_context_out, .status = 1},
    {.name = "quote starts a run that swallows symbols", .args = {"--print-text", "g.ebnf"}, .grammar = "a = 'abc';\n",
     .out = "g.ebnf: 1:5: ERROR: unexpected character `'' -- trying to continue anyway\n"
            "g.ebnf: 2:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
            "a =  \"'abc';\" ;\n"},
    {.name = "high bytes outside a literal", .args = {"--print-text", "g.ebnf"}, .grammar = "a = \x80\xFFz ;\n",
     .out = "g.ebnf: 1:5: ERROR: unexpected character `\x80' -- trying to continue anyway\n"
            "a =  \"\x80\xFFz\" ;\n"},
    {.name = "DEL outside a literal", .args = {"--print-text", "g.ebnf"}, .grammar = "a = b \x7F;\n",
     .out = "g.ebnf: 1:7: ERROR: unexpected character `\x7F' -- trying to continue anyway\n"
            "g.ebnf: 2:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
            "a =  b \"\x7F;\" ;\n"},
    {.name = "literals keep escapes and high bytes as written", .args = {"--print-text", "g.ebnf"},
     .grammar = R"(a = "#\x41\n\"\\\a\b\r\t\xaF" | ")" "\xC3\xA9\xFF" "\" ;\n",
     .out = R"(a =  "#\x41\n\"\\\a\b\r\t\xaF" | ")" "\xC3\xA9\xFF" "\" ;\n"},
    {.name = "DEL ends a literal", .args = {"--print-text", "g.ebnf"}, .grammar = "a = \"x\x7F;\n",
     .out = "g.ebnf: 1:7: ERROR: invalid control character code 127 in literal string -- possible unclosed string\n"
            "a =  \"x\" ;\n"},
    {.name = "NUL ends a literal", .args = {"--print-text", "g.ebnf"}, .grammar = "a = \"x\0;\n"sv,
     .out = "g.ebnf: 1:7: ERROR: invalid control character code 0 in literal string -- possible unclosed string\n"
            "a =  \"x\" ;\n"},
    {.name = "NUL between symbols", .args = {"--print-source", "--print-text", "g.ebnf"}, .grammar = "a = \0b;\n"sv,
     .out = "1:\ta = \0b;\n"
            "g.ebnf: 1:5: ERROR: unexpected control char -- trying to continue anyway\n"
            "a =  \"\\x00\" b ;\n"sv},
    {.name = "form feed between symbols", .args = {"--print-text", "g.ebnf"}, .grammar = "a = b\f c ;\n",
     .out = "g.ebnf: 1:6: ERROR: unexpected control char -- trying to continue anyway\n"
            "a =  b \"\\x0C\" c ;\n"},
    {.name = "literal open at a line feed", .args = {"--print-text", "g.ebnf"}, .grammar = "a = \"abc\n;\n",
     .out = "g.ebnf: 1:9: ERROR: invalid control character code 10 in literal string -- possible unclosed string\n"
            "a =  \"abc\" ;\n"},
    {.name = "literal open at a CRLF line end", .args = {"--print-text", "g.ebnf"}, .grammar = "a = \"abc\r\n;\r\n",
     .out = "g.ebnf: 1:9: ERROR: invalid control character code 13 in literal string -- possible unclosed string\n"
            "a =  \"abc\" ;\n"},
    {.name = "tab ends a literal", .args = {"--print-text", "g.ebnf"}, .grammar = "a = \"x\ty\";\n",
     .out = "g.ebnf: 1:7: ERROR: invalid control character code 9 in literal string -- possible unclosed string\n"
            "g.ebnf: 1:18: ERROR: invalid control character code 10 in literal string -- possible unclosed string\n"
            "g.ebnf: 2:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n"
            "a =  \"x\" y \";\" ;\n"},
    {.name = "empty literal", .args = {"g.ebnf"}, .grammar = "a = \"\" ;\n",
     .out = "g.ebnf: 1:7: FATAL: invalid empty string\n", .status = 1},
    {.name = "bad hex digit", .args = {"g.ebnf"}, .grammar = "a = \"\\x4G\" ;\n",
     .out = "g.ebnf: 1:9: FATAL: invalid hexadecimal digit `G'\n", .status = 1},
    {.name = "bad escape", .args = {"g.ebnf"}, .grammar = "a = \"\\q\" ;\n",
     .out = "g.ebnf: 1:7: FATAL: invalid escape sequence \"\\q\"\n", .status = 1},
    {.name = "escape cut by the line end", .args = {"g.ebnf"}, .grammar = "a = \"\\\n",
     .out = "g.ebnf: 1:7: FATAL: invalid escape sequence \"\\\n\"\n", .status = 1},
    {.name = "angle identifiers", .args = {"--report", "--print-text", "g.ebnf"},
     .grammar = "<rule name> = <x-1 y> | <> ;\n",
     .out = "g.ebnf: 1:11: "
            "Warning: invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead\n"
            "IDs report:\nrule_name: defined in line 1, NOT USED\nx_1_y: NOT DEFINED, used 1 times\n"
            ": NOT DEFINED, used 1 times\n"
            "rule_name =  x_1_y |  ;\n"},
    {.name = "comment sign inside angles", .args = {"g.ebnf"}, .grammar = "a = <b#c> ;\n",
     .out = "g.ebnf: 1:7: FATAL: invalid char in <identifier>\n", .status = 1},
    {.name = "words become literals after an angle identifier", .args = {"--report", "--print-text", "g.ebnf"},
     .grammar = "a = b; <c> = d e;\n",
     .out = "g.ebnf: 1:10: "
            "Warning: invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead\n"
            "g.ebnf: 1:15: "
            "Warning: guessed usage of the syntax style <ID> for IDs and STRING for literal strings -- trying to "
            "continue anyway\n"
            "IDs report:\na: defined in line 1, NOT USED\nb: NOT DEFINED, used 1 times\n"
            "c: defined in line 1, NOT USED\n"
            "a =  b ;\nc =  \"d\" \"e\" ;\n"},
    {.name = "one warning for both definition symbols", .args = {"g.ebnf"},
     .grammar = "a := b ;\nc ::= d ;\ne :- f ;\n",
     .out = "g.ebnf: 1:4: Warning: invalid `:=' symbol -- please use `=' instead\n"
            "g.ebnf: 3:4: FATAL: invalid character or symbol\n",
     .status = 1},
    {.name = "double colon definition symbol", .args = {"g.ebnf"}, .grammar = "a ::= b ;\n",
     .out = "g.ebnf: 1:5: Warning: invalid `::=' symbol -- please use `=' instead\n"},
    {.name = "dot terminators", .args = {"--print-text", "g.ebnf"}, .grammar = "x = y.z = w.\n",
     .out = "g.ebnf: 1:7: Warning: invalid rule terminator `.' -- please use `;' instead\n"
            "x =  y ;\nz =  w ;\n"},
    {.name = "three dots are a range and a terminator", .args = {"g.ebnf"}, .grammar = "a = \"0\"...\n",
     .out = "g.ebnf: 1:11: Warning: invalid rule terminator `.' -- please use `;' instead\n"
            "g.ebnf: 1:11: FATAL: expected string after range separator\n",
     .status = 1},
    {.name = "binary blob", .args = {"--print-source", "--print-context", "g.ebnf"},
     .grammar = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv,
     .out = "1:\t\x89PNG\r\n"
            "\n\t\x89PNG\r\n\t\\_ HERE\n"
            "g.ebnf: 1:1: ERROR: unexpected character `\x89' -- trying to continue anyway\n"
            "\n\t\x89PNG\r\n\t    \\_ HERE\n"
            "g.ebnf: 1:5: FATAL: expected rule name\n",
     .status = 1},
};

const Cli_case parser_cases[] = {
    {.name = "literal at rule level", .args = {"g.ebnf"}, .grammar = "\"a\" = b ;\n",
     .out = "g.ebnf: 1:4: FATAL: expected rule name\n", .status = 1},
    {.name = "empty right side", .args = {"g.ebnf"}, .grammar = "a = ;\n",
     .out = "g.ebnf: 1:6: FATAL: expected factor\n", .status = 1},
    {.name = "empty alternative", .args = {"g.ebnf"}, .grammar = "a = b | ;\n",
     .out = "g.ebnf: 1:10: FATAL: expected factor\n", .status = 1},
    {.name = "empty braces", .args = {"g.ebnf"}, .grammar = "a = { } ;\n",
     .out = "g.ebnf: 1:8: FATAL: expected factor\n", .status = 1},
    {.name = "unclosed parenthesis", .args = {"g.ebnf"}, .grammar = "a = ( b ;\n",
     .out = "g.ebnf: 1:10: FATAL: expected `)'\n", .status = 1},
    {.name = "bracket closed by parenthesis", .args = {"g.ebnf"}, .grammar = "a = [ b ) ;\n",
     .out = "g.ebnf: 1:10: FATAL: expected `]'\n", .status = 1},
    {.name = "brace open at end of file", .args = {"g.ebnf"}, .grammar = "a = { b\n",
     .out = "g.ebnf: 2:1: FATAL: expected `}'\n", .status = 1},
    {.name = "range to an identifier", .args = {"g.ebnf"}, .grammar = "a = \"0\"..b;\n",
     .out = "g.ebnf: 1:11: FATAL: expected string after range separator\n", .status = 1},
    {.name = "1000 levels twice", .args = {"g.ebnf"}, .grammar = nested_1000_twice},
    {.name = "1000 levels printed", .args = {"--print-text", "g.ebnf"}, .grammar = nested_1000,
     .out = printed_1000_text},
    {.name = "1000 levels printed in HTML", .args = {"--print-html", "g.ebnf"}, .grammar = nested_1000,
     .out = printed_1000_html},
    {.name = "1001 levels", .args = {"--report", "g.ebnf"}, .grammar = nested_1001, .out = too_deep, .status = 1},
    {.name = "a million parentheses", .args = {"g.ebnf"}, .grammar = million_parens, .out = too_deep, .status = 1},
};

const Cli_case ids_cases[] = {
    {.name = "empty grammar", .args = {"--report", "--sort", "--print-text", "g.ebnf"}, .grammar = "",
     .out = "IDs report:\n"},
    {.name = "uses counted and case kept", .args = {"--report", "g.ebnf"}, .grammar = "s = x X x x ;\n",
     .out = "IDs report:\ns: defined in line 1, NOT USED\nx: NOT DEFINED, used 3 times\n"
            "X: NOT DEFINED, used 1 times\n"},
    {.name = "recursion and forward references", .args = {"--report", "g.ebnf"},
     .grammar = "s = t ;\nt = \"x\" t | s ;\n", .out = "IDs report:\n"},
    {.name = "definition line is where the name ends", .args = {"--report", "g.ebnf"},
     .grammar = "# c\n\nrule\n= x ;\n",
     .out = "IDs report:\nrule: defined in line 3, NOT USED\nx: NOT DEFINED, used 1 times\n"},
    {.name = "second definition stops the run", .args = {"--report", "--print-text", "g.ebnf"},
     .grammar = "# dup\na = b ;\nb = c ;\n\n\n\n\n\na = c ;\n",
     .out = "g.ebnf: 9:2: FATAL: id `a' already defined in line 2\n", .status = 1},
    {.name = "angle name meets its plain spelling", .args = {"--report", "g.ebnf"},
     .grammar = "SOME_ID = x ;\ny = <SOME ID> ;\n",
     .out = "g.ebnf: 2:13: "
            "Warning: invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead\n"
            "IDs report:\nx: NOT DEFINED, used 1 times\ny: defined in line 2, NOT USED\n"},
    {.name = "report in HTML", .args = {"--report", "--print-html", "g.ebnf"}, .grammar = "s = x ;\n",
     .out = "<code>IDs&nbsp;report:<br>\n</code>"
            "<code>s:&nbsp;</code><code>defined&nbsp;in&nbsp;line&nbsp;1,&nbsp;</code><code>NOT&nbsp;USED<br>\n</code>"
            "<code>x:&nbsp;</code><code>NOT&nbsp;DEFINED,&nbsp;</code><code>used&nbsp;1&nbsp;times<br>\n</code>"
            "s =  <i>x</i> ;<br>\n"},
};

// The lt entity typed in the file name has its ampersand escaped again, and blanks turn into
// non-breaking spaces. Name, position and message are separate code elements, the message in bold.
// The last line is the print itself, where x is a literal, since the angle name before it made
// plain words count as literals.
const std::string html_diagnostic_of_file =
    "<code>my&nbsp;&amp;lt;&nbsp;&amp;&nbsp;rules.ebnf:&nbsp;</code><code>1:9:&nbsp;</code><b><code>Warning:&nbsp;"
    "invalid&nbsp;identifier&nbsp;syntax&nbsp;`&lt;SOME&nbsp;ID&gt;'&nbsp;--&nbsp;please&nbsp;use&nbsp;`SOME_ID'&nbsp;"
    "instead<br>\n</code></b>"
    "<code>my&nbsp;&amp;lt;&nbsp;&amp;&nbsp;rules.ebnf:&nbsp;</code><code>1:14:&nbsp;</code><b><code>Warning:&nbsp;"
    "guessed&nbsp;usage&nbsp;of&nbsp;the&nbsp;syntax&nbsp;style&nbsp;&lt;ID&gt;&nbsp;for&nbsp;IDs&nbsp;and&nbsp;"
    "STRING&nbsp;"
    "for&nbsp;literal&nbsp;strings&nbsp;--&nbsp;trying&nbsp;to&nbsp;continue&nbsp;anyway<br>\n</code></b>"
    "SOME_ID =  <code><b>\"x\"</b></code> ;<br>\n";
// The 16 spaces are the tab of the context block plus the tab that starts the grammar line, eight
// each. The marker has the block's 8 and then 11: the tab fills columns 1 to 8, a is 9 and b is
// 11, so the reader stands at 12, with 11 columns before it.
const std::string html_context_with_tab =
    "<code><br>\n" + nbsp(16) + "a&nbsp;b&nbsp;;<br>\n" + nbsp(19) + "\\_&nbsp;HERE<br>\n</code>"
    "<code>1:12:&nbsp;</code><b><code>FATAL:&nbsp;expected&nbsp;`='<br>\n</code></b>";

// check_case writes the grammar under .file while synlint gets the name from .args, so a row with
// another file name has to give it in both. At the end of a file the context shows an empty line
// with the marker in the first column, since the position is one line past the text. In the $a row
// the run $a is a literal where a rule name is due, so one line gives two blocks, at columns 1 and
// 3.
const Cli_case diagnostics_cases[] = {
    {.name = "context block", .args = {"--print-context", "g.ebnf"}, .grammar = "a = b $ ;\n",
     .out = "\n\ta = b $ ;\n\t      \\_ HERE\n"
            "g.ebnf: 1:7: ERROR: unexpected character `$' -- trying to continue anyway\n"},
    {.name = "context at end of file", .args = {"--print-context", "g.ebnf"}, .grammar = "a = b",
     .out = "\n\t\n\t\\_ HERE\ng.ebnf: 2:1: ERROR: "
            "unexpected symbol -- check possible missing `;' in the rule above\n"},
    {.name = "context at the first column", .args = {"--print-context", "g.ebnf"}, .grammar = "$a = b ;\n",
     .out = "\n\t$a = b ;\n\t\\_ HERE\n"
            "g.ebnf: 1:1: ERROR: unexpected character `$' -- trying to continue anyway\n"
            "\n\t$a = b ;\n\t  \\_ HERE\n"
            "g.ebnf: 1:3: FATAL: expected rule name\n",
     .status = 1},
    {.name = "no file name", .args = {"--no-print-file-name", "g.ebnf"}, .grammar = "a b ;\n",
     .out = "1:4: FATAL: expected `='\n", .status = 1},
    {.name = "HTML context with a tab", .args = {"--print-html", "--print-context", "--no-print-file-name", "g.ebnf"},
     .grammar = "\ta b ;\n", .out = html_context_with_tab, .status = 1},
    {.name = "file name with blanks and markup", .args = {"my &lt; & rules.ebnf"}, .grammar = "<SOME ID> = x ;\n",
     .out = "my &lt; & rules.ebnf: 1:9: "
            "Warning: invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead\n"
            "my &lt; & rules.ebnf: 1:14: "
            "Warning: guessed usage of the syntax style <ID> for IDs and STRING for literal strings -- trying to "
            "continue anyway\n",
     .file = "my &lt; & rules.ebnf"},
    {.name = "HTML file name and message", .args = {"--print-html", "my &lt; & rules.ebnf"},
     .grammar = "<SOME ID> = x ;\n", .out = html_diagnostic_of_file, .file = "my &lt; & rules.ebnf"},
};

// Closes the element holding the line number and opens another for the colon and its tab, so it
// has to follow an open code tag.
const std::string code_colon_tab = "</code><code>:" + nbsp(8) + "</code>";
const std::string html_empty_echo = "<code>1" + code_colon_tab + "<code></code><code><br>\n</code>";
// The echo keeps the comment and the tab. The second line has no line feed in the file but is
// echoed with a line end all the same. The two rules at the end come from the print, where the
// comment is gone.
const std::string html_echo = "<code>1" + code_colon_tab + "<code>a&nbsp;=&nbsp;\"&lt;&amp;&gt;\"&nbsp;;" + nbsp(8) +
                              "#&nbsp;x</code><code><br>\n</code>"
                              "<code>2" + code_colon_tab + "<code>b&nbsp;=&nbsp;a&nbsp;;</code><code><br>\n</code>"
                              "a =  <code><b>\"&lt;&amp;&gt;\"</b></code> ;<br>\nb =  <i>a</i> ;<br>\n";

const Cli_case source_cases[] = {
    {.name = "empty file echo", .args = {"--print-source", "g.ebnf"}, .grammar = "", .out = "1:\t\n"},
    {.name = "empty file echo in HTML", .args = {"--print-source", "--print-html", "g.ebnf"}, .grammar = "",
     .out = html_empty_echo},
    {.name = "echo keeps carriage returns", .args = {"--print-source", "g.ebnf"}, .grammar = "a = b ;\r\n",
     .out = "1:\ta = b ;\r\n"},
    {.name = "echo between diagnostics", .args = {"--print-source", "g.ebnf"}, .grammar = "a = $b ;\n\nc = d\n",
     .out = "1:\ta = $b ;\n"
            "g.ebnf: 1:5: ERROR: unexpected character `$' -- trying to continue anyway\n"
            "2:\t\n"
            "3:\tc = d\n"
            "g.ebnf: 4:1: ERROR: "
            "unexpected symbol -- check possible missing `;' in the rule above\n"},
    {.name = "echo in HTML", .args = {"--print-source", "--print-html", "g.ebnf"},
     .grammar = "a = \"<&>\" ;\t# x\nb = a ;", .out = html_echo},
};

// In file order the rules are expr, term, factor; sorted they are expr, factor, term, so numbers 2
// and 3 change places and the suffixes of the uses follow. NUMBER has no rule and shows a question
// mark either way.
const char worked_example[] =
    "expr = term { ( \"+\" | \"-\" ) term } ;\n"
    "term = factor [ \"*\" factor ] ;\n"
    "factor = NUMBER | \"(\" expr \")\" ;\n";

// names and literals of 254, 255 and 256 bytes, about where a print keeps them in another way
const std::string name_254(254, 'o'), name_255(255, 'n'), name_256(256, 'm');
// n is the length with both quotes, so literal_of(254) holds 252 letters. n must be at least 2, as
// n - 2 would wrap below that.
std::string literal_of(std::size_t n) { return '"' + std::string(n - 2, 'p') + '"'; }
const std::string literal_254 = literal_of(254), literal_255 = literal_of(255), literal_256 = literal_of(256);
// The rules begin with m, n, o and a, and these first letters decide the sort, whatever the
// lengths. Each of the six long texts is used on a right side, and the three names also name a
// rule.
const std::string long_texts = name_256 + " = " + name_255 + " " + literal_256 + " a ;\n" + name_255 + " = " +
                               literal_255 + " " + name_256 + " " + name_254 + " ;\n" + name_254 + " = " +
                               literal_254 + " ;\na = " + name_256 + " ;\n";
// With the sort, a moves from last place to number 1 and the others move down by one, so the names
// of 256, 255 and 254 bytes become 2, 3 and 4, in their suffixes too.
const std::string long_texts_text = "1. a =  " + name_256 + "_2 ;\n2. " + name_256 + " =  " + name_255 + "_3 " +
                                    literal_256 + " a_1 ;\n3. " + name_255 + " =  " + literal_255 + " " + name_256 +
                                    "_2 " + name_254 + "_4 ;\n4. " + name_254 + " =  " + literal_254 + " ;\n";
// Same rules and numbers as the text form. A name is in italics where it is used and plain where
// it is defined, and its number is a subscript instead of an underscore suffix.
const std::string long_texts_html =
    "1. a =  <i>" + name_256 + "</i><sub>2</sub> ;<br>\n2. " + name_256 + " =  <i>" + name_255 +
    "</i><sub>3</sub> <code><b>" + literal_256 + "</b></code> <i>a</i><sub>1</sub> ;<br>\n3. " + name_255 +
    " =  <code><b>" + literal_255 + "</b></code> <i>" + name_256 + "</i><sub>2</sub> <i>" + name_254 +
    "</i><sub>4</sub> ;<br>\n4. " + name_254 + " =  <code><b>" + literal_254 + "</b></code> ;<br>\n";

// Numbers are given after sorting, and a use shows the number of its rule: a__6 is the name a_
// with number 6. Sorting by bytes puts capitals first, then the underscore, then small letters.
// The report keeps file order even when the print is sorted. Parentheses stay where a choice
// stands inside a sequence, so (b | c) d keeps them while (b c) d becomes b c d. The ] that cuts a
// rule short is skipped, and the rule is still printed with b and c.
const Cli_case print_cases[] = {
    {.name = "indexed text print", .args = {"--print-text", "--print-index", "g.ebnf"}, .grammar = worked_example,
     .out = "1. expr =  term_2 { ( \"+\" | \"-\" ) term_2 } ;\n"
            "2. term =  factor_3 [ \"*\" factor_3 ] ;\n"
            "3. factor =  NUMBER_? | \"(\" expr_1 \")\" ;\n"},
    {.name = "sorted indexed text print", .args = {"--print-index", "--print-text", "--sort", "g.ebnf"},
     .grammar = worked_example,
     .out = "1. expr =  term_3 { ( \"+\" | \"-\" ) term_3 } ;\n"
            "2. factor =  NUMBER_? | \"(\" expr_1 \")\" ;\n"
            "3. term =  factor_2 [ \"*\" factor_2 ] ;\n"},
    {.name = "sorted indexed HTML print", .args = {"--sort", "--print-html", "--print-index", "g.ebnf"},
     .grammar = worked_example,
     .out = "1. expr =  <i>term</i><sub>3</sub> { ( <code><b>\"+\"</b></code> | <code><b>\"-\"</b></code> ) "
            "<i>term</i><sub>3</sub> } ;<br>\n"
            "2. factor =  <i>NUMBER</i><sub>?</sub> | <code><b>\"(\"</b></code> <i>expr</i><sub>1</sub> "
            "<code><b>\")\"</b></code> ;<br>\n"
            "3. term =  <i>factor</i><sub>2</sub> [ <code><b>\"*\"</b></code> <i>factor</i><sub>2</sub> ] ;<br>\n"},
    {.name = "both prints in HTML mode", .args = {"--print-text", "--print-html", "--print-index", "g.ebnf"},
     .grammar = "a = b \"<&\" ;\nb = [ a ] ;\n",
     .out = "1. a = <code>&nbsp;b</code>_2 \"<&\"<code>&nbsp;;<br>\n</code>"
            "2. b =  [<code>&nbsp;a</code>_1 ]<code>&nbsp;;<br>\n</code>"
            "1. a =  <i>b</i><sub>2</sub> <code><b>\"&lt;&amp;\"</b></code> ;<br>\n"
            "2. b =  [ <i>a</i><sub>1</sub> ] ;<br>\n"},
    {.name = "parentheses only for a choice in a sequence", .args = {"--print-text", "g.ebnf"},
     .grammar = "a = (b c) d ;\ne = (b | c) d ;\nf = b | (c | d) ;\ng = { b | c } ;\nh=((b));\n"
                "i = [ (b | c) ] { x (y | z) } ((b | c) y) z ;\nj = (b | (c | d)) e ;\nk = b c | d;\n",
     .out = "a =  b c d ;\ne =  ( b | c ) d ;\nf =  b | c | d ;\ng =  { b | c } ;\nh =  b ;\n"
            "i =  [ b | c ] { x ( y | z ) } ( b | c ) y z ;\nj =  ( b | c | d ) e ;\nk =  b c | d ;\n"},
    {.name = "HTML literals and ranges", .args = {"--print-html", "g.ebnf"},
     .grammar = "a = \"<\" | \"&\" | \"&lt;\" | \"a b\" | \"0\" .. \"9\" | r ;\n",
     .out = "a =  <code><b>\"&lt;\"</b></code> | <code><b>\"&amp;\"</b></code> | <code><b>\"&amp;lt;\"</b></code> | "
            "<code><b>\"a b\"</b></code> | <code><b>\"0\"..\"9\"</b></code> | <i>r</i> ;<br>\n"},
    {.name = "no rules prints nothing",
     .args = {"--report", "--sort", "--print-text", "--print-html", "--print-index", "g.ebnf"},
     .grammar = "# only a comment\n\n   \t\n", .out = "<code>IDs&nbsp;report:<br>\n</code>"},
    {.name = "long names and literals, sorted text", .args = {"--sort", "--print-text", "--print-index", "g.ebnf"},
     .grammar = long_texts, .out = long_texts_text},
    {.name = "long names and literals, sorted HTML", .args = {"--sort", "--print-html", "--print-index", "g.ebnf"},
     .grammar = long_texts, .out = long_texts_html},
    {.name = "single rule keeps number 1", .args = {"--sort", "--print-text", "--print-index", "g.ebnf"},
     .grammar = "z = z ;\n", .out = "1. z =  z_1 ;\n"},
    {.name = "sort by byte value", .args = {"--print-index", "--print-text", "--sort", "g.ebnf"},
     .grammar = "b = a ;\n_x = B ;\na_ = b ;\na = \"1\" ;\nB = Zz ;\na1 = a_ ;\nZz = _x ;\n",
     .out = "1. B =  Zz_2 ;\n2. Zz =  _x_3 ;\n3. _x =  B_1 ;\n4. a =  \"1\" ;\n5. a1 =  a__6 ;\n6. a_ =  b_7 ;\n"
            "7. b =  a_4 ;\n"},
    {.name = "report before sort whatever the option order", .args = {"--print-text", "g.ebnf", "--sort", "--report"},
     .grammar = "zeta = alpha beta ;\nalpha = \"a\" ;\n",
     .out = "IDs report:\nzeta: defined in line 1, NOT USED\nbeta: NOT DEFINED, used 1 times\n"
            "alpha =  \"a\" ;\nzeta =  alpha beta ;\n"},
    {.name = "rule cut short still reported and printed",
     .args = {"--report", "--print-text", "--print-index", "g.ebnf"},
     .grammar = "a = b c ]\nd = e ;\n",
     .out = "g.ebnf: 1:10: ERROR: "
            "unexpected symbol -- check possible missing `;' in the rule above\n"
            "IDs report:\na: defined in line 1, NOT USED\nb: NOT DEFINED, used 1 times\nc: NOT DEFINED, used 1 times\n"
            "d: defined in line 2, NOT USED\ne: NOT DEFINED, used 1 times\n"
            "1. a =  b_? c_? ;\n2. d =  e_? ;\n"},
};
}  // namespace

// A table runs only through its line here: the arrays are constants in an unnamed namespace, which
// no other file can reach, so a new table needs a line of its own.
CLI_TABLE(Lexer, lexer_cases);
CLI_TABLE(Parser, parser_cases);
CLI_TABLE(Ids, ids_cases);
CLI_TABLE(Diagnostics, diagnostics_cases);
CLI_TABLE(Source, source_cases);
CLI_TABLE(Prints, print_cases);
