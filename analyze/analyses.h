// The grammar analyses on the rules that read_decls left in decls and ids (read with
// record_positions set): reachability, productivity, left recursion, nullable constructs,
// LL(1) conflicts, duplicate alternatives and undefined names with a did-you-mean. Shared by
// synlint-analyze and synlint-lsp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyze/big_alloc.h"
#include "analyze/text_buffer.h"
#include "checker/parser.h"
#include "checker/positions.h"

struct Analysis_options {
  std::string start;                 // empty: the first rule of the file
  std::vector<std::string> externs;  // names another tool defines: terminals, never undefined
  bool extern_upper = false;         // every undefined name in [A-Z0-9_]+ is extern too
  bool sets = true;                  // fill Analysis::sets (their texts cost memory on large grammars)
};

struct Finding {
  std::string code;     // "undefined-name", "unused-rule", ... as in the manual page
  bool error = false;   // ERROR; else a Warning
  Src_pos pos;          // the first character of what it names
  std::int32_t end = 0; // byte index past the name it is about, on pos.line; 0 for a construct
  std::string message;  // without the trailing " [code]"
  std::string rule;     // the rule it is about (the undefined name for undefined-name)
  std::string replacement;  // undefined-name with a did-you-mean: the name meant; else empty
};

// Every code a finding can carry, in the order of the manual page.
struct Finding_code {
  const char* code;
  bool error;           // its findings are ERRORs; else Warnings
  const char* summary;  // one line for a rule list
};
extern const Finding_code finding_codes[9];

struct Rule_sets {
  bool nullable = false;
  std::vector<std::string> first, follow;  // terminal texts sorted by their bytes, "$" last
};

// A finding as the analyses leave it: its message is written only when asked for, so that
// a run that prints a million findings builds no string for each.
struct Compact_finding {
  Src_pos pos;
  std::int32_t subject = 0;  // the rule from 0; for undefined-name the name's number
  std::int32_t a = 0, b = 0; // what the message needs beyond it (see Findings::message); for
                             // undefined-name b is the end of its first use (Finding::end)
  std::uint8_t code = 0;     // in finding_codes
  std::uint8_t variant = 0;
};

// The findings, sorted, with what their messages are made of.
class Findings {
 public:
  Big_vector<Compact_finding> list;  // sorted by line, column, then code
  const char* code(const Compact_finding& f) const { return finding_codes[f.code].code; }
  bool error(const Compact_finding& f) const { return finding_codes[f.code].error; }
  void message(std::string& out, const Compact_finding& f) const;  // appends it
  void message(Text_buffer& out, const Compact_finding& f) const;
  std::string_view rule(const Compact_finding& f) const;
  std::string_view replacement(const Compact_finding& f) const;
  Finding finding(const Compact_finding& f) const;

  // what the messages are made of, filled in by the analyses
  std::vector<std::string_view> terminal_text;  // by number
  std::vector<std::string_view> undefined;      // names nobody defines, by number
  Big_vector<std::int32_t> extra;               // conflict terminals and cycles
  std::string start;

 private:
  template <class Out>
  void put_message(Out& out, const Compact_finding& f) const;
};

struct Compact_analysis {
  bool start_undefined = false;  // as in Analysis
  Findings findings;             // findings.start: the start rule's name
  std::vector<Rule_sets> sets;
};

// As analyze_grammar, with the findings in their compact form.
Compact_analysis analyze_compact(const Analysis_options& options);

struct Analysis {
  bool start_undefined = false;   // --start named a rule no rule defines: no findings then
  std::vector<Finding> findings;  // sorted by line, column, then code
  std::vector<Rule_sets> sets;    // one per rule of decls, in file order, when options.sets
  std::string start;              // the start rule's name; empty for a grammar without rules
};

// Runs every analysis; linear in the size of the grammar.
Analysis analyze_grammar(const Analysis_options& options);

// The defined name that an undefined one most likely meant: the closest within
// optimal-string-alignment distance 2 and below the name's length, a tie going to the rule
// defined first; empty when there is none.
std::string did_you_mean(const std::string& name);

// Optimal string alignment distance, or limit + 1 once it is known to exceed limit.
int osa_distance(std::string_view a, std::string_view b, int limit);

// Whether name counts as extern under options (it is never defined by a rule then).
bool is_extern(const Analysis_options& options, std::string_view name);
