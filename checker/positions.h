// Where things stand in the source, for the companion commands: they point an editor or a
// diagram at a rule, a reference or a construct. synlint itself never asks, so the tree
// carries positions only when record_positions is set before read_decls.
#pragma once

#include <cstdint>

struct Src_pos {
  std::int32_t line = 0;   // from 1
  std::int32_t col = 0;    // as diagnostics count it: from 1, a tab advances 8
  std::int32_t index = 0;  // byte offset in the line, from 0
};

extern bool record_positions;
