// The string value: shared empty and one-byte values, concat's identity rules, ordering,
// quoting, the checked substring forms, CHR/ASC reports and the decimal conversions.
#include "runtime/strings.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include "runtime/args.h"
#include "runtime/failure.h"

namespace {
using namespace std::literals;

// Takes the length from the view, so NUL bytes inside the text are kept; make_string_c stops at
// the first one.
String str(std::string_view v) { return make_string(v.data(), static_cast<std::int32_t>(v.size())); }

// A string whose bytes go on past its length: operations must stop at the length.
String bounded(const char* bytes, std::int32_t n) {
  // The deque is static and only grows at its end, which never moves existing elements, so the
  // pointer handed out below stays valid for later calls. The object holds the bytes pointer as
  // given, so the bytes must outlive it; the callers pass literals.
  static std::deque<String_object> objects;
  objects.push_back({0, n, bytes});
  return String(&objects.back());
}

constexpr Site test_sites[] = {{"f", 7}};
constexpr Site_table test_table{"test", test_sites};
constexpr Site_ref here{&test_table, 0};

// Reduces a result to -1, 0 or 1, so the tests rely on the sign of compare and not on its
// magnitude.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Strings, MakeStringSharesEmptyAndOneByteValues) {
  EXPECT_TRUE(same(make_string("abc", 0), empty_string));
  EXPECT_TRUE(same(make_string("abc", -3), empty_string));
  EXPECT_TRUE(same(make_string_c(""), empty_string));
  EXPECT_FALSE(make_string("", 0).is_nil());
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    String s = make_string(&c, 1);
    ASSERT_EQ(s.length(), 1);
    // Holds for 128 and up only if the byte is read as unsigned: 200 read as a signed char would
    // give -56.
    ASSERT_EQ(s.byte(0), b);
    ASSERT_TRUE(same(s, make_string(&c, 1))) << b;
    ASSERT_TRUE(same(s, CHR(b))) << b;
    ASSERT_TRUE(same(s, one_byte_string(static_cast<unsigned char>(b)))) << b;
  }
  String ab = make_string("ab", 2);
  EXPECT_EQ(ab.view(), "ab");
  EXPECT_FALSE(same(ab, make_string("ab", 2)));  // longer strings are fresh objects
  EXPECT_EQ(ab.object()->kind, 0);
}

// past the arena's chunk size the object gets a block of its own; what follows must not overlap it
TEST(Strings, LargerThanAnArenaChunk) {
  // 65 << 20 is 68157440 bytes. The differing last byte exposes a copy that is cut short or has
  // its tail overwritten.
  std::string big(std::size_t{65} << 20, 'q');
  big.back() = 'z';
  String s = str(big);
  // Allocated before the big string is checked, so an overlap would show up in one of the two
  // comparisons.
  String after = str("after");
  // A plain boolean check keeps a failure from printing both huge values.
  EXPECT_TRUE(s.view() == big);
  EXPECT_EQ(after.view(), "after");
}

TEST(Strings, NulBytesBelongToTheValue) {
  EXPECT_EQ(str("a\0b"sv).length(), 3);
  EXPECT_EQ(make_string_c("ab\0cd").view(), "ab");
  EXPECT_TRUE(same(make_string_c("x\0y"), CHR('x')));
}

TEST(Strings, ConcatIdentityRules) {
  String ab = str("ab");
  // NIL comes back only when there is no part or all parts are NIL; a single empty part is enough
  // to make the result the empty string.
  EXPECT_TRUE(concat().is_nil());
  EXPECT_TRUE(concat(NIL).is_nil());
  EXPECT_TRUE(concat(NIL, NIL, NIL).is_nil());
  EXPECT_TRUE(same(concat(NIL, ""_s), empty_string));
  EXPECT_TRUE(same(concat(""_s, ""_s, NIL), empty_string));
  // With exactly one non-empty part, that part's own object is returned and nothing is copied,
  // wherever it stands among NIL and empty parts.
  EXPECT_TRUE(same(concat(ab), ab));
  EXPECT_TRUE(same(concat(ab, NIL, ""_s), ab));
  EXPECT_TRUE(same(concat(NIL, ""_s, ab, NIL), ab));
  String joined = concat("a"_s, "b"_s);
  EXPECT_EQ(joined.view(), "ab");
  EXPECT_FALSE(same(joined, ab));
  EXPECT_EQ(concat(ab, NIL, "\0"_s, ""_s, "cd"_s).view(), "ab\0cd"sv);
  String two = concat("x"_s, NIL, "y"_s);  // two one-byte parts: a new string, not a table entry
  EXPECT_EQ(two.view(), "xy");
}

