// The parts of the analyses with a contract of their own: the edit distance, the UTF-8
// columns and escapes, the components, the terminal sets and the arrays' storage.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "analyze/analyses.h"
#include "analyze/big_alloc.h"
#include "analyze/scc.h"
#include "analyze/term_sets.h"
#include "analyze/utf8.h"

TEST(Osa_distance, Steps) {
  EXPECT_EQ(osa_distance("term", "term", 2), 0);
  EXPECT_EQ(osa_distance("term", "trem", 2), 1);  // one transposition
  EXPECT_EQ(osa_distance("term", "tem", 2), 1);
  EXPECT_EQ(osa_distance("term", "terms", 2), 1);
  EXPECT_EQ(osa_distance("term", "tarn", 2), 2);
  EXPECT_EQ(osa_distance("ca", "abc", 2), 3);  // no edit of a transposed pair: optimal string alignment
  EXPECT_EQ(osa_distance("term", "xxxx", 2), 3);
  EXPECT_EQ(osa_distance("a", "abcd", 2), 3);
  EXPECT_EQ(osa_distance("", "ab", 2), 2);
  EXPECT_EQ(osa_distance("abcdef", "abcdfe", 1), 1);
  // long names cost a band of the table, not all of it
  std::string a(2000000, 'x'), b = a;
  b[1000000] = 'y';
  b.insert(5, "z");
  EXPECT_EQ(osa_distance(a, b, 2), 2);
  EXPECT_EQ(osa_distance(a, b, 1), 2);
}

TEST(Utf8, Columns) {
  EXPECT_EQ(code_point_column("abc", 0), 1);
  EXPECT_EQ(code_point_column("abc", 2), 3);
  EXPECT_EQ(code_point_column("\t\tx", 2), 3);                 // a tab is one character
  EXPECT_EQ(code_point_column("\xC3\xA9t\xC3\xA9 x", 6), 5);  // "été x"
  EXPECT_EQ(code_point_column("\xF0\x9F\x98\x80x", 4), 2);    // four bytes, one character
  EXPECT_EQ(code_point_column("\xFF\xC3x", 3), 4);            // each invalid byte is one
  EXPECT_EQ(code_point_column("\xE2\x82", 2), 3);             // a cut sequence is invalid bytes
  EXPECT_EQ(code_point_column("ab", 9), 3);                    // past the end: the line end
}

TEST(Utf8, Escapes) {
  EXPECT_EQ(valid_utf8("plain"), "plain");
  EXPECT_EQ(valid_utf8("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(valid_utf8("a\xFF"), "a\\xFF");
  EXPECT_EQ(valid_utf8("\xC0\x80"), "\\xC0\\x80");              // overlong
  EXPECT_EQ(valid_utf8("\xED\xA0\x80"), "\\xED\\xA0\\x80");    // a surrogate
  EXPECT_EQ(valid_utf8("\xF4\x90\x80\x80"), "\\xF4\\x90\\x80\\x80");  // past U+10FFFF
  EXPECT_EQ(valid_utf8(std::string_view("\0", 1)), std::string("\0", 1));
}

TEST(Components, DependenciesFirst) {
  // 0 -> 1 -> 2 -> 1, 3 alone, 4 -> 4
  Graph g = make_graph(5, {{0, 1}, {1, 2}, {2, 1}, {4, 4}});
  Components c = strong_components(g);
  EXPECT_EQ(c.count, 4);
  EXPECT_EQ(c.of[1], c.of[2]);
  EXPECT_LT(c.of[1], c.of[0]);
  EXPECT_NE(c.of[3], c.of[4]);
}

TEST(Components, LongChainNeedsNoStack) {
  const std::int32_t n = 1000000;
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  for (std::int32_t i = 0; i + 1 < n; ++i) edges.emplace_back(i, i + 1);
  edges.emplace_back(n - 1, 0);
  Components c = strong_components(make_graph(n, edges));
  EXPECT_EQ(c.count, 1);
}

TEST(Components, ReversedKeepsSourceOrder) {
  // 2 -> 0, 0 -> 1, 0 -> 1 (twice), 1 -> 0
  const Graph r = reversed(make_graph(3, {{2, 0}, {0, 1}, {0, 1}, {1, 0}}));
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(std::vector<std::int32_t>(r.adj.begin() + r.start[0], r.adj.begin() + r.start[1]),
            (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(std::vector<std::int32_t>(r.adj.begin() + r.start[1], r.adj.begin() + r.start[2]),
            (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(r.start[3] - r.start[2], 0);
}

// Blocks given back are cut up, joined and handed out again: arrays alive at one time must
// never share a byte, and an array that grows in place keeps what it holds.
TEST(Big_arrays, LiveArraysNeverOverlap) {
  using Array = Big_vector<std::uint32_t>;
  std::vector<std::unique_ptr<Array>> live;
  std::uint32_t next = 1;
  auto make = [&](std::size_t n) {
    live.push_back(std::make_unique<Array>(n, next++));
  };
  auto check = [&] {
    for (const auto& a : live)
      for (std::uint32_t v : *a) ASSERT_EQ(v, (*a)[0]);
    for (std::size_t i = 0; i < live.size(); ++i)
      for (std::size_t j = i + 1; j < live.size(); ++j) {
        const std::uint32_t *a = live[i]->data(), *b = live[j]->data();
        const bool apart = std::less<>()(a + live[i]->size(), b + 1) || std::less<>()(b + live[j]->size(), a + 1);
        ASSERT_TRUE(apart || live[i]->empty() || live[j]->empty());
      }
  };
  for (std::size_t n : {300000u, 40000u, 2000000u, 70000u, 1200000u}) make(n);
  check();
  live.erase(live.begin() + 2);  // the largest goes back, then small ones come out of it
  live.erase(live.begin());
  for (std::size_t n : {100000u, 500000u, 30000u, 900000u, 2500000u}) make(n);
  check();
  live.clear();  // all back, joined where they stand side by side
  for (std::size_t n : {3000000u, 20000u, 1500000u}) make(n);
  check();

  Grown_array<std::uint64_t> grown;
  for (std::size_t n = 1; n <= (std::size_t{1} << 22); n *= 2) {
    const std::size_t old = grown.size();
    grown.resize(n);
    for (std::size_t i = old; i < n; ++i) grown[i] = i * 7;
  }
  for (std::size_t i = 0; i < grown.size(); i += 4097) ASSERT_EQ(grown[i], i * 7);
}

TEST(Term_sets, StoreSharesWhatAddsNothing) {
  for (std::int32_t terminals : {5, 5000}) {  // dense rows and sorted lists
    Term_pool pool(terminals);
    Term_bits bits(terminals);
    bits.add(3);
    bits.add(1);
    bits.add(3);
    EXPECT_EQ(bits.count(), 2);
    Set_id a = pool.store(bits, -1);
    EXPECT_EQ(pool.elements(a), (std::vector<std::int32_t>{1, 3}));
    bits.clear();
    bits.add(1);
    bits.add_set(pool, a);
    EXPECT_EQ(pool.store(bits, a), a);
    bits.add(4);
    Set_id b = pool.store(bits, a);
    EXPECT_NE(b, a);
    EXPECT_TRUE(pool.contains(b, 4));
    EXPECT_FALSE(pool.contains(a, 4));
    bits.clear();
    EXPECT_EQ(pool.store(bits, -1), 0);
    bits.add(2);
    EXPECT_EQ(pool.store(bits, -1), pool.singleton(2));
  }
}
