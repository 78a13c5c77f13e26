// The base protocol's frames: header lines, a blank line, then Content-Length bytes of body.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class Framer {
 public:
  struct Frame {
    bool ok = true;    // false: a frame that could not be read, with why
    std::string body;  // or why
  };

  void feed(std::string_view bytes);
  bool next(Frame& frame);

  static constexpr std::size_t max_header = 8192;
  static constexpr std::size_t max_body = std::size_t{256} << 20;

 private:
  void step();
  std::string buffer_;
  std::size_t need_ = 0;  // body bytes still to come, while in_body_
  bool in_body_ = false;
  std::size_t skip_ = 0;  // bytes of a body too large to keep, still to pass over
  std::deque<Frame> ready_;
};

// One frame for the body.
std::string frame(std::string_view body);
