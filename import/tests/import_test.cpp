// synlint-import end to end: golden conversions of small grammars per notation, the usage
// errors, the shared corpus and two round trips, each output then checked by the built
// synlint, which must find nothing in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>

#include "tests/cli/run.h"

namespace fs = std::filesystem;

namespace {

std::string import_binary() { return IMPORT_BINARY; }

// synlint --report on a converted grammar: the heading, and at most the first rule's line
void expect_clean(const std::string& dir, const std::string& file, const std::string& what) {
  // A failed ASSERT leaves only this helper, not the test that called it, so a caller goes on
  // after a timeout here.
  Run_result r = run_program(synlint_binary(), {"--report", file}, dir);
  ASSERT_FALSE(r.timed_out) << what;
  EXPECT_EQ(r.status, 0) << what;
  EXPECT_EQ(r.err, "") << what;
  std::string first;
  std::istringstream in(read_file(dir + "/" + file));
  // The name must start the line and be followed by " = ", so the "# ..." comment lines at the
  // head of a converted file are passed over.
  static const std::regex rule_re(R"(^([A-Za-z_][A-Za-z0-9_]*) = )");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, rule_re)) {
      first = m[1];
      break;
    }
  }
  // regex_match must cover the whole output: the heading alone passes, as for an empty grammar,
  // and so does one unused name, but a second line of any kind fails.
  static const std::regex clean_re(R"(IDs report:\n([A-Za-z_][A-Za-z0-9_]*: defined in line [0-9]+, NOT USED\n)?)");
  EXPECT_TRUE(std::regex_match(r.out, clean_re)) << what << ":\n" << r.out.substr(0, 2000);
  // The heading "IDs report:" and its newline take 12 characters, so a colon found from 12 on
  // belongs to the line after it. The name there has to be the file's first rule, the start symbol
  // that nothing else needs to use; any other unused name is a failure.
  if (r.out.find(':', 12) != std::string::npos) {
    EXPECT_EQ(r.out.substr(12, first.size() + 1), first + ":") << what;
  }
}

// ---- golden conversions: golden/NAME.grammar is copied to g.ebnf, NAME.args holds one
// argument a line, NAME.out, NAME.err and NAME.status what synlint-import gives.
// SYNLINT_UPDATE_GOLDEN=1 rewrites the expectations for review.
std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  // The .args file is what makes a case: a .grammar without one is not run. Directory iteration
  // has no fixed order, hence the sort.
  for (const auto& e : fs::directory_iterator(fs::path(source_dir()) / "import/tests/golden"))
    if (e.path().extension() == ".args") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Golden : public testing::TestWithParam<std::string> {};