struct Compare_case {
  String a, b;
  int expected;  // sign of compare(a, b); compare(b, a) must give the opposite
};

TEST(Strings, CompareOrder) {
  String abc = str("abc");
  // NIL sorts before the empty string, a proper prefix before the longer string, and bytes compare
  // as unsigned. A NUL is an ordinary byte, so "a\0b" and "a\0c" differ at their third byte.
  const Compare_case cases[] = {
      {NIL, NIL, 0},
      {NIL, ""_s, -1},
      {NIL, "a"_s, -1},
      {""_s, ""_s, 0},
      {""_s, "a"_s, -1},
      {""_s, "\0"_s, -1},
      {abc, abc, 0},
      {abc, str("abc"), 0},
      {str("ab"), abc, -1},
      {"b"_s, abc, 1},
      {"\xc8"_s, "\x64"_s, 1},  // 200 after 100
      {"\x80"_s, "\x7f"_s, 1},
      {"\xff"_s, "a"_s, 1},
      {"a\0b"_s, "a\0c"_s, -1},
      {"a"_s, "a\0"_s, -1},
      {str("abd"), abc, 1},
  };
  for (const Compare_case& c : cases) {
    // Quoting keeps the trace readable for control bytes and tells NIL from the empty string.
    SCOPED_TRACE(testing::Message() << quote(c.a).view() << " vs " << quote(c.b).view());
    EXPECT_EQ(sign(compare(c.a, c.b)), c.expected);
    EXPECT_EQ(sign(compare(c.b, c.a)), -c.expected);
  }
}

TEST(Strings, Quote) {
  // Bytes without a short escape become \x and two uppercase hex digits, both below the space and
  // from 0x7F up. Single quotes and backticks pass unchanged.
  const std::pair<String, std::string_view> cases[] = {
      {""_s, "\"\""},
      {"abc"_s, "\"abc\""},
      {"\"\\\n"_s, "\"\\\"\\\\\\n\""},
      {"\r\t\b\a"_s, "\"\\r\\t\\b\\a\""},
      {"\0"_s, "\"\\x00\""},
      {"\x1b"_s, "\"\\x1B\""},
      {"\x0b\x0c\x1f"_s, "\"\\x0B\\x0C\\x1F\""},
      {"\x7f\x80\xe9\xff"_s, "\"\\x7F\\x80\\xE9\\xFF\""},
      {" ~'`"_s, "\" ~'`\""},
  };
  for (const auto& [s, quoted] : cases) EXPECT_EQ(quote(s).view(), quoted);
  EXPECT_EQ(quote(NIL).view(), "NIL");
  EXPECT_TRUE(same(quote(NIL), quote(NIL)));
}

TEST(Strings, Substring) {
  String abc = str("abc");
  // The end bound is exclusive: 1, 3 on "abc" gives "bc", and a start equal to the length is
  // allowed if the end equals it too.
  EXPECT_TRUE(same(substring(abc, 3, 3, here), empty_string));
  EXPECT_TRUE(same(substring(abc, 0, 0, here), empty_string));
  EXPECT_TRUE(same(substring(""_s, 0, 0, here), empty_string));
  EXPECT_TRUE(same(substring(abc, 1, 2, here), CHR('b')));
  EXPECT_EQ(substring(abc, 0, 3, here).view(), "abc");
  EXPECT_EQ(substring(abc, 1, 3, here).view(), "bc");
  EXPECT_TRUE(same(substring(abc, 2, here), CHR('c')));
  EXPECT_TRUE(same(substring(abc, 0, here), CHR('a')));
  EXPECT_TRUE(same(substring("\xc8"_s, 0, here), CHR(200)));
}

