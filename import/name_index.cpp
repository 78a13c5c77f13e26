// Open addressing with linear probing, at most half full; the stored hash spares most
// comparisons of the names themselves.
#include "import/name_index.h"

#include <cstring>
#include <functional>

std::uint32_t Name_index::hash(std::string_view s) { return static_cast<std::uint32_t>(std::hash<std::string_view>{}(s)); }

void Name_index::prefetch_slot(std::uint32_t hash) const {
  // The mask can replace a modulo because the slot count is a power of two: 64 at first, then
  // doubled.
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void Name_index::prefetch_name(std::uint32_t hash) const {
  if (slots_.empty()) return;
  const Slot& s = slots_[hash & (slots_.size() - 1)];
  if (s.id != none) __builtin_prefetch(bytes_.data() + s.offset);
}

std::string_view Name_index::at(std::uint64_t offset) const {
  std::uint32_t length;
  // Names of any length leave the next length unaligned, so it is copied out, not read through a
  // pointer.
  std::memcpy(&length, bytes_.data() + offset, sizeof length);
  return std::string_view(bytes_.data() + offset + sizeof length, length);
}

std::size_t Name_index::probe(std::string_view name, std::uint32_t hash) const {
  // Needs slots_ non-empty, or the mask wraps; the loop ends because insert keeps at least half
  // the slots empty.
  std::size_t mask = slots_.size() - 1;
  for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
    const Slot& s = slots_[k];
    if (s.id == none || (s.hash == hash && at(s.offset) == name)) return k;
  }
}

std::uint32_t Name_index::find(std::string_view name, std::uint32_t hash) const {
  if (slots_.empty()) return none;
  return slots_[probe(name, hash)].id;
}

std::pair<std::uint32_t, bool> Name_index::insert(std::string_view name, std::uint32_t hash) {
  // Counts the coming name too: the 33rd gives 2 * 33 = 66 > 64. Growing comes first because it
  // replaces the slots that s refers into.
  if (2 * (offsets_.size() + 1) > slots_.size()) grow();
  Slot& s = slots_[probe(name, hash)];
  if (s.id != none) return {s.id, false};
  auto length = static_cast<std::uint32_t>(name.size());
  // Offset and id are taken before the appends, so the id is the index that push_back then fills.
  s = {bytes_.size(), hash, size()};
  offsets_.push_back(s.offset);
  bytes_.append(reinterpret_cast<const char*>(&length), sizeof length);
  bytes_.append(name);
  return {s.id, true};
}

void Name_index::grow() {
  std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size(), Slot{0, 0, none});
  old.swap(slots_);
  std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.id == none) continue;
    std::size_t k = s.hash & mask;
    while (slots_[k].id != none) k = (k + 1) & mask;
    slots_[k] = s;
  }
}
