// Bytes appended without the checks and bookkeeping of std::string: output lines are made
// of many short pieces, and a grammar can have a million of them.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class Text_buffer {
 public:
  explicit Text_buffer(std::size_t capacity = 1 << 17)
      : bytes_(new char[capacity]), end_(bytes_.get()), limit_(bytes_.get() + capacity) {}
  // inlined, so that a piece of known length is copied in place
  [[gnu::always_inline]] Text_buffer& append(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(limit_ - end_)) grow(s.size());
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
    return *this;
  }
  Text_buffer& append(std::size_t n, char c) {
    if (n > static_cast<std::size_t>(limit_ - end_)) grow(n);
    std::memset(end_, c, n);
    end_ += n;
    return *this;
  }
  Text_buffer& append_number(std::int32_t n) {
    if (16 > limit_ - end_) grow(16);
    end_ = std::to_chars(end_, end_ + 16, n).ptr;
    return *this;
  }
  std::string_view view() const { return {bytes_.get(), size()}; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - bytes_.get()); }
  void clear() { end_ = bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
  char* end_;
  char* limit_;
  void grow(std::size_t more) {
    const std::size_t n = size(), capacity = std::max(2 * static_cast<std::size_t>(limit_ - bytes_.get()), n + more);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), bytes_.get(), n);
    bytes_ = std::move(bigger);
    end_ = bytes_.get() + n;
    limit_ = bytes_.get() + capacity;
  }
};
