// Heap resizing for the blocks that grow and may be given back (the line buffer, the lines
// of a file), whichever allocator serves the objects.
#include <cstdlib>

#include "runtime/failure.h"
#include "runtime/memory.h"

void* checked_resize(void* block, std::size_t n) {
  if (n == 0) {
    std::free(block);
    return nullptr;
  }
  void* p = std::realloc(block, n);
  if (!p) out_of_memory();
  return p;
}
