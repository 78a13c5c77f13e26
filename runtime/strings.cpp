// String operations. Results of length 0 and 1 are the shared values; longer results are
// fresh arena objects holding their bytes right after the header.
#include "runtime/strings.h"

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <utility>

#include "runtime/failure.h"
#include "runtime/memory.h"

String* one_byte_table = nullptr;

namespace {

String new_string(std::int32_t n, char** bytes) {
  auto* object = static_cast<String_object*>(checked_alloc(sizeof(String_object) + static_cast<std::size_t>(n)));
  *bytes = reinterpret_cast<char*>(object + 1);
  object->kind = 0;
  object->length = n;
  object->bytes = *bytes;
  return String(object);
}

}  // namespace

String fill_one_byte(unsigned char b) {
  if (!one_byte_table) one_byte_table = static_cast<String*>(checked_alloc(256 * sizeof(String)));
  String& entry = one_byte_table[b];
  if (entry.is_nil()) {
    // made with room for the padding, whose zeros the zeroed memory gives
    auto* object = static_cast<String_object*>(checked_alloc(sizeof(String_object) + 1 + scan_padding));
    char* bytes = reinterpret_cast<char*>(object + 1);
    bytes[0] = static_cast<char>(b);
    bytes[1] = '\n';
    *object = {0, 1, bytes};
    entry = String(object);
  }
  return entry;
}

std::int32_t length(String s) { return s.length(); }

String make_string(const char* bytes, std::int32_t n) {
  if (n <= 0) return empty_string;
  if (n == 1) return one_byte_string(static_cast<unsigned char>(bytes[0]));
  char* copy;
  String s = new_string(n, &copy);
  std::memcpy(copy, bytes, static_cast<std::size_t>(n));
  return s;
}

namespace {
// A heap string's block knows its capacity, so that a block given back can serve the next
// line: the reader holds two lines at a time at most, and one spare block spares it a
// malloc and a free per line. Sanitizer builds give every line an exact block of its own.
struct Heap_block {
  std::size_t capacity;  // bytes the text may take; the scan padding follows them
  String_object object;
};
Heap_block* spare_block = nullptr;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool reuse_blocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool reuse_blocks = false;
#else
constexpr bool reuse_blocks = true;
#endif
#else
constexpr bool reuse_blocks = true;
#endif

Heap_block* block_of(const String_object* object) {
  return reinterpret_cast<Heap_block*>(reinterpret_cast<char*>(const_cast<String_object*>(object)) -
                                       offsetof(Heap_block, object));
}

[[gnu::noinline]] Heap_block* new_block(std::size_t size) {
  std::size_t capacity = reuse_blocks && size < 240 ? 240 : size;  // most lines fit the first block
  auto* block = static_cast<Heap_block*>(checked_resize(nullptr, sizeof(Heap_block) + capacity + scan_padding));
  block->capacity = capacity;
  return block;
}
}  // namespace

String make_heap_string(const char* bytes, std::int32_t n) {
  if (n <= 1) return make_string(bytes, n);
  auto size = static_cast<std::size_t>(n);
  Heap_block* block = spare_block;
  if (block && block->capacity >= size) [[likely]]
    spare_block = nullptr;
  else
    block = new_block(size);
  char* copy = reinterpret_cast<char*>(block + 1);
  std::memcpy(copy, bytes, size);
  std::memcpy(copy + size, padding_bytes, scan_padding);
  block->object.kind = 0;
  block->object.length = n;
  block->object.bytes = copy;
  return String(&block->object);
}

void free_heap_string(String s) {
  if (s.length() <= 1) return;
  Heap_block* block = block_of(s.object());
  if (reuse_blocks && (!spare_block || spare_block->capacity < block->capacity)) std::swap(block, spare_block);
  if (block) checked_resize(block, 0);
}

String make_string_c(const char* text) {
  return make_string(text, static_cast<std::int32_t>(std::strlen(text)));
}

String concat(std::initializer_list<String> parts) {
  bool all_nil = true;
  std::int64_t total = 0;
  int non_empty = 0;
  String only;
  for (String p : parts) {
    if (p.is_nil()) continue;
    all_nil = false;
    if (p.length() == 0) continue;
    total += p.length();
    ++non_empty;
    only = p;
  }
  if (all_nil) return NIL;
  if (total == 0) return empty_string;
  if (non_empty == 1) return only;
  if (total > INT32_MAX) out_of_memory();
  char* bytes;
  String s = new_string(static_cast<std::int32_t>(total), &bytes);
  for (String p : parts) {
    if (p.length() == 0) continue;
    std::memcpy(bytes, p.bytes(), static_cast<std::size_t>(p.length()));
    bytes += p.length();
  }
  return s;
}

String CHR(int code) {
  if (code < 0 || code > 255) runtime_error("CHR(%d): value out of the range [0,255]", code);
  return one_byte_string(static_cast<unsigned char>(code));
}

int ASC(String s) {
  if (s.is_nil()) runtime_error("ASC(NIL): no chars in NIL string");
  if (s.length() == 0) runtime_error("ASC(\"\"): no chars in empty string");
  return s.byte(0);
}

