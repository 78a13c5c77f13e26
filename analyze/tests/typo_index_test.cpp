// The did-you-mean index gives what comparing every defined name gives, whether it compares
// by length or through deletion variants, names too long for variants included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analyze/analyses.h"
#include "analyze/typo_index.h"

namespace {
std::int32_t brute_force(const std::vector<std::string>& names, const std::string& name) {
  const int limit = std::min(2, static_cast<int>(name.size()) - 1);
  int best = limit + 1;
  std::int32_t found = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int d = osa_distance(name, names[i], 2);
    if (d == 0 || d > limit) continue;
    if (d < best) best = d, found = static_cast<std::int32_t>(i);
  }
  return found;
}

std::string random_name(std::mt19937& rng, std::size_t min, std::size_t max) {
  std::uniform_int_distribution<std::size_t> length(min, max);
  std::uniform_int_distribution<int> letter(0, 2);  // three letters: many names within distance 2
  std::string s(length(rng), 'a');
  for (char& c : s) c = static_cast<char>('a' + letter(rng));
  return s;
}

TEST(TypoIndex, AgreesWithComparingEveryName) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back(random_name(rng, 1, 7));
    // around the length where variants stop
    for (int i = 0; i < 30; ++i) names.push_back(random_name(rng, 30, 36));
    std::vector<std::string_view> views(names.begin(), names.end());
    Typo_index by_length(views, INT64_MAX), by_variants(views, 0), switching(views, 200);
    for (int q = 0; q < 80; ++q) {
      std::string name = q % 2 ? random_name(rng, 1, 8) : random_name(rng, 29, 37);
      const std::int32_t expected = brute_force(names, name);
      EXPECT_EQ(by_length.closest(name), expected) << name;
      EXPECT_EQ(by_variants.closest(name), expected) << name;
      EXPECT_EQ(switching.closest(name), expected) << name;
    }
  }
}

TEST(TypoIndex, TransposedAndEditedNames) {
  std::vector<std::string> names{"expression", "term", "factor", "expr", "terms"};
  std::vector<std::string_view> views(names.begin(), names.end());
  Typo_index index(views, 0);
  EXPECT_EQ(index.closest("exrp"), 3);         // one transposition
  EXPECT_EQ(index.closest("expresion"), 0);    // one deletion
  EXPECT_EQ(index.closest("fcator"), 2);
  EXPECT_EQ(index.closest("trem"), 1);         // term before terms: a tie goes to the first
  EXPECT_EQ(index.closest("ab"), -1);          // distance 2 is not below the length 2
  EXPECT_EQ(index.closest("x"), -1);
}
}  // namespace
