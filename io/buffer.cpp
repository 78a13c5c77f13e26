// Buffer growth keeps half again what is needed plus a little, so a line read one byte at
// a time reallocates only a logarithmic number of times.
#include "io/buffer.h"

#include <cstring>

#include "runtime/failure.h"
#include "runtime/memory.h"

void buffer_grow(Buffer* b, std::int64_t needed) {
  std::int64_t capacity = needed + needed / 2 + 5;
  if (capacity > INT32_MAX) out_of_memory();
  b->bytes = static_cast<char*>(checked_resize(b->bytes, static_cast<std::size_t>(capacity)));
  b->capacity = static_cast<std::int32_t>(capacity);
}

void Clear(Buffer** b) {
  if (!*b) {
    *b = static_cast<Buffer*>(checked_alloc(sizeof(Buffer)));
    (*b)->bytes = static_cast<char*>(checked_resize(nullptr, 1));
    (*b)->capacity = 1;
  }
  (*b)->size = 0;
}

void Append(Buffer* b, String s) { append_bytes(b, s.bytes(), s.length()); }

std::int32_t Size(const Buffer* b) { return b ? b->size : 0; }

String ToString(const Buffer* b) {
  if (!b) return NIL;
  return make_string(b->bytes, b->size);
}
