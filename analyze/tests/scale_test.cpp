// Size and depth: chains of references far longer than any C++ stack allows for a frame a
// rule, nesting at the parser's limit, and the check's output kept byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/cli/run.h"

namespace {
bool is_finding(const std::string& line) {
  static const char* const codes[] = {"undefined-name", "unused-rule", "unreachable-rule", "unproductive-rule",
                                      "left-recursion", "nullable-repetition", "redundant-option", "ll1-conflict",
                                      "duplicate-alternative"};
  for (const char* c : codes)
    if (line.ends_with(std::string(" [") + c + "]")) return true;
  return false;
}
}  // namespace

TEST(Scale, ReverseChainAndCycle) {
  const int n = 200000;
  std::string chain = "r0 = r1 ;\n", cycle;
  for (int i = n - 1; i > 0; --i)
    chain += "r" + std::to_string(i) + " = " + (i == n - 1 ? std::string("\"end\"") : "r" + std::to_string(i + 1)) + " ;\n";
  for (int i = 0; i < n; ++i) cycle += "c" + std::to_string(i) + " = c" + std::to_string((i + 1) % n) + " \"x\" | \"y\" ;\n";
  std::string dir = scratch_dir("scale");
  write_file(dir + "/chain.ebnf", chain);
  write_file(dir + "/cycle.ebnf", cycle);
  Run_result r = run_program(synlint_binary(), {"chain.ebnf"}, dir);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = run_program(synlint_binary(), {"--sets", "--no-print-file-name", "cycle.ebnf"}, dir);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out.substr(0, 128),
            "1:1: Warning: rule `c0' is left-recursive: c0 -> c1 -> c2 -> c3 -> c4 -> c5 -> c6 -> c7 -> ... [left-recursion]\n"
            "1:6: Warning: LL");
  EXPECT_NE(r.out.find("\nc0: nullable no, FIRST { \"y\" }, FOLLOW { \"x\", $ }\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\nc199999: nullable no, FIRST { \"y\" }, FOLLOW { \"x\" }\n"));
}

TEST(Scale, DeepNesting) {
  std::string open, close;
  for (int i = 0; i < 499; ++i) open += "( \"a\" | [ ", close += " ] )";
  std::string dir = scratch_dir("deep");
  write_file(dir + "/g.ebnf", "s = " + open + "\"b\"" + close + " ;\n");
  Run_result r = run_program(synlint_binary(), {"--no-print-file-name", "g.ebnf"}, dir);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  // each choice but the innermost: "a" and an option that can begin with "a"; each option
  // but the innermost can be empty
  EXPECT_TRUE(r.out.starts_with("1:7: Warning: LL(1) conflict in a choice on \"a\" [ll1-conflict]\n"
                                "1:13: Warning: the optional expression can be empty already [redundant-option]\n"))
      << r.out.substr(0, 300);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 * 498);
}

// Long runs of parts that can be empty, and repetitions inside repetitions: what follows
// each node is worked out once, not walked again from every node inside.
TEST(Scale, EmptyRunsAndNestedRepetitions) {
  std::string run, nested;
  for (int i = 0; i < 20000; ++i) run += "[ x ] ";
  for (int i = 0; i < 999; ++i) nested += "{ ";
  nested += "\"a\"";
  for (int i = 0; i < 999; ++i) nested += " }";
  std::string dir = scratch_dir("runs");
  write_file(dir + "/g.ebnf", "s = " + run + ";\nx = \"a\" ;\nt = " + nested + " ;\n");
  Run_result r = run_program(synlint_binary(), {"--no-print-file-name", "g.ebnf"}, dir, 20);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  // an LL(1) conflict at each option but the last; t unused; at each repetition but the
  // outermost an LL(1) conflict, at each but the innermost a nullable repetition
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 19999 + 1 + 998 + 998);
}

// On every grammar at hand the check's diagnostics are synlint's, and all that follows
// them are findings.
TEST(Scale, CheckAsSynlint) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const char* d : {"tests/cli/golden", "examples", "fuzz/seeds", "../shared/corpus"}) {
    fs::path p = fs::path(source_dir()) / d;
    if (!fs::is_directory(p)) continue;
    for (const auto& e : fs::directory_iterator(p))
      if (e.path().extension() == ".ebnf") files.push_back(e.path());
  }
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    for (const char* context : {"--no-print-file-name", "--print-context"}) {
      Run_result mine = run_program(synlint_binary(), {context, f.string()}, source_dir());
      Run_result theirs = run_program(CHECKER_BINARY, {context, f.string()}, source_dir());
      EXPECT_EQ(mine.signal, 0);
      ASSERT_TRUE(mine.out.starts_with(theirs.out));
      std::string rest = mine.out.substr(theirs.out.size());
      if (std::string(context) == "--print-context") continue;  // context blocks span lines
      for (std::size_t at = 0; at < rest.size();) {
        std::size_t end = rest.find('\n', at);
        EXPECT_TRUE(is_finding(rest.substr(at, end - at))) << rest.substr(at, end - at);
        at = end + 1;
      }
    }
  }
}
