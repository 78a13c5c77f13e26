// Byte strings of the runtime: immutable runs of bytes shared by reference, or NIL.
// NIL and the empty string are distinct values; the empty string and every one-byte
// string are shared objects, so the per-character paths of the checker allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

struct Site_ref;

struct String_object {
  std::int32_t kind;    // 0 for strings; arrays and records carry 1 and 2
  std::int32_t length;  // never negative
  const char* bytes;    // exactly length bytes, no terminator belongs to the value
};

class String {
 public:
  constexpr String() = default;  // NIL
  constexpr explicit String(const String_object* object) : object_(object) {}

  constexpr bool is_nil() const { return object_ == nullptr; }
  constexpr std::int32_t length() const { return object_ ? object_->length : 0; }
  constexpr const char* bytes() const { return object_ ? object_->bytes : nullptr; }
  // unchecked byte access for loops that already know 0 <= i < length()
  unsigned char byte(std::int32_t i) const { return static_cast<unsigned char>(object_->bytes[i]); }
  std::string_view view() const {
    return object_ ? std::string_view(object_->bytes, static_cast<std::size_t>(object_->length))
                   : std::string_view();
  }
  constexpr const String_object* object() const { return object_; }
  // identity, not equality: the same object
  friend constexpr bool same(String a, String b) { return a.object_ == b.object_; }

 private:
  const String_object* object_ = nullptr;
};

inline constexpr String NIL{};

// Every line a file read gives is followed by this many bytes that belong to no value: a
// line feed, where the line's end stands, and zeros. A scan may then run a word at a time,
// or to the first byte outside a class, without testing for the end: the lines of two
// bytes or more (make_heap_string), the empty string and the one-byte strings.
inline constexpr std::int32_t scan_padding = 16;
inline constexpr char padding_bytes[scan_padding] = {'\n'};
inline constexpr String_object empty_string_object{0, 0, padding_bytes};
inline constexpr String empty_string{&empty_string_object};

// "text"_s: a constant string made at compile time; using one allocates nothing.
template <std::size_t N>
struct Literal_text {
  char chars[N]{};
  constexpr Literal_text(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  static constexpr std::size_t size = N - 1;
};

template <Literal_text T>
struct Static_string {
  static constexpr String_object object{0, static_cast<std::int32_t>(T.size), T.chars};
};

template <Literal_text T>
constexpr String operator""_s() {
  if constexpr (T.size == 0)
    return empty_string;
  else
    return String(&Static_string<T>::object);
}

std::int32_t length(String s);
String make_string(const char* bytes, std::int32_t n);
String make_string_c(const char* text);
// make_string, with a result of two bytes or more in a heap block of its own, which
// free_heap_string gives back once nothing refers to it any more: for the lines of a file,
// each of which is done with when the next one is read. The shared strings of length 0
// and 1 are never freed. The result is followed by the scan padding.
String make_heap_string(const char* bytes, std::int32_t n);
void free_heap_string(String s);
String concat(std::initializer_list<String> parts);
template <class... Parts>
String concat(Parts... parts) {
  return concat({parts...});
}
String CHR(int code);
int ASC(String s);
bool has_nul(String s);
int compare(String a, String b);
inline bool equal(String a, String b) { return compare(a, b) == 0; }
String quote(String s);
String substring(String s, std::int32_t i, const Site_ref& site);
String substring(String s, std::int32_t from, std::int32_t to, const Site_ref& site);
String int_to_string(std::int32_t n);
std::int32_t string_to_int(String s);
String error_text();
void write_stdout(String s);
void write_stderr(String s);
// false once a write or flush of standard output has failed; errno tells why
bool flush_stdout();

// The one-byte table: made on the first one-byte request, each entry filled on the first
// request for its byte.
extern String* one_byte_table;
String fill_one_byte(unsigned char b);

// The one-byte string of an unsigned byte value, without CHR's range check: inline, since
// the file library and the source reader ask for one per byte of the grammar.
inline String one_byte_string(unsigned char b) {
  if (one_byte_table && !one_byte_table[b].is_nil()) [[likely]]
    return one_byte_table[b];
  return fill_one_byte(b);
}