TEST(StringsDeathTest, SubstringReports) {
  String abc = str("abc");
  const char index[] = "test.f(), line 7: invalid substring index\n";
  const char range[] = "test.f(), line 7: invalid substring range\n";
  const char nil[] = "test.f(), line 7: substring of a NIL string\n";
  // EXPECT_EXIT runs the call in a child process, so the abort doesn't end the test run. Eq
  // demands that stderr hold this message and nothing else.
  EXPECT_EXIT(substring(abc, 3, here), testing::KilledBySignal(SIGABRT), testing::Eq(index));
  EXPECT_EXIT(substring(abc, -1, here), testing::KilledBySignal(SIGABRT), testing::Eq(index));
  EXPECT_EXIT(substring(""_s, 0, here), testing::KilledBySignal(SIGABRT), testing::Eq(index));
  EXPECT_EXIT(substring(abc, 2, 1, here), testing::KilledBySignal(SIGABRT), testing::Eq(range));
  EXPECT_EXIT(substring(abc, -1, 1, here), testing::KilledBySignal(SIGABRT), testing::Eq(range));
  EXPECT_EXIT(substring(abc, 0, 4, here), testing::KilledBySignal(SIGABRT), testing::Eq(range));
  // An empty range is still refused when it starts past the length, here 4 against 3.
  EXPECT_EXIT(substring(abc, 4, 4, here), testing::KilledBySignal(SIGABRT), testing::Eq(range));
  EXPECT_EXIT(substring(NIL, 0, here), testing::KilledBySignal(SIGABRT), testing::Eq(nil));
  EXPECT_EXIT(substring(NIL, 0, 0, here), testing::KilledBySignal(SIGABRT), testing::Eq(nil));
  // NIL is reported ahead of the bad index.
  EXPECT_EXIT(substring(NIL, -1, here), testing::KilledBySignal(SIGABRT), testing::Eq(nil));
}

TEST(Strings, ChrAndAsc) {
  EXPECT_TRUE(same(CHR(65), CHR(65)));
  EXPECT_EQ(CHR(65).view(), "A");
  EXPECT_EQ(CHR(0).view(), "\0"sv);
  EXPECT_EQ(ASC(CHR(200)), 200);
  EXPECT_EQ(ASC(CHR(255)), 255);
  EXPECT_EQ(ASC("abc"_s), 'a');
  EXPECT_EQ(ASC("\0"_s), 0);
}

TEST(StringsDeathTest, ChrAndAscReports) {
  EXPECT_EXIT(CHR(256), testing::KilledBySignal(SIGABRT),
              testing::Eq("**** QX RUNTIME ERROR: CHR(256): value out of the range [0,255]\n"));
  EXPECT_EXIT(CHR(-1), testing::KilledBySignal(SIGABRT),
              testing::Eq("**** QX RUNTIME ERROR: CHR(-1): value out of the range [0,255]\n"));
  // The smallest int has no positive counterpart, so this covers printing it without a plain
  // negation.
  EXPECT_EXIT(CHR(INT32_MIN), testing::KilledBySignal(SIGABRT),
              testing::Eq("**** QX RUNTIME ERROR: CHR(-2147483648): value out of the range [0,255]\n"));
  EXPECT_EXIT(ASC(NIL), testing::KilledBySignal(SIGABRT),
              testing::Eq("**** QX RUNTIME ERROR: ASC(NIL): no chars in NIL string\n"));
  EXPECT_EXIT(ASC(""_s), testing::KilledBySignal(SIGABRT),
              testing::Eq("**** QX RUNTIME ERROR: ASC(\"\"): no chars in empty string\n"));
}

