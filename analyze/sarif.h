// The SARIF 2.1.0 log of a run: the check's diagnostics and the findings as results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "analyze/analyses.h"

struct Sarif_result {
  std::string rule_id;  // a finding's code, or "syntax" for the check's own diagnostics
  bool error = false;
  std::string message;  // as read: the log makes it valid UTF-8
  std::int32_t line = 1, column = 1;  // column in characters, from 1
  std::string logical;  // the rule it is about; empty for "syntax"
};

// Writes the log in pieces through write, one result a line, so that a grammar with a
// million findings never has them all as one document in memory. sets, when not null, go
// into the run's properties with the rules' names.
class Sarif_log {
 public:
  Sarif_log(const std::string& file, void (*write)(std::string_view));
  void add(const Sarif_result& r);
  void finish(const std::vector<Rule_sets>* sets, const std::vector<std::string>& rule_names);

 private:
  // One result of each shape, written once with a marker in each field that varies and
  // cut there: a result is the pieces with its values between them (a log can hold a
  // million results).
  struct Shape {
    std::vector<std::string> pieces;  // one more than fields
    std::vector<int> fields;          // in the order written: 0 ruleId, 1 ruleIndex, 2 level, 3 text,
                                      // 4 startLine, 5 startColumn, 6 logical name
  };
  Shape finding_, syntax_;
  void (*write_)(std::string_view);
  bool first_ = true;
  std::string line_;
  void make_shape(Shape& shape, const std::string& uri, bool logical);
};
