// One end-to-end case: arguments and grammar bytes in, stdout, stderr and status out.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct Cli_case {
  const char* name;
  std::vector<std::string> args;
  std::string_view grammar;  // written to g.ebnf; a default (null) view writes no file at all
  std::string_view out;
  std::string_view err;
  int status = 0;
  int signal = 0;  // SIGABRT for a failure report
  const char* file = "g.ebnf";  // where the grammar is written, for names with blanks or markup
};

// Runs one case in its own scratch directory and checks every output byte.
void check_case(const Cli_case& c);

// gtest shows a row by its name instead of its bytes
inline void PrintTo(const Cli_case& c, std::ostream* os) { *os << c.name; }

// The row's name as a test name: "rule without =" gives rule_without__.
std::string case_name(const Cli_case& c);

// One parametrised suite per table: CLI_TABLE(Lexer, lexer_cases).
#define CLI_TABLE(suite, table)                                                           \
  class suite : public testing::TestWithParam<Cli_case> {};                               \
  TEST_P(suite, Bytes) { check_case(GetParam()); }                                         \
  INSTANTIATE_TEST_SUITE_P(Cli, suite, testing::ValuesIn(table),                           \
                           [](const testing::TestParamInfo<Cli_case>& row) { return case_name(row.param); })
