// The str module: replicate, find and substitute, with the cases where the result must be
// NIL, the shared empty string or the input itself rather than a copy.
#include "runtime/str.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

namespace {
using namespace std::literals;

// Takes the length from the view, so zero bytes inside a text survive when the argument is an sv
// literal.
String str(std::string_view v) { return make_string(v.data(), static_cast<std::int32_t>(v.size())); }

// What a result must be: NIL, the input object itself, or a non-NIL string with these bytes.
struct Expected {
  // Only the text kind uses bytes, which is why the other two constants can leave it at its
  // default.
  enum Kind { nil, itself, text } kind;
  std::string_view bytes = {};
};
constexpr Expected nil_result{Expected::nil};
constexpr Expected the_input{Expected::itself};
constexpr Expected bytes(std::string_view b) { return {Expected::text, b}; }

// The ASSERT leaves this function before view() is called on a NIL result, but the caller's loop
// goes on with its next case. An empty text must also be the shared empty_string and not just any
// string of length 0.
void expect_result(String result, String input, const Expected& expected) {
  switch (expected.kind) {
  case Expected::nil: EXPECT_TRUE(result.is_nil()); break;
  case Expected::itself: EXPECT_TRUE(same(result, input)); break;
  case Expected::text:
    ASSERT_FALSE(result.is_nil());
    EXPECT_EQ(result.view(), expected.bytes);
    if (expected.bytes.empty()) {
      EXPECT_TRUE(same(result, empty_string));
    }
    break;
  }
}

struct Replicate_case {
  String s;
  std::int32_t n;
  Expected expected;
};

TEST(Str, Replicate) {
  // Each string is made once and reused as the input, so that the cases with count 1 can check
  // that this very object comes back.
  String blank = str(" "), ab = str("ab");
  const Replicate_case cases[] = {
      {blank, 0, nil_result},
      {blank, -1, nil_result},
      {blank, INT32_MIN, nil_result},
      {blank, 1, the_input},
      {blank, 3, bytes("   ")},
      {ab, 1, the_input},
      {ab, 3, bytes("ababab")},
      {"a\0"_s, 2, bytes("a\0a\0"sv)},
      {NIL, 0, nil_result},
      {NIL, 1, nil_result},
      {NIL, 3, nil_result},
      {""_s, 1, the_input},
      {""_s, 3, bytes("")},
  };
  for (const Replicate_case& c : cases) {
    SCOPED_TRACE(testing::Message() << quote(c.s).view() << " x " << c.n);
    expect_result(replicate(c.s, c.n), c.s, c.expected);
  }
}

TEST(Str, Find) {
  // The result is the zero-based byte offset of the first occurrence, or -1. An empty or NIL
  // target is never found, not even in an empty string. In "aab" the search for "ab" fails at 0 on
  // the second byte and must try again from 1.
  const std::tuple<String, String, std::int32_t> cases[] = {
      {"abc"_s, "c"_s, 2},
      {"abc"_s, "a"_s, 0},
      {"abc"_s, "abc"_s, 0},
      {"abc"_s, "d"_s, -1},
      {"abc"_s, ""_s, -1},
      {"abc"_s, NIL, -1},
      {""_s, "a"_s, -1},
      {NIL, "a"_s, -1},
      {""_s, ""_s, -1},
      {NIL, NIL, -1},
      {"ab"_s, "abc"_s, -1},
      {"xabab"_s, "ab"_s, 1},
      {"aab"_s, "ab"_s, 1},
      {"abcabd"_s, "abd"_s, 3},
      {"a\0b"_s, "\0b"_s, 1},
      {"ab\xff"_s, "\xff"_s, 2},
  };
  for (const auto& [s, t, at] : cases) EXPECT_EQ(find(s, t), at) << quote(s).view() << " " << quote(t).view();
}

struct Substitute_case {
  String s, target, replacement;
  Expected expected;
};

// Targets are taken from left to right without overlap: in "aaa" the pair at 0 becomes "b" and the
// single "a" left over is too short to match, giving "ba". A NIL replacement deletes like an empty
// one, and without a match the input itself is returned.
TEST(Str, Substitute) {
  String abc = str("abc");
  const Substitute_case cases[] = {
      {NIL, "a"_s, "b"_s, nil_result},
      {""_s, "a"_s, "b"_s, bytes("")},
      {abc, ""_s, "x"_s, the_input},
      {abc, NIL, "x"_s, the_input},
      {abc, "d"_s, "x"_s, the_input},
      {abc, "abcd"_s, "x"_s, the_input},
      {str("aaaa"), "aa"_s, "b"_s, bytes("bb")},
      {str("aaa"), "aa"_s, "b"_s, bytes("ba")},
      {str("aa"), "a"_s, "aa"_s, bytes("aaaa")},  // the replacement is never searched
      {str("aa"), "a"_s, "ba"_s, bytes("baba")},
      {str("aa"), "a"_s, ""_s, bytes("")},
      {str("aa"), "a"_s, NIL, bytes("")},
      {str("xay"), "a"_s, NIL, bytes("xy")},
      {abc, "abc"_s, "x"_s, bytes("x")},
      {str("abca"), "a"_s, "XY"_s, bytes("XYbcXY")},
      {str("a\0a"sv), "\0"_s, "-"_s, bytes("a-a")},
      {str("a<b>"), "<"_s, "&lt;"_s, bytes("a&lt;b>")},
  };
  for (const Substitute_case& c : cases) {
    SCOPED_TRACE(testing::Message() << quote(c.s).view() << " " << quote(c.target).view() << " -> "
                                    << quote(c.replacement).view());
    expect_result(substitute(c.s, c.target, c.replacement), c.s, c.expected);
  }
}

TEST(Str, SubstituteEscapesEachEntityOnce) {
  // The ampersand has to go first: "a<&b" becomes "a<&amp;b" and then "a&lt;&amp;b". The other way
  // round, the ampersand of "&lt;" would be escaped again.
  String s = substitute(substitute(str("a<&b"), "&"_s, "&amp;"_s), "<"_s, "&lt;"_s);
  EXPECT_EQ(s.view(), "a&lt;&amp;b");
}

TEST(Str, SubstituteOnAMillionTargets) {
  // A million targets of one byte each grow to five bytes, so the result must be exactly 5,000,000
  // bytes long.
  String s = replicate("&"_s, 1'000'000);
  ASSERT_EQ(s.length(), 1'000'000);
  String result = substitute(s, "&"_s, "&amp;"_s);
  ASSERT_EQ(result.length(), 5'000'000);
  std::string expected;
  expected.reserve(5'000'000);
  for (int i = 0; i < 1'000'000; ++i) expected += "&amp;";
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of five million bytes,
  // as EXPECT_EQ would try to do.
  EXPECT_TRUE(result.view() == expected);
}
}  // namespace
