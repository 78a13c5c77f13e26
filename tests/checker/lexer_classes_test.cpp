// The lexer's byte classes are a table; the matcher's patterns define them.
#include <gtest/gtest.h>

#include "checker/lexer.h"
#include "runtime/match.h"

namespace {
TEST(LexerClasses, AgreeWithTheirPatternsOnEveryByte) {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    String c = one_byte_string(byte);
    EXPECT_EQ(is_name_start(byte), match(c, "[a-zA-Z_]"_s)) << b;
    EXPECT_EQ(is_name_char(byte), match(c, "[a-zA-Z0-9_]"_s)) << b;
    EXPECT_EQ(is_angle_char(byte), match(c, "[\\-a-zA-Z0-9_ ]"_s)) << b;
  }
}
}  // namespace
