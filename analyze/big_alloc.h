// An allocator for the arrays that hold a value for every node of a large grammar: a block
// of 4 MiB or more is mapped on its own, aligned to 2 MiB and offered transparent huge
// pages, so that filling it costs a fault every 2 MiB instead of every 4 KiB; smaller ones
// come from the heap as usual.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace big_alloc_detail {
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
inline constexpr std::size_t threshold = std::size_t{4} << 20;
inline std::size_t rounded(std::size_t bytes) { return (bytes + huge_page - 1) & ~(huge_page - 1); }

inline void* map(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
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

inline void unmap(void* p, std::size_t bytes) { munmap(p, rounded(bytes)); }
}  // namespace big_alloc_detail

template <class T>
struct Big_allocator {
  using value_type = T;
  Big_allocator() = default;
  template <class U>
  Big_allocator(const Big_allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n * sizeof(T) < big_alloc_detail::threshold) return std::allocator<T>().allocate(n);
    return static_cast<T*>(big_alloc_detail::map(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < big_alloc_detail::threshold)
      std::allocator<T>().deallocate(p, n);
    else
      big_alloc_detail::unmap(p, n * sizeof(T));
  }
  // resize leaves new elements as they are: a mapped block is zero already, and the arrays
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
