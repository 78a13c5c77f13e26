// The bytes of a page on their way out: a plain growable buffer, since a page is written a
// few bytes at a time, millions of times, and every piece must cost a copy and no more.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/failure.h"

class Text_buffer {
 public:
  Text_buffer() = default;
  Text_buffer(const Text_buffer&) = delete;
  Text_buffer& operator=(const Text_buffer&) = delete;
  ~Text_buffer() { std::free(data_); }

  [[gnu::always_inline]] void append(std::string_view s) {
    if (s.size() > capacity_ - size_) grow(s.size());
    if (!s.empty()) std::memcpy(data_ + size_, s.data(), s.size());
    size_ += s.size();
  }
  [[gnu::always_inline]] void push_back(char c) {
    if (size_ == capacity_) grow(1);
    data_[size_++] = c;
  }
  // a number without a leading zero, "-" first when negative, written in place two digits
  // a step: the coordinates of a page are most of its numbers
  void append_number(std::int64_t n) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (capacity_ - size_ < 24) grow(24);
    if (n < 0) data_[size_++] = '-';
    std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::size_t digits = 1;
    for (std::uint64_t v = u; v >= 10; v /= 10) ++digits;
    char* p = data_ + size_ + digits;
    size_ += digits;
    while (u >= 100) {
      std::size_t pair = static_cast<std::size_t>(u % 100) * 2;
      u /= 100;
      *--p = pairs[pair + 1];
      *--p = pairs[pair];
    }
    if (u >= 10) {
      *--p = pairs[u * 2 + 1];
      *--p = pairs[u * 2];
    } else {
      *--p = static_cast<char>('0' + u);
    }
  }

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  void grow(std::size_t more) {
    std::size_t capacity = capacity_ * 2 + 4096;
    if (capacity < size_ + more) capacity = size_ + more;
    char* data = static_cast<char*>(std::realloc(data_, capacity));
    if (!data) out_of_memory();
    data_ = data;
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};
