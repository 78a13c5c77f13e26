/*
 * Runs a table row in the scratch directory for its name and compares both output streams, status
 * and signal; row names are also reduced to letters, digits and underscores.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "tests/cli/cli_case.h"
#include "tests/cli/run.h"

std::string case_name(const Cli_case& c) {
  std::string n = c.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

void check_case(const Cli_case& c) {
  std::string dir = scratch_dir(c.name);
  // A null view means no file is written; an empty grammar still makes an empty file.
  if (c.grammar.data()) write_file(dir + "/" + c.file, std::string(c.grammar));
  Run_result r = run_program(synlint_binary(), c.args, dir);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.signal, c.signal);
}
