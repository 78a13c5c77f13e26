// Checked allocation. Nothing is freed before the process ends, so objects come from a
// bump arena whose pages the system hands out zeroed; only the line buffer is resized on
// the heap. None of these ever returns null to a caller.
#pragma once

#include <cstddef>

// zero-filled, 8-byte aligned
#if defined(SYNLINT_HEAP_OBJECTS)
void* checked_alloc(std::size_t n);
#else
namespace memory_detail {
extern char* chunk_next;  // the arena's free bytes run from chunk_next to chunk_end
extern char* chunk_end;
extern char* latest;      // the last block handed out, which may still grow in place
void* alloc_in_new_chunk(std::size_t n);  // n aligned
}  // namespace memory_detail
// Inline: the parse makes a node for every few bytes of the grammar.
inline void* checked_alloc(std::size_t n) {
  using namespace memory_detail;
  n = n == 0 ? 8 : (n + 7) & ~std::size_t{7};
  if (static_cast<std::size_t>(chunk_end - chunk_next) < n) [[unlikely]]
    return alloc_in_new_chunk(n);
  latest = chunk_next;
  chunk_next += n;
  return latest;
}
#endif
// zero-filled, 8-byte aligned, from a region of their own: for the small objects that the
// rest points at from everywhere (a grammar's names), which then share few cache lines
void* checked_alloc_hot(std::size_t n);
// A block of n bytes, n > old_n, holding the first old_n bytes of block (from checked_alloc
// or checked_grow) and zeros after them; grows in place when block is the arena's latest
// allocation, and a large block in a mapping of its own.
void* checked_grow(void* block, std::size_t old_n, std::size_t n);
// heap resizing; resizing to 0 bytes may give null; the contents up to the smaller size are kept
void* checked_resize(void* block, std::size_t n);
