// The table of texts the lexer has taken from the grammar: every name and literal once, by
// its bytes. A name's entry also holds its identifier, so that the lexer's lookup, which
// makes sym_text, is the only hash lookup a name costs; add_id reads the entry.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "checker/ids.h"
#include "runtime/failure.h"
#include "runtime/memory.h"
#include "runtime/strings.h"

class Text_table {
 public:
  // The entry for these bytes, made on the first request. The bytes looked up need not
  // last: a new entry holds a copy right after itself.
  Text_entry* intern(std::string_view key) { return lookup<false>(key.data(), key.size()); }
  // The same for bytes followed by at least sixteen readable ones (a line's, with its
  // padding): a short key is then read in one load. Inline: the lexer asks once for every
  // name and literal of the grammar.
  [[gnu::always_inline]] Text_entry* intern_padded(const char* p, std::size_t n) { return lookup<true>(p, n); }

  // Gives the slots back, entries and texts staying: for a run that enters no more names,
  // since one entered again afterwards would get an entry of its own.
  void release() {
    if (from_heap(size_)) std::free(slots_);
    first_[0] = first_[1] = Slot{};
    slots_ = first_;
    size_ = 2;
    used_ = 0;
    shift_ = 31;
  }

  // every entry's identifier back to none
  void forget_ids() {
    for (std::size_t k = 0; k < size_; ++k)
      if (slots_[k].entry) slots_[k].entry->id = nullptr;
  }

 private:
  struct Slot {
    // The high half of the hash: its top bits are the slot's number, so that growing needs
    // no hash again, and most mismatches cost no visit to the entry.
    std::uint32_t tag = 0;
    Text_entry* entry = nullptr;
  };

  // A key of sixteen bytes or less as two words, zero past its end; an entry keeps its
  // short text the same way, so that two loads compare it.
  struct Short_key {
    std::uint64_t lo, hi;
  };
  static constexpr std::size_t short_size = 16;

  template <bool Padded>
  [[gnu::always_inline]] static Short_key short_key(const char* p, std::size_t n) {
#if defined(__SSE2__)
    if constexpr (Padded) {
      // sixteen ones then sixteen zeros: the sixteen bytes from 16 - n on keep the first n
      alignas(32) static constexpr unsigned char prefix_masks[2 * short_size] = {
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix_masks + short_size - n)));
      return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)),
              static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)))};
    }
