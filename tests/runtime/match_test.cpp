// The matcher's contract: greedy atoms without backtracking, `|` between single atoms, the
// search over start positions, and the exact report for each malformed pattern.
#include "runtime/match.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {
using namespace std::literals;

String str(std::string_view v) { return make_string(v.data(), static_cast<std::int32_t>(v.size())); }

struct Match_case {
  std::string_view pattern, subject;
  bool expected;
};

const Match_case match_cases[] = {
    // search: every start position unless anchored; an empty subject has none
    {"", "x", true},
    {"", "", false},
    {"a*", "", false},
    {"^a*", "", true},
    {"^$", "", true},
    {"^$", "a", false},
    {"$", "abc", false},  // no start position stands at the end
    {"b", "abc", true},
    {"^b", "abc", false},
    {"c$", "abc", true},
    {"b$", "abc", false},
    {"abd", "abcabd", true},
    {"^ab", "abc", true},  // a match need not reach the end
    // greedy, never giving bytes back
    {"a*a", "aaa", false},
    {".*x", "abx", false},
    {"[0-9]+[0-9]", "123", false},
    {"^a*b", "aaab", true},
    {"^.$", "\n", true},
    {"^a.b$", "a\0b"sv, true},
    {"^a\0b$"sv, "a\0b"sv, true},
    {"^\xff+$", "\xff\xff", true},
    // escapes
    {"\\.", "a", false},
    {"\\.", ".", true},
    {"^a\\-b$", "a-b", true},
    {"^\\\\$", "\\", true},
    {"^\\*\\{\\(\\[\\^\\$$", "*{([^$", true},
    {"^\\n$", "n", true},  // no escape sequences: the byte itself
    // alternatives of single atoms, left to right
    {"ab|cd", "acd", true},
    {"ab|cd", "abd", true},
    {"ab|cd", "ab", false},
    {"^(ab)|(cd)$", "cd", true},
    {"^(ab)|(cd)$", "ad", false},
    {"x|[ab]", "x", true},
    {"x|[ab]", "a", true},
    {"x|[ab]", "b", true},
    {"x|.*", "x", true},
    {"x|.*", "a", true},
    {"x|.*", "b", true},
    {"^x|y|z$", "z", true},
    {"^x|y|z$", "w", false},
    {"a|", "b", true},  // a trailing `|` after a failed atom ends the sequence with success
    {"^(a|)b", "b", true},
    {"^a|[b-c]+|(d(e))*|.?|\\.z$", "az", true},  // every kind of skipped alternative
    {"^a|$", "a", true},
    // the alternative goes on from where the failed atom stopped
    {"^x{2}|y", "xy", true},
    {"^x{2}|y", "y", true},
    {"^(xa){2}|y$", "xay", true},
    {"^[x]{2}|y", "xy", false},  // a failed set takes nothing
    // quantifiers
    {"^a?b", "b", true},
    {"^a?b", "aab", false},
    {"^a+b", "b", false},
    {"a{2}", "a", false},
    {"a{2}", "aa", true},
    {"a{0}", "b", true},
    {"a{}", "b", true},
    {"^a{}$", "a", false},
    {"^a{,}$", "aaaa", true},
    {"^a{,}$", "", true},
    {"^a{2,}$", "a", false},
    {"^a{2,}$", "aaa", true},
    {"^a{,2}$", "aaa", false},
    {"^a{,2}$", "", true},
    {"^a{1,3}b", "aaab", true},
    {"^a{1,3}b", "aaaab", false},
    {"^a{0002}$", "aa", true},
    {"^a{\\2}$", "aa", true},  // inside braces bytes count by their character
    {"^a{1\\,2\\}$", "aa", true},
    {"^.{3}$", "a\nb", true},
    // sets
    {"[\\-a]", "-", true},
    {"[a-a]", "a", true},
    {"[^a-c]", "b", false},
    {"[^a-c]", "d", true},
    {"^[^a]*$", "bcd", true},
    {"^[^a]*$", "bad", false},
    {"[\\]]", "]", true},
    {"[\\^]", "^", true},
    {"[\\^]", "a", false},
    {"^[ab]{2}$", "ba", true},
    {"[\x01-\xff]", "\xff", true},  // bytes order unsigned
    {"[\x80-\xff]", "\x7f", false},
    {"[^a]", "\x80", true},
    {"[^a]", "\0"sv, true},
    // groups
    {"^(ab)*$", "ababab", true},
    {"^(ab)*$", "ababa", false},
    {"^(ab){2}$", "abab", true},
    {"^(ab){2}c", "ababab", false},
    {"^(a|b)+$", "abba", true},
    {"^((a)(b))+c", "ababc", true},
    {"^()*$", "", true},  // an empty group repeats up to max
    {"^(\\))$", ")", true},
    {"^(+){0}a", "a", true},  // with max 0 the content is never matched
    {"^(x){0}$", "x", false},
};

TEST(Match, Cases) {
  for (const Match_case& c : match_cases) {
    SCOPED_TRACE(testing::Message() << "pattern '" << c.pattern << "', subject '" << c.subject << "'");
    EXPECT_EQ(match(str(c.subject), str(c.pattern)), c.expected);
  }
}

