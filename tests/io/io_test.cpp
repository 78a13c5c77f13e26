// The io library: Open by mode letters with the code and message of every failure, Read and
// ReadLine on buffered and unbuffered files, the untrapped ends, and the line buffer's growth.
#include "io/io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/buffer.h"
#include "runtime/failure.h"

namespace {
using namespace std::literals;
namespace fs = std::filesystem;

// The length comes from the view and not from a terminator, so text with NUL bytes inside, such as
// "a\0b", arrives whole.
String str(std::string_view v) { return make_string(v.data(), static_cast<std::int32_t>(v.size())); }

// Each test gets a directory of its own: ctest runs the tests of this binary in parallel.
class Io : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(SYNLINT_SCRATCH_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Both are globals shared by the tests of one process, so a failure left by an earlier test
    // must be wiped here.
    error_code = 0;
    error_message = NIL;
  }

  std::string path(std::string_view name) const { return (dir_ / name).string(); }

  std::string write(std::string_view name, std::string_view bytes) const {
    std::string p = path(name);
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the caller opens it. Writing to an existing name replaces its content.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // Opens a file that the test expects to open. error_code is zeroed first because a successful
  // Open does not touch it; later checks for 0 in the callers rest on that. The expectations are
  // not fatal, so a failed open still returns its null file.
  static File open_ok(const std::string& p, std::string_view mode) {
    File f = nullptr;
    error_code = 0;
    Open(true, f, str(p), str(mode));
    EXPECT_EQ(error_code, 0) << error_message.view();
    EXPECT_NE(f, nullptr) << p << " " << mode;
    return f;
  }

  fs::path dir_;
};
using IoDeathTest = Io;

std::string report(std::string_view function, int line, int code, std::string_view text) {
  return "io." + std::string(function) + "(), line " + std::to_string(line) + ", code " + std::to_string(code) +
         ": " + std::string(text);
}
// the scratch paths hold no byte that quote escapes
std::string in_quotes(const std::string& p) { return "\"" + p + "\""; }

// With true as its first argument, Open returns after a failure and leaves the reason in
// error_code and error_message; false ends the run, as IoDeathTest checks. Each row must give a
// null file, the code and the exact text.
TEST_F(Io, OpenFailures) {
  std::string missing = path("missing"), existing = write("existing", "abc"), sub = path("sub");
  fs::create_directory(sub);
  const char bad_path[] = ": pathfile NIL or containing a NUL character";
  struct Row {
    String path, mode;
    int code;
    std::string message;
  };
  // The rows also fix which check wins. A bad path beats a bad mode, and an unknown letter beats a
  // missing r or w: "x" is reported as an unknown flag, while "acetUfnsy" has only known letters
  // and so gets as far as the required mode. The other codes are the errno values of the system's
  // open, such as 2 for a missing file and 17 for an existing one under "wce".
  const Row rows[] = {
      {NIL, "r"_s, 22, report("Open", 64, 22, "NIL"s + bad_path)},
      {NIL, "x"_s, 22, report("Open", 64, 22, "NIL"s + bad_path)},  // the path is checked first
      {"a\0b"_s, "r"_s, 22, report("Open", 64, 22, "\"a\\x00b\""s + bad_path)},
      {str(existing), ""_s, 22, report("Open", 99, 22, "required mode w, r or rw")},
      {str(existing), NIL, 22, report("Open", 99, 22, "required mode w, r or rw")},
      {str(existing), "acetUfnsy"_s, 22, report("Open", 99, 22, "required mode w, r or rw")},
      {str(existing), "x"_s, 22, report("Open", 93, 22, "unknown flag \"x\"")},
      {str(existing), "rx"_s, 22, report("Open", 93, 22, "unknown flag \"x\"")},
      {str(existing), "xr"_s, 22, report("Open", 93, 22, "unknown flag \"x\"")},
      {str(existing), "R"_s, 22, report("Open", 93, 22, "unknown flag \"R\"")},
      {str(existing), "r\n"_s, 22, report("Open", 93, 22, "unknown flag \"\\n\"")},
      {str(existing), "r\xe9w"_s, 22, report("Open", 93, 22, "unknown flag \"\\xE9\"")},
      {str(missing), "r"_s, 2, report("Open", 111, 2, in_quotes(missing) + ": No such file or directory")},
      {str(missing), "w"_s, 2, report("Open", 111, 2, in_quotes(missing) + ": No such file or directory")},
      {""_s, "r"_s, 2, report("Open", 111, 2, "\"\": No such file or directory")},
      {str(existing), "wce"_s, 17, report("Open", 111, 17, in_quotes(existing) + ": File exists")},
      {str(sub), "w"_s, 21, report("Open", 111, 21, in_quotes(sub) + ": Is a directory")},
      {str(existing + "/x"), "r"_s, 20, report("Open", 111, 20, in_quotes(existing + "/x") + ": Not a directory")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << quote(row.path).view() << " " << quote(row.mode).view());
    File f = open_ok(existing, "r");  // Open must reset its out-parameter
    Open(true, f, row.path, row.mode);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(error_code, row.code);
    EXPECT_EQ(error_message.view(), row.message);
  }
  // One row opened this path with "w"; without the letter c that must not create the file.
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(Io, NoReadPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  std::string p = write("locked", "abc");
  // With no permission bits even the owner is refused, though not root, hence the skip above.
  fs::permissions(p, fs::perms::none);
  File f = nullptr;
  Open(true, f, str(p), "r"_s);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(error_code, 13);
  EXPECT_EQ(error_message.view(), report("Open", 111, 13, in_quotes(p) + ": Permission denied"));
}

// The letters of a mode act as a set: order and repeats do not matter, so "wr" equals "rw" and
// "rrr" equals "r". flags holds only the extra open bits, not the access mode: "wct" gives O_CREAT
// | O_TRUNC. The letters f, n, s and y are accepted and change none of the fields checked here.
TEST_F(Io, OpenModes) {
  struct Row {
    std::string_view mode;
    std::int32_t access, flags;
    bool unbuffered;
  };
  const Row rows[] = {
      {"r", access_read, 0, false},
      {"w", access_write, 0, false},
      {"rw", access_read | access_write, 0, false},
      {"wr", access_read | access_write, 0, false},
      {"rrr", access_read, 0, false},
      {"wa", access_write, O_APPEND, false},
      {"rwa", access_read | access_write, O_APPEND, false},
      {"wc", access_write, O_CREAT, false},
      {"wt", access_write, O_TRUNC, false},
      {"wct", access_write, O_CREAT | O_TRUNC, false},
      {"rU", access_read, 0, true},
      {"Uwr", access_read | access_write, 0, true},
      {"rfnsy", access_read, 0, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    // Every row gets a new file of three bytes, so one that truncates cannot affect the next.
    std::string p = write("f" + std::to_string(n++), "abc");
    File f = nullptr;
    error_code = 12345;  // a successful Open leaves it alone
    Open(true, f, str(p), str(row.mode));
    EXPECT_EQ(error_code, 12345);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, 2);
    EXPECT_GE(f->fd, 0);
    EXPECT_EQ(f->access, row.access);
    EXPECT_EQ(f->flags, row.flags);
    EXPECT_EQ(f->unbuffered, row.unbuffered);
    // A buffered file must have a stream and an unbuffered one must have none.
    EXPECT_EQ(f->stream == nullptr, row.unbuffered);
  }
}

TEST_F(Io, CreateAndTruncateOnlyByTheirLetters) {
  std::string missing = path("missing");
  File f = nullptr;
  Open(true, f, str(missing), "w"_s);
  EXPECT_EQ(error_code, 2);
  EXPECT_FALSE(fs::exists(missing));

  std::string created = path("created");
  open_ok(created, "wc");
  ASSERT_TRUE(fs::exists(created));
  EXPECT_EQ(fs::file_size(created), 0u);
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(created.c_str(), &st), 0);
  // New files are asked for with all permission bits and the mask takes some away: a mask of 022
  // leaves 0755.
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);

