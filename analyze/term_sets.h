// Sets of terminals for FIRST and FOLLOW. Terminals are numbered in the order of their
// texts' bytes, "$" last, so a set's elements in number order are in the order printed.
// A set is stored once and named by its number: rules that add nothing to what they
// inherit share their input's set, so a chain of rules holds one set, not one per rule.
#pragma once

#include <cstdint>
#include <vector>

#include "analyze/big_alloc.h"

using Set_id = std::int32_t;  // 0 is the empty set

// Up to this many words a set is a row of bits: a union is a few word operations.
inline constexpr std::int32_t max_dense_words = 32;

inline int popcount64(std::uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
#endif
}

class Term_pool;

// A set being gathered: one bit per terminal. While the terminals are few (the pool's
// rows are dense), every operation is a pass over the few words; beyond, it keeps the
// words it touched and its count, so that it is cleared in time proportional to what it
// holds.
class Term_bits {
 public:
  explicit Term_bits(std::int32_t terminals);
  void add(std::int32_t t);
  inline void add_set(const Term_pool& pool, Set_id s);
  bool has(std::int32_t t) const {
    return (words_[static_cast<std::size_t>(t) >> 6] >> (static_cast<unsigned>(t) & 63)) & 1;
  }
  std::int32_t count() const;
  bool empty() const;
  // this |= a, this |= a & b, and this |= set s & b: a word at a time
  void add_bits(const Term_bits& a);
  void add_meet(const Term_bits& a, const Term_bits& b);
  inline void add_meet_set(const Term_pool& pool, Set_id s, const Term_bits& b);
  void clear() {
    if (small_)
      for (std::uint64_t& w : words_) w = 0;
    else
      clear_touched();
  }
  // the first n elements in number order
  std::vector<std::int32_t> first_elements(std::int32_t n) const;
  // the same, appended to out
  void first_into(Big_vector<std::int32_t>& out, std::int32_t n) const;
  // the elements, in number order
  std::vector<std::int32_t> elements() const;
  template <class F>
  void for_each(F f) const {
    if (small_) {
      for (std::size_t w = 0; w < words_.size(); ++w)
        for (std::uint64_t b = words_[w]; b; b &= b - 1) f(static_cast<std::int32_t>(w) * 64 + __builtin_ctzll(b));
      return;
    }
    for (std::int32_t w : touched_)
      for (std::uint64_t b = words_[static_cast<std::size_t>(w)]; b; b &= b - 1)
        f(w * 64 + __builtin_ctzll(b));
  }

 private:
  friend class Term_pool;
  std::vector<std::uint64_t> words_;
  void clear_touched();
  void add_list(const Term_pool& pool, Set_id s);
  void add_meet_list(const Term_pool& pool, Set_id s, const Term_bits& b);
  std::vector<std::int32_t> touched_;  // the words that are not zero, unless small_
  std::int32_t count_ = 0;             // unless small_
  bool small_;
};

// The stored sets: dense bit rows while the terminals are few, sorted lists beyond.
class Term_pool {
 public:
  explicit Term_pool(std::int32_t terminals);
  std::int32_t terminals() const { return terminals_; }
  // Stores bits as a set; like is an input it was gathered from: when bits holds no more
  // than like, like itself is the result.
  Set_id store(const Term_bits& bits, Set_id like);
  Set_id singleton(std::int32_t t);
  std::int32_t size(Set_id s) const { return sizes_[static_cast<std::size_t>(s)]; }
  bool dense() const { return dense_; }
  std::int32_t stored() const { return static_cast<std::int32_t>(sizes_.size()); }
  const std::uint64_t* row(Set_id s) const {
    return rows_.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(words_);
  }
  bool contains(Set_id s, std::int32_t t) const;
  std::vector<std::int32_t> elements(Set_id s) const;

 private:
  friend class Term_bits;
  Set_id store_row(const std::uint64_t* bits);
  std::int32_t terminals_, words_;
  bool dense_;
  Big_vector<std::uint64_t> rows_;  // dense: words_ words a set
  Big_vector<std::int32_t> lists_;  // sparse: the elements of set s from begins_[s]
  Big_vector<std::int64_t> begins_;
  Big_vector<std::int32_t> sizes_;
  Big_vector<Set_id> singletons_;
};

// While the terminals are few a set is a row of words: inline, as they are the inner loops
// of FIRST, FOLLOW and the conflict checks.
inline void Term_bits::add_set(const Term_pool& pool, Set_id s) {
  if (s == 0) return;
  if (!small_) return add_list(pool, s);
  const std::uint64_t* row = pool.row(s);
  for (std::size_t i = 0; i < words_.size(); ++i) words_[i] |= row[i];
}

inline void Term_bits::add_meet_set(const Term_pool& pool, Set_id s, const Term_bits& b) {
  if (s == 0) return;
  if (!small_) return add_meet_list(pool, s, b);
  const std::uint64_t* row = pool.row(s);
  for (std::size_t i = 0; i < words_.size(); ++i) words_[i] |= row[i] & b.words_[i];
}
