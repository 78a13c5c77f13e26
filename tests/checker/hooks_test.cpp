// What the companions observe through sym_hook and comment_hook: every symbol's kind,
// position and end, and every comment, the end of the file included. The front end runs
// once per process, so each case runs in a child of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "checker/diagnostics.h"
#include "checker/lexer.h"
#include "checker/parser.h"
#include "checker/reader.h"

namespace {
std::string transcript;

void on_sym() {
  char line[96];
  std::snprintf(line, sizeof line, "sym %d %d:%d@%d-%d\n", sym, sym_pos.line, sym_pos.col, sym_pos.index, sym_end);
  transcript += line;
}

void on_comment(Src_pos start, std::int32_t end) {
  char line[96];
  std::snprintf(line, sizeof line, "comment %d:%d@%d-%d\n", start.line, start.col, start.index, end);
  transcript += line;
}

// Reads the grammar with the hooks set (and the tree's positions when asked), then exits 0
// when the transcript, with the reader's final position, is the expected one.
[[noreturn]] void observe(const std::string& grammar, bool positions, const std::string& expected) {
  std::string path = testing::TempDir() + "hooks_test.ebnf";
  std::ofstream(path, std::ios::binary) << grammar;
  sym_hook = on_sym;
  comment_hook = on_comment;
  record_positions = positions;
  read_decls(make_string_c(path.c_str()));
  transcript += "end " + std::to_string(line_no) + ":" + std::to_string(col) + "\n";
  if (transcript != expected) std::fprintf(stderr, "got:\n%s", transcript.c_str());
  std::fflush(stderr);
  std::_Exit(transcript == expected ? 0 : 1);
}

const struct {
  const char* name;
  std::string grammar;
  const char* expected;
} cases[] = {
    {"empty file", "", "sym 0 1:1@-1--1\nend 1:1\n"},
    {"one line end", "\n", "sym 0 2:1@0-0\nend 2:1\n"},
    {"one blank, no line end", " ", "sym 0 2:1@0-0\nend 2:1\n"},
    {"a comment alone, no line end", "#c", "comment 1:1@0-2\nsym 0 2:1@0-0\nend 2:1\n"},
    {"a rule without a line end", "a = b ;",
     "sym 2 1:1@0-1\nsym 3 1:3@2-3\nsym 2 1:5@4-5\nsym 1 1:7@6-7\nsym 0 2:1@0-0\nend 2:1\n"},
    {"comments after a rule, alone and indented", "# hi\na = b ; # trailing\n#\n  # indented\nb = \"#\" ;\n#last",
     "comment 1:1@0-4\nsym 2 2:1@0-1\nsym 3 2:3@2-3\nsym 2 2:5@4-5\nsym 1 2:7@6-7\ncomment 2:9@8-18\n"
     "comment 3:1@0-1\ncomment 4:3@2-12\nsym 2 5:1@0-1\nsym 3 5:3@2-3\nsym 11 5:5@4-7\nsym 1 5:9@8-9\n"
     "comment 6:1@0-5\nsym 0 7:1@0-0\nend 7:1\n"},
    {"tabs, runs of blanks, a carriage return and a range", "a\t=\t\"x\"  \t  b\r;\n\tb = \"a\" ..\t\"c\"\t;\n",
     "sym 2 1:1@0-1\nsym 3 1:10@2-3\nsym 11 1:19@4-7\nsym 2 1:34@12-13\nsym 1 1:36@14-15\nsym 2 2:9@1-2\n"
     "sym 3 2:11@3-4\nsym 11 2:13@5-8\nsym 12 2:17@9-11\nsym 11 2:27@12-15\nsym 1 2:38@16-17\nsym 0 3:1@0-0\n"
     "end 3:1\n"},
};

TEST(HooksDeathTest, SymbolsAndCommentsWithTheirPositions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : cases)
    for (bool positions : {false, true})
      EXPECT_EXIT(observe(c.grammar, positions, c.expected), testing::ExitedWithCode(0), "")
          << c.name << (positions ? ", with the tree's positions" : "");
}
}  // namespace