  // On a new name the letter e does no harm; OpenFailures has the other half, where "wce" meets an
  // existing file and gives code 17.
  open_ok(path("exclusive"), "wce");
  EXPECT_TRUE(fs::exists(path("exclusive")));

  // The file is written again on each turn, so every mode starts from three bytes and has to leave
  // them alone.
  for (std::string_view mode : {"w", "wc", "wa", "rw"}) {
    std::string kept = write("kept", "abc");
    open_ok(kept, mode);
    EXPECT_EQ(fs::file_size(kept), 3u) << mode;
  }
  std::string truncated = write("truncated", "abc");
  open_ok(truncated, "wct");
  EXPECT_EQ(fs::file_size(truncated), 0u);
}

TEST_F(Io, ReadBlocks) {
  // Seven bytes are used up step by step: 1 gives "a", 4 gives "bcde", 10 gives the remaining
  // "fg", and from then on NIL marks the end. Buffered and unbuffered files must agree.
  std::string p = write("f", "abcdefg");
  for (std::string_view mode : {"r", "rU"}) {
    SCOPED_TRACE(mode);
    File f = open_ok(p, mode);
    EXPECT_TRUE(Read(true, f, 0).is_nil());  // reads nothing
    EXPECT_TRUE(same(Read(true, f, 1), CHR('a')));
    EXPECT_EQ(Read(true, f, 4).view(), "bcde");
    EXPECT_EQ(Read(true, f, 10).view(), "fg");  // a short read at the end is a normal result
    EXPECT_TRUE(Read(true, f, 1).is_nil());
    EXPECT_TRUE(Read(true, f, 5).is_nil());
    EXPECT_EQ(error_code, 0);
  }
}

