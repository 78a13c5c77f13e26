// The outputs that README.md and docs/synlint-analyze.1 show are the program's own: the
// blocks after an "analyze-example: COMMAND" marker, and each grammar of the manual's
// FINDINGS with the lines it gives.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/cli/run.h"

namespace {
// Runs the binary and compares its output byte for byte with the examples printed in the README
// and the manual page, so a change on one side fails until the other matches. check_blocks takes a
// command from each marker line and rebuilds the expected block from a fresh run, while the
// findings test works the other way, turning each manual block back into a grammar and its
// expected output. Escaping serves the first direction, unescaping the second. Both loops count
// their examples, so a document that lost them can't pass.
std::string roff_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  return out;
}

std::string roff_unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == 'e')) {
      out += text[i + 1] == '-' ? '-' : '\\';
      // Steps over the second character so it isn't read again: `\e-` becomes `\-`, not something
      // decoded twice.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string output_of(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> args;
  // Splits on whitespace alone, so a marker's command can't hold a quoted argument with spaces.
  for (std::string w; in >> w;) args.push_back(w);
  EXPECT_EQ(args.at(0), "synlint-analyze");
  args.erase(args.begin());
  return run_program(synlint_binary(), args, source_dir()).out;
}

// every block between open + COMMAND + open_tail and close, framed by begin and end
void check_blocks(const std::string& file, const std::string& open, const std::string& open_tail,
                  const std::string& close, const std::string& begin, const std::string& end, bool roff) {
  const std::string doc = read_file(source_dir() + "/" + file);
  int blocks = 0;
  for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
    const std::size_t line_end = doc.find('\n', at);
    // The tail is cut by length, not matched, so the marker line must end exactly with open_tail.
    const std::string command = doc.substr(at + open.size(), line_end - at - open.size() - open_tail.size());
    const std::size_t stop = doc.find(close, line_end);
    ASSERT_NE(stop, std::string::npos);
    const std::string text = "$ " + command + "\n" + output_of(command);
    EXPECT_EQ(doc.substr(line_end + 1, stop - line_end - 1), begin + (roff ? roff_escape(text) : text) + end)
        << file << ": " << command;
    ++blocks;
  }
  EXPECT_GT(blocks, 0) << file;
}
}  // namespace

TEST(Analyze_docs, ReadmeExample) {
  check_blocks("README.md", "<!-- analyze-example: ", " -->", "<!-- end analyze-example -->", "```\n", "```\n", false);
}

TEST(Analyze_docs, ManualExample) {
  check_blocks("docs/synlint-analyze.1", ".\\\" analyze-example: ", "", ".\\\" end analyze-example", ".EX\n", ".EE\n",
               true);
}

TEST(Analyze_docs, ManualFindings) {
  const std::string doc = read_file(source_dir() + "/docs/synlint-analyze.1");
  const std::size_t from = doc.find(".SH FINDINGS"), to = doc.find(".SH SARIF");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string dir = scratch_dir("findings");
  int examples = 0;
  // A failed find gives npos, the largest size_t, so `at < to` ends the loop then too.
  for (std::size_t at = doc.find(".EX\n", from); at < to; at = doc.find(".EX\n", at + 1)) {
    const std::size_t stop = doc.find(".EE\n", at);
    const std::string block = roff_unescape(doc.substr(at + 4, stop - at - 4));
    const std::size_t split = block.find("\n\n");
    ASSERT_NE(split, std::string::npos) << block;
    // The first blank line divides the block: split + 1 keeps the grammar's final newline, split +
    // 2 below skips the blank line.
    write_file(dir + "/g.ebnf", block.substr(0, split + 1));
    EXPECT_EQ(run_program(synlint_binary(), {"--no-print-file-name", "g.ebnf"}, dir).out, block.substr(split + 2))
        << block.substr(0, split);
    ++examples;
  }
  EXPECT_GE(examples, 8);
}
