/*
 * Cuts a byte stream, arriving in pieces of any size, into message bodies by their Content-Length
 * headers. feed adds bytes to a buffer and step moves each finished body, or the reason a frame
 * was unreadable, into a queue that next empties in order of arrival. Between calls the state is
 * either in a header, in a body of known length, or passing over a body that is too large.
 */
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>

namespace {
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The Content-Length of a header block, or why there is none.
bool content_length(std::string_view block, std::size_t& length, std::string& why) {
  bool seen = false;
  while (!block.empty()) {
    std::size_t eol = block.find('\n');
    std::string_view line = trim(block.substr(0, eol));
    // A last line without "\n" takes the rest of the block, so the loop always ends.
    block.remove_prefix(eol == std::string_view::npos ? block.size() : eol + 1);
    if (line.empty()) continue;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      why = "malformed header line";
      return false;
    }
    if (!iequal(trim(line.substr(0, colon)), "Content-Length")) continue;
    std::string_view value = trim(line.substr(colon + 1));
    // Twelve digits at most keep the sum below from overflowing a 64-bit size_t.
    if (value.empty() || value.size() > 12) {
      why = "invalid Content-Length";
      return false;
    }
    std::size_t n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') {
        why = "invalid Content-Length";
        return false;
      }
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    length = n;
    seen = true;
  }
  if (!seen) why = "missing Content-Length header";
  return seen;
}
}  // namespace

void Framer::feed(std::string_view bytes) {
  // The rest of an oversized body is dropped here before it is ever buffered.
  if (skip_ > 0) {
    std::size_t n = std::min(skip_, bytes.size());
    skip_ -= n;
    bytes.remove_prefix(n);
  }
  buffer_.append(bytes);
  step();
}

void Framer::step() {
  for (;;) {
    if (in_body_) {
      if (buffer_.size() < need_) return;
      ready_.push_back({true, buffer_.substr(0, need_)});
      buffer_.erase(0, need_);
      in_body_ = false;
      continue;
    }
    // a header block ends at a blank line; a client that ends lines with "\n" alone is taken too
    std::size_t crlf = buffer_.find("\r\n\r\n"), lf = buffer_.find("\n\n");
    // The earlier blank line wins, and end lies just past it. npos is the largest value, so min
    // ignores a form that was not found.
    std::size_t end = std::min(crlf == std::string::npos ? crlf : crlf + 4, lf == std::string::npos ? lf : lf + 2);
    if (end == std::string::npos) {
      if (buffer_.size() > max_header) {
        ready_.push_back({false, "header too long"});
        buffer_.clear();
      }
      return;
    }
    std::size_t length = 0;
    std::string why;
    bool ok = content_length(std::string_view(buffer_).substr(0, end), length, why);
    // The header goes even when it is bad, so the next turn starts at the bytes after it.
    buffer_.erase(0, end);
    if (!ok) {
      ready_.push_back({false, why});
      continue;
    }
    if (length > max_body) {
      ready_.push_back({false, "message too large"});
      std::size_t n = std::min(length, buffer_.size());
      buffer_.erase(0, n);
      // With a length of 300000000 and 1000 bytes buffered, 299999000 are left for feed to skip.
      skip_ = length - n;
      if (skip_ > 0) return;
      continue;
    }
    need_ = length;
    in_body_ = true;
  }
}

bool Framer::next(Frame& frame) {
  if (ready_.empty()) return false;
  frame = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}
