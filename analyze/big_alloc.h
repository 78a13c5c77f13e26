// An allocator for the arrays that hold a value for every node or rule of a large grammar.
// A block of 64 KiB or more is mapped on its own (from 4 MiB aligned to 2 MiB and offered
// transparent huge pages, so that filling it costs a fault every 2 MiB instead of every
// 4 KiB), and when it is given back it is kept for the next array of the analyses rather
// than returned: the phases make their arrays one after the other, and a kept block's pages
// are already there, where a fresh mapping costs a zeroed page from the system for every
// page it touches, much of a large run's time. Smaller blocks come from the heap as usual.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace big_alloc_detail {
// Under AddressSanitizer every array is a heap block of its own, so that an access past its
// end is seen.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool on_heap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool on_heap = true;
#else
inline constexpr bool on_heap = false;
#endif
#else
inline constexpr bool on_heap = false;
#endif
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
inline constexpr std::size_t huge_threshold = std::size_t{4} << 20;
inline constexpr std::size_t map_threshold = std::size_t{64} << 10;
inline constexpr std::size_t small_page = std::size_t{64} << 10;

inline std::size_t rounded(std::size_t bytes) {
  const std::size_t unit = bytes >= huge_threshold ? huge_page : small_page;
  return (bytes + unit - 1) & ~(unit - 1);
}

// The blocks given back, for reuse: a run holds a few dozen arrays at most, and once the
// list is full the smallest block goes back to the system.
struct Kept {
  void* at;
  std::size_t size;
};
inline constexpr int max_kept = 24;
inline Kept kept[max_kept];
inline int kept_count = 0;

inline void* map_fresh(std::size_t size) {
  if (size < huge_threshold) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  void* p = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // keep the aligned part only
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
  if (aligned > start) munmap(p, aligned - start);
  const std::uintptr_t tail = aligned + size, end = start + size + huge_page;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // where refused, nothing is lost
  return reinterpret_cast<void*>(aligned);
}

// The smallest kept block that holds size bytes, its rest kept on; or a fresh one.
inline void* map(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
  int best = -1;
  for (int k = 0; k < kept_count; ++k)
    if (kept[k].size >= size && (best < 0 || kept[k].size < kept[best].size)) best = k;
  if (best < 0) return map_fresh(size);
  Kept& block = kept[best];
  void* p = block.at;
  if (block.size - size >= small_page) {
    block.at = static_cast<char*>(block.at) + size;
    block.size -= size;
  } else {
    block = kept[--kept_count];
  }
  return p;
}

inline void unmap(void* p, std::size_t bytes) {
  std::size_t size = rounded(bytes);
  // joined to the kept blocks beside it: the pieces of a block split for small arrays make
  // it whole again for a large one
  for (int k = 0; k < kept_count;) {
    char* const at = static_cast<char*>(kept[k].at);
    if (at + kept[k].size == p) {
      p = at;
    } else if (static_cast<char*>(p) + size != at) {
      ++k;
      continue;
    }
    size += kept[k].size;
    kept[k] = kept[--kept_count];
  }
  if (kept_count == max_kept) {
    int smallest = 0;
    for (int k = 1; k < kept_count; ++k)
      if (kept[k].size < kept[smallest].size) smallest = k;
    if (kept[smallest].size >= size) {
      munmap(p, size);
      return;
    }
    munmap(kept[smallest].at, kept[smallest].size);
    kept[smallest] = kept[--kept_count];
  }
  kept[kept_count++] = {p, size};
}
}  // namespace big_alloc_detail

template <class T>
struct Big_allocator {
  using value_type = T;
  Big_allocator() = default;
  template <class U>
  Big_allocator(const Big_allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (big_alloc_detail::on_heap || n * sizeof(T) < big_alloc_detail::map_threshold)
      return std::allocator<T>().allocate(n);
    return static_cast<T*>(big_alloc_detail::map(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) {
    if (big_alloc_detail::on_heap || n * sizeof(T) < big_alloc_detail::map_threshold)
      std::allocator<T>().deallocate(p, n);
    else
      big_alloc_detail::unmap(p, n * sizeof(T));
  }
  // resize leaves new elements as they are: a block may be one used before, and the arrays
  // that grow by resize are written before they are read
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const Big_allocator<U>&) const {
    return true;
  }
};

template <class T>
using Big_vector = std::vector<T, Big_allocator<T>>;

// An array that grows in place: its block is remapped, so growing copies nothing and
// touches no page twice; once it is gone its block is kept as the others are. For an array whose final size is known only once it is filled.
// Elements are left as they are when it grows (trivial types only).
template <class T>
class Grown_array {
 public:
  Grown_array() = default;
  Grown_array(const Grown_array&) = delete;
  Grown_array& operator=(const Grown_array&) = delete;
  ~Grown_array() {
    if (!data_) return;
    if (big_alloc_detail::on_heap)
      std::free(data_);
    else
      big_alloc_detail::unmap(data_, bytes_);  // kept for the arrays after it
  }
  std::size_t size() const { return size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  void resize(std::size_t n) {
    if (n * sizeof(T) > bytes_) grow(n * sizeof(T));
    size_ = n;
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0, bytes_ = 0;
  void grow(std::size_t at_least) {
    using namespace big_alloc_detail;
    if (on_heap) {  // exactly the size asked for
      void* p = std::realloc(data_, at_least);
      if (!p) throw std::bad_alloc();
      data_ = static_cast<T*>(p);
      bytes_ = at_least;
      return;
    }
    const std::size_t bytes = rounded(std::max(at_least, 2 * bytes_ + huge_threshold));
    void* p = data_ ? mremap(data_, bytes_, bytes, MREMAP_MAYMOVE)
                    : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);  // where refused, nothing is lost
    data_ = static_cast<T*>(p);
    bytes_ = bytes;
  }
};
