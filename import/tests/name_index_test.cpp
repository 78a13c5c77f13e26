// The name table: numbers in the order names were first seen, across growth, for any bytes.
#include "import/name_index.h"

#include <gtest/gtest.h>

#include <string>

TEST(NameIndex, NumbersInFirstSeenOrderAcrossGrowth) {
  Name_index index;
  EXPECT_EQ(index.find("a"), Name_index::none);  // empty: nothing to probe
  constexpr std::uint32_t count = 100000;  // many times the first table, and its regrowths
  for (std::uint32_t i = 0; i < count; ++i) {
    auto [id, fresh] = index.insert("rule-" + std::to_string(i));
    ASSERT_TRUE(fresh);
    ASSERT_EQ(id, i);
  }
  EXPECT_EQ(index.size(), count);
  for (std::uint32_t i = 0; i < count; i += 997) {
    std::string name = "rule-" + std::to_string(i);
    EXPECT_EQ(index.find(name), i);
    EXPECT_EQ(index.insert(name), std::make_pair(i, false));
    EXPECT_EQ(index.name(i), name);
  }
  EXPECT_FALSE(index.contains("rule-" + std::to_string(count)));
  EXPECT_EQ(index.size(), count);
}

TEST(NameIndex, NamesDifferingOnlyInLengthOrBytesStayApart) {
  Name_index index;
  const std::string names[] = {"", "a", "ab", std::string("a\0b", 3), std::string("a\0c", 3), "A", "ab "};
  for (const std::string& n : names) EXPECT_TRUE(index.insert(n).second);
  for (std::uint32_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(index.find(names[i]), i);
    EXPECT_EQ(index.name(i), names[i]);
  }
  EXPECT_EQ(index.find("abc"), Name_index::none);
}
