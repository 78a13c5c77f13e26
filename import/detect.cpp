// The guess of a notation from the text: a few line-level signs of each (the ANTLR header,
// Lark's "name:", ABNF's "%x" and "=/", the "::=" of W3C and BNF, ISO's "(*" and ","), weighed
// in one pass over the lines.
#include "import/lexing.h"
#include "import/readers.h"

namespace {

// Turns a text into one notation by counting signs and then testing the counts in a fixed order.
// Each line loses its comments first, then adds to the counters of one shared Signs; only when all
// lines are weighed does the detection choose. The open comment carries over from one line to the
// next, so lines must be fed in order. A choice is always returned, with Go as the fallback, even
// for an empty text.
struct Signs {
  int antlr_header = 0, lark_rules = 0, lark_directives = 0, eq_rules = 0, def3 = 0, angle_rules = 0;
  int w3c_marks = 0, postfix = 0, braces = 0, abnf_values = 0, abnf_comments = 0, iso_comments = 0, commas = 0,
      semis = 0, dots = 0, slashes = 0;
  std::string_view open_comment;  // the closer of a block comment still open, or empty
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && is_blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Returns k itself when no word character stands there, which callers use to tell that there is no
// word.
std::size_t word_end(std::string_view s, std::size_t k, bool dash) {
  while (k < s.size() && (is_letter(static_cast<unsigned char>(s[k])) || is_digit(static_cast<unsigned char>(s[k])) ||
                          s[k] == '_' || (dash && s[k] == '-')))
    ++k;
  return k;
}

// the line without the text of block comments, which may span lines
std::string strip_comments(std::string_view line, Signs& s) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (!s.open_comment.empty()) {
      std::size_t e = line.find(s.open_comment, i);
      // The rest of the line is inside the comment; open_comment stays set, so the next line goes
      // on looking for the closer.
      if (e == std::string_view::npos) return out;
      i = e + 2;
      s.open_comment = {};
    } else if (line.compare(i, 2, "(*") == 0 || line.compare(i, 2, "/*") == 0) {
      if (line[i] == '(') ++s.iso_comments;
      // The view points at a string literal, so it outlives the line being read. Both closers are
      // two characters long, which the skip past them relies on.
      s.open_comment = line[i] == '(' ? "*)" : "*/";
      // A blank stands in for the comment so that its neighbours don't merge: "a(* x *)b" becomes
      // "a b".
      out += ' ';
      i += 2;
    } else {
      out += line[i++];
    }
  }
  return out;
}

