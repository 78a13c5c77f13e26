// A region for objects that die together: a tree needed only while one rule is read, in a
// run that keeps no tree. Reusing the same few pages for every rule keeps them in the
// cache, where a tree for the whole grammar would cost fresh pages all the way.
#pragma once

#include <cstddef>

// zero-filled, 8-byte aligned, never null; valid until the next scratch_release
void* scratch_alloc(std::size_t n);
// Gives back everything scratch_alloc has handed out, zeroed for its next use.
void scratch_release();
