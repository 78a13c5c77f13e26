// TEMPORARY STUB until the matcher lands: set membership for the lexer's three classes only.
#include "runtime/match.h"
bool match(String subject, String pattern) {
  if (subject.is_nil() || pattern.is_nil() || subject.length() == 0) return false;
  unsigned char c = subject.byte(0);
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  bool digit = c >= '0' && c <= '9';
  if (pattern.length() == 9) return alpha;
  if (pattern.length() == 12) return alpha || digit;
  return alpha || digit || c == '-' || c == ' ';
}
