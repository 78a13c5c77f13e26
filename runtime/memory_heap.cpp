// Checked allocation for the sanitizer builds: one heap block per object, so that
// AddressSanitizer puts a redzone around each. The arena packs objects without gaps, where
// an overrun would read or write the next object unnoticed. Same contract: zero-filled,
// never null, nothing given back before the end.
#include <cstdlib>
#include <cstring>

#include "runtime/failure.h"
#include "runtime/memory.h"

void* checked_alloc(std::size_t n) {
  void* p = std::calloc(1, n == 0 ? 1 : n);
  if (!p) out_of_memory();
  return p;
}

void* checked_alloc_hot(std::size_t n) { return checked_alloc(n); }

// Always a new block, so that an access past the old size is caught; the old block stays
// allocated, as in the arena, which never reuses memory.
void* checked_grow(void* block, std::size_t old_n, std::size_t n) {
  void* p = checked_alloc(n);
  if (old_n > 0) std::memcpy(p, block, old_n < n ? old_n : n);
  return p;
}
