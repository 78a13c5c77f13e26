// Checked allocation. Nothing is freed before the process ends, so immutable objects
// come from a bump arena; blocks that grow (array storage, the line buffer) are resized
// on the heap. Neither ever returns null to a caller.
#pragma once

#include <cstddef>

// zero-filled, aligned for any object of the runtime
void* checked_alloc(std::size_t n);
// resizing to 0 bytes may give null; the contents up to the smaller size are kept
void* checked_resize(void* block, std::size_t n);
