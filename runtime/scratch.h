// A region for objects that die together: a tree needed only while one rule is read, in a
// run that keeps no tree. Reusing the same few pages for every rule keeps them in the
// cache, where a tree for the whole grammar would cost fresh pages all the way.
#pragma once

#include <cstddef>

// zero-filled, 8-byte aligned, never null; valid until the next scratch_release
#if defined(SYNLINT_HEAP_OBJECTS)
void* scratch_alloc(std::size_t n);
#else
namespace scratch_detail {
extern char* next;  // the free bytes run from next to end
extern char* end;
void* alloc_spilling(std::size_t n);  // n aligned
}  // namespace scratch_detail
// Inline: a tree's every node comes from here.
inline void* scratch_alloc(std::size_t n) {
  using namespace scratch_detail;
  n = n == 0 ? 8 : (n + 7) & ~std::size_t{7};
  if (static_cast<std::size_t>(end - next) < n) [[unlikely]]
    return alloc_spilling(n);
  char* p = next;
  next += n;
  return p;
}
#endif
// Gives back everything scratch_alloc has handed out, zeroed for its next use.
void scratch_release();
