// Where the page goes: -o replaces a regular file only once the page is complete, writes
// straight into anything else, and leaves everything as it was after a FATAL; --svg fills
// a folder with one file per rule. Write failures are reported with the name and the
// system's reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/cli/run.h"

namespace fs = std::filesystem;

namespace {
// The two rules refer to each other, so neither is undefined. CannotWrite depends on this grammar
// causing no diagnostics, since it expects an empty standard output from each run.
const char* const grammar = "expr = term { \"+\" term } ;\nterm = \"x\" | \"(\" expr \")\" ;\n";

// Lists the names in one folder, not below it. They are sorted because directory_iterator gives no
// fixed order and the tests compare whole lists. Hidden names are included, so a leftover
// temporary file shows up whatever it is called.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, PageGoesToFileDiagnosticsToStdout) {
  std::string dir = scratch_dir("page");
  write_file(dir + "/g.ebnf", "a := \"x\" ;\n");
  Run_result r = run_program(synlint_binary(), {"-o", "p.html", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "g.ebnf: 1:4: Warning: invalid `:=' symbol -- please use `=' instead\n");
  EXPECT_EQ(r.err, "");
  std::string page = read_file(dir + "/p.html");
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  // The closing tag and its newline are 8 bytes, so this shows that the page was written to its
  // end.
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"g.ebnf", "p.html"}));  // no temporary file left
  struct stat st;
  ASSERT_EQ(stat((dir + "/p.html").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the new page must have mode 0644, as if it had been created directly under its own
  // name; the private 0600 of a mkstemp file would fail here.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputFile, ReplacesKeepingPermissions) {
  std::string dir = scratch_dir("replace");
  write_file(dir + "/g.ebnf", grammar);
  write_file(dir + "/p.html", "old");
  // chmod ignores the umask, so the old page has exactly 0640. That differs from the 0644 a new
  // file gets under the common mask 022, so a mode that is not carried over is noticed.
  chmod((dir + "/p.html").c_str(), 0640);
  Run_result r = run_program(synlint_binary(), {"-o", "p.html", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(read_file(dir + "/p.html").find("<h2 id=\"term\">"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((dir + "/p.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(OutputFile, FatalLeavesFileUntouched) {
  std::string dir = scratch_dir("fatal");
  // The first rule is complete and the error comes only in the second, so the run fails after it
  // has already read something it could draw.
  write_file(dir + "/g.ebnf", "a = \"x\" ;\nb = ( \"y\" ;\n");
  write_file(dir + "/p.html", "old page");
  struct stat before, after;
  ASSERT_EQ(stat((dir + "/p.html").c_str(), &before), 0);
  Run_result r = run_program(synlint_binary(), {"-o", "p.html", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "g.ebnf: 2:12: FATAL: expected `)'\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir + "/p.html"), "old page");
  ASSERT_EQ(stat((dir + "/p.html").c_str(), &after), 0);
  // The same inode means that no other file was renamed over the old page, and the same
  // modification time that it was not rewritten in place. The content check alone would miss a
  // rewrite with equal bytes.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"g.ebnf", "p.html"}));
  // and nothing made where there was nothing
  r = run_program(synlint_binary(), {"-o", "new.html", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"g.ebnf", "p.html"}));
}

TEST(OutputFile, SymbolicLinkStaysALink) {
  std::string dir = scratch_dir("link");
  write_file(dir + "/g.ebnf", grammar);
  write_file(dir + "/target.html", "old");
  // The link's target is relative and resolves from the link's own folder, so it means the
  // target.html beside it.
  ASSERT_EQ(symlink("target.html", (dir + "/link.html").c_str()), 0);
  Run_result r = run_program(synlint_binary(), {"-o", "link.html", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 0);
  // is_symlink looks at the link itself. A rename onto link.html would leave a regular file there
  // and "old" in the target, so this check and the next one belong together.
  EXPECT_TRUE(fs::is_symlink(dir + "/link.html"));
  EXPECT_NE(read_file(dir + "/target.html").find("</html>"), std::string::npos);
}

// A FIFO is written into, not replaced: a reader at its other end gets the page.
TEST(OutputFile, Fifo) {
  std::string dir = scratch_dir("fifo");
  write_file(dir + "/g.ebnf", grammar);
  std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO for reading blocks until a writer opens it, and the other way round, so the
  // reader needs a thread of its own while the program runs.
  std::thread reader([&] { got = read_file(fifo); });
  Run_result r = run_program(synlint_binary(), {"-o", "pipe", "g.ebnf"}, dir, 30);
  // The thread fills got, so it may be read only after the join.
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(got.find("</html>"), std::string::npos);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"g.ebnf", "pipe"}));
}

TEST(OutputFile, Devices) {
  std::string dir = scratch_dir("devices");
  write_file(dir + "/g.ebnf", grammar);
  Run_result r = run_program(synlint_binary(), {"-o", "/dev/null", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  // Still a character device: the run wrote into it and did not put a regular file in its place.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // The skip leaves the test here, with the /dev/null checks already made. Every write to
  // /dev/full fails with "No space left on device".
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  r = run_program(synlint_binary(), {"-o", "/dev/full", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: cannot write /dev/full: No space left on device\n");
  // Without -o the page itself goes to standard output, here /dev/full, and the message names the
  // stream instead of a path.
  r = run_program(synlint_binary(), {"g.ebnf"}, dir, 60, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: cannot write standard output: No space left on device\n");
  // diagnostics on a full standard output, the page elsewhere
  write_file(dir + "/w.ebnf", "a := \"x\" ;\n");
  // The := in w.ebnf causes a warning, so there is something to write to standard output. Losing
  // it must fail the run even though the page has a place of its own.
  r = run_program(synlint_binary(), {"-o", "p.html", "w.ebnf"}, dir, 60, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: cannot write standard output: No space left on device\n");
}

TEST(OutputFile, CannotWrite) {
  std::string dir = scratch_dir("cannot");
  write_file(dir + "/g.ebnf", grammar);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  // Each row provokes one system error: a missing folder, a regular file used as a folder, a
  // folder used as a file, an empty name. The name appears in the message as given, so the empty
  // one leaves nothing before the colon.
  const Row rows[] = {
      {{"-o", "missing/p.html", "g.ebnf"}, "ERROR: cannot write missing/p.html: No such file or directory\n"},
      {{"-o", "g.ebnf/p.html", "g.ebnf"}, "ERROR: cannot write g.ebnf/p.html: Not a directory\n"},
      {{"-o", ".", "g.ebnf"}, "ERROR: cannot write .: Is a directory\n"},
      {{"-o", "", "g.ebnf"}, "ERROR: cannot write : No such file or directory\n"},
      {{"--svg", "g.ebnf", "g.ebnf"}, "ERROR: cannot create directory g.ebnf: Not a directory\n"},
      {{"--svg", "g.ebnf/sub", "g.ebnf"}, "ERROR: cannot create directory g.ebnf/sub: Not a directory\n"},
  };
  // All rows run in the same folder and read the same g.ebnf, so a row that damaged the grammar
  // would also upset the rows after it.
  for (const Row& row : rows) {
    Run_result r = run_program(synlint_binary(), row.args, dir);
    EXPECT_EQ(r.status, 1) << row.err;
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(OutputFile, ReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  std::string dir = scratch_dir("read-only");
  write_file(dir + "/g.ebnf", grammar);
  fs::create_directory(dir + "/ro");
  // Mode 0555 lets the folder be entered and listed, but no file can be created in it.
  chmod((dir + "/ro").c_str(), 0555);
  Run_result r = run_program(synlint_binary(), {"-o", "ro/p.html", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: cannot write ro/p.html: Permission denied\n");
  // EXPECT does not leave the test, so the write permission comes back even when a check above has
  // failed.
  chmod((dir + "/ro").c_str(), 0755);
}

TEST(SvgFolder, OneFilePerRule) {
  std::string dir = scratch_dir("svg");
  // Three rules, one of them with an empty name, which becomes empty-name.svg. No rule defines
  // other, so it gets no file, and its box in term.svg has class u.
  write_file(dir + "/g.ebnf", "<start> ::= <> <term> ;\n<> ::= \"x\" ;\n<term> ::= <other> ;\n");
  Run_result r = run_program(synlint_binary(), {"--svg", "out/diagrams", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Warning"), std::string::npos);  // the diagnostics on standard output
  EXPECT_EQ(entries(dir + "/out/diagrams"), (std::vector<std::string>{"empty-name.svg", "start.svg", "term.svg"}));
  std::string start = read_file(dir + "/out/diagrams/start.svg");
  EXPECT_EQ(start.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(start.find("<a href=\"empty-name.svg\">"), std::string::npos);
  EXPECT_NE(start.find("<a href=\"term.svg\">"), std::string::npos);
  EXPECT_NE(start.find("<style>"), std::string::npos);
  EXPECT_NE(read_file(dir + "/out/diagrams/term.svg").find("<rect class=\"u\""), std::string::npos);
  // a second run replaces them; a FATAL writes none
  write_file(dir + "/bad.ebnf", "x = \"y\" ;\nz = ( ;\n");
  r = run_program(synlint_binary(), {"--svg", "fresh", "bad.ebnf"}, dir);
  EXPECT_EQ(r.status, 1);
  // Rule x is valid, yet not even the folder may appear: nothing is created before the whole
  // grammar has been read.
  EXPECT_FALSE(fs::exists(dir + "/fresh"));
  r = run_program(synlint_binary(), {"--svg", "out/diagrams", "g.ebnf"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(entries(dir + "/out/diagrams"), (std::vector<std::string>{"empty-name.svg", "start.svg", "term.svg"}));
}
}  // namespace
