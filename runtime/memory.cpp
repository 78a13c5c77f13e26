// A bump arena for objects that live until the process ends, and checked heap resizing
// for the few blocks that grow.
#include "runtime/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/failure.h"

namespace {
constexpr std::size_t chunk_size = std::size_t{1} << 20;
constexpr std::size_t large_object = chunk_size / 4;  // past this an object gets its own block
constexpr std::size_t alignment = alignof(std::max_align_t);

char* chunk_next = nullptr;
char* chunk_end = nullptr;

void* heap_zeroed(std::size_t n) {
  void* p = std::calloc(1, n);
  if (!p) out_of_memory();
  return p;
}
}  // namespace

void* checked_alloc(std::size_t n) {
  if (n == 0) n = 1;
  n = (n + alignment - 1) & ~(alignment - 1);
  if (n >= large_object) return heap_zeroed(n);
  if (static_cast<std::size_t>(chunk_end - chunk_next) < n) {
    // calloc: fresh pages come zeroed from the system, so no per-object memset
    chunk_next = static_cast<char*>(heap_zeroed(chunk_size));
    chunk_end = chunk_next + chunk_size;
  }
  void* p = chunk_next;
  chunk_next += n;
  return p;
}

void* checked_resize(void* block, std::size_t n) {
  if (n == 0) {
    std::free(block);
    return nullptr;
  }
  void* p = std::realloc(block, n);
  if (!p) out_of_memory();
  return p;
}
