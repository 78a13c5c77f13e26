// synlint-diagram end to end: arguments and grammar bytes in, standard output, standard
// error and exit status out. Pages are long, so their rows name the pieces a page must hold
// and must not hold instead of all of its bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/run.h"

namespace {
// One row of the tables below: what the program is given and what it must give back. The rows use
// designated initializers, which must follow the order of declaration, so a field moved here
// breaks the tables that set it.
struct Diagram_case {
  // Serves three times: it names the scratch directory, it labels a failure, and through row_name
  // it becomes part of the test's name, so it must be unique within its table.
  const char* name;
  std::vector<std::string> args;
  std::string grammar;            // written to g.ebnf when not empty
  std::string out;                // exact, unless out_has is given
  // Compared whole for every row, so a row that leaves it out demands that standard error stay
  // empty, even when standard output is searched for pieces only.
  std::string err;
  int status = 0;
  std::vector<std::string> out_has;   // the page holds each
  std::vector<std::string> out_lacks; // and none of these
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Diagram_case. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Diagram_case& c, std::ostream* os) { *os << c.name; }

// Compared byte for byte, tabs included. usage_cases copies this string while it is initialized,
// and initialization within one source file runs from top to bottom, so the definition must stay
// above that table.
const std::string help_text =
    "synlint-diagram 1.4 - railroad diagrams of an EBNF grammar\n"
    "Usage: synlint-diagram {OPTION} file\n"
    "\n"
    "Available options:\n"
    "\t-o FILE        Write the page to FILE instead of standard output\n"
    "\t--title TEXT   Title of the page (default: the file's base name)\n"
    "\t--svg DIR      Write one SVG file per rule into DIR instead of the page\n"
    "\t--no-print-file-name Do not print file name in error msgs\n"
    "\t--print-context  Print error context\n"
    "\t--help         Displays this help\n"
    "\t--version      Displays the version\n"
    "\n";

// The second line of the message for two file names; the other errors in usage_cases end after
// their own line. It must stand above the table for the same reason as help_text.
const std::string see_help = "Please type \"synlint-diagram --help\" for a complete list of the available options\n";

// No row here has a grammar, so g.ebnf is just a word on the command line, and "version" succeeds
// without the file being written. Two rows pin that words are taken from left to right: --help
// before --bogus prints the help and exits 0, while -x before --help is an error with status 1.
const Diagram_case usage_cases[] = {
    {.name = "no words", .err = "ERROR: required file name\n", .status = 1},
    {.name = "help", .args = {"--help"}, .out = help_text},
    {.name = "help ends the run", .args = {"--help", "--bogus"}, .out = help_text},
    {.name = "version",
     .args = {"g.ebnf", "--version"},
     .out = "synlint-diagram 1.4 - railroad diagrams of an EBNF grammar\n"
            "Free software, provided as is, without any warranty.\n"
            "See the synlint-diagram(1) manual page for the page and the diagrams.\n"},
    {.name = "unknown option", .args = {"--sort", "g.ebnf"}, .err = "ERROR: unknown option --sort\n", .status = 1},
    {.name = "lone dash", .args = {"-"}, .err = "ERROR: unknown option -\n", .status = 1},
    {.name = "unknown option before help", .args = {"-x", "--help"}, .err = "ERROR: unknown option -x\n", .status = 1},
    {.name = "two files", .args = {"a.ebnf", "b.ebnf"},
     .err = "ERROR: parameter b.ebnf: file name already set to a.ebnf\n" + see_help, .status = 1},
    {.name = "o without value", .args = {"g.ebnf", "-o"}, .err = "ERROR: option -o needs a value\n", .status = 1},
    {.name = "title without value", .args = {"g.ebnf", "--title"}, .err = "ERROR: option --title needs a value\n",
     .status = 1},
    {.name = "svg without value", .args = {"g.ebnf", "--svg"}, .err = "ERROR: option --svg needs a value\n",
     .status = 1},
    {.name = "svg empty", .args = {"g.ebnf", "--svg", ""}, .err = "ERROR: option --svg needs a directory name\n",
     .status = 1},
    {.name = "svg and o", .args = {"--svg", "d", "-o", "p.html", "g.ebnf"},
     .err = "ERROR: -o and --svg exclude each other: --svg writes no page\n", .status = 1},
    {.name = "only options", .args = {"--title", "T", "-o", "p.html"}, .err = "ERROR: required file name\n",
     .status = 1},
};

// Diagnostics go where the page does not: standard error beside a page on standard output,
// standard output beside -o and --svg.
const Diagram_case check_cases[] = {
    {.name = "fatal to stderr", .args = {"g.ebnf"}, .grammar = "a b ;\n",
     .err = "g.ebnf: 1:4: FATAL: expected `='\n", .status = 1},
    {.name = "fatal to stdout with o", .args = {"-o", "p.html", "g.ebnf"}, .grammar = "a b ;\n",
     .out = "g.ebnf: 1:4: FATAL: expected `='\n", .status = 1},
    {.name = "fatal to stdout with svg", .args = {"--svg", "out", "g.ebnf"}, .grammar = "a = ( b ;\n",
     .out = "g.ebnf: 1:10: FATAL: expected `)'\n", .status = 1},
    {.name = "fatal without file name", .args = {"--no-print-file-name", "g.ebnf"}, .grammar = "a b ;\n",
     .err = "1:4: FATAL: expected `='\n", .status = 1},
    {.name = "fatal with context", .args = {"--print-context", "g.ebnf"}, .grammar = "a b ;\n",
     .err = "\n\ta b ;\n\t   \\_ HERE\ng.ebnf: 1:4: FATAL: expected `='\n", .status = 1},
    {.name = "error still draws", .args = {"-o", "-", "g.ebnf"}, .grammar = "a = b\n",
     .err = "g.ebnf: 2:1: ERROR: unexpected symbol -- check possible missing `;' in the rule above\n", .status = 1,
     .out_has = {"<h2 id=\"a\">", "<svg"}},
    {.name = "warning exits 0", .args = {"g.ebnf"}, .grammar = "a ::= b ;\nb = \"x\" ;\n",
     .err = "g.ebnf: 1:5: Warning: invalid `::=' symbol -- please use `=' instead\n",
     .out_has = {"<h2 id=\"b\">"}},
};

// The textLength values follow from the characters shown, at 8 units each. In "high bytes" the two
// quotes and the one valid two-byte character count 1 each and the three stray bytes 4 each as
// \x80, \xFF and \xC3: 15 characters, 120 units. In "long label cut" a quote, 88 x and the
// ellipsis make 90, so 720. The names in "index past eight bytes" that begin with long_nam in
// either case share one folded eight-byte prefix, so their order comes from index_before and not
// from the prefix.
const Diagram_case page_cases[] = {
    {.name = "title is the base name", .args = {"./g.ebnf"}, .grammar = "a = \"x\" ;\n",
     .out_has = {"<title>g.ebnf</title>", "<h1>g.ebnf</h1>"}},
    {.name = "title escaped", .args = {"--title", "<b>&\"T\"</b>\xff", "g.ebnf"}, .grammar = "a = \"x\" ;\n",
     .out_has = {"<title>&lt;b&gt;&amp;&quot;T&quot;&lt;/b&gt;\\xFF</title>",
                 "<h1>&lt;b&gt;&amp;&quot;T&quot;&lt;/b&gt;\\xFF</h1>"},
     .out_lacks = {"<b>"}},
    {.name = "literal script", .args = {"g.ebnf"}, .grammar = "a = \"<script>\" \"</script>\" ;\n",
     .out_has = {">&quot;&lt;script&gt;&quot;</text>", "a =  &quot;&lt;script&gt;&quot; &quot;&lt;/script&gt;&quot; ;"},
     .out_lacks = {"<script", "</script"}},
    {.name = "literal entity", .args = {"g.ebnf"}, .grammar = "a = \"&amp;\" ;\n",
     .out_has = {">&quot;&amp;amp;&quot;</text>"}, .out_lacks = {"\"&amp;\"", ">&amp;<"}},
    {.name = "literal quote", .args = {"g.ebnf"}, .grammar = "a = \"\\\"\" ;\n",
     .out_has = {">&quot;\\&quot;&quot;</text>"}},
    {.name = "literal cdata end", .args = {"g.ebnf"}, .grammar = "a = \"]]>\" ;\n",
     .out_has = {">&quot;]]&gt;&quot;</text>"}, .out_lacks = {"]]>"}},
    {.name = "high bytes", .args = {"g.ebnf"}, .grammar = "a = \"\x80\xc3\xa9\xff\xc3\" ;\n",
     .out_has = {">&quot;\\x80\xc3\xa9\\xFF\\xC3&quot;</text>", "textLength=\"120\""}},
    {.name = "apostrophe and markup in a foreign word",
     .args = {"g.ebnf"}, .grammar = "<a> ::= x'<y>' ;\n",
     .err = "g.ebnf: 1:3: Warning: invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead\n"
            "g.ebnf: 1:7: Warning: invalid `::=' symbol -- please use `=' instead\n"
            "g.ebnf: 1:10: Warning: guessed usage of the syntax style <ID> for IDs and STRING for literal strings -- trying to continue anyway\n"
            "g.ebnf: 1:10: ERROR: unexpected character `'' -- trying to continue anyway\n",
     .status = 1, .out_has = {"&quot;&#39;&lt;y&gt;&#39;&quot;"}, .out_lacks = {"'<y>'"}},
    {.name = "references, users, undefined",
     .args = {"g.ebnf"}, .grammar = "s = a b | c ;\na = b { a } ;\nb = \"x\" ;\nunused = \"y\" ;\n",
     .out_has = {"<li><a href=\"#a\">a</a></li>\n<li><a href=\"#b\">b</a></li>\n<li><a href=\"#s\">s</a></li>\n"
                 "<li><a href=\"#unused\">unused</a></li>",
                 "<h2>Undefined names</h2>", "<li title=\"used by s\">c</li>",
                 "<a href=\"#a\"><rect class=\"n\"", "<rect class=\"u\"", "<rect class=\"t\"",
                 "<pre>s =  a b | c ;</pre>\n<p class=\"used\">Start rule</p>",
                 "<pre>a =  b { a } ;</pre>\n<p class=\"used\">Used by <a href=\"#s\">s</a>, <a href=\"#a\">a</a></p>",
                 "<pre>b =  &quot;x&quot; ;</pre>\n<p class=\"used\">Used by <a href=\"#s\">s</a>, <a href=\"#a\">a</a></p>",
                 "<p class=\"used\">Not used</p>"},
     .out_lacks = {"href=\"#c\"", "<script", "href=\"http", "src=", "url("}},
    {.name = "index ignores case", .args = {"g.ebnf"}, .grammar = "b = B | a ;\nB = \"x\" ;\na = \"y\" ;\n",
     .out_has = {"<li><a href=\"#a\">a</a></li>\n<li><a href=\"#B\">B</a></li>\n<li><a href=\"#b\">b</a></li>"}},
    {.name = "index past eight bytes",
     .args = {"g.ebnf"},
     .grammar = "s = long_nameB Long_namea long_namea long_name long_nam LONG_NAMEb gone_missing_b Gone_missing_a ;\n"
                "long_nameB = \"1\" ;\nLong_namea = \"2\" ;\nlong_namea = \"3\" ;\nlong_name = \"4\" ;\n"
                "long_nam = \"5\" ;\nLONG_NAMEb = \"6\" ;\n",
     .out_has = {"<li><a href=\"#long_nam\">long_nam</a></li>\n<li><a href=\"#long_name\">long_name</a></li>\n"
                 "<li><a href=\"#Long_namea\">Long_namea</a></li>\n<li><a href=\"#long_namea\">long_namea</a></li>\n"
                 "<li><a href=\"#LONG_NAMEb\">LONG_NAMEb</a></li>\n<li><a href=\"#long_nameB\">long_nameB</a></li>\n"
                 "<li><a href=\"#s\">s</a></li>\n",
                 "<li title=\"used by s\">Gone_missing_a</li>\n<li title=\"used by s\">gone_missing_b</li>\n"}},
    {.name = "empty name", .args = {"g.ebnf"}, .grammar = "<> ::= <> \"x\" | \"y\" ;\n",
     .err = "g.ebnf: 1:2: Warning: invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead\n"
            "g.ebnf: 1:6: Warning: invalid `::=' symbol -- please use `=' instead\n",
     .out_has = {"<h2 id=\"empty-name\"><a href=\"#empty-name\">&lt;&gt;</a></h2>", "<a href=\"#empty-name\"><rect"}},
    {.name = "long label cut", .args = {"g.ebnf"}, .grammar = "a = \"" + std::string(200, 'x') + "\" ;\n",
     .out_has = {"<g><title>&quot;" + std::string(200, 'x') + "&quot;</title>", "textLength=\"720\"",
                 "&quot;" + std::string(88, 'x') + "\xe2\x80\xa6</text>"}},
};

// Three fixtures without code of their own, because a TEST_P runs for every row its fixture is
// instantiated with: one shared fixture would run each test body over the rows of all three
// tables.
class Usage : public testing::TestWithParam<Diagram_case> {};
class Check : public testing::TestWithParam<Diagram_case> {};
class Page : public testing::TestWithParam<Diagram_case> {};

// Runs one row and compares everything the program left behind. The checks are EXPECT and not
// ASSERT, so after a wrong status the error text and the missing pieces are still reported.
void check(const Diagram_case& c) {
  std::string dir = scratch_dir(c.name);
  // The arguments name the file relative to dir, which is therefore also handed to run_program. An
  // empty grammar means no file at all, so a row cannot ask for a file of zero bytes.
  if (!c.grammar.empty()) write_file(dir + "/g.ebnf", c.grammar);
  Run_result r = run_program(synlint_binary(), c.args, dir);
  EXPECT_FALSE(r.timed_out);
  // Checked apart from the status, so that a crash shows up as a signal and is not mistaken for an
  // ordinary failing exit.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  // Either list switches the exact comparison off, and out is then not looked at. With both lists
  // empty an empty out is a demand too: "fatal to stderr" passes only if no part of a page was
  // written before the error.
  if (c.out_has.empty() && c.out_lacks.empty()) {
    EXPECT_EQ(r.out, c.out);
  }
  // A piece may lie anywhere, and its count and its order relative to other pieces go unchecked.
  // Where order matters a row puts neighbours into one piece, as "index ignores case" does with
  // three list items joined by newlines.
  for (const std::string& piece : c.out_has) EXPECT_NE(r.out.find(piece), std::string::npos) << "missing: " << piece;
  // The search covers the page's fixed markup and style as well, so a forbidden piece must not
  // occur there: "<b>" works for the escaped title because <body> does not contain it.
  for (const std::string& piece : c.out_lacks) EXPECT_EQ(r.out.find(piece), std::string::npos) << "present: " << piece;
}

TEST_P(Usage, Bytes) { check(GetParam()); }
// Two rows of this table, "error still draws" and "warning exits 0", list pieces because their
// output is a whole page; check chooses by the row, not by the suite.
TEST_P(Check, Bytes) { check(GetParam()); }
TEST_P(Page, Pieces) { check(GetParam()); }

// GoogleTest accepts only letters, digits and underscores in the name of a parameter and refuses
// duplicates within a suite. "o without value" becomes o_without_value, so two names that differ
// only in punctuation would collide.
std::string row_name(const testing::TestParamInfo<Diagram_case>& row) {
  std::string n = row.param.name;
  // The cast matters for bytes above 127: where char is signed they would reach isalnum as
  // negative values, which is undefined.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// The first argument is a prefix to the suite's name, so a row can be picked with a filter such as
// Diagram/Usage.Bytes/help.
INSTANTIATE_TEST_SUITE_P(Diagram, Usage, testing::ValuesIn(usage_cases), row_name);
INSTANTIATE_TEST_SUITE_P(Diagram, Check, testing::ValuesIn(check_cases), row_name);
INSTANTIATE_TEST_SUITE_P(Diagram, Page, testing::ValuesIn(page_cases), row_name);

// An unreadable grammar is the checker's failure report, as synlint's; nothing is written.
TEST(Diagram, MissingFile) {
  std::string dir = scratch_dir("missing");
  Run_result r = run_program(synlint_binary(), {"-o", "p.html", "nothing.ebnf"}, dir);
  // The run ends by abort here, unlike the errors in the tables, which exit with status 1; hence
  // the signal is compared and no status.
  EXPECT_EQ(r.signal, SIGABRT);
  // Only the system's wording is looked for, so the rest of the report may change without breaking
  // this test.
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
  // The stream is good only if the file could be opened, so this fails if p.html is created before
  // the grammar has been read and is then left behind.
  EXPECT_FALSE(std::ifstream(dir + "/p.html").good());
}

// Nesting as deep as the checker allows draws, and one level more is its FATAL.
TEST(Diagram, DeepestNesting) {
  std::string dir = scratch_dir("deep");
  std::string deep = "a = ";
  // Cycles through the three kinds of brackets, so that choices, options and repetitions all nest
  // in each other. Level 0 opens a parenthesis, and so does level 999, the innermost, since 999 is
  // divisible by 3.
  for (int i = 0; i < 1000; ++i) deep += i % 3 == 0 ? "( \"x\" | " : i % 3 == 1 ? "[ \"y\" " : "{ ";
  deep += "\"z\"";
  // Must count down to close the innermost level first. Counting up would go wrong at the second
  // bracket: level 1 gives ] where level 998 had opened {.
  for (int i = 999; i >= 0; --i) deep += i % 3 == 0 ? " )" : i % 3 == 1 ? " ]" : " }";
  write_file(dir + "/g.ebnf", deep + " ;\n");
  Run_result r = run_program(synlint_binary(), {"g.ebnf"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The closing tag comes after both passes over the tree, rails and boxes, so finding it shows
  // that the drawing was carried through to its end.
  EXPECT_NE(r.out.find("</svg>"), std::string::npos);
  // Replaces the first grammar in the same directory. The four characters of "a = " put the 1001
  // brackets in columns 5 to 1005, and the message names the column after the last one, 1006.
  write_file(dir + "/g.ebnf", "a = " + std::string(1001, '[') + "\"z\"" + std::string(1001, ']') + " ;\n");
  r = run_program(synlint_binary(), {"g.ebnf"}, dir);
  EXPECT_EQ(r.status, 1);
  // The nesting error is fatal, so not even the head of a page may appear on standard output.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "g.ebnf: 1:1006: FATAL: expression nested too deeply (more than 1000 levels)\n");
}
}  // namespace
