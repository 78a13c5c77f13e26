// What a text from the grammar becomes on a page: characters counted as shown, bytes that
// are not UTF-8 (or not allowed in XML) as \xHH, markup as entities, long texts cut.
#include <gtest/gtest.h>

#include "diagram/markup.h"

namespace {
struct Shown_case {
  std::string_view text;
  std::int64_t max_chars;
  std::string_view shown;
  std::int64_t chars;
};

const Shown_case shown_cases[] = {
    {"plain", all_chars, "plain", 5},
    {"<a href=\"x\">&amp;'", all_chars, "&lt;a href=&quot;x&quot;&gt;&amp;amp;&#39;", 18},
    {"\xc3\xa9t\xc3\xa9", all_chars, "\xc3\xa9t\xc3\xa9", 3},                // two-byte characters
    {"\xe2\x82\xac\xf0\x9f\x98\x80", all_chars, "\xe2\x82\xac\xf0\x9f\x98\x80", 2},
    {"\x80", all_chars, "\\x80", 4},                                           // a lone continuation
    {"\xc3", all_chars, "\\xC3", 4},                                           // cut short at the end
    {"\xc3(", all_chars, "\\xC3(", 5},
    {"\xc0\xaf", all_chars, "\\xC0\\xAF", 8},                                  // overlong
    {"\xed\xa0\x80", all_chars, "\\xED\\xA0\\x80", 12},                        // a surrogate
    {"\xf4\x90\x80\x80", all_chars, "\\xF4\\x90\\x80\\x80", 16},               // past U+10FFFF
    {"\xef\xbf\xbf", all_chars, "\\xEF\\xBF\\xBF", 12},                        // U+FFFF
    {"\xc2\x85", all_chars, "\\xC2\\x85", 8},                                  // a C1 control
    {"\xc2\xa0", all_chars, "\xc2\xa0", 1},                                    // no-break space stays
    {"a\tb\x7f", all_chars, "a\\x09b\\x7F", 10},
    {"abcdef", 6, "abcdef", 6},
    {"abcdefg", 6, "abcde\xe2\x80\xa6", 6},
    {"abcd\xff", 6, "abcd\xe2\x80\xa6", 5},                                    // \xFF would not fit
    {"\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xe2\x80\xa6", 2},
};

class Shown : public testing::TestWithParam<Shown_case> {};

TEST_P(Shown, TextAndCount) {
  const Shown_case& c = GetParam();
  Text_buffer out;
  out.append("[");
  EXPECT_EQ(append_shown(out, c.text, c.max_chars), c.chars);
  EXPECT_EQ(out.view(), "[" + std::string(c.shown));
  Shown_size size = shown_size(c.text, c.max_chars);
  EXPECT_EQ(size.chars, c.chars);
  EXPECT_EQ(size.cut, out.view().find("\xe2\x80\xa6") != std::string::npos && c.max_chars != all_chars);
}

INSTANTIATE_TEST_SUITE_P(Markup, Shown, testing::ValuesIn(shown_cases));

// Every byte value, alone and after each lead byte, gives text with no markup and no control
// character left.
TEST(Markup, EveryByteGivesCleanText) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += (a >= 0xC0 ? 1 : 255)) {
      const char bytes[] = {static_cast<char>(a), static_cast<char>(b)};
      Text_buffer out;
      append_shown(out, std::string_view(bytes, 2));
      for (char c : out.view()) {
        EXPECT_NE(c, '<');
        EXPECT_NE(c, '>');
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << a << " " << b;
      }
    }
  }
}
}  // namespace