#endif
    char bytes[short_size] = {};
    if (n > 0) std::memcpy(bytes, p, n);
    return {load8(bytes), load8(bytes + 8)};
  }

  template <bool Padded>
  [[gnu::always_inline]] Text_entry* lookup(const char* p, std::size_t n) {
    std::size_t mask = size_ - 1;  // fill keeps a slot free
    if (n <= short_size) [[likely]] {
      Short_key k = short_key<Padded>(p, n);
      auto tag = static_cast<std::uint32_t>(mix(k.lo, k.hi ^ n) >> 32);
      for (std::size_t i = tag >> shift_;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.entry) [[unlikely]]
          return fill(s, tag, p, n);
        const char* b = reinterpret_cast<const char*>(s.entry + 1);  // where fill puts the bytes
        if (s.tag == tag && static_cast<std::size_t>(s.entry->object.length) == n && load8(b) == k.lo &&
            load8(b + 8) == k.hi) [[likely]]
          return s.entry;
      }
    }
    return lookup_long(p, n);
  }

  // Out of line: a long key is rare, and its registers would be saved for every short one.
  [[gnu::noinline]] Text_entry* lookup_long(const char* p, std::size_t n) {
    std::size_t mask = size_ - 1;
    if (n <= 2 * short_size) {  // the most of them: four words, the last two overlapping the first
      std::uint64_t a0 = load8(p), a1 = load8(p + 8), b0 = load8(p + n - 16), b1 = load8(p + n - 8);
      auto tag = static_cast<std::uint32_t>(mix(b0 ^ mix(a0 ^ n, a1), b1 ^ long_seed) >> 32);  // long_hash's steps
      for (std::size_t i = tag >> shift_;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.entry) return fill(s, tag, p, n);
        const char* b = reinterpret_cast<const char*>(s.entry + 1);
        if (s.tag == tag && static_cast<std::size_t>(s.entry->object.length) == n && load8(b) == a0 &&
            load8(b + 8) == a1 && load8(b + n - 16) == b0 && load8(b + n - 8) == b1)
          return s.entry;
      }
    }
    auto tag = static_cast<std::uint32_t>(long_hash(p, n) >> 32);
    for (std::size_t i = tag >> shift_;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.entry) return fill(s, tag, p, n);
      if (s.tag == tag && static_cast<std::size_t>(s.entry->object.length) == n &&
          same_bytes(s.entry->object.bytes, p, n))
        return s.entry;
    }
  }

  // a short text's bytes are followed by zeros up to sixteen, from the zeroed allocation
  [[gnu::noinline]] Text_entry* fill(Slot& s, std::uint32_t tag, const char* p, std::size_t n) {
    auto* e = static_cast<Text_entry*>(checked_alloc_hot(sizeof(Text_entry) + (n < short_size ? short_size : n)));
    char* bytes = reinterpret_cast<char*>(e + 1);
    if (n > 0) std::memcpy(bytes, p, n);
    e->object = {0, static_cast<std::int32_t>(n), bytes};
    e->id = nullptr;
    s.tag = tag;
    s.entry = e;
    // Half full while the table fits in the caches; three quarters beyond, where each name
    // has few bytes of the file to pay for its slots and a probe costs a miss either way.
    if (++used_ * 2 >= size_ && (!from_heap(size_) || used_ * 4 >= size_ * 3)) grow();
    return e;
  }

  // Two words multiplied into 128 bits and folded: a strong mix in a few instructions.
  static std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    Wide m = static_cast<Wide>(a ^ 0xA0761D6478BD642Fu) * (b ^ 0xE7037ED1A0B428DBu);
    return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
  }

  // Sixteen bytes a step for a key longer than that, with fixed-size loads only
  // (overlapping at the end).
  static std::uint64_t long_hash(const char* p, std::size_t n) {
    const char* end = p + n;
    std::uint64_t seed = n;
    for (; end - p > 16; p += 16) seed = mix(load8(p) ^ seed, load8(p + 8));
    return mix(load8(end - 16) ^ seed, load8(end - 8) ^ long_seed);
  }
  static constexpr std::uint64_t long_seed = 0x8EBC6AF09C88C6E3u;

  // fixed-size loads again, overlapping at the end: a call of memcmp costs more than a short name
  static bool same_bytes(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8)
        if (load8(a + i) != load8(b + i)) return false;
      return load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  static std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint32_t load4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }

  // Seldom more than one probe a lookup, see fill; made at the first use of the table, so
  // that a run that reads no name makes none, and at once as large as the arena makes one:
  // a small grammar touches only the pages its names land in, and a large one skips the
  // rehashing of every smaller size. The slots come zeroed (empty) without a memset (see
  // from_heap); like every text, the table lives until the process ends.
  [[gnu::noinline]] void grow() {
    Slot* old = slots_;
    std::size_t old_size = size_;
    size_ = old == first_ ? arena_slots : old_size * 2;
    if (from_heap(size_)) {
      slots_ = static_cast<Slot*>(std::calloc(size_, sizeof(Slot)));
      if (!slots_) out_of_memory();
    } else {
      slots_ = static_cast<Slot*>(checked_alloc(size_ * sizeof(Slot)));
    }
    if (size_ > std::size_t{1} << 31) out_of_memory();  // the tag numbers the slots
    shift_ = 32;
    for (std::size_t s = size_; s > 1; s >>= 1) --shift_;
    std::size_t mask = size_ - 1;
    for (std::size_t k = 0; k < old_size; ++k) {
      const Slot& s = old[k];
      if (!s.entry) continue;
      std::size_t i = s.tag >> shift_;
      while (slots_[i].entry) i = (i + 1) & mask;
      slots_[i] = s;
    }
    if (from_heap(old_size)) std::free(old);
  }

  // A table of up to 8192 slots comes zeroed from the arena, where it stays behind once
  // outgrown (128 KB); a larger one from calloc, which maps it from the system already
  // zeroed and gives it back when it is outgrown.
  static constexpr std::size_t arena_slots = 8192;
  static bool from_heap(std::size_t size) { return size > arena_slots; }

  Slot first_[2] = {};  // the table before its first entry: no allocation for a run without names
  Slot* slots_ = first_;
  std::size_t size_ = 2;
  std::size_t used_ = 0;
  int shift_ = 31;
};

// the lexer's texts, for the checker's own files; ids.cpp holds it
extern Text_table texts;
