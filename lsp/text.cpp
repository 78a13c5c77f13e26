/*
 * Converts between byte indexes and UTF-16 columns by walking a line one UTF-8 character at a
 * time, from its start or from a stored mark. The line table comes first, since the column map is
 * built from it. Neither keeps the text, so callers must pass the same text, or the line cut from
 * it, at each lookup.
 */
#include "lsp/text.h"

#include <algorithm>

namespace {
constexpr std::size_t mark_every = 256;  // bytes

// the scan from a character boundary from (with units before it) to byte index to
std::int64_t count_units(std::string_view line, std::size_t from, std::int64_t units, std::size_t to) {
  // A byte outside valid UTF-8 still moves the scan on by one, so it cannot stall. An end inside a
  // character counts it whole: é up to byte 1 gives 1.
  for (std::size_t i = from; i < to;) {
    int n = utf8_sequence(line, i);
    units += n == 4 ? 2 : 1;
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
  }
  return units;
}
}  // namespace

Line_table::Line_table(std::string_view text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(i + 1);
}

std::string_view Line_table::line(std::string_view text, std::int64_t n) const {
  if (n < 0 || static_cast<std::size_t>(n) >= starts_.size()) return {};
  std::size_t from = starts_[static_cast<std::size_t>(n)];
  std::size_t to = static_cast<std::size_t>(n) + 1 < starts_.size() ? starts_[static_cast<std::size_t>(n) + 1] - 1 : text.size();
  return text.substr(from, to - from);
}

std::int64_t utf16_column(std::string_view line, std::int64_t byte_index) {
  return count_units(line, 0, 0, byte_index < 0 ? 0 : std::min(line.size(), static_cast<std::size_t>(byte_index)));
}

std::int64_t byte_index(std::string_view line, std::int64_t utf16_col) {
  std::int64_t units = 0;
  std::size_t i = 0;
  while (i < line.size() && units < utf16_col) {
    int n = utf8_sequence(line, i);
    units += n == 4 ? 2 : 1;
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
  }
  return static_cast<std::int64_t>(i);
}

Column_map::Column_map(std::string_view text, const Line_table& lines) {
  first_mark_.reserve(lines.count() + 1);
  for (std::size_t n = 0; n < lines.count(); ++n) {
    first_mark_.push_back(static_cast<std::uint32_t>(marks_.size()));
    std::string_view line = lines.line(text, static_cast<std::int64_t>(n));
    bool ascii = true;
    for (char ch : line) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) continue;  // no marks: columns are byte indexes
    // utf16 relies on this first mark: a line without marks is taken as ASCII, and the search
    // finds a mark at or before every index.
    marks_.push_back({0, 0});
    std::int64_t units = 0;
    std::size_t next = mark_every;
    for (std::size_t i = 0; i < line.size();) {
      // Tested between characters, so no mark splits one: a four-byte character at 254 puts the
      // mark at 258, and the next is due at 514.
      if (i >= next) {
        marks_.push_back({static_cast<std::uint32_t>(i), units});
        next = i + mark_every;
      }
      int k = utf8_sequence(line, i);
      units += k == 4 ? 2 : 1;
      i += k > 0 ? static_cast<std::size_t>(k) : 1;
    }
  }
  first_mark_.push_back(static_cast<std::uint32_t>(marks_.size()));
}

std::int64_t Column_map::utf16(std::string_view line, std::size_t n, std::int64_t byte_index) const {
  std::size_t to = byte_index < 0 ? 0 : std::min(line.size(), static_cast<std::size_t>(byte_index));
  if (n + 1 >= first_mark_.size()) return count_units(line, 0, 0, to);
  auto begin = marks_.begin() + first_mark_[n], end = marks_.begin() + first_mark_[n + 1];
  if (begin == end) return static_cast<std::int64_t>(to);
  auto after = std::upper_bound(begin, end, to, [](std::size_t b, const Mark& m) { return b < m.byte; });
  const Mark& m = *(after - 1);
  return count_units(line, m.byte, m.units, to);
}
