// Checked allocation. Nothing is freed before the process ends, so objects come from a
// bump arena whose pages the system hands out zeroed; only the line buffer is resized on
// the heap. None of these ever returns null to a caller.
#pragma once

#include <cstddef>

// zero-filled, 8-byte aligned
void* checked_alloc(std::size_t n);
// A block of n bytes, n > old_n, holding the first old_n bytes of block (from checked_alloc
// or checked_grow) and zeros after them; grows in place when block is the arena's latest
// allocation, and a large block in a mapping of its own.
void* checked_grow(void* block, std::size_t old_n, std::size_t n);
// heap resizing; resizing to 0 bytes may give null; the contents up to the smaller size are kept
void* checked_resize(void* block, std::size_t n);
