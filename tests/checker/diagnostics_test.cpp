// escape_html's own contract; the channel's HTML mode and the prints are tested end to end.
#include <gtest/gtest.h>

#include "checker/diagnostics.h"

namespace {
String text(const char* s) { return make_string_c(s); }

TEST(EscapeHtml, ReplacesMarkupOnceAndKeepsEverythingElse) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<b>c", "a&lt;b&gt;c"},
      {"&lt;", "&amp;lt;"},  // entities are not recognised: escaped again
      {"x\ny", "x<br>\ny"},
      {"\"'` \t", "\"'` \t"},  // quotes, blanks and tabs stay
      {"&&<<\n", "&amp;&amp;&lt;&lt;<br>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_html(text(c.in)).view(), c.out) << c.in;
}

TEST(EscapeHtml, NilEmptyAndPlainTextsAreThemselves) {
  EXPECT_TRUE(escape_html(NIL).is_nil());
  EXPECT_TRUE(same(escape_html(""_s), empty_string));
  String plain = text("no markup here");
  EXPECT_TRUE(same(escape_html(plain), plain));
}
}  // namespace
