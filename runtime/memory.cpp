// A bump arena on anonymous mappings: pages come zeroed from the system and cost memory
// only once touched, so a new object needs neither a memset nor a free list.
#include "runtime/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/failure.h"

namespace {
constexpr std::size_t chunk_size = std::size_t{64} << 20;
constexpr std::size_t alignment = 8;

// The first objects come from the program's own zeroed storage, which costs neither a
// system call nor a page it does not touch: a small grammar needs no mapping at all, and
// no huge page to be zeroed at start-up.
constexpr std::size_t first_chunk_size = std::size_t{256} << 10;
alignas(16) char first_chunk[first_chunk_size];
}  // namespace

namespace memory_detail {
char* chunk_next = first_chunk;
char* chunk_end = first_chunk + first_chunk_size;
char* latest = nullptr;
}  // namespace memory_detail
using memory_detail::chunk_end;
using memory_detail::chunk_next;
using memory_detail::latest;

namespace {
std::size_t aligned(std::size_t n) { return (n + alignment - 1) & ~(alignment - 1); }

// a fresh chunk of at least at_least bytes between next and end
void new_chunk(char*& next, char*& end, std::size_t at_least) {
  std::size_t size = at_least > chunk_size ? aligned(at_least) : chunk_size;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) out_of_memory();
  madvise(p, size, MADV_HUGEPAGE);  // fewer page faults; where refused, nothing is lost
  next = static_cast<char*>(p);
  end = next + size;
}

// the region of checked_alloc_hot, from its own zeroed storage first as the arena's
constexpr std::size_t first_hot_chunk_size = std::size_t{64} << 10;
alignas(16) char first_hot_chunk[first_hot_chunk_size];
char* hot_next = first_hot_chunk;
char* hot_end = first_hot_chunk + first_hot_chunk_size;
}  // namespace

void* checked_alloc_hot(std::size_t n) {
  n = aligned(n == 0 ? 1 : n);
  if (static_cast<std::size_t>(hot_end - hot_next) < n) new_chunk(hot_next, hot_end, n);
  char* p = hot_next;
  hot_next += n;
  return p;
}

void* memory_detail::alloc_in_new_chunk(std::size_t n) {
  new_chunk(chunk_next, chunk_end, n);
  latest = chunk_next;
  chunk_next += n;
  return latest;
}

namespace {
// A block that grows past this gets a mapping of its own, resized by the system: growing
// by copying in the arena would leave every outgrown copy behind, twice the final size in
// all, and the copying itself touches every page again.
constexpr std::size_t own_mapping_size = std::size_t{1} << 20;

// The blocks with a mapping of their own, so that growing one can tell it from an arena
// block; few arrays grow that large, and one that finds the list full grows in the arena.
struct Mapping {
  void* block;
  std::size_t size;
};
Mapping mappings[64];
std::size_t mapping_count = 0;

void* grow_mapping(void* block, std::size_t old_n, std::size_t n) {
  n = (n + 4095) & ~std::size_t{4095};
  for (std::size_t k = 0; k < mapping_count; ++k) {
    Mapping& m = mappings[k];
    if (m.block != block) continue;
    if (n <= m.size) return block;
    void* p = mremap(block, m.size, n, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) out_of_memory();
    m = {p, n};
    return p;
  }
  if (mapping_count == sizeof mappings / sizeof mappings[0]) return nullptr;
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) out_of_memory();
  if (old_n > 0) std::memcpy(p, block, old_n);
  mappings[mapping_count++] = {p, n};
  return p;
}
}  // namespace

void* checked_grow(void* block, std::size_t old_n, std::size_t n) {
  if (n >= own_mapping_size && n > old_n)
    if (void* p = grow_mapping(block, old_n, n)) return p;
  if (block && block == latest && static_cast<std::size_t>(chunk_end - latest) >= aligned(n)) {
    chunk_next = latest + aligned(n);
    return block;
  }
  void* p = checked_alloc(n);
  if (old_n > 0) std::memcpy(p, block, old_n < n ? old_n : n);
  return p;
}
