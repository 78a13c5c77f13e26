// The did-you-mean search over many names: for each name asked about, the defined name
// within optimal-string-alignment distance 2 (and below the asked name's length) that is
// closest, a tie going to the name defined first.
//
// A name within distance 2 is at most 2 bytes longer or shorter, so a few names are found by
// comparing those of nearly the same length. Many undefined names against many rules of one
// length would make that quadratic, so once the comparisons pass a budget the index turns to
// deletion variants: two names within distance 2 (an edit, a transposition included, takes
// at most one byte away from each side) become the same text after at most two deletions
// from each, so the candidates are the names that share a deletion variant, and only they
// are compared. Names longer than max_variant_length keep the comparison by length: their
// variants would grow with the square of their length.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Typo_index {
 public:
  static constexpr std::size_t max_variant_length = 32;

  // names[i]: the name that rule i defines, in file order; the views must outlive the index
  explicit Typo_index(std::vector<std::string_view> names, std::int64_t budget = std::int64_t{1} << 22);
  // the number of the closest rule, or -1
  std::int32_t closest(std::string_view name);

 private:
  void consider(std::string_view name, std::int32_t rule, int limit, int& best, std::int32_t& found);
  void build_variants();

  std::vector<std::string_view> names_;
  std::unordered_map<std::size_t, std::vector<std::int32_t>> by_length_;
  std::int64_t budget_;
  bool variants_built_ = false;
  std::vector<std::pair<std::uint64_t, std::int32_t>> variants_;  // sorted by hash
  std::vector<std::uint32_t> seen_;  // the query that last compared each rule
  std::uint32_t query_ = 0;
};

// The hashes of name and of every text made from it by deleting one or two bytes, each in
// constant time from prefix hashes, appended to out.
void deletion_variants(std::string_view name, std::vector<std::uint64_t>& out);
