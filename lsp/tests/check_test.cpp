// The server's own contracts below the protocol: the result's wire form, a check process that
// dies or takes too long, texts and columns.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "lsp/check.h"
#include "lsp/server.h"
#include "lsp/text.h"

namespace {
// Three tokens and one name entry, so the tests below can copy it and push a single index past its
// table. The \xff in the message is not valid UTF-8, which makes the round trip also prove that
// the wire form carries raw bytes.
Check_result sample() {
  Check_result r;
  r.tokens = {{tok_name, 1, 0, 1, 0}, {tok_equal, 1, 2, 3, -1}, {tok_literal, 1, 4, 7, -1}};
  r.comments = {2, 0, 5};
  r.diagnostics = {{1, 1, 8, 7, 4, 7, 2, "bytes \xff kept"}};
  r.names = {{"a", true, 1, 0, 0}};
  r.rules = {{0, 0, 1, 9, "a =  \"x\" ;", true, {"\"x\""}}};
  r.findings = {{"unused-rule", "m", "a", "", false, 1, 0, 1}};
  r.analysed = true;
  r.sets = r.texts = true;
  return r;
}
}  // namespace

TEST(Wire, RoundTripAndRefusals) {
  std::string bytes = serialise(sample());
  Check_result back;
  ASSERT_TRUE(deserialise(bytes, back));
  EXPECT_EQ(serialise(back), bytes);
  EXPECT_EQ(back.diagnostics[0].message, "bytes \xff kept");
  // every shorter piece, and one byte more, is not a result
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(deserialise(bytes.substr(0, n), back)) << n;
  EXPECT_FALSE(deserialise(bytes + "x", back));
  // an index out of its table
  Check_result bad = sample();
  bad.tokens[0].id = 5;
  EXPECT_FALSE(deserialise(serialise(bad), back));
  bad = sample();
  bad.diagnostics[0].token = 3;
  EXPECT_FALSE(deserialise(serialise(bad), back));
}

TEST(Wire, TheCheckPartStandsWithoutTheAnalyses) {
  Check_result r = sample(), back;
  std::string check = check_part(r), both = check + analyses_part(r);
  // read_parts gives the number of whole parts found: 2 here, 1 for the check alone, 0 when even
  // that is cut short.
  ASSERT_EQ(read_parts(both, back), 2);
  EXPECT_EQ(serialise(back), serialise(r));
  // The first turn has the whole check part and no byte of the analyses. back still holds both
  // parts from the read above, so the expectations on analysed and findings also show that
  // read_parts clears an earlier result.
  for (std::size_t n = check.size(); n < both.size(); ++n) {
    ASSERT_EQ(read_parts(both.substr(0, n), back), 1) << n;
    EXPECT_FALSE(back.analysed);
    EXPECT_TRUE(back.findings.empty());
    EXPECT_EQ(back.diagnostics[0].message, r.diagnostics[0].message);
  }
  for (std::size_t n = 0; n < check.size(); ++n) ASSERT_EQ(read_parts(both.substr(0, n), back), 0) << n;
}

namespace {
// A check process that writes bytes, then takes its time.
Check_process slow_child(const std::string& bytes) {
  Check_process p;
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  p.stderr_fd = memfd_create("stderr", 0);
  p.pid = fork();
  if (p.pid == 0) {
    close(fds[0]);
    (void)!write(fds[1], bytes.data(), bytes.size());
    sleep(30);
    // _exit skips the exit handlers and stdio buffers copied from the test process, whose pending
    // output could otherwise be written twice.
    _exit(0);
  }
  // If the parent kept its write end, the pipe would not reach end of file even after the child is
  // gone.
  close(fds[1]);
  // A read of the empty pipe then returns at once instead of waiting for the sleeping child.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  p.result_fd = fds[0];
  return p;
}
}  // namespace

TEST(Process, AnOverrunAfterTheCheckKeepsTheChecksDiagnostics) {
  Check_result sent = sample();
  Check_process p = slow_child(check_part(sent));
  // Gives the child time to put its part in the pipe; stopped sooner, it might have sent nothing,
  // which is the second case below.
  usleep(100000);
  Check_result r = stop_overrun_check(p, 7);
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[0].message, sent.diagnostics[0].message);
  // The check's own result stands, so the overrun is reported with severity 0; when no check part
  // arrived, as below, it is 2.
  EXPECT_EQ(r.diagnostics[1].severity, 0);
  EXPECT_EQ(r.diagnostics[1].message, "the analyses took longer than 7 ms and were stopped: their findings are missing");
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(r.tokens.size(), sent.tokens.size());
  EXPECT_EQ(p.pid, -1);

  p = slow_child("");
  r = stop_overrun_check(p, 7);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].severity, 2);
  EXPECT_EQ(r.diagnostics[0].message, "the check took longer than 7 ms and was stopped");
}

