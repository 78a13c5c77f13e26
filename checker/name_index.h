// An open-addressing hash index from a name's bytes to a value, for the lookups that run
// once per identifier of the grammar. Keys view bytes that live until the process ends.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

template <class T>
class Name_index {
 public:
  // The value slot for key, and whether it was just made (then it holds T{} and must be
  // filled before the next call).
  T& slot(std::string_view key, bool& fresh) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    std::uint32_t h = hash(key);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.occupied) {
        s.occupied = true;
        s.hash = h;
        s.key = key;
        ++used_;
        last_fresh_ = i;
        fresh = true;
        return s.value;
      }
      if (s.hash == h && s.key.size() == key.size() && same_bytes(s.key.data(), key.data(), key.size())) {
        fresh = false;
        return s.value;
      }
    }
  }

  // Re-points the key of the slot just made at bytes equal to it that last longer.
  void keep_key(std::string_view key) { slots_[last_fresh_].key = key; }

  void clear() {
    slots_.clear();
    used_ = 0;
  }

 private:
  struct Slot {
    std::string_view key;
    std::uint32_t hash = 0;
    bool occupied = false;
    T value{};
  };

  // Eight bytes a step, mixed by multiplication; fixed-size loads only (overlapping at the
  // end), since names are short and a variable-size copy would cost more than the hash.
  static std::uint32_t hash(std::string_view key) {
    const char* p = key.data();
    std::size_t n = key.size();
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ n;
    std::uint64_t w = 0;
    if (n >= 8) {
      for (; n > 8; p += 8, n -= 8) {
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
      }
      std::memcpy(&w, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      w = (std::uint64_t{first} << 32) | last;
    } else if (n > 0) {
      auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
      w = byte(0) << 16 | byte(n >> 1) << 8 | byte(n - 1);
    }
    h = (h ^ w) * 0x94D049BB133111EBu;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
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

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    std::size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
      if (!s.occupied) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].occupied) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::size_t last_fresh_ = 0;
};
