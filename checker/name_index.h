// The table of texts the lexer has taken from the grammar: every name and literal once, by
// its bytes. A name's entry also holds its identifier, so that the lexer's lookup, which
// makes sym_text, is the only hash lookup a name costs; add_id reads the entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/memory.h"
#include "runtime/strings.h"

struct Id_record;

// The string object of an interned text, with its identifier (null until add_id) beside it.
struct Text_entry {
  String_object object;
  Id_record* id;

  String text() const { return String(&object); }
};

class Text_table {
 public:
  // The entry for these bytes, made on the first request. The bytes looked up need not
  // last: a new entry holds a copy right after itself.
  Text_entry* intern(std::string_view key) {
    if (used_ * 2 >= slots_.size()) grow();
    std::uint64_t h = hash(key);
    auto tag = static_cast<std::uint32_t>(h);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h >> shift_);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.entry) {
        s.tag = tag;
        s.entry = make_entry(key);
        ++used_;
        return s.entry;
      }
      if (s.tag == tag && static_cast<std::size_t>(s.entry->object.length) == key.size() &&
          same_bytes(s.entry->object.bytes, key.data(), key.size()))
        return s.entry;
    }
  }

  // every entry's identifier back to none
  void forget_ids() {
    for (Slot& s : slots_)
      if (s.entry) s.entry->id = nullptr;
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;  // low half of the hash: most mismatches cost no visit to the entry
    Text_entry* entry = nullptr;
  };

  static Text_entry* make_entry(std::string_view key) {
    auto* e = static_cast<Text_entry*>(checked_alloc(sizeof(Text_entry) + key.size()));
    char* bytes = reinterpret_cast<char*>(e + 1);
    if (!key.empty()) std::memcpy(bytes, key.data(), key.size());
    e->object = {0, static_cast<std::int32_t>(key.size()), bytes};
    e->id = nullptr;
    return e;
  }

  // Eight bytes a step, mixed by multiplication; fixed-size loads only (overlapping at the
  // end), since names are short and a variable-size copy would cost more than the hash. The
  // slot comes from the high bits, which every input bit reaches.
  static std::uint64_t hash(std::string_view key) {
    const char* p = key.data();
    std::size_t n = key.size();
    std::uint64_t h = 0x9E3779B97F4A7C15u * (n + 1);
    if (n >= 8) {
      for (; n > 8; p += 8, n -= 8) h = (h ^ load8(p)) * 0xBF58476D1CE4E5B9u;
      h ^= load8(p + n - 8);
    } else if (n >= 4) {
      h ^= (std::uint64_t{load4(p)} << 32) | load4(p + n - 4);
    } else if (n > 0) {
      auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
      h ^= byte(0) << 16 | byte(n >> 1) << 8 | byte(n - 1);
    }
    h *= 0x94D049BB133111EBu;
    return h ^ (h >> 29);
  }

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

  // at most half full, so that a lookup seldom probes more than one slot
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    std::size_t size = old.empty() ? 1024 : old.size() * 2;
    slots_.assign(size, Slot{});
    shift_ = 64;
    for (std::size_t s = size; s > 1; s >>= 1) --shift_;
    std::size_t mask = size - 1;
    for (const Slot& s : old) {
      if (!s.entry) continue;
      std::size_t i = static_cast<std::size_t>(hash(s.entry->text().view()) >> shift_);
      while (slots_[i].entry) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  int shift_ = 64;
};