// Each refusal returns NIL with code 22. The rows fix the order of the checks: NIL file, then
// write mode, then closed, then a negative max. So closed_write_only is reported for its mode, and
// closed with max -1 for being closed.
TEST_F(Io, RefusedReads) {
  std::string p = write("f", "ab\n");
  File write_only = open_ok(p, "w");
  File closed = open_ok(p, "r");
  // An fd of -1 is what Read and ReadLine take as the mark of a closed file.
  closed->fd = -1;
  File closed_write_only = open_ok(p, "w");
  closed_write_only->fd = -1;
  File readable = open_ok(p, "r");
  struct Row {
    File file;
    bool line;         // ReadLine, else Read
    std::int32_t max;  // for Read
    std::string message;
  };
  const Row rows[] = {
      {nullptr, false, 1, report("Read", 256, 22, "NIL file")},
      {nullptr, false, -1, report("Read", 256, 22, "NIL file")},
      {write_only, false, 1, report("Read", 260, 22, "file open in write mode")},
      {closed_write_only, false, 1, report("Read", 260, 22, "file open in write mode")},
      {closed, false, 1, report("Read", 264, 22, "file just closed")},
      {closed, false, -1, report("Read", 264, 22, "file just closed")},
      {readable, false, -1, report("Read", 268, 22, "argument `max' must be positive or zero")},
      {nullptr, true, 0, report("ReadLine", 323, 22, "NIL file")},
      {write_only, true, 0, report("ReadLine", 327, 22, "file open in write mode")},
      {closed_write_only, true, 0, report("ReadLine", 327, 22, "file open in write mode")},
      {closed, true, 0, report("ReadLine", 331, 22, "file just closed")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    error_code = 0;
    String result = row.line ? ReadLine(true, row.file) : Read(true, row.file, row.max);
    EXPECT_TRUE(result.is_nil());
    EXPECT_EQ(error_code, 22);
    EXPECT_EQ(error_message.view(), row.message);
  }
  error_code = 0;
  EXPECT_EQ(ReadLine(true, readable).view(), "ab");  // the refused read left the file alone
  EXPECT_EQ(error_code, 0);
}

// Both members are views, so the text behind them must outlive the table; it comes from literals
// and from the two constant strings below.
struct Line_case {
  std::string_view content;
  std::vector<std::string_view> lines;
};

// These two must stay above line_cases: objects in one file are initialised in order, and the
// table takes views of both.
const std::string long_line(1000, 'x');
const std::string long_then_short = long_line + "\nab\n";

// A line feed ends a line and does not start another: "a\n" is one line, "\n" is one empty line
// and "" is none. Text after the last line feed still counts as a line. Carriage returns, NUL
// bytes and bytes above 127 are plain data and stay in the line.
const Line_case line_cases[] = {
    {"a\nb", {"a", "b"}},
    {"a\n", {"a"}},
    {"\n\n", {"", ""}},
    {"", {}},
    {"\n", {""}},
    {"x\n\ny", {"x", "", "y"}},
    {"a\r\nb\r", {"a\r", "b\r"}},
    {"a\0b\n\0"sv, {"a\0b"sv, "\0"sv}},
    {"\xff\x80\n", {"\xff\x80"}},
    {long_then_short, {long_line, "ab"}},  // the shared buffer starts empty for each line
};

// ReadLineInPlace gives what ReadLine gives, each line followed by a line feed (its own in
// the stream's buffer, or the padding's), when every line is given back before the next.
TEST_F(Io, ReadLineSequences) {
  int n = 0;
  for (const Line_case& c : line_cases) {
    std::string p = write("f" + std::to_string(n++), c.content);
    for (bool in_place : {false, true}) {
      for (std::string_view mode : {"r", "rU"}) {
        SCOPED_TRACE(testing::Message() << quote(str(c.content)).view() << " " << mode << (in_place ? " in place" : ""));
        File f = open_ok(p, mode);
        for (std::string_view expected : c.lines) {
          error_code = 99;  // ReadLine leaves 0 behind when it succeeds
          String line = in_place ? ReadLineInPlace(true, f) : ReadLine(true, f);
          EXPECT_EQ(error_code, 0);
          ASSERT_FALSE(line.is_nil());
          EXPECT_EQ(line.view(), expected);
          if (expected.empty()) {
            // An empty line is empty_string and never NIL, since NIL is how the end of the file is
            // told apart.
            EXPECT_TRUE(same(line, empty_string));
          }
          EXPECT_EQ(line.bytes()[line.length()], '\n');
          if (in_place) ReleaseLine(line);
        }
        // The end must hold: further calls keep giving NIL and are no error.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE((in_place ? ReadLineInPlace(true, f) : ReadLine(true, f)).is_nil());
        EXPECT_EQ(error_code, 0);
      }
    }
  }
}

// Lines on both sides of the stream buffer's refills, in place or copied.
TEST_F(Io, ReadLineInPlaceAcrossRefills) {
  std::string content;
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)) + std::to_string(i));
    content += lines.back() + "\n";
  }
  File f = open_ok(write("many", content), "r");
  for (const std::string& expected : lines) {
    String line = ReadLineInPlace(true, f);
    // Fatal, because after one wrong line all the later ones would probably be out of step too.
    ASSERT_EQ(line.view(), expected);
    ASSERT_EQ(line.bytes()[line.length()], '\n');
    ReleaseLine(line);
  }
  EXPECT_TRUE(ReadLineInPlace(true, f).is_nil());
  EXPECT_EQ(error_code, 0);
}

