// The defined names by length, for the did-you-mean of many undefined names: a name
// within distance 2 is at most 2 bytes longer or shorter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Name_index {
 public:
  Name_index();  // of the rules in decls
  std::string closest(std::string_view name) const;
  std::int32_t closest_rule(std::string_view name) const;  // from 0; -1 for none

 private:
  std::unordered_map<std::size_t, std::vector<std::int32_t>> by_length_;  // rule numbers from 0, in file order
};
