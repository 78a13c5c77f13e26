/*
 * Gathers sets of terminals in Term_bits and keeps finished ones in Term_pool under small numbers.
 * Both choose their layout from the terminal count, bit rows while the words are few and touched
 * words or sorted lists beyond, so a Term_bits and the pool it works with must be made for the
 * same count. A caller joins stored sets and other bits into a Term_bits, then hands it to store
 * with one of the inputs, which comes back as the result when nothing was added. Number 0 is the
 * empty set, and a set of one terminal is stored once.
 */
#include "analyze/term_sets.h"

#include <algorithm>

namespace {
using std::size_t;
}  // namespace

// Rounded up to whole words: 64 terminals take one word and 65 take two. 2048 terminals fill the
// 32 words of the dense layout, and 2049 go over to the sparse one.
Term_bits::Term_bits(std::int32_t terminals)
    : words_(static_cast<size_t>(terminals + 63) / 64, 0), small_(words_.size() <= static_cast<size_t>(max_dense_words)) {}

void Term_bits::add(std::int32_t t) {
  std::uint64_t& w = words_[static_cast<size_t>(t) >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(t) & 63);
  if (small_) {
    w |= bit;
    return;
  }
  // A repeated terminal must not raise count_, and a word is listed only while it is still zero,
  // so touched_ names it once and for_each visits its elements once.
  if (w & bit) return;
  if (!w) touched_.push_back(t >> 6);
  w |= bit;
  ++count_;
}

std::int32_t Term_bits::count() const {
  if (!small_) return count_;
  int n = 0;
  for (std::uint64_t w : words_) n += popcount64(w);
  return n;
}

bool Term_bits::empty() const {
  if (!small_) return count_ == 0;
  std::uint64_t any = 0;
  for (std::uint64_t w : words_) any |= w;
  return any == 0;
}

void Term_bits::add_list(const Term_pool& pool, Set_id s) {
  const std::int64_t from = pool.begins_[static_cast<size_t>(s)];
  for (std::int32_t i = 0; i < pool.size(s); ++i) add(pool.lists_[static_cast<size_t>(from + i)]);
}

void Term_bits::add_bits(const Term_bits& a) {
  if (small_) {
    for (size_t i = 0; i < words_.size(); ++i) words_[i] |= a.words_[i];
    return;
  }
  for (std::int32_t i : a.touched_) {
    std::uint64_t& w = words_[static_cast<size_t>(i)];
    // Only the bits not yet held, so that count_ grows by exactly what is new.
    const std::uint64_t fresh = a.words_[static_cast<size_t>(i)] & ~w;
    if (!fresh) continue;
    if (!w) touched_.push_back(i);
    w |= fresh;
    count_ += popcount64(fresh);
  }
}

void Term_bits::add_meet(const Term_bits& a, const Term_bits& b) {
  if (small_) {
    for (size_t i = 0; i < words_.size(); ++i) words_[i] |= a.words_[i] & b.words_[i];
    return;
  }
  // The meet has no bits outside the words of a, so the cost follows a; b is only looked up.
  for (std::int32_t i : a.touched_) {
    std::uint64_t& w = words_[static_cast<size_t>(i)];
    const std::uint64_t fresh = a.words_[static_cast<size_t>(i)] & b.words_[static_cast<size_t>(i)] & ~w;
    if (!fresh) continue;
    if (!w) touched_.push_back(i);
    w |= fresh;
    count_ += popcount64(fresh);
  }
}

void Term_bits::add_meet_list(const Term_pool& pool, Set_id s, const Term_bits& b) {
  const std::int64_t from = pool.begins_[static_cast<size_t>(s)];
  for (std::int32_t i = 0; i < pool.size(s); ++i) {
    const std::int32_t t = pool.lists_[static_cast<size_t>(from + i)];
    if (b.has(t)) add(t);
  }
}

void Term_bits::clear_touched() {
  for (std::int32_t w : touched_) words_[static_cast<size_t>(w)] = 0;
  touched_.clear();
  count_ = 0;
}

std::vector<std::int32_t> Term_bits::elements() const { return first_elements(count()); }

std::vector<std::int32_t> Term_bits::first_elements(std::int32_t n) const {
  Big_vector<std::int32_t> out;
  first_into(out, n);
  return {out.begin(), out.end()};
}

