// The SARIF log as a consumer reads it: parsed back, field by field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/run.h"

using nlohmann::json;

namespace {
// Runs the binary with --sarif on small grammars in a scratch directory and checks the parsed log.
// sarif_of is the shared path and returns the log beside the raw run, so a test can also check
// exit status and error text. Tests pick results by position, so their order is checked as well.
// The file name test makes its own run, because sarif_of always writes g.ebnf.
struct Logged {
  json log;
  Run_result run;
};

Logged sarif_of(const std::string& grammar, std::vector<std::string> args = {}) {
  std::string dir = scratch_dir("sarif");
  write_file(dir + "/g.ebnf", grammar);
  args.insert(args.begin(), "--sarif");
  args.push_back("g.ebnf");
  Logged l;
  l.run = run_program(synlint_binary(), args, dir);
  l.log = json::parse(l.run.out);  // throws, and fails the test, unless the whole output is the log
  return l;
}

// The reference points into l.log, so the Logged must outlive it. On a const json, operator[]
// inserts nothing, so both keys must exist.
const json& results(const Logged& l) { return l.log["runs"][0]["results"]; }
}  // namespace

TEST(Sarif, Driver) {
  Logged l = sarif_of("s = \"x\" ;\n");
  EXPECT_EQ(l.run.status, 0);
  EXPECT_EQ(l.log["version"], "2.1.0");
  const json& run = l.log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "synlint-analyze");
  EXPECT_EQ(run["tool"]["driver"]["version"], "1.4");
  EXPECT_EQ(run["columnKind"], "unicodeCodePoints");
  std::vector<std::string> ids;
  for (const json& r : run["tool"]["driver"]["rules"]) ids.push_back(r["id"]);
  // Comparing vectors pins the order of the rules as well as their ids.
  EXPECT_EQ(ids, (std::vector<std::string>{"syntax", "undefined-name", "unused-rule", "unreachable-rule",
                                           "unproductive-rule", "left-recursion", "nullable-repetition",
                                           "redundant-option", "ll1-conflict", "duplicate-alternative"}));
  EXPECT_TRUE(results(l).empty());
}

TEST(Sarif, FindingsAndCheck) {
  // a tab and two characters of two bytes each before the choice
  Logged l = sarif_of("s ::=\t\xC3\xA9 | \"\xC3\xA9\" | \"\xC3\xA9\" | u ;\nu = [ v ] ;\n");
  EXPECT_EQ(l.run.status, 1);
  const json& r = results(l);
  // Stops the test here on a wrong count, since r[4] is read below.
  ASSERT_EQ(r.size(), 5u) << l.run.out;
  EXPECT_EQ(r[0]["ruleId"], "syntax");
  EXPECT_EQ(r[0]["level"], "warning");
  EXPECT_EQ(r[0]["message"]["text"], "invalid `::=' symbol -- please use `=' instead");
  // `::=` fills columns 3 to 5, so the position is that of its last character.
  EXPECT_EQ(r[0]["locations"][0]["physicalLocation"]["region"]["startColumn"], 5);
  EXPECT_FALSE(r[0]["locations"][0].contains("logicalLocations"));
  EXPECT_EQ(r[1]["ruleId"], "syntax");
  EXPECT_EQ(r[1]["level"], "error");
  // The unquoted letter is two bytes, but only the first gets a result; the message spells it as a
  // backslash escape.
  EXPECT_EQ(r[1]["message"]["text"], "unexpected character `\\xC3' -- trying to continue anyway");
  // the choice: line 1, after "s ::=", the tab and nothing else
  EXPECT_EQ(r[2]["ruleId"], "duplicate-alternative");
  EXPECT_EQ(r[2]["level"], "warning");
  const json& where = r[2]["locations"][0];
  EXPECT_EQ(where["physicalLocation"]["artifactLocation"]["uri"], "g.ebnf");
  EXPECT_EQ(where["physicalLocation"]["region"]["startLine"], 1);
  // The tab is column 6 and counts as one column, which puts the choice at 7.
  EXPECT_EQ(where["physicalLocation"]["region"]["startColumn"], 7);
  EXPECT_EQ(where["logicalLocations"][0]["name"], "s");
  EXPECT_EQ(r[3]["ruleId"], "ll1-conflict");
  EXPECT_EQ(r[4]["ruleId"], "undefined-name");
  EXPECT_EQ(r[4]["level"], "error");
  // The logical location names the undefined v, not u, the rule that refers to it.
  EXPECT_EQ(r[4]["locations"][0]["logicalLocations"][0]["name"], "v");
  EXPECT_EQ(r[4]["locations"][0]["physicalLocation"]["region"]["startColumn"], 7);
}

TEST(Sarif, FatalIsAResultOfACompleteLog) {
  Logged l = sarif_of("a = b ;\nc = ;\n");
  EXPECT_EQ(l.run.status, 1);
  const json& r = results(l);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["ruleId"], "syntax");
  EXPECT_EQ(r[0]["level"], "error");
  EXPECT_EQ(r[0]["message"]["text"], "expected factor");
  EXPECT_EQ(r[0]["locations"][0]["physicalLocation"]["region"]["startLine"], 2);
  // The `;` stands in column 5; the reported column is the one after it.
  EXPECT_EQ(r[0]["locations"][0]["physicalLocation"]["region"]["startColumn"], 6);
}

TEST(Sarif, InvalidUtf8InNames) {
  Logged l = sarif_of("s = \"\xFF\" | \"\xFF\" ;\n");
  const json& r = results(l);
  ASSERT_EQ(r.size(), 2u) << l.run.out;
  // A lone 0xFF byte isn't valid UTF-8 and couldn't stand in JSON text, so the message holds the
  // four characters \xFF.
  EXPECT_EQ(r[1]["message"]["text"], "LL(1) conflict in a choice on \"\\xFF\"");
}

TEST(Sarif, Sets) {
  Logged l = sarif_of("s = t \"x\" ;\nt = [ \"y\" ] ;\n", {"--sets"});
  const json& sets = l.log["runs"][0]["properties"]["sets"];
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[1]["rule"], "t");
  EXPECT_EQ(sets[1]["nullable"], true);
  EXPECT_EQ(sets[1]["first"], json::array({"\"y\""}));
  // In s, t is followed by "x", which makes that its FOLLOW; the terminals keep their quotes.
  EXPECT_EQ(sets[1]["follow"], json::array({"\"x\""}));
}

TEST(Sarif, UndefinedStart) {
  Logged l = sarif_of("s = \"x\" ;\n", {"--start", "nope"});
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err, "ERROR: start rule `nope' is not defined\n");
  // The bad start rule shows in the exit status and the error text, while the log still parses and
  // has no results.
  EXPECT_TRUE(results(l).empty());
}

TEST(Sarif, FileNameAsUri) {
  std::string dir = scratch_dir("uri");
  // t is undefined, which ensures a result whose location carries the uri.
  write_file(dir + "/my g%.ebnf", "s = t ;\n");
  Run_result run = run_program(synlint_binary(), {"--sarif", "my g%.ebnf"}, dir);
  json log = json::parse(run.out);
  EXPECT_EQ(log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "my%20g%25.ebnf");
}
