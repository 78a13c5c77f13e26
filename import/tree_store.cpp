// A bump allocator over blocks of 1 MB; a request larger than a quarter block gets a block
// of its own, so that little is left unused at the end of each. Sanitizer builds give every
// request an exact heap block, so that AddressSanitizer sees an overrun into the next one.
#include "import/tree_store.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool packed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool packed = false;
#else
constexpr bool packed = true;
#endif
#else
constexpr bool packed = true;
#endif

constexpr std::size_t block_size = std::size_t{1} << 20;
char* next_free = nullptr;
std::size_t left = 0;
}  // namespace

void* tree_memory(std::size_t n) {
  if (!packed || n > block_size / 4) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    return p;
  }
  n = (n + 7) & ~std::size_t{7};
  if (n > left) {
    next_free = static_cast<char*>(std::malloc(block_size));
    if (!next_free) throw std::bad_alloc();
    left = block_size;
  }
  void* p = next_free;
  next_free += n;
  left -= n;
  return p;
}

void Text::assign(std::string_view s) {
  // always new bytes: s may be a view of this very text
  char* d = s.empty() ? nullptr : static_cast<char*>(tree_memory(s.size()));
  if (!s.empty()) std::memcpy(d, s.data(), s.size());
  data_ = d;
  size_ = static_cast<std::uint32_t>(s.size());
}

void Items::reserve(std::uint32_t cap) {
  auto* d = static_cast<Node**>(tree_memory(std::size_t{cap} * sizeof(Node*)));
  if (size_ > 0) std::memcpy(d, data_, size_ * sizeof(Node*));
  data_ = d;
  cap_ = cap;
}

void Items::drop_nulls() {
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < size_; ++i)
    if (data_[i]) data_[kept++] = data_[i];
  size_ = kept;
}