TEST_F(Io, ReadingADirectoryFails) {
  std::string sub = path("sub");
  fs::create_directory(sub);
  // A directory can be opened for reading; the failure comes only with the first read. Opening it
  // with "w" fails at once, as in OpenFailures.
  File f = open_ok(sub, "r");
  String line = ReadLine(true, f);
  EXPECT_TRUE(same(line, empty_string));  // the bytes gathered before the failure: none
  EXPECT_EQ(error_code, 21);
  // ReadLine wraps the report of the Read below it and passes its code on, so the text names both.
  // A buffered file fails at 296 in Read, an unbuffered one at 281.
  EXPECT_EQ(error_message.view(), "io.ReadLine(), line 339, code 21: io.Read(), line 296, code 21: Is a directory");

  error_code = 0;
  // Unlike ReadLine, which hands back what it had gathered, a failed Read gives NIL. NIL also
  // means the end of the file, so only error_code tells the two apart.
  EXPECT_TRUE(Read(true, open_ok(sub, "r"), 10).is_nil());
  EXPECT_EQ(error_code, 21);
  EXPECT_EQ(error_message.view(), "io.Read(), line 296, code 21: Is a directory");

  error_code = 0;
  EXPECT_TRUE(same(ReadLine(true, open_ok(sub, "rU")), empty_string));
  EXPECT_EQ(error_code, 21);
  EXPECT_EQ(error_message.view(), "io.ReadLine(), line 339, code 21: io.Read(), line 281, code 21: Is a directory");
}