void Term_bits::first_into(Big_vector<std::int32_t>& out, std::int32_t n) const {
  std::int32_t left = n;
  auto take = [&](size_t w) {
    // b & (b - 1) drops the lowest bit set: 10100 in binary gives bit 2, then bit 4.
    for (std::uint64_t b = words_[w]; b && left > 0; b &= b - 1, --left)
      out.push_back(static_cast<std::int32_t>(w) * 64 + __builtin_ctzll(b));
  };
  // few words: in order as they stand; many: only those touched, sorted
  if (small_ || words_.size() <= 4 * touched_.size() + 64) {
    for (size_t w = 0; w < words_.size() && left > 0; ++w) take(w);
    return;
  }
  // touched_ is in the order the words were first used, so a sorted copy is needed. With 1000
  // words and 100 touched, the limit above is 464 and the sort is taken.
  std::vector<std::int32_t> words(touched_);
  std::sort(words.begin(), words.end());
  for (size_t i = 0; i < words.size() && left > 0; ++i) take(static_cast<size_t>(words[i]));
}

Term_pool::Term_pool(std::int32_t terminals)
    : terminals_(terminals), words_((terminals + 63) / 64), dense_(words_ <= max_dense_words) {
  singletons_.assign(static_cast<std::size_t>(terminals), -1);
  sizes_.push_back(0);  // the empty set
  // Twice, as begins_ runs one entry ahead of the sets in the sparse layout: the second 0 is where
  // set 1 will start.
  begins_.push_back(0);
  begins_.push_back(0);
  if (dense_) rows_.assign(static_cast<std::size_t>(words_), 0);
}

Set_id Term_pool::store(const Term_bits& bits, Set_id like) {
  if (dense_) {  // bits holds like when like is given: the same set when no word differs
    if (like >= 0) {
      const std::uint64_t* row_like = row(like);
      std::int32_t i = 0;
      while (i < words_ && row_like[i] == bits.words_[static_cast<size_t>(i)]) ++i;
      if (i == words_) return like;
    }
    return store_row(bits.words_.data());
  }
  if (bits.count_ == 0) return 0;
  // bits holds at least the elements of like, so equal counts mean equal sets. With a like that
  // was not gathered into bits this would return a wrong set.
  if (like >= 0 && size(like) == bits.count_) return like;
  if (bits.count_ == 1) {
    Set_id one = 0;
    bits.for_each([&](std::int32_t t) { one = singleton(t); });
    return one;
  }
  const Set_id id = static_cast<Set_id>(sizes_.size());
  sizes_.push_back(bits.count_);
  // Appended in number order, which the binary search in contains relies on.
  bits.first_into(lists_, bits.count_);
  begins_.push_back(static_cast<std::int64_t>(lists_.size()));
  return id;
}

Set_id Term_pool::store_row(const std::uint64_t* bits) {
  std::int32_t count = 0, last = 0;
  for (std::int32_t i = 0; i < words_; ++i)
    if (bits[i]) count += popcount64(bits[i]), last = i;
  if (count == 0) return 0;
  // With a single bit in all, last is the one word that holds it.
  if (count == 1) return singleton(last * 64 + __builtin_ctzll(bits[last]));
  const Set_id id = static_cast<Set_id>(sizes_.size());
  sizes_.push_back(count);
  rows_.insert(rows_.end(), bits, bits + words_);
  return id;
}

Set_id Term_pool::singleton(std::int32_t t) {
  Set_id& s = singletons_[static_cast<std::size_t>(t)];
  if (s >= 0) return s;
  // The number is the count of sets before this one is added. s refers into singletons_, which the
  // code below does not resize.
  s = static_cast<Set_id>(sizes_.size());
  sizes_.push_back(1);
  if (dense_) {
    rows_.resize(rows_.size() + static_cast<std::size_t>(words_), 0);
    rows_[static_cast<std::size_t>(s) * static_cast<std::size_t>(words_) + (static_cast<std::size_t>(t) >> 6)] =
        std::uint64_t{1} << (static_cast<unsigned>(t) & 63);
  } else {
    lists_.push_back(t);
    begins_.push_back(static_cast<std::int64_t>(lists_.size()));
  }
  return s;
}

bool Term_pool::contains(Set_id s, std::int32_t t) const {
  if (dense_)
    return (rows_[static_cast<std::size_t>(s) * static_cast<std::size_t>(words_) + (static_cast<std::size_t>(t) >> 6)] >>
            (static_cast<unsigned>(t) & 63)) &
           1;
  auto from = lists_.begin() + begins_[static_cast<std::size_t>(s)];
  return std::binary_search(from, from + size(s), t);
}

std::vector<std::int32_t> Term_pool::elements(Set_id s) const {
  std::vector<std::int32_t> out;
  if (dense_) {
    const std::uint64_t* row = rows_.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(words_);
    for (std::int32_t i = 0; i < words_; ++i)
      for (std::uint64_t b = row[i]; b; b &= b - 1) out.push_back(i * 64 + __builtin_ctzll(b));
  } else {
    auto from = lists_.begin() + begins_[static_cast<std::size_t>(s)];
    out.assign(from, from + size(s));
  }
  return out;
}
