// Inputs a checker meets in the wild and must survive: very long lines, huge names, long
// runs of references, unreadable files, and an output that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/cli/run.h"

namespace {
struct Sized_case {
  const char* name;
  std::vector<std::string> args;
  std::string grammar;
  std::string out;
  int status = 0;
};

std::string repeated(const std::string& piece, std::size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

void check(const Sized_case& c) {
  std::string dir = scratch_dir(c.name);
  write_file(dir + "/g.ebnf", c.grammar);
  Run_result r = run_program(synlint_binary(), c.args, dir, 300);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, c.out);
}

TEST(Hostile, HundredMegabyteLine) {
  std::string tail = repeated("x\t<&\x80 ", 20'000'000);  // 100 MB of comment on the rule's line
  check({"100 MB line", {"--report", "g.ebnf"}, "a = \"x\" ; #" + tail + "\n",
         "IDs report:\na: defined in line 1, NOT USED\n"});
}

TEST(Hostile, TwentyMegabyteIdentifier) {
  std::string name(20'000'000, 'n');
  check({"20 MB identifier", {"--report", "g.ebnf"}, "s = " + name + " ;\n" + name + " = \"x\" ;\n",
         "IDs report:\ns: defined in line 1, NOT USED\n"});
}

TEST(Hostile, MillionReferencesOnOneLine) {
  std::string refs = repeated(" b", 1'000'000);
  check({"a million references", {"--report", "--sort", "--print-text", "--print-index", "g.ebnf"},
         "a =" + refs + " ;b = \"x\" ;\n",
         "IDs report:\na: defined in line 1, NOT USED\n1. a = " + repeated(" b_2", 1'000'000) + " ;\n2. b =  \"x\" ;\n"});
}

// root reads every file, so as root the check runs as the user nobody
TEST(Hostile, UnreadableFileIsAFailureReport) {
  const std::string setpriv = "/usr/bin/setpriv";
  if (geteuid() == 0 && access(setpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "root reads every file";
  std::string dir = scratch_dir("unreadable");
  write_file(dir + "/g.ebnf", "a = b ;\n");
  chmod((dir + "/g.ebnf").c_str(), 0);
  Run_result r = geteuid() != 0 ? run_program(synlint_binary(), {"g.ebnf"}, dir)
                                : run_program(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                        synlint_binary(), "g.ebnf"}, dir);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err, "synlint.read_decls(), line 646: io.Open(), line 111, code 13: \"g.ebnf\": Permission denied\n");
}

// Output that is lost must not pass for success.
TEST(Hostile, FullDeviceIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string dir = scratch_dir("full");
  write_file(dir + "/g.ebnf", repeated("a = \"x\" | b ;\n", 10000) + "b = \"&<\" ;\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--print-html", "g.ebnf"}, {"--print-text", "g.ebnf"}}) {
    Run_result r = run_program(synlint_binary(), args, dir, 60, "/dev/full");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: cannot write standard output: No space left on device\n");
  }
  // the same before the exit of a FATAL
  write_file(dir + "/g.ebnf", "a = ;\n");
  Run_result r = run_program(synlint_binary(), {"g.ebnf"}, dir, 60, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: cannot write standard output: No space left on device\n");
}
}  // namespace
