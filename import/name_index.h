// Names to dense numbers, in the order they were first seen. A large grammar has hundreds of
// thousands of names and a lookup for every reference: the slots are one flat array holding
// each name's hash and place, the names' bytes one buffer, so a lookup touches two cache
// lines where a node-based map touches three or four scattered over the whole heap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Name_index {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;
  static std::uint32_t hash(std::string_view name);
  // the number of name, or none
  std::uint32_t find(std::string_view name) const { return find(name, hash(name)); }
  std::uint32_t find(std::string_view name, std::uint32_t hash) const;
  // the number of name, and whether it is new (then it is size() - 1)
  std::pair<std::uint32_t, bool> insert(std::string_view name) { return insert(name, hash(name)); }
  std::pair<std::uint32_t, bool> insert(std::string_view name, std::uint32_t hash);
  // The two steps of a lookup asked of the memory ahead, for a caller with many names at
  // hand (a large grammar's table is far beyond the caches): the slot where the search for
  // a name of this hash begins, then, once that has come, the name that the slot holds.
  void prefetch_slot(std::uint32_t hash) const;
  void prefetch_name(std::uint32_t hash) const;
  bool contains(std::string_view name) const { return find(name) != none; }
  bool contains(std::string_view name, std::uint32_t hash) const { return find(name, hash) != none; }
  std::string_view name(std::uint32_t id) const { return at(offsets_[id]); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(offsets_.size()); }

 private:
  struct Slot {
    std::uint64_t offset;    // of the name in bytes_
    std::uint32_t hash, id;  // id none: empty
  };
  // each name is stored after its length, so that comparing it reads one place
  std::string_view at(std::uint64_t offset) const;
  // the slot of name, or the empty one where it goes
  std::size_t probe(std::string_view name, std::uint32_t hash) const;
  void grow();

  std::vector<Slot> slots_;
  std::vector<std::uint64_t> offsets_;  // by id
  std::string bytes_;
};
