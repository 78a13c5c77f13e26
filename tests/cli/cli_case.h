// One end-to-end case: arguments and grammar bytes in, stdout, stderr and status out.
#pragma once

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
};

// Runs one case in its own scratch directory and checks every output byte.
void check_case(const Cli_case& c);
