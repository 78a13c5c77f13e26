// Golden files for long outputs: golden/NAME.ebnf is copied to g.ebnf, golden/NAME.args holds
// one argument a line, golden/NAME.out the expected stdout (NAME.err and NAME.status when
// not empty and 0). SYNLINT_UPDATE_GOLDEN=1 rewrites the expectations for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/cli/run.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(source_dir()) / "tests/cli/golden"))
    if (entry.path().extension() == ".args") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, Bytes) {
  const std::string base = (fs::path(source_dir()) / "tests/cli/golden" / GetParam()).string();
  std::string dir = scratch_dir("golden-" + GetParam());
  // The grammar is optional; without one the scratch directory starts empty, and arguments naming
  // g.ebnf meet a missing file.
  if (fs::exists(base + ".ebnf")) write_file(dir + "/g.ebnf", read_file(base + ".ebnf"));
  std::vector<std::string> args;
  std::istringstream lines(read_file(base + ".args"));
  // A blank line becomes an empty argument, while a final line feed adds none:
  // "--sort\n\ng.ebnf\n" gives "--sort", "" and "g.ebnf".
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  Run_result r = run_program(synlint_binary(), args, dir);
  // These two must stay fatal and come before the update branch, or the output of a killed run
  // could be recorded as the expectation.
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.signal, 0);
  const char* update = std::getenv("SYNLINT_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    write_file(base + ".out", r.out);
    if (!r.err.empty()) write_file(base + ".err", r.err);
    if (r.status != 0) write_file(base + ".status", std::to_string(r.status) + "\n");
    return;
  }
  EXPECT_EQ(r.out, read_file(base + ".out"));
  EXPECT_EQ(r.err, fs::exists(base + ".err") ? read_file(base + ".err") : "");
  EXPECT_EQ(r.status, fs::exists(base + ".status") ? std::stoi(read_file(base + ".status")) : 0);
}

// Without this, gtest reports a failure when golden_names returns no names.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);
INSTANTIATE_TEST_SUITE_P(Cli, Golden, testing::ValuesIn(golden_names()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string n = param.param;
                           // gtest allows only letters, digits and underscores here and needs
                           // distinct names, so "a-b" and "a_b" cannot both be cases.
                           std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return n;
                         });
}  // namespace
