// One check of a document's text: the front end and the analyses in a child process, so
// that a FATAL, a failure report or an abort of the module-global front end ends only the
// child. The child sends what the server needs back as a serialised Check_result in two
// parts, the check's and then the analyses'.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

enum Token_kind : std::int32_t {
  tok_name,          // a plain name
  tok_angle_name,    // a name written <SOME ID>
  tok_literal,       // a quoted literal
  tok_bare_literal,  // a word the <SOME ID> style reads as a literal
  tok_odd_literal,   // a run of unexpected characters or a control character, taken as a literal
  tok_equal,         // "="
  tok_colon_equal,   // ":=" or "::="
  tok_semicolon,     // ";"
  tok_dot,           // "." as a rule terminator
  tok_range,         // ".."
  tok_punct,         // | ( ) [ ] { }
  tok_eof,
};

// Lines count from 1 as the check counts them, start and end are byte indexes in the line.
struct Token {
  std::int32_t kind = 0, line = 0, start = 0, end = 0;
  std::int32_t id = -1;  // a name: its entry in Check_result::names
};

struct Check_diagnostic {
  std::int32_t severity = 0;  // 0 Warning, 1 ERROR, 2 FATAL
  std::int32_t line = 0, col = 0, index = 0;  // where the check names it
  std::int32_t start = 0, end = 0;  // the range it marks on that line
  std::int32_t token = -1;    // the symbol it is about, -1 when none
  std::string message;
};

struct Name_entry {
  std::string name;
  bool defined = false;
  std::int32_t line = 0, uses = 0;
  std::int32_t rule = -1;  // in Check_result::rules
};

struct Rule_entry {
  std::int32_t name_token = -1;  // in Check_result::tokens
  std::int32_t id = -1;
  std::int32_t end_line = 0, end = 0;  // past its terminator
  std::string text;                    // as --print-text writes it, with details
  bool nullable = false;
  std::vector<std::string> first;      // FIRST, when the analyses ran
};

struct Finding_entry {
  std::string code, message, rule, replacement;
  bool error = false;
  std::int32_t line = 0, index = 0, end = 0;  // end: 0 for a construct
};

struct Check_options {
  std::string start;
  std::vector<std::string> externs;
  bool extern_upper = false;
  // also each rule's text, nullable and FIRST, for hover and completion: without them a big
  // grammar's diagnostics come a third sooner
  bool details = false;
};

struct Check_result {
  std::vector<Token> tokens;
  std::vector<std::int32_t> comments;  // line, start, end for each
  std::vector<Check_diagnostic> diagnostics;
  std::vector<Name_entry> names;
  std::vector<Rule_entry> rules;
  std::vector<Finding_entry> findings;
  bool fatal = false;
  bool analysed = false;  // the analyses ran: no FATAL stopped the check
  bool sets = false;      // and gave the rules' nullable and FIRST
  bool texts = false;     // the rules' texts are there
};

std::string serialise(const Check_result& r);
// false for bytes that are not one whole result
bool deserialise(const std::string& bytes, Check_result& r);
// The two parts as the pipe carries them, each after its length: the check's (the analyses'
// fields left out) and the analyses' (the findings and, with sets, each rule's).
std::string check_part(const Check_result& r);
std::string analyses_part(const Check_result& r);
// How many of the two parts the bytes hold whole (0, 1 or 2), read into r.
int read_parts(const std::string& bytes, Check_result& r);

// A running check: its process, the pipe its result comes through and the memory file that
// catches its standard error (a failure report).
struct Check_process {
  pid_t pid = -1;
  int result_fd = -1;
  int stderr_fd = -1;
  std::string bytes;  // read so far
};

// Forks a child that checks text; false when no process could be started.
bool start_check(const std::string& text, const Check_options& options, Check_process& p);
// Reads what is there; true once the pipe is at its end (the child is done).
bool read_check(Check_process& p);
// Reaps the child and makes its result: a child that did not end normally gives one
// diagnostic that says how it ended.
Check_result finish_check(Check_process& p);
// Ends a check whose result is no longer wanted.
void cancel_check(Check_process& p);
// Ends a check past its time: its result is the check's own part when that came (with a
// Warning that the analyses' findings are missing), else one FATAL diagnostic that says so.
Check_result stop_overrun_check(Check_process& p, int timeout_ms);
// A whole check, waited for.
Check_result run_check(const std::string& text, const Check_options& options, int timeout_ms);