// Runs one case in a folder of its own, then either compares the three results with the stored
// files or overwrites those. In both modes a non-empty output must also pass expect_clean, so an
// update cannot quietly store a conversion that synlint objects to.
TEST_P(Golden, Bytes) {
  const std::string base = (fs::path(source_dir()) / "import/tests/golden" / GetParam()).string();
  std::string dir = scratch_dir(GetParam());
  write_file(dir + "/g.ebnf", read_file(base + ".grammar"));
  std::vector<std::string> args;
  std::istringstream lines(read_file(base + ".args"));
  // One line is one argument, so an argument may hold blanks without quoting; an empty line would
  // pass an empty argument.
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  Run_result r = run_program(import_binary(), args, dir);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.signal, 0);
  const char* update = std::getenv("SYNLINT_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    write_file(base + ".out", r.out);
    // An absent .err or .status stands for no messages and status 0. Both are removed first, as a
    // file left from an earlier expectation would otherwise still be compared after the program
    // has stopped giving it.
    fs::remove(base + ".err");
    fs::remove(base + ".status");
    if (!r.err.empty()) write_file(base + ".err", r.err);
    if (r.status != 0) write_file(base + ".status", std::to_string(r.status) + "\n");
  } else {
    EXPECT_EQ(r.out, read_file(base + ".out"));
    EXPECT_EQ(r.err, fs::exists(base + ".err") ? read_file(base + ".err") : "");
    // The stored status ends in a newline, which stoi ignores after the digits.
    EXPECT_EQ(r.status, fs::exists(base + ".status") ? std::stoi(read_file(base + ".status")) : 0);
  }
  // Cases that print nothing, such as a usage error or one writing through -o, have no grammar to
  // check.
  if (!r.out.empty()) {
    write_file(dir + "/out.ebnf", r.out);
    expect_clean(dir, "out.ebnf", GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Import, Golden, testing::ValuesIn(golden_names()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "a-b.c" becomes "a_b_c". Two files whose names differ only in such
                           // characters would collide, and gtest refuses duplicate names.
                           std::string n = p.param;
                           std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return n;
                         });

// ---- the command line
struct Cli_row {
  // The rows name only the fields they need: what is left out is empty, or status 0. Designated
  // initializers must follow the order of these declarations, so moving a field means reordering
  // the rows.
  std::string name;
  std::vector<std::string> args;
  std::string grammar, out, err;
  int status = 0;
};

// In the tab row, "a", the blank and "=" take columns 1 to 3 and the tab stands at 4; it adds 8,
// which puts "@" at 12. That row also shows that a syntax error gives status 1 and still leaves
// the heading on standard output, whereas a usage error prints nothing there.
const Cli_row cli_rows[] = {
    {.name = "no file", .err = "ERROR: required file name\n", .status = 1},
    {.name = "unknown option", .args = {"--sort", "g.ebnf"}, .err = "ERROR: unknown option --sort\n", .status = 1},
    {.name = "two files", .args = {"a", "b"},
     .err = "ERROR: parameter b: file name already set to a\n"
            "Please type \"synlint-import --help\" for a complete list of the available options\n",
     .status = 1},
    {.name = "unknown notation", .args = {"--from", "yacc", "g.ebnf"},
     .err = "ERROR: unknown notation yacc (auto, iso, w3c, abnf, go, bnf, antlr or lark)\n", .status = 1},
    {.name = "from without notation", .args = {"--from"}, .err = "ERROR: option --from needs a notation\n", .status = 1},
    {.name = "o without file", .args = {"g.ebnf", "-o"}, .err = "ERROR: option -o needs a file name\n", .status = 1},
    {.name = "missing file", .args = {"nothere.ebnf"}, .err = "synlint-import: nothere.ebnf: No such file or directory\n",
     .status = 1},
    {.name = "empty file", .args = {"--from", "iso", "g.ebnf"}, .grammar = "",
     .out = "# g.ebnf: notation iso, converted by synlint-import\n"},
    {.name = "tab counts eight columns", .args = {"--from", "iso", "g.ebnf"}, .grammar = "a =\t@ ;\n",
     .out = "# g.ebnf: notation iso, converted by synlint-import\n",
     .err = "g.ebnf: 1:12: ERROR: expected `;' or `.', found `@'\n", .status = 1},
    {.name = "output folder missing", .args = {"--from", "iso", "g.ebnf", "-o", "nowhere/out.ebnf"}, .grammar = "a = 'x' ;\n",
     .err = "synlint-import: nowhere/out.ebnf: No such file or directory\n", .status = 1},
    {.name = "from with equals", .args = {"--from=go", "g.ebnf"}, .grammar = "a = \"x\" .\n",
     .out = "# g.ebnf: notation go, converted by synlint-import\n\n# line 1\na = \"x\" ;\n"},
};

class Cli : public testing::TestWithParam<Cli_row> {};

TEST_P(Cli, Run) {
  const Cli_row& row = GetParam();
  std::string dir = scratch_dir("cli");
  // Written for every row, even those that fail before reading it; the missing file row therefore
  // asks for another name.
  write_file(dir + "/g.ebnf", row.grammar);
  Run_result r = run_program(import_binary(), row.args, dir);
  EXPECT_EQ(r.out, row.out);
  EXPECT_EQ(r.err, row.err);
  EXPECT_EQ(r.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(Import, Cli, testing::ValuesIn(cli_rows), [](const testing::TestParamInfo<Cli_row>& p) {
  std::string n = p.param.name;
  // The cast matters because isalnum is undefined for a negative char.
  std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return n;
});

TEST(ImportCli, HelpAndVersion) {
  std::string dir = scratch_dir("help");
  Run_result h = run_program(import_binary(), {"--help"}, dir);
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("Usage: synlint-import {OPTION} file\n"), std::string::npos);
  Run_result v = run_program(import_binary(), {"--version"}, dir);
  EXPECT_EQ(v.status, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test: whatever follows
  // the version number is left open.
  EXPECT_EQ(v.out.rfind("synlint-import 1.4", 0), 0u);
}

// ---- -o: a regular file is replaced whole; anything else is written in place
TEST(ImportOutput, ReplacesRegularFileKeepingItsMode) {
  std::string dir = scratch_dir("out");
  write_file(dir + "/g.ebnf", "a = \"x\" .\n");
  write_file(dir + "/out.ebnf", "old\n");
  // Under the common umask 022 a newly created file would get 0644, so 0640 can be told from a
  // mode that was not carried over.
  ASSERT_EQ(chmod((dir + "/out.ebnf").c_str(), 0640), 0);
  Run_result r = run_program(import_binary(), {"--from", "go", "g.ebnf", "-o", "out.ebnf"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir + "/out.ebnf"), "# g.ebnf: notation go, converted by synlint-import\n\n# line 1\na = \"x\" ;\n");
  struct stat st;
  ASSERT_EQ(stat((dir + "/out.ebnf").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No working file with ".synlint-import" in its name may stay behind beside the output.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find(".synlint-import"), std::string::npos);
}

TEST(ImportOutput, ThroughALinkReplacesWhatItNames) {
  std::string dir = scratch_dir("link");
  write_file(dir + "/g.ebnf", "a = \"x\" .\n");
  fs::create_directory(dir + "/sub");
  write_file(dir + "/sub/real.ebnf", "old\n");
  // The target is relative to the folder of the link, not to the current one, so it resolves to
  // sub/real.ebnf under dir.
  fs::create_symlink("sub/real.ebnf", dir + "/link.ebnf");
  Run_result r = run_program(import_binary(), {"--from", "go", "g.ebnf", "-o", "link.ebnf"}, dir);
  EXPECT_EQ(r.status, 0);
  // Renaming a new file onto the link itself would turn it into a regular file and leave
  // sub/real.ebnf old; this check and the next catch the two halves of that.
  EXPECT_TRUE(fs::is_symlink(dir + "/link.ebnf"));
  EXPECT_NE(read_file(dir + "/sub/real.ebnf").find("a = \"x\" ;"), std::string::npos);
}

TEST(ImportOutput, DeviceIsWrittenNotReplaced) {
  std::string dir = scratch_dir("dev");
  write_file(dir + "/g.ebnf", "a = \"x\" .\n");
  Run_result r = run_program(import_binary(), {"--from", "go", "g.ebnf", "-o", "/dev/null"}, dir);
  EXPECT_EQ(r.status, 0);
  // Had the output been renamed into place, /dev/null would now be a regular file. That takes
  // rights in /dev, so the check tells most when the tests run as root.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ImportOutput, UnwritableFolderFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  std::string dir = scratch_dir("ro");
  write_file(dir + "/g.ebnf", "a = \"x\" .\n");
  fs::create_directory(dir + "/ro");
  // Read and search stay allowed but creating an entry does not, so the failure comes from opening
  // the output, not from finding its folder.
  ASSERT_EQ(chmod((dir + "/ro").c_str(), 0555), 0);
  Run_result r = run_program(import_binary(), {"--from", "go", "g.ebnf", "-o", "ro/out.ebnf"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "synlint-import: ro/out.ebnf: Permission denied\n");
  // Write permission is given back so that the folder can be emptied again by its owner.
  chmod((dir + "/ro").c_str(), 0755);
}

// ---- the shared corpus: each grammar converts, and synlint finds nothing in the result
struct Corpus_row {
  std::string file, notation;  // the notation auto detection must pick
  int status;                  // 1 where the source has syntax errors of its notation
};

// Status 1 does not excuse the output: for those rows too the file has to exist, carry the right
// heading and pass synlint, since a reader recovers after an error and goes on.
const Corpus_row corpus_rows[] = {
    {"c-wsn", "go", 0},
    {"c99-iso", "iso", 0},
    {"coco-testll1", "go", 1},        // Coco/R's "$" option line and its COMPILER, PRODUCTIONS and END words
    {"iso14977-iso", "iso", 0},
    {"javacc-w3c", "w3c", 0},
    {"json-iso", "iso", 0},
    {"lua-jluavm", "bnf", 0},
    {"modula2-bnf", "bnf", 0},
    {"modula2-iso", "iso", 1},        // a stray "fin" after the last rule
    {"oberon-ebnfstudio", "bnf", 0},
    {"pascal-iso", "iso", 0},
    {"python-lark", "lark", 0},
    {"sparql-w3c", "w3c", 0},
    {"sql2016-w3c", "w3c", 0},
    {"sql92-angle", "bnf", 0},
    {"tatsu-peg", "iso", 1},          // PEG directives, cuts, captures and regular expressions
    {"wsn-wsn", "go", 0},
};

// gtest finds these overloads by argument-dependent lookup, so they have to stay in the namespace
// of the row types. Without them a failure would show the row as raw bytes.
void PrintTo(const Corpus_row& row, std::ostream* os) { *os << row.file; }
void PrintTo(const Cli_row& row, std::ostream* os) { *os << row.name; }

class Corpus : public testing::TestWithParam<Corpus_row> {};

TEST_P(Corpus, ConvertsClean) {
  const Corpus_row& row = GetParam();
  std::string dir = scratch_dir(row.file);
  std::string src = (fs::path(source_dir()).parent_path() / "shared" / "corpus" / (row.file + ".ebnf")).string();
  if (!fs::exists(src)) GTEST_SKIP() << "no corpus beside the project";
  write_file(dir + "/g.ebnf", read_file(src));
  // Each grammar is converted twice, with its notation given and with it detected. The status and
  // the clean result must agree; only the heading differs.
  for (std::string from : {row.notation, std::string("auto")}) {
    Run_result r = run_program(import_binary(), {"--from", from, "g.ebnf", "-o", "out.ebnf"}, dir, 60);
    ASSERT_FALSE(r.timed_out) << from;
    ASSERT_EQ(r.signal, 0) << from;
    EXPECT_EQ(r.status, row.status) << from << ":\n" << r.err.substr(0, 3000);
    // Ties the messages to the status in both directions: an ERROR line with status 0 fails, and
    // so does status 1 without one.
    EXPECT_EQ(r.err.find("ERROR") != std::string::npos, row.status == 1) << from;
    std::string header = read_file(dir + "/out.ebnf").substr(0, 200);
    // For json-iso the two headings begin "# g.ebnf: notation iso," and "# g.ebnf: notation iso
    // (detected),". The comma closes the notation, so a longer name or a stray "(detected)" does
    // not match.
    std::string expected = "# g.ebnf: notation " + row.notation + (from == "auto" ? " (detected)" : "") + ",";
    EXPECT_EQ(header.rfind(expected, 0), 0u) << header;
    expect_clean(dir, "out.ebnf", row.file + " from " + from);
  }
}

INSTANTIATE_TEST_SUITE_P(Import, Corpus, testing::ValuesIn(corpus_rows), [](const testing::TestParamInfo<Corpus_row>& p) {
  // The hyphen is the only character in the present file names that gtest would refuse; a name
  // with a dot or a blank would need the wider replacement used above.
  std::string n = p.param.file;
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
});

}  // namespace

namespace {

// ---- round trips: two grammars as their authors publish them
std::string go_spec_path() {
  // The places are tried in this order and the first hit is returned. In each, entries whose names
  // begin with "go" are searched at three depths, then the folder itself.
  for (const char* pattern : {"/usr/share/doc/golang-doc", "/usr/share/doc", "/usr/lib", "/usr/share"}) {
    std::error_code ec;
    // With an error code the iterator of an absent or unreadable folder equals the end, so the
    // loop is skipped where the other overload would throw.
    for (const auto& e : fs::directory_iterator(pattern, ec)) {
      std::string name = e.path().filename().string();
      if (name.rfind("go", 0) != 0) continue;
      for (const char* sub : {"html/go_spec.html", "doc/go_spec.html", "go_spec.html"})
        if (fs::exists(e.path() / sub)) return (e.path() / sub).string();
    }
    if (fs::exists(fs::path(pattern) / "go_spec.html")) return (fs::path(pattern) / "go_spec.html").string();
  }
  return "";
}

// Works in one pass and never looks at its own output again: "&amp;lt;" gives "&lt;", not "<".
// Tags vanish, entities outside the table stay as written, and a "<" that is never closed drops
// the rest of the text.
std::string unescape_html(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {  // the links around names
      std::size_t e = s.find('>', i);
      if (e == std::string::npos) break;
      i = e;
      continue;
    }
    if (s[i] == '&') {
      static const std::pair<const char*, const char*> entities[] = {
          {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}};
      bool done = false;
      for (auto [from, to] : entities)
        if (s.compare(i, std::strlen(from), from) == 0) {
          out += to;
          // One less than the entity's length, because the loop adds the last step: for "&lt;" i
          // moves by 3 here and by 1 there.
          i += std::strlen(from) - 1;
          done = true;
          break;
        }
      if (done) continue;
    }
    out += s[i];
  }
  return out;
}

std::size_t count_rules(const std::string& text, const std::regex& rule) {
  // A set, so a name defined twice counts once; otherwise a rule extended with "=/" in the source
  // would outnumber its single joined rule in the output.
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), rule); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names.size();
}

TEST(ImportRoundTrip, GoSpecification) {
  std::string reference = go_spec_path();
  if (reference.empty()) GTEST_SKIP() << "the Go language reference is not installed (Debian package golang-doc)";
  std::string html = read_file(reference), grammar;
  const std::string open = "<pre class=\"ebnf\">";
  // Each search resumes after the opening tag just handled, so the loop moves forward even over an
  // empty block.
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    at += open.size();
    std::size_t end = html.find("</pre>", at);
    // The newline keeps the last rule of one block and the first of the next on separate lines,
    // which the counting below relies on.
    grammar += unescape_html(html.substr(at, end - at)) + "\n";
  }
  // Stops a page without the expected blocks here, before the conversion of an almost empty
  // grammar could be taken for a success.
  ASSERT_GT(grammar.size(), 1000u);
  std::string dir = scratch_dir("go-reference");
  write_file(dir + "/go.ebnf", grammar);
  Run_result r = run_program(import_binary(), {"--from", "go", "go.ebnf", "-o", "out.ebnf"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  expect_clean(dir, "out.ebnf", "the Go language reference");
  std::string out = read_file(dir + "/out.ebnf");
  std::size_t source_rules = count_rules(grammar, std::regex(R"((?:^|\n)[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*=)"));
  // A converted rule follows its "# line N" comment, perhaps with more comment lines between.
  // Requiring that comment leaves out rules that the converter adds by itself.
  std::size_t written = count_rules(out, std::regex(R"(\n# line [0-9]+\n(?:#[^\n]*\n)*([A-Za-z_][A-Za-z0-9_]*) =)"));
  // Equal counts alone would also hold at 0 and 0, had neither pattern matched anything.
  EXPECT_GT(source_rules, 150u);
  EXPECT_EQ(written, source_rules);
  EXPECT_NE(out.find("\nSourceFile = PackageClause \";\" { ImportDecl \";\" } { TopLevelDecl \";\" } ;\n"), std::string::npos);
  EXPECT_NE(out.find("\nhex_digit = \"0\"..\"9\" | \"A\"..\"F\" | \"a\"..\"f\" ;\n"), std::string::npos);
}

TEST(ImportRoundTrip, RfcStyleAbnf) {
  std::string dir = scratch_dir("rfc");
  std::string grammar = read_file(source_dir() + "/import/tests/rfc-style.abnf");
  write_file(dir + "/rfc.abnf", grammar);
  // No --from here: the choice of abnf is part of what is tested, and the heading below confirms
  // it.
  Run_result r = run_program(import_binary(), {"rfc.abnf", "-o", "out.ebnf"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  expect_clean(dir, "out.ebnf", "rfc-style.abnf");
  std::string out = read_file(dir + "/out.ebnf");
  EXPECT_EQ(out.rfind("# rfc.abnf: notation abnf (detected),", 0), 0u);
  // every rule of the source once (the "=/" one joined), then the core rules it uses
  std::size_t source_rules = count_rules(grammar, std::regex(R"((?:^|\n)([A-Za-z][A-Za-z0-9-]*)[ \t]*=)"));
  std::size_t written = count_rules(out, std::regex(R"(\n# line [0-9]+\n(?:#[^\n]*\n)*([A-Za-z_][A-Za-z0-9_]*) =)"));
  EXPECT_EQ(written, source_rules);
  // Added core rules carry their own comment in place of "# line N", so they are counted apart
  // from the rules of the source.
  EXPECT_EQ(count_rules(out, std::regex(R"(\n# ABNF core rule\n([A-Z]+) =)")), 10u);
  // Reads the output back through synlint and looks at one rule as it was understood, not only as
  // it was spelled.
  Run_result text = run_program(synlint_binary(), {"--print-text", "out.ebnf"}, dir);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("version =  \"HTTP\" \"/\" DIGIT \".\" DIGIT ;"), std::string::npos) << text.out;
}

// ---- hostile input: bounded nesting in every reader, sizes that would blow up when written out
TEST(ImportHostile, DeepNestingIsAnErrorInEveryNotation) {
  std::string dir = scratch_dir("deep");
  for (const char* from : {"iso", "w3c", "abnf", "go", "bnf", "antlr", "lark"}) {
    std::string n = from;
    // Only the start of the rule differs by notation. The brackets are never closed, and need not
    // be: Nesting_guard throws when a level is opened with 800 already open, long before the
    // 100000 are read.
    std::string open(100000, '('), body = n == "antlr" ? "a : " : n == "lark" ? "a: " : n == "w3c" || n == "bnf" ? "a ::= " : "a = ";
    write_file(dir + "/g.txt", body + open + "\"x\"\n");
    Run_result r = run_program(import_binary(), {"--from", n, "g.txt"}, dir, 60);
    // Recursion without a limit would exhaust the stack and end in a signal, so this is checked
    // before the status and the message.
    ASSERT_EQ(r.signal, 0) << n;
    EXPECT_EQ(r.status, 1) << n;
    EXPECT_NE(r.err.find("ERROR: expression nested too deeply (more than 800 levels)"), std::string::npos) << n << r.err.substr(0, 300);
  }
}

TEST(ImportHostile, NestingJustBelowTheLimitChecksClean) {
  std::string dir = scratch_dir("nest");
  // The guard refuses a level once 800 are open, so 799 pass. The result must then be read by
  // synlint as well, including whatever levels the rewriting has added.
  std::string g = "a = " + std::string(799, '[') + "\"x\"" + std::string(799, ']') + " ;\n";
  write_file(dir + "/g.ebnf", g);
  Run_result r = run_program(import_binary(), {"--from", "iso", "g.ebnf", "-o", "out.ebnf"}, dir);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  expect_clean(dir, "out.ebnf", "799 levels");
}

TEST(ImportHostile, NestedCountsStayLinear) {
  std::string dir = scratch_dir("counts");
  // Written out, the nested counts would give 99^5, or about 9.5 billion, copies of "x", and the
  // last product 10000 of "y". The 20 MB bound holds only if the repeats are not expanded in full.
  std::string g = "a = 99 * (99 * (99 * (99 * (99 * \"x\")))), 100 * 100 * \"y\" ;\n";
  write_file(dir + "/g.ebnf", g);
  Run_result r = run_program(import_binary(), {"--from", "iso", "g.ebnf", "-o", "out.ebnf"}, dir, 60);
  EXPECT_EQ(r.signal, 0);
  EXPECT_LT(read_file(dir + "/out.ebnf").size(), 20000000u);
  expect_clean(dir, "out.ebnf", "nested counts");
}

TEST(ImportHostile, BinaryGarbageNeverCrashes) {
  std::string dir = scratch_dir("garbage");
  std::string g;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes in every
  // run, so a failure can be repeated.
  unsigned x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245 + 12345;
    // Taken from bits 16 to 23, as the low bits of such a generator repeat after short periods.
    g += static_cast<char>((x >> 16) & 0xFF);
  }
  write_file(dir + "/g.bin", g);
  for (const char* from : {"auto", "iso", "w3c", "abnf", "go", "bnf", "antlr", "lark"}) {
    Run_result r = run_program(import_binary(), {"--from", from, "g.bin", "-o", "out.ebnf"}, dir, 60);
    ASSERT_EQ(r.signal, 0) << from;
    // Whether some reader happens to accept part of the noise does not matter; what it writes has
    // to be clean either way.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << from;
    expect_clean(dir, "out.ebnf", std::string("garbage from ") + from);
  }
}

}  // namespace

namespace {

// the manual page's example is the program's own output
TEST(ImportDocs, ManualExampleIsTheRealOutput) {
  std::string page = read_file(source_dir() + "/docs/synlint-import.1");
  // The page is roff source, where a minus is written as a backslash and a hyphen; both the search
  // text and the copied output have to allow for that.
  const std::string start = "$ synlint\\-import d.abnf\n";
  std::size_t at = page.find(start);
  ASSERT_NE(at, std::string::npos);
  at += start.size();
  std::string expected = page.substr(at, page.find(".EE\n", at) - at);
  // Searching again from the start is enough, since each replacement removes one backslash and the
  // text gets shorter until none is left.
  for (std::size_t k; (k = expected.find("\\-")) != std::string::npos;) expected.replace(k, 2, "-");
  std::string dir = scratch_dir("man");
  // This has to stay the same grammar that the manual page shows, as only the output is taken from
  // the page.
  write_file(dir + "/d.abnf", "date = 4DIGIT \"-\" 2DIGIT [ \"T\" 1*2DIGIT ]\n");
  Run_result r = run_program(import_binary(), {"d.abnf"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
}

}  // namespace

namespace {

// the README's walk through one corpus grammar is the programs' own output
TEST(ImportDocs, ReadmeExampleIsTheRealOutput) {
  if (!fs::exists(fs::path(source_dir()).parent_path() / "shared" / "corpus" / "wsn-wsn.ebnf"))
    GTEST_SKIP() << "no corpus beside the project";
  std::string readme = read_file(source_dir() + "/README.md");
  const std::string open = "<!-- import example: synlint-import ../shared/corpus/wsn-wsn.ebnf -o wsn.native.ebnf -->\n```\n";
  std::size_t at = readme.find(open);
  ASSERT_NE(at, std::string::npos);
  at += open.size();
  // The block holds, in order, the conversion command, its messages, the cat command, the
  // converted file, the report command and the report. The pieces compared below are what lies
  // between those command lines.
  std::string block = readme.substr(at, readme.find("```\n<!-- end import example -->", at) - at);
  const std::string run = "$ synlint-import ../shared/corpus/wsn-wsn.ebnf -o wsn.native.ebnf\n";
  const std::string cat = "$ cat wsn.native.ebnf\n", report = "$ synlint --report wsn.native.ebnf\n";
  std::size_t c = block.find(cat), r = block.find(report);
  // The checks come before the slicing, because npos in the lengths below would give meaningless
  // pieces.
  ASSERT_EQ(block.rfind(run, 0), 0u);
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(r, std::string::npos);
  std::string dir = scratch_dir("readme");
  // Runs in the project folder, where the README's relative path leads to the corpus, but writes
  // to the scratch folder so that the source tree stays untouched.
  Run_result conv = run_program(import_binary(), {"../shared/corpus/wsn-wsn.ebnf", "-o", dir + "/wsn.native.ebnf"}, source_dir());
  EXPECT_EQ(conv.status, 0);
  EXPECT_EQ(conv.out, "");
  EXPECT_EQ(conv.err, block.substr(run.size(), c - run.size()));
  EXPECT_EQ(read_file(dir + "/wsn.native.ebnf"), block.substr(c + cat.size(), r - c - cat.size()));
  Run_result rep = run_program(synlint_binary(), {"--report", "wsn.native.ebnf"}, dir);
  EXPECT_EQ(rep.out, block.substr(r + report.size()));
}

}  // namespace

namespace {

// chains that a recursion per link, or a rescan per link, would not survive
TEST(ImportHostile, LongChainsStayFlat) {
  std::string dir = scratch_dir("chains");
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Each case repeats one short piece: postfix and prefix operators, exceptions, the same rule
  // defined again and again, overrides, and alternatives made of special sequences.
  const std::pair<const char*, std::string> cases[] = {
      {"w3c", "a ::= \"x\"" + times("?", 200000) + "\n"},
      {"w3c", "a ::= \"x\"" + times(" - \"y\"", 100000) + "\n"},
      {"antlr", "a : " + times("~", 200000) + "'x' ;\n"},
      {"bnf", "<a> ::= x" + times(" ...", 100000) + "\n"},
      {"iso", times("a = 'x' ;\n", 100000)},
      {"lark", times("%override a: \"x\"\n", 50000)},
      {"iso", "a = " + times("? s ? | ", 100000) + "'x' ;\n"},
  };
  for (const auto& [from, grammar] : cases) {
    write_file(dir + "/g.txt", grammar);
    Run_result r = run_program(import_binary(), {"--from", from, "g.txt", "-o", "out.ebnf"}, dir, 60);
    // A rescan for each link costs quadratic time and shows up as a timeout; a recursion for each
    // link overflows the stack and shows up as a signal.
    ASSERT_FALSE(r.timed_out) << from;
    ASSERT_EQ(r.signal, 0) << from;
    EXPECT_TRUE(r.status == 0 || r.status == 1) << from;
    expect_clean(dir, "out.ebnf", std::string("a long chain in ") + from);
  }
}

}  // namespace
