#include "runtime/scratch.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/failure.h"

#if defined(SYNLINT_HEAP_OBJECTS)
// Sanitizer builds: a heap block per object, freed on release, so that AddressSanitizer
// reports any object used after its region was given back.
namespace {
std::vector<void*> blocks;
}

void* scratch_alloc(std::size_t n) {
  void* p = std::calloc(1, n == 0 ? 1 : n);
  if (!p) out_of_memory();
  blocks.push_back(p);
  return p;
}

void scratch_release() {
  for (void* p : blocks) std::free(p);
  blocks.clear();
}
#else
#include <sys/mman.h>

namespace {
// A rule's tree takes a few kilobytes; a larger one spills into mappings of its own,
// which the release gives back to the system.
constexpr std::size_t base_size = std::size_t{256} << 10;
constexpr std::size_t spill_size = std::size_t{16} << 20;
alignas(16) char base[base_size];
char* base_high = base;  // how far the base has been used since the last release

struct Spill {
  void* block;
  std::size_t size;
};
std::vector<Spill> spills;
}  // namespace

namespace scratch_detail {
char* next = base;
char* end = base + base_size;
}  // namespace scratch_detail
using scratch_detail::end;
using scratch_detail::next;

void* scratch_detail::alloc_spilling(std::size_t n) {
  if (spills.empty()) base_high = next;
  std::size_t size = n > spill_size ? n : spill_size;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) out_of_memory();
  spills.push_back({p, size});
  next = static_cast<char*>(p) + n;
  end = static_cast<char*>(p) + size;
  return p;
}

void scratch_release() {
  if (spills.empty()) base_high = next;
  std::memset(base, 0, static_cast<std::size_t>(base_high - base));
  for (const Spill& s : spills) munmap(s.block, s.size);
  spills.clear();
  next = base_high = base;
  end = base + base_size;
}
#endif
