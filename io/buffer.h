// The buffer module: a growable run of bytes that gathers a line before it becomes a string.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/strings.h"

struct Buffer {
  std::int32_t capacity;  // bytes allocated; never shrinks
  std::int32_t size;      // bytes in use
  char* bytes;
};

// makes the buffer (capacity 1) when it does not exist yet
void Clear(Buffer** b);
void Append(Buffer* b, String s);
std::int32_t Size(const Buffer* b);
String ToString(const Buffer* b);

void buffer_grow(Buffer* b, std::int64_t needed);

// n bytes at the end, with the same growth rule as Append.
inline void append_bytes(Buffer* b, const char* bytes, std::int32_t n) {
  if (n == 0) return;
  std::int64_t needed = std::int64_t{b->size} + n;
  if (needed > b->capacity) buffer_grow(b, needed);
  std::memcpy(b->bytes + b->size, bytes, static_cast<std::size_t>(n));
  b->size += n;
}

// One byte, the line reader's per-byte step: the same growth rule as Append.
inline void append_byte(Buffer* b, char c) {
  if (b->size + 1 > b->capacity) buffer_grow(b, std::int64_t{b->size} + 1);
  b->bytes[b->size++] = c;
}
