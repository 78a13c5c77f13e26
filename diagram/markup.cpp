// One pass over the bytes: each step is a code point as it stands, or one byte as \xHH.
#include "diagram/markup.h"

namespace {
// The length of the valid UTF-8 sequence at p (end excluded), or 0 when the byte at p does
// not begin one: no overlong forms, no surrogates, nothing past U+10FFFF.
int sequence_length(const unsigned char* p, const unsigned char* end) {
  unsigned char b = p[0];
  if (b < 0x80) return 1;
  auto cont = [&](int i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if (b == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (b >= 0xE1 && b <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (b == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (b == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// Controls (C0 but for none, DEL, C1) and U+FFFE, U+FFFF: XML forbids or discourages them,
// and they would be invisible in a box anyway.
bool shown_as_bytes(const unsigned char* p, int n) {
  if (n == 1) return p[0] < 0x20 || p[0] == 0x7F;
  if (n == 2) return p[0] == 0xC2 && p[1] < 0xA0;
  if (n == 3) return p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
  return false;
}

// The sequence at p as append_shown takes it: how many bytes, and whether they are shown
// one by one as \xHH (then a single byte is taken).
struct Step {
  int bytes;
  bool as_hex;
};

Step step_at(const unsigned char* p, const unsigned char* end) {
  int n = sequence_length(p, end);
  if (n == 0) return {1, true};
  if (shown_as_bytes(p, n)) return {n, true};
  return {n, false};
}

void append_hex(Text_buffer& out, const unsigned char* p, int n) {
  static const char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < n; ++i) {
    const char hex[] = {'\\', 'x', digits[p[i] >> 4], digits[p[i] & 15]};
    out.append({hex, sizeof hex});
  }
}

void append_char(Text_buffer& out, unsigned char c) {
  switch (c) {
  case '&': out.append("&amp;"); break;
  case '<': out.append("&lt;"); break;
  case '>': out.append("&gt;"); break;
  case '"': out.append("&quot;"); break;
  case '\'': out.append("&#39;"); break;
  default: out.push_back(static_cast<char>(c));
  }
}

// Quotes are escaped in element content too: the same text is then safe in an attribute,
// and no reader of the page has to know which of the two it is in.
bool plain(unsigned char c) {
  return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// shown_size and append_shown in one walk, so that the size measured is the size written
template <bool write>
Shown_size walk(Text_buffer* out, std::string_view text, std::int64_t max_chars) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  std::int64_t chars = 0;
  while (p < end) {
    // most of every grammar: a run of printable ASCII without markup, copied at once
    const unsigned char* run = p;
    std::int64_t room = max_chars - chars - 1;  // the last place may be the ellipsis
    while (p < end && p - run < room && plain(*p)) ++p;
    if (p > run) {
      if constexpr (write) out->append({reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run)});
      chars += p - run;
      continue;
    }
    Step s = step_at(p, end);
    std::int64_t add = s.as_hex ? 4 * s.bytes : 1;
    // the ellipsis needs a place of its own when anything is left over
    if (chars + add > max_chars || (chars + add == max_chars && p + s.bytes < end)) {
      if constexpr (write) out->append(ellipsis);
      return {chars + 1, true};
    }
    if constexpr (write) {
      if (s.as_hex)
        append_hex(*out, p, s.bytes);
      else if (s.bytes == 1)
        append_char(*out, *p);
      else
        out->append({reinterpret_cast<const char*>(p), static_cast<std::size_t>(s.bytes)});
    }
    chars += add;
    p += s.bytes;
  }
  return {chars, false};
}
}  // namespace

Shown_size shown_size(std::string_view text, std::int64_t max_chars) { return walk<false>(nullptr, text, max_chars); }

std::int64_t append_shown(Text_buffer& out, std::string_view text, std::int64_t max_chars) {
  return walk<true>(&out, text, max_chars).chars;
}

void append_escaped(Text_buffer& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (plain(c)) continue;
    out.append(text.substr(run, i - run));
    append_char(out, c);
    run = i + 1;
  }
  out.append(text.substr(run));
}
