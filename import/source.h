// The source text in memory, positions as synlint counts them (lines from 1, a tab adds 8
// to the column), and the diagnostics about it on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Line_col {
  int line, col;
};

class Source {
 public:
  Source(std::string file_name, std::string text);
  const std::string& file_name() const { return file_name_; }
  const std::string& text() const { return text_; }
  Line_col at(std::uint32_t offset) const;
  int line_of(std::uint32_t offset) const { return at(offset).line; }

 private:
  std::string file_name_, text_;
  std::vector<std::uint32_t> line_starts_;
  // the last position asked for: diagnostics come mostly in source order, so counting the
  // columns goes on from there instead of from the start of a long line each time
  mutable std::uint32_t memo_offset_ = 0;
  mutable Line_col memo_{1, 1};
};

class Diagnostics {
 public:
  explicit Diagnostics(const Source& src) : src_(src) {}
  ~Diagnostics() { flush(); }
  void warning(std::uint32_t pos, std::string_view message) { report(pos, "Warning", message); }
  void error(std::uint32_t pos, std::string_view message) {
    ++errors;
    report(pos, "ERROR", message);
  }
  // writes what was reported since the last flush, in source order
  void flush();
  int errors = 0;
  bool quiet = false;  // the fuzz harness counts, but writes nothing

 private:
  void report(std::uint32_t pos, std::string_view kind, std::string_view message);
  // the lines are kept one after the other in one buffer: a large grammar may give hundreds of
  // thousands of warnings
  struct Pending {
    std::uint32_t pos;
    std::size_t from, size;  // in lines_
  };
  const Source& src_;
  std::vector<Pending> pending_;
  std::string lines_;
};

// A syntax error already reported: the reader's rule loop catches it and recovers.
struct Syntax_error {};

// Each "(", "[" or "{" costs a few C++ frames; no input may exhaust the stack. The limit
// leaves room for the levels that the rewrites add, so the output stays within what
// synlint reads.
inline constexpr int max_expr_nesting = 800;
struct Nesting_guard {
  Nesting_guard(int& depth, Diagnostics& diag, std::uint32_t pos) : depth_(depth) {
    if (depth_ == max_expr_nesting) {
      diag.error(pos, "expression nested too deeply (more than 800 levels)");
      throw Syntax_error{};
    }
    ++depth_;
  }
  ~Nesting_guard() { --depth_; }
  Nesting_guard(const Nesting_guard&) = delete;
  Nesting_guard& operator=(const Nesting_guard&) = delete;

 private:
  int& depth_;
};

// Code point to UTF-8; the bytes of a literal or a range bound.
std::string utf8(std::uint32_t code);

// s on one line, blanks folded, at most max bytes and "..."
std::string excerpt(std::string_view s, std::size_t max = 40);
