// Runs the synlint binary as a user would and captures everything it does.
#pragma once

#include <string>
#include <vector>

struct Run_result {
  std::string out, err;
  int status = 0;      // exit status when it exited
  int signal = 0;      // the signal that ended it, else 0
  bool timed_out = false;
};

// Runs binary with args in directory dir; stdout goes to out_path when it is not empty.
Run_result run_program(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                       int timeout_seconds = 60, const std::string& out_path = "");

std::string synlint_binary();
std::string source_dir();
// a fresh scratch directory for one case
std::string scratch_dir(const std::string& name);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