void weigh_line(std::string_view raw, Signs& s) {
  std::string stripped = strip_comments(raw, s);
  std::string_view line = stripped;
  std::string_view t = trim(line);
  if (t.empty() || t[0] == '#') return;
  bool at_margin = !line.empty() && !is_blank(static_cast<unsigned char>(line[0]));
  if (t.starts_with("grammar ") || t.starts_with("lexer grammar") || t.starts_with("parser grammar")) ++s.antlr_header;
  if (t.starts_with("%import") || t.starts_with("%ignore") || t.starts_with("%declare")) ++s.lark_directives;
  // the line's first word and what follows it
  std::size_t k = t[0] == '?' || t[0] == '!' ? 1 : 0;
  std::size_t e = word_end(t, k, true);
  if (e > k) {
    std::size_t j = e;
    // Steps over a numeric priority: in "expr.2: term" j moves from 4 to 6, onto the colon.
    if (j + 1 < t.size() && t[j] == '.' && is_digit(static_cast<unsigned char>(t[j + 1]))) j = word_end(t, j + 1, false);
    while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
    if (at_margin && j < t.size() && t[j] == ':' && (j + 1 == t.size() || (t[j + 1] != ':' && t[j + 1] != '=')))
      ++s.lark_rules;
    if (j < t.size() && t[j] == '=' && t.substr(j).find("::=") == std::string_view::npos) ++s.eq_rules;
    if (t.substr(j).starts_with("=/")) ++s.abnf_values;
  }
  // npos is the largest value, so a line without "::=" would pass the order test; the last
  // condition rules it out.
  if (t[0] == '<' && t.find('>') != std::string_view::npos && t.find("::=") > t.find('>') && t.find("::=") != std::string_view::npos)
    ++s.angle_rules;
  if (t[0] == '[' && t.size() > 1 && is_digit(static_cast<unsigned char>(t[1])) && t.find("::=") != std::string_view::npos) s.w3c_marks += 2;
  if (t[0] == ';') ++s.abnf_comments;
  // Quoted text adds no signs. The state starts afresh on each line, so an unpaired quote hides no
  // more than the rest of its own line.
  char quote = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (t.compare(i, 3, "::=") == 0) ++s.def3;
    if (t.compare(i, 2, "#x") == 0 || t.compare(i, 2, "[^") == 0) ++s.w3c_marks;
    if (c == '%' && i + 2 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'd' || t[i + 1] == 'b') &&
        hex_value(static_cast<unsigned char>(t[i + 2])) >= 0)
      ++s.abnf_values;
    // ABNF's counted repetitions: "1*DIGIT", "*(", "2HEXDIG"
    if ((c == '*' && i + 1 < t.size() && (t[i + 1] == '(' || is_letter(static_cast<unsigned char>(t[i + 1]))) &&
         (i == 0 || t[i - 1] == ' ' || is_digit(static_cast<unsigned char>(t[i - 1])))) ||
        (is_digit(static_cast<unsigned char>(c)) && i + 1 < t.size() && is_letter(static_cast<unsigned char>(t[i + 1])) &&
         (i == 0 || t[i - 1] == ' ' || t[i - 1] == '(')))
      ++s.abnf_values;
    if (c == '/' && i > 0 && t[i - 1] == ' ' && i + 1 < t.size() && t[i + 1] == ' ') ++s.slashes;
    if (c == '{') ++s.braces;
    if (c == ',') ++s.commas;
    // The operator must touch its operand and end the item: "x* y" counts, while the star in
    // "1*DIGIT" does not.
    if ((c == '?' || c == '*' || c == '+') && i > 0 &&
        (t[i - 1] == ')' || is_letter(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '\'' || t[i - 1] == '"' || t[i - 1] == ']') &&
        (i + 1 == t.size() || t[i + 1] == ' ' || t[i + 1] == ')' || t[i + 1] == '|'))
      ++s.postfix;
  }
  if (t.back() == ';') ++s.semis;
  if (t.back() == '.') ++s.dots;
}

}  // namespace

Notation detect_notation(std::string_view text) {
  Signs s;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    weigh_line(text.substr(at, nl - at), s);
    at = nl + 1;
  }
  // Tested first because an ANTLR rule such as "expr : term" at the margin also counts as a Lark
  // rule.
  if (s.antlr_header > 0) return Notation::antlr;
  if (s.def3 > 0) {
    if (s.angle_rules > 0) return Notation::bnf;
    // With 5 postfix operators and 2 braces this gives W3C; a tie, even 0 to 0, gives BNF.
    return s.w3c_marks > 0 || s.postfix > s.braces ? Notation::w3c : Notation::bnf;
  }
  // Comes before the ABNF test, since "%declare" also looks like a "%d" value followed by a hex
  // digit.
  if (s.lark_directives > 0 || (s.lark_rules > 0 && s.lark_rules >= s.eq_rules)) return Notation::lark;
  // ABNF values and counts, or ";" comments or "/" in rules that have no terminator
  bool unterminated = s.semis + s.dots == 0 && s.eq_rules > 0;
  if (s.iso_comments == 0 && (s.abnf_values > 0 || (unterminated && s.abnf_comments + s.slashes > 0)))
    return Notation::abnf;
  if (s.iso_comments > 0 || s.commas > 0 || s.semis > s.dots) return Notation::iso;
  return Notation::go;
}
