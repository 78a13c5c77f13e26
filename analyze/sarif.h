// The SARIF 2.1.0 log of a run: the check's diagnostics and the findings as results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyze/analyses.h"

struct Sarif_result {
  std::string rule_id;  // a finding's code, or "syntax" for the check's own diagnostics
  bool error = false;
  std::string message;  // as read: the log makes it valid UTF-8
  std::int32_t line = 1, column = 1;  // column in characters, from 1
  std::string logical;  // the rule it is about; empty for "syntax"
};

// sets, when not null, go into the run's properties with the rules' names
std::string sarif_log(const std::string& file, const std::vector<Sarif_result>& results,
                      const std::vector<Rule_sets>* sets, const std::vector<std::string>& rule_names);
