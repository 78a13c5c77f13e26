#include "runtime/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
bool all_zero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

// Each round dirties what it gets; the next must find all of it zeroed again, after rounds
// of small blocks and after blocks far past the region's first pages alike.
TEST(Scratch, ReleasedMemoryComesBackZeroed) {
  const std::vector<std::size_t> small = {1, 24, 4096, 40};
  const std::vector<std::size_t> large = {16, std::size_t{300} << 10, std::size_t{20} << 20, 40};
  const std::vector<std::size_t>* rounds[] = {&small, &small, &large, &small, &large, &large, &small};
  for (int round = 0; round < 7; ++round) {
    for (std::size_t n : *rounds[round]) {
      void* p = scratch_alloc(n);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
      ASSERT_TRUE(all_zero(p, n)) << "round " << round << ", " << n << " bytes";
      std::memset(p, 0xA5, n);
    }
    scratch_release();
  }
}
}  // namespace