TEST(Process, ACheckThatDiesIsOneFatalDiagnostic) {
  Check_process p;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  p.stderr_fd = memfd_create("stderr", 0);
  p.pid = fork();
  if (p.pid == 0) {
    // Standard error goes to the memory file that the parent also holds, so the report outlives
    // the child.
    dup2(p.stderr_fd, 2);
    static const char report[] = "synlint.read_ch(), line 159: HALT\nmore\n";
    (void)!write(2, report, sizeof report - 1);
    // The abort must end the child by the signal itself, so a handler inherited from the test
    // process is removed first.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
  }
  // The child writes nothing to this pipe, so end of file is all the parent can learn from it; a
  // write end left open here would hold that back.
  close(fds[1]);
  p.result_fd = fds[0];
  while (!read_check(p)) {
  }
  Check_result r = finish_check(p);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].severity, 2);
  // Signal 6 is SIGABRT. Of the two lines written, only the first is quoted.
  EXPECT_EQ(r.diagnostics[0].message, "the check ended abnormally (signal 6): synlint.read_ch(), line 159: HALT");
  EXPECT_EQ(p.pid, -1);
}

TEST(Process, ACheckPastItsTimeIsStoppedAndReported) {
  Server_options o;
  o.timeout_ms = 0;
  std::vector<json> sent;
  Server s(o, [&sent](const std::string& m) { sent.push_back(json::parse(m)); });
  s.receive(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  std::string big;
  // Each rule names the next, as in r0 = "x" r1 ;, which gives the check 200000 linked rules to
  // work through.
  for (int i = 0; i < 200000; ++i) big += "r" + std::to_string(i) + " = \"x\" r" + std::to_string(i + 1) + " ;\n";
  s.receive(json({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", "file:///big"}, {"version", 1}, {"text", big}}}}}})
                .dump());
  s.settle();
  ASSERT_EQ(sent.size(), 2u);
  const json& diags = sent[1]["params"]["diagnostics"];
  ASSERT_GE(diags.size(), 1u);
  // the check's part may have come by then, or not
  std::string message = diags[0]["message"];
  EXPECT_TRUE(message == "the check took longer than 0 ms and was stopped" ||
              message == "the analyses took longer than 0 ms and were stopped: their findings are missing")
      << message;
}

TEST(Text, InvalidUtf8Escaped) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9 \xf0\x9f\x98\x80", "\xc3\xa9 \xf0\x9f\x98\x80"},
      {"\xff", "\\xFF"},
      {"a\xc3", "a\\xC3"},                  // cut short
      {"\xc0\xaf", "\\xC0\\xAF"},           // overlong
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

TEST(Text, Utf16Columns) {
  // The literal is split before b because a hex escape takes in every hex digit that follows. The
  // characters start at bytes 0, 1, 3, 7 and 8 of 9.
  std::string line = "a\xc3\xa9\xf0\x9f\x98\x80\xff" "b";  // a é 😀 (invalid byte) b
  std::int64_t bytes[] = {0, 1, 3, 7, 8, 9, 50};
  std::int64_t units[] = {0, 1, 2, 4, 5, 6, 6};
  for (std::size_t i = 0; i < std::size(bytes); ++i) EXPECT_EQ(utf16_column(line, bytes[i]), units[i]) << bytes[i];
  // The last pair is left out: byte 50 counts as the line's end, so column 6 leads back to 9, not
  // 50.
  for (std::size_t i = 0; i + 1 < std::size(bytes); ++i) EXPECT_EQ(byte_index(line, units[i]), bytes[i]) << units[i];
  EXPECT_EQ(byte_index(line, 3), 7);  // inside the emoji's pair: its end
  // the map gives the same columns, on a long line too
  std::string text2 = "ascii line\n" + line + "\n";
  // 300 times 7 bytes makes a line of 2100, long enough for several marks.
  for (int k = 0; k < 300; ++k) text2 += "\xc3\xa9\xf0\x9f\x98\x80x";
  Line_table lines2(text2);
  Column_map map(text2, lines2);
  for (std::size_t n = 0; n < lines2.count(); ++n) {
    std::string_view l = lines2.line(text2, static_cast<std::int64_t>(n));
    for (std::int64_t b = 0; b <= static_cast<std::int64_t>(l.size()) + 2; ++b)
      ASSERT_EQ(map.utf16(l, n, b), utf16_column(l, b)) << n << " " << b;
  }
  Line_table t("x\n\ny");
  std::string text = "x\n\ny";
  EXPECT_EQ(t.count(), 3u);
  EXPECT_EQ(t.line(text, 2), "y");
  EXPECT_EQ(t.line(text, 3), "");
}