TEST(Strings, StringToInt) {
  // Leading whitespace and one sign are accepted, then digits up to the first other byte; no
  // digits gives 0. The split literals keep the NUL apart from the digits, since "\012" would be a
  // single octal escape.
  const std::pair<String, std::int32_t> cases[] = {
      {NIL, 0},
      {""_s, 0},
      {"7"_s, 7},
      {"  42x"_s, 42},
      {"abc"_s, 0},
      {"x12"_s, 0},
      {"-17"_s, -17},
      {"+5"_s, 5},
      {"\t\n\v\f\r 9"_s, 9},
      {"   "_s, 0},
      {"--5"_s, 0},
      {"+-5"_s, 0},
      {"- 5"_s, 0},
      {"12 34"_s, 12},
      {"007"_s, 7},
      {"-0"_s, 0},
      {"4\0" "2"_s, 4},  // the text ends at the first NUL
      {"\0" "12"_s, 0},
      {"2147483647"_s, INT32_MAX},
      {"-2147483648"_s, INT32_MIN},
      {bounded("123456", 2), 12},  // no terminator belongs to the value
  };
  for (const auto& [s, value] : cases) EXPECT_EQ(string_to_int(s), value) << quote(s).view();
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(string_to_int(CHR('0' + d)), d);
}

TEST(Strings, IntToString) {
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "0"}, {7, "7"}, {-7, "-7"}, {10, "10"}, {-100, "-100"},
      {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(int_to_string(n).view(), text);
  EXPECT_TRUE(same(int_to_string(5), CHR('5')));
}

TEST(Strings, HasNul) {
  // NIL answers true although it has no bytes, so a true result alone doesn't prove that a NUL is
  // present.
  EXPECT_TRUE(has_nul(NIL));
  EXPECT_FALSE(has_nul(""_s));
  EXPECT_FALSE(has_nul("abc"_s));
  EXPECT_TRUE(has_nul("\0"_s));
  EXPECT_TRUE(has_nul("a\0b"_s));
  EXPECT_TRUE(has_nul("ab\0"_s));
  // The NUL lies just past the length of 2 and must not be found.
  EXPECT_FALSE(has_nul(bounded("ab\0", 2)));
}

TEST(Strings, Constants) {
  EXPECT_TRUE(same(""_s, empty_string));
  // Two separate uses of the same literal must yield one object, unlike two make_string calls for
  // a longer text.
  EXPECT_TRUE(same("abc"_s, "abc"_s));
  EXPECT_EQ("abc"_s.length(), 3);
  EXPECT_EQ("a\0b"_s.length(), 3);
  EXPECT_EQ("abc"_s.object()->kind, 0);
  EXPECT_EQ(compare("abc"_s, str("abc")), 0);
}

TEST(Strings, WriteStdoutWritesExactlyTheLength) {
  testing::internal::CaptureStdout();
  write_stdout(NIL);
  write_stdout(""_s);
  write_stdout("a\0b"_s);
  write_stdout(bounded("cdef", 2));
  // Flushed before the capture is read, so that buffered bytes are counted; the stderr half below
  // expects its bytes without a flush.
  EXPECT_TRUE(flush_stdout());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\0bcd"s);
  testing::internal::CaptureStderr();
  write_stderr(NIL);
  write_stderr("x\0"_s);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "x\0"s);
}

TEST(StringsDeathTest, FlushStdoutReportsAFailedWrite) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to refuse the write";
  // The child empties stdout first, so inherited text can't cause the failure, then points
  // descriptor 1 at the full device. Exit code 0 means flush_stdout returned false, and _exit
  // skips the stdio flush of a normal exit.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(open("/dev/full", O_WRONLY), 1);
        write_stdout("x"_s);
        _exit(flush_stdout() ? 1 : 0);
      },
      testing::ExitedWithCode(0), testing::Eq(""));
}

TEST(Strings, CommandLineArgs) {
  set_command_line(0, nullptr);
  EXPECT_EQ(command_line_args(), nullptr);
  char program[] = "prog", empty[] = "", x[] = "x", word[] = "--sort";
  char* argv[] = {program, empty, x, word, nullptr};
  // The count leaves out the closing null pointer, and the program name stays as element 0.
  set_command_line(4, argv);
  Array<String> args = command_line_args();
  ASSERT_EQ(array_count(args), 4);
  EXPECT_EQ(array_get(args, 0, here).view(), "prog");
  EXPECT_TRUE(same(array_get(args, 1, here), empty_string));
  EXPECT_TRUE(same(array_get(args, 2, here), CHR('x')));
  EXPECT_EQ(array_get(args, 3, here).view(), "--sort");
  // argv and its texts are locals of this test, so the command line is cleared before they go out
  // of scope.
  set_command_line(0, nullptr);
}
}  // namespace
