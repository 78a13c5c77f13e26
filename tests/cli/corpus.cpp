// Real grammars written by others, errors and foreign habits included: with every option set,
// synlint ends with status 0 or 1 within the timeout, never by a signal or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/cli/run.h"

namespace fs = std::filesystem;

namespace {
fs::path corpus_dir() { return fs::path(source_dir()).parent_path() / "shared" / "corpus"; }

std::vector<std::string> corpus_files() {
  std::vector<std::string> files;
  if (!fs::is_directory(corpus_dir())) return {"(no corpus)"};
  for (const auto& entry : fs::directory_iterator(corpus_dir()))
    if (entry.path().extension() == ".ebnf") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

const std::vector<std::vector<std::string>> option_sets = {
    {},
    {"--report", "--print-source", "--print-context"},
    {"--sort", "--print-text", "--print-index", "--print-html"},
    {"--no-print-file-name", "--print-html", "--print-source", "--print-context", "--report"},
};

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, EndsCleanly) {
  if (!fs::is_directory(corpus_dir())) GTEST_SKIP() << "no corpus beside the project";
  std::string dir = scratch_dir("corpus-" + GetParam());  // one each: the cases may run in parallel
  for (const auto& options : option_sets) {
    std::vector<std::string> args = options;
    args.push_back((corpus_dir() / GetParam()).string());
    Run_result r = run_program(synlint_binary(), args, dir, 120);
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    EXPECT_EQ(r.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, Corpus, testing::ValuesIn(corpus_files()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string n = param.param;
                           std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return n;
                         });
}  // namespace
