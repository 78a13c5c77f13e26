// Lexing steps that several readers share: characters as code points and character classes.
#include "import/lexing.h"

// Decodes characters, escapes and character classes at a cursor, for the lexers of several
// readers. The functions move the cursor past what they took and give back a code point, appended
// text or a tree node. read_class builds its node from the members that class_char reads, and
// class_char leaves plain characters to read_code_point. The cursor yields 0 past the end of the
// source, which is neither a digit nor a continuation byte, so those loops stop there.
std::uint32_t read_code_point(Cursor& cur) {
  unsigned char c = cur.ch();
  int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (c < 0x80 || extra == 0) {
    ++cur.i;
    return c;
  }
  // The mask keeps the lead byte's share of the bits: for C3 A9, C3 & 1F is 3, and 3 shifted by
  // six bits with 29 added gives E9.
  std::uint32_t v = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = cur.ch(static_cast<std::size_t>(k));
    if ((d & 0xC0) != 0x80) {  // not UTF-8 after all: the byte alone
      ++cur.i;
      return c;
    }
    v = (v << 6) | (d & 0x3F);
  }
  cur.i += static_cast<std::size_t>(extra) + 1;
  return v;
}

bool read_escape(Cursor& cur, std::string& text, bool octal, bool others) {
  unsigned char e = cur.ch();
  ++cur.i;
  switch (e) {
  case 'a': text += '\a'; return true;
  case 'b': text += '\b'; return true;
  case 'f': text += '\f'; return true;
  case 'n': text += '\n'; return true;
  case 'r': text += '\r'; return true;
  case 't': text += '\t'; return true;
  case 'v': text += '\v'; return true;
  case '\\': case '"': case '\'': text += static_cast<char>(e); return true;
  case 'x': case 'u': case 'U': {
    bool braces = e == 'u' && cur.ch() == '{';
    if (braces) ++cur.i;
    // Braces take one to eight digits, the other forms exactly their number. Eight hexadecimal
    // digits just fill v, so it cannot overflow.
    int want = braces || e == 'U' ? 8 : e == 'x' ? 2 : 4;
    std::uint32_t v = 0;
    int k = 0;
    for (; k < want && hex_value(cur.ch()) >= 0; ++k, ++cur.i) v = v * 16 + static_cast<std::uint32_t>(hex_value(cur.ch()));
    if (braces) {
      if (k == 0 || cur.ch() != '}') return false;
      ++cur.i;
    } else if (k < want) {
      return false;
    }
    if (e == 'x') {
      text += static_cast<char>(v);
      return true;
    }
    if (v > 0x10FFFF) return false;
    text += utf8(v);
    return true;
  }
  default:
    if (octal && e >= '0' && e <= '7') {
      std::uint32_t v = e - '0';
      // Three digits at most, cut to a byte: "\101" gives 65, and "\777", which is 511, gives 255.
      for (int k = 0; k < 2 && cur.ch() >= '0' && cur.ch() <= '7'; ++k, ++cur.i) v = v * 8 + (cur.ch() - '0');
      text += static_cast<char>(v & 0xFF);
      return true;
    }
    if (!others) return false;
    text += static_cast<char>(e);
    return true;
  }
}

namespace {
// one member of a class: a character, "#xHH" or an escape; false at "]" or the end
bool class_char(Cursor& cur, Diagnostics& diag, Class_style style, std::uint32_t& v) {
  if (cur.eof() || cur.ch() == ']' || cur.ch() == '\n') return false;
  if (style.hex_refs && cur.ch() == '#' && cur.ch(1) == 'x' && hex_value(cur.ch(2)) >= 0) {
    cur.i += 2;
    v = 0;
    while (hex_value(cur.ch()) >= 0) {
      v = v * 16 + static_cast<std::uint32_t>(hex_value(cur.ch()));
      // Holding v just past the limit keeps a long run of digits from wrapping round to a valid
      // code; the error comes once, after the last digit.
      if (v > 0x10FFFF) v = 0x110000;
      ++cur.i;
    }
    if (v > 0x10FFFF) {
      diag.error(cur.pos(), "character code beyond the last code point");
      v = 0x10FFFF;
    }
    return true;
  }
  if (style.escapes && cur.ch() == '\\') {
    ++cur.i;
    unsigned char e = cur.ch();
    ++cur.i;
    switch (e) {
    case 'n': v = '\n'; return true;
    case 'r': v = '\r'; return true;
    case 't': v = '\t'; return true;
    case 'b': v = '\b'; return true;
    case 'f': v = '\f'; return true;
    case 'u': {
      v = 0;
      bool braces = cur.ch() == '{';
      if (braces) ++cur.i;
      for (int k = 0; braces ? hex_value(cur.ch()) >= 0 : k < 4; ++k) {
        int h = hex_value(cur.ch());
        if (h < 0) {
          diag.error(cur.pos(), "expected a hexadecimal digit in the escape");
          return true;
        }
        v = (v * 16 + static_cast<std::uint32_t>(h)) & 0x1FFFFF;
        ++cur.i;
      }
      if (braces && cur.ch() == '}') ++cur.i;
      if (v > 0x10FFFF) v = 0x10FFFF;
      return true;
    }
    default:
      if (cur.eof()) return false;
      v = e;  // "\]", "\\", "\-" and the like stand for the character
      return true;
    }
  }
  v = read_code_point(cur);
  return true;
}
}  // namespace

Node* read_class(Cursor& cur, Grammar& g, Diagnostics& diag, Class_style style) {
  std::uint32_t start = cur.pos();
  ++cur.i;
  bool negated = cur.ch() == '^';
  if (negated) ++cur.i;
  std::vector<Node*> items;
  std::uint32_t lo;
  while (class_char(cur, diag, style, lo)) {
    std::uint32_t hi = lo;
    // A dash right before the bracket is a member of its own: `[a-]' holds a and the dash, `[a-z]'
    // one range.
    if (cur.ch() == '-' && cur.ch(1) != ']') {
      ++cur.i;
      if (!class_char(cur, diag, style, hi)) hi = lo;
      if (hi < lo) {
        diag.error(start, "character range with its bounds reversed");
        std::swap(lo, hi);
      }
    }
    Node* n = g.make(Kind::literal, start, utf8(lo));
    if (lo != hi) make_range(n, n->text, utf8(hi));
    items.push_back(n);
  }
  // The cursor stays on the line end or the end of the file, so an unclosed class does not swallow
  // the next line.
  if (cur.ch() != ']') {
    diag.error(start, "character class `[' not closed by `]'");
  } else {
    ++cur.i;
  }
  // The members were read only to find the closing bracket and report errors in them; the nodes
  // made for them are not used.
  if (negated) {
    std::string text(cur.slice(start, cur.i));
    diag.warning(start, "negated character class `" + excerpt(text) + "' has no native form; written as a literal");
    return g.make(Kind::unsupported, start, text);
  }
  if (items.empty()) {
    diag.warning(start, "empty character class matches nothing and has no native form; written as a literal");
    return g.make(Kind::unsupported, start, std::string(cur.slice(start, cur.i)));
  }
  return g.join(Kind::choice, start, items);
}
