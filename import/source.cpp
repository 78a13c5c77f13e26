// Positions and diagnostics: a table of line starts makes every position a binary search,
// so reporting stays linear however many diagnostics a large grammar gives.
#include "import/source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

Source::Source(std::string file_name, std::string text) : file_name_(std::move(file_name)), text_(std::move(text)) {
  line_starts_.push_back(0);
  const char* end = text_.data() + text_.size();
  for (const char* p = text_.data(); (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));)
    line_starts_.push_back(static_cast<std::uint32_t>(++p - text_.data()));
}

Line_col Source::at(std::uint32_t offset) const {
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());  // from 1
  std::size_t from = line_starts_[line - 1];
  int col = 1;
  if (memo_.line == static_cast<int>(line) && memo_offset_ <= offset) {
    from = memo_offset_;
    col = memo_.col;
  }
  for (std::size_t i = from; i < offset && i < text_.size(); ++i)
    col += text_[i] == '\t' ? 8 : 1;  // a tab jumps a fixed width; there are no tab stops
  memo_offset_ = offset;
  memo_ = {static_cast<int>(line), col};
  return memo_;
}

void Diagnostics::report(std::uint32_t pos, std::string_view kind, std::string_view message) {
  if (quiet) return;
  Line_col lc = src_.at(pos);
  std::size_t from = lines_.size();
  lines_ += src_.file_name();
  lines_ += ": ";
  lines_ += std::to_string(lc.line);
  lines_ += ':';
  lines_ += std::to_string(lc.col);
  lines_ += ": ";
  lines_ += kind;
  lines_ += ": ";
  lines_ += message;
  lines_ += '\n';
  pending_.push_back({pos, from, lines_.size() - from});
}

namespace {
// false once nothing can be written any more
bool write_all(std::string_view s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(2, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // nowhere left to say it
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

void Diagnostics::flush() {
  // a lexer runs ahead of its parser: sorted, the lines read in the order of the source
  std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) { return a.pos < b.pos; });
  // written in blocks of some 64 KB, not gathered whole first
  std::string out;
  bool writing = true;
  for (const Pending& p : pending_) {
    out.append(lines_, p.from, p.size);
    if (out.size() >= 65536) {
      writing = writing && write_all(out);
      out.clear();
    }
  }
  if (writing) write_all(out);
  pending_.clear();
  lines_.clear();
}

std::string utf8(std::uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// what the source wrote, on one line and short enough to read inside "? ... ?"
std::string excerpt(std::string_view s, std::size_t max) {
  std::string t;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    bool blank = c <= ' ' || c == 0x7F;
    if (blank && (t.empty() || t.back() == ' ')) continue;
    t += blank ? ' ' : static_cast<char>(c);
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.size() > max) t = t.substr(0, max) + "...";
  return t;
}