TEST(Match, NilIsNeverMatched) {
  EXPECT_FALSE(match(NIL, "a"_s));
  EXPECT_FALSE(match(NIL, ""_s));
  EXPECT_FALSE(match("a"_s, NIL));
  EXPECT_FALSE(match(NIL, NIL));
  EXPECT_FALSE(match(NIL, "["_s));  // not even scanned
}

TEST(Match, FaultIsFoundOnlyWhereMatchingReachesIt) {
  EXPECT_FALSE(match(""_s, "["_s));
  EXPECT_FALSE(match("b"_s, "a["_s));
  EXPECT_TRUE(match("a"_s, "a|[z-a]"_s));  // a skipped set is not examined
}

TEST(Match, RepetitionLimit) {
  const std::string run(9999, 'a');
  EXPECT_TRUE(match(str(run), "^a*$"_s));
  EXPECT_TRUE(match(str(run), "^a+$"_s));
  EXPECT_TRUE(match(str(run), "^a{9999}$"_s));
  EXPECT_TRUE(match(str(run), "^(a)*$"_s));
  EXPECT_FALSE(match(str(run + "a"), "^a*$"_s));
  EXPECT_FALSE(match(str(run + "a"), "^.{,}$"_s));
  EXPECT_FALSE(match(str(run + "a"), "^(a)+$"_s));
}

TEST(Match, LexerClassesOverAllBytes) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    const bool digit = b >= '0' && b <= '9';
    const String c = CHR(b);
    EXPECT_EQ(match(c, "[a-zA-Z_]"_s), letter || b == '_');
    EXPECT_EQ(match(c, "[a-zA-Z0-9_]"_s), letter || digit || b == '_');
    EXPECT_EQ(match(c, "[\\-a-zA-Z0-9_ ]"_s), letter || digit || b == '_' || b == '-' || b == ' ');
  }
}

std::string report(std::string_view pattern, int at, std::string_view message) {
  return "\n**** QX RUNTIME ERROR:\n     Regular expression '"s.append(pattern) + "',\n     at char no. " +
         std::to_string(at) + ": " + std::string(message) + "\n";
}

TEST(MatchDeathTest, ReversedRangeReport) {
  EXPECT_EXIT(match("x"_s, "[z-a]"_s), testing::ExitedWithCode(1),
              testing::Eq("\n**** QX RUNTIME ERROR:\n     Regular expression '[z-a]',\n"
                          "     at char no. 4: reversed range [z-a]\n"s));
}

struct Fault_case {
  std::string_view pattern, subject;
  int at;  // pattern bytes read when the fault is found, plus one past the end
  std::string_view message;
};

const Fault_case fault_cases[] = {
    {"a\\", "a", 2, "expected char after `'"},
    {"a{10000}", "a", 7, "expected number <= 9999"},  // at the digit that overflows
    {"a{,10000}", "a", 8, "expected number <= 9999"},
    {"a{2", "a", 4, "expected `}'"},
    {"a{2x}", "a", 4, "expected `}'"},
    {"a{3,2}", "a", 7, "unordered range {3,2}"},  // after the token past the "}"
    {"a{3,2}b", "a", 7, "unordered range {3,2}"},
    {"[", "a", 2, "expected literal char in set"},
    {"[]", "a", 2, "expected literal char in set"},
    {"[ab", "a", 4, "expected literal char in set"},
    {"[a^]", "a", 3, "expected literal char in set"},
    {"x\0["sv, "x\0"sv, 4, "expected literal char in set"},  // the pattern is shown as it is
    {"[a-]", "a", 4, "expected upper limit in range"},
    {"[a-.]", "a", 4, "expected upper limit in range"},
    {"[a\\-z-b]", "a", 7, "reversed range [z-b]"},
    {"(a", "a", 3, "missing teminating subexpression"},
    {"((a)", "a", 5, "missing teminating subexpression"},
    {"a|[b", "a", 5, "missing set ending `]'"},
    {"$a", "x", 2, "`$' allowed at the end of the RE only"},
    {"a|$b", "a", 3, "`$' allowed at the end of the RE only"},
    {"a|", "a", 3, "illegal char   at branch start"},
    {"a|*", "a", 3, "illegal char * at branch start"},
    {"a|)", "a", 3, "illegal char ) at branch start"},
    {"a-b", "a", 2, "unexpected char -"},
    {")", "a", 1, "unexpected char )"},
    {"^*", "", 2, "unexpected char *"},
    {"a^", "a", 2, "unexpected char ^"},
    {"(a]", "a", 4, "missing teminating subexpression"},
    {"(a])", "a", 3, "unexpected char ]"},
};

TEST(MatchDeathTest, FaultReports) {
  for (const Fault_case& c : fault_cases) {
    SCOPED_TRACE(testing::Message() << "pattern '" << c.pattern << "'");
    EXPECT_EXIT(match(str(c.subject), str(c.pattern)), testing::ExitedWithCode(1),
                testing::Eq(report(c.pattern, c.at, c.message)));
  }
}

// Standard output is redirected onto standard error: pending output must come first.
TEST(MatchDeathTest, StandardOutputIsFlushedFirst) {
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        write_stdout("pending"_s);
        match("a"_s, "["_s);
      },
      testing::ExitedWithCode(1), testing::Eq("pending" + report("[", 2, "expected literal char in set")));
}

}  // namespace