// EXPECT_EXIT runs each call in a child process, so the abort does not end the test itself. The
// whole stderr text has to match, down to the line feed.
TEST_F(IoDeathTest, UntrappedFailuresEndTheRun) {
  std::string missing = path("missing"), sub = path("sub");
  fs::create_directory(sub);
  File f = nullptr;
  EXPECT_EXIT(Open(false, f, str(missing), "r"_s), testing::KilledBySignal(SIGABRT),
              testing::Eq("io.Open(), line 111: " + in_quotes(missing) + ": No such file or directory (code 2)\n"));
  EXPECT_EXIT(Open(false, f, NIL, "r"_s), testing::KilledBySignal(SIGABRT),
              testing::Eq("io.Open(), line 64: NIL: pathfile NIL or containing a NUL character (code 22)\n"));
  EXPECT_EXIT(Read(false, nullptr, 1), testing::KilledBySignal(SIGABRT),
              testing::Eq("io.Read(), line 256: NIL file (code 22)\n"));
  File dir = open_ok(sub, "r");
  // The inner report keeps the trapped form, with its code before the text, and only the outermost
  // one ends in "(code 21)".
  EXPECT_EXIT(ReadLine(false, dir), testing::KilledBySignal(SIGABRT),
              testing::Eq("io.ReadLine(), line 339: io.Read(), line 296, code 21: Is a directory (code 21)\n"));
}

// A null buffer is valid for Size and ToString and gives 0 and NIL. After Clear the buffer exists,
// and its empty content is empty_string instead of NIL.
TEST(IoBuffer, Growth) {
  Buffer* b = nullptr;
  EXPECT_EQ(Size(b), 0);
  EXPECT_TRUE(ToString(b).is_nil());
  // Clear takes the address of the pointer because it creates the buffer when there is none; later
  // calls keep the same buffer and only reset its length.
  Clear(&b);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->capacity, 1);
  EXPECT_TRUE(same(ToString(b), empty_string));

  std::vector<std::int32_t> capacities{b->capacity};
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    String c = CHR('a' + i % 26);
    Append(b, c);
    bytes += c.view();
    if (capacities.back() != b->capacity) capacities.push_back(b->capacity);
  }
  // When the bytes no longer fit, the capacity becomes need + need / 2 + 5, in whole numbers. From
  // 1, a need of 2 gives 2 + 1 + 5 = 8, then 9 gives 18, 19 gives 33 and 34 gives 56, which holds
  // all 40 bytes.
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 8, 18, 33, 56}));
  EXPECT_EQ(Size(b), 40);
  EXPECT_EQ(ToString(b).view(), bytes);

  Buffer* kept = b;
  Clear(&b);
  EXPECT_EQ(b, kept);
  EXPECT_EQ(Size(b), 0);
  EXPECT_EQ(b->capacity, 56);  // never shrinks
  // Appending NIL or an empty string adds nothing and is no error.
  Append(b, NIL);
  Append(b, ""_s);
  EXPECT_EQ(Size(b), 0);
  Append(b, "abc"_s);
  EXPECT_EQ(ToString(b).view(), "abc");

  Buffer* fresh = nullptr;
  Clear(&fresh);
  Append(fresh, "abc"_s);
  // The need counts the whole piece and not one byte at a time: three bytes into a capacity of 1
  // go straight to 3 + 1 + 5 = 9.
  EXPECT_EQ(fresh->capacity, 3 + 3 / 2 + 5);
  Buffer* bytewise = nullptr;
  Clear(&bytewise);
  std::vector<std::int32_t> steps{bytewise->capacity};
  for (int i = 0; i < 20; ++i) {
    append_byte(bytewise, 'z');
    if (steps.back() != bytewise->capacity) steps.push_back(bytewise->capacity);
  }
  // append_byte grows by the same steps as Append; 20 bytes fit into 33, so the step to 56 is not
  // reached.
  EXPECT_EQ(steps, (std::vector<std::int32_t>{1, 8, 18, 33}));
  EXPECT_EQ(ToString(bytewise).view(), std::string(20, 'z'));
}
}  // namespace