bool has_nul(String s) {
  return s.is_nil() || std::memchr(s.bytes(), 0, static_cast<std::size_t>(s.length())) != nullptr;
}

int compare(String a, String b) {
  if (a.is_nil()) return b.is_nil() ? 0 : -1;
  if (a.length() == 0) return b.is_nil() ? 1 : (b.length() == 0 ? 0 : -1);
  if (b.length() == 0) return 1;  // b is NIL or empty
  if (same(a, b)) return 0;
  std::int32_t n = a.length() < b.length() ? a.length() : b.length();
  int d = std::memcmp(a.bytes(), b.bytes(), static_cast<std::size_t>(n));  // unsigned bytes
  if (d != 0) return d;
  return a.length() - b.length();
}

namespace {
// the two-letter escapes of quote, or 0 for bytes written as \xHH or as themselves
char quote_letter(unsigned char b) {
  switch (b) {
  case '\n': return 'n';
  case '\r': return 'r';
  case '\t': return 't';
  case '\b': return 'b';
  case '\a': return 'a';
  case '"': return '"';
  case '\\': return '\\';
  default: return 0;
  }
}
bool quote_as_hex(unsigned char b) { return b < 32 || b >= 127; }
}  // namespace

String quote(String s) {
  static String nil_text;
  if (s.is_nil()) {
    if (nil_text.is_nil()) nil_text = make_string("NIL", 3);
    return nil_text;
  }
  std::int64_t n = 2;
  for (std::int32_t i = 0; i < s.length(); ++i) {
    unsigned char b = s.byte(i);
    n += quote_letter(b) ? 2 : quote_as_hex(b) ? 4 : 1;
  }
  if (n > INT32_MAX) out_of_memory();
  char* out;
  String q = new_string(static_cast<std::int32_t>(n), &out);
  static const char hex_digits[] = "0123456789ABCDEF";
  *out++ = '"';
  for (std::int32_t i = 0; i < s.length(); ++i) {
    unsigned char b = s.byte(i);
    if (char letter = quote_letter(b)) {
      *out++ = '\\';
      *out++ = letter;
    } else if (quote_as_hex(b)) {
      *out++ = '\\';
      *out++ = 'x';
      *out++ = hex_digits[b >> 4];
      *out++ = hex_digits[b & 15];
    } else {
      *out++ = static_cast<char>(b);
    }
  }
  *out = '"';
  return q;
}

String substring(String s, std::int32_t i, const Site_ref& site) {
  if (s.is_nil()) fatal_report(site, "substring of a NIL string"_s);
  if (i < 0 || i >= s.length()) fatal_report(site, "invalid substring index"_s);
  return one_byte_string(s.byte(i));
}

String substring(String s, std::int32_t from, std::int32_t to, const Site_ref& site) {
  if (s.is_nil()) fatal_report(site, "substring of a NIL string"_s);
  if (from < 0 || from > to || to > s.length()) fatal_report(site, "invalid substring range"_s);
  return make_string(s.bytes() + from, to - from);
}

String int_to_string(std::int32_t n) {
  char buffer[16];
  int k = std::snprintf(buffer, sizeof buffer, "%d", n);
  return make_string(buffer, k);
}

std::int32_t string_to_int(String s) {
  if (s.is_nil()) return 0;
  // atoi's reading, on the bytes before the first NUL; out of range values wrap
  const char* p = s.bytes();
  const char* end = p + s.length();
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint32_t value = 0;
  while (p < end && *p >= '0' && *p <= '9') value = value * 10 + static_cast<std::uint32_t>(*p++ - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

String error_text() { return make_string_c(std::strerror(errno)); }

namespace {
// Standard output's buffer. The prints write a piece per grammar node, so a piece must cost
// a copy, not a stdio call; the buffer goes to the descriptor when it is full, when a
// report must follow everything written, and at exit.
constexpr std::size_t out_capacity = std::size_t{1} << 16;
char out_buffer[out_capacity];
std::size_t out_size = 0;
int out_errno = 0;  // the first failed write; later output is dropped

void drain(const char* p, std::size_t n) {
  while (n > 0 && out_errno == 0) {
    ssize_t k = ::write(1, p, n);
    if (k < 0) {
      if (errno != EINTR) out_errno = errno;
      continue;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

[[maybe_unused]] const bool flush_at_exit = std::atexit([] { flush_stdout(); }) == 0;
}  // namespace

void write_stdout(String s) {
  std::size_t n = static_cast<std::size_t>(s.length());
  if (n == 0) return;
  if (n > out_capacity - out_size) {
    drain(out_buffer, out_size);
    out_size = 0;
    if (n >= out_capacity) return drain(s.bytes(), n);
  }
  std::memcpy(out_buffer + out_size, s.bytes(), n);
  out_size += n;
}

void write_stderr(String s) {
  if (s.length() > 0) std::fwrite(s.bytes(), 1, static_cast<std::size_t>(s.length()), stderr);
}

bool flush_stdout() {
  drain(out_buffer, out_size);
  out_size = 0;
  if (out_errno == 0) return true;
  errno = out_errno;
  return false;
}
