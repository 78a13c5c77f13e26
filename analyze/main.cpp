// synlint-analyze: synlint's check of the grammar, then the analyses of the rules read,
// as diagnostic lines or as one SARIF log.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analyze/analyses.h"
#include "analyze/sarif.h"
#include "analyze/utf8.h"
#include "checker/diagnostics.h"
#include "checker/ids.h"
#include "checker/lexer.h"
#include "checker/options.h"
#include "checker/parser.h"
#include "checker/reader.h"
#include "runtime/args.h"
#include "runtime/str.h"

namespace {
using namespace std::string_view_literals;

// Filled by process_words before anything is read. An empty start stands for the first rule of the
// file.
Analysis_options options;
bool opt_sets = false, opt_sarif = false;
bool any_error = false;  // an ERROR or FATAL of the check
// The check's diagnostics, held back only under --sarif; write_sarif puts them into the log ahead
// of the findings.
std::vector<Sarif_result> results;

// The lines that hold symbols, for the context blocks and the SARIF columns of the findings:
// a finding always begins at a symbol.
struct Kept_line {
  std::int32_t line;
  std::string text;
};
// Must stay in ascending line order, because line_of searches it by halving. It remains empty
// unless --sarif or --print-context installs keep_line.
std::vector<Kept_line> kept_lines;

// Wraps the bytes without copying them here, so s must stay alive through the call. The length is
// narrowed to 32 bits, so large output has to arrive in pieces.
void write(std::string_view s) {
  const String_object piece{0, static_cast<std::int32_t>(s.size()), s.data()};
  write_stdout(String(&piece));
}

// The message brings its own newline. Pending standard output is not flushed here, so a caller
// that has already written some must do that first.
[[noreturn]] void usage_error(const std::string& message) {
  write_stderr(make_string(message.data(), static_cast<std::int32_t>(message.size())));
  std::exit(1);
}

void help() {
  write(
      "synlint-analyze " SYNLINT_VERSION " - EBNF grammar analyses\n"
      "Usage: synlint-analyze {OPTION} file\n"
      "\n"
      "Available options:\n"
      "\t--start NAME   The start rule (default: the first rule)\n"
      "\t--extern NAME  A name another tool defines, a terminal (repeatable)\n"
      "\t--extern-upper Every undefined name in upper case is extern\n"
      "\t--sets         Print nullable, FIRST and FOLLOW of every rule\n"
      "\t--sarif        Write a SARIF 2.1.0 log instead of text lines\n"
      "\t--no-print-file-name Do not print file name in error msgs\n"
      "\t--print-context  Print error context\n"
      "\t--help         Displays this help\n"
      "\t--version      Displays the version\n"
      "\n");
}

void version() {
  write("synlint-analyze " SYNLINT_VERSION " - EBNF grammar analyses\n"
        "Free software, provided as is, without any warranty.\n"
        "See the synlint-analyze(1) manual page for the analyses and their codes.\n");
}

// Words take effect from left to right: an unknown option before --help ends in the error, one
// after it is not reached. The file name may stand anywhere among the options.
void process_words(int argc, char** argv) {
  std::string file;
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Advances the loop's own i past the name: with --start at 1 the name is read at 2 and the
    // loop goes on at 3. A name beginning with a dash is therefore accepted as a name.
    auto name_after = [&](const char* option) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0')
        usage_error(std::string("ERROR: option ") + option + " needs a name\n");
      return std::string(argv[++i]);
    };
    if (word == "--help") {
      help();
      finish(0);
    } else if (word == "--version") {
      version();
      finish(0);
    } else if (word == "--start") {
      options.start = name_after("--start");
    } else if (word == "--extern") {
      options.externs.push_back(name_after("--extern"));
    } else if (word == "--extern-upper") {
      options.extern_upper = true;
    } else if (word == "--sets") {
      opt_sets = true;
    } else if (word == "--sarif") {
      opt_sarif = true;
    } else if (word == "--no-print-file-name") {
      opt_print_file_name = false;
    } else if (word == "--print-context") {
      opt_print_context = true;
    } else if (!word.empty() && word[0] == '-') {
      usage_error("ERROR: unknown option " + word + "\n");
    } else if (have_file) {
      usage_error("ERROR: parameter " + word + ": file name already set to " + file +
                  "\nPlease type \"synlint-analyze --help\" for a complete list of the available options\n");
    } else {
      file = word;
      have_file = true;
    }
  }
  if (!have_file) usage_error("ERROR: required file name\n");
  file_name = make_string(file.data(), static_cast<std::int32_t>(file.size()));
  // Analysis_options::sets is true by default; this turns it off unless --sets was given, sparing
  // the memory of texts nobody prints.
  options.sets = opt_sets;
}

// Null when no symbol's line was kept under that number, which callers must handle. The pointer
// goes into kept_lines and holds only until the next line is added.
const std::string* line_of(std::int32_t line) {
  auto it = std::lower_bound(kept_lines.begin(), kept_lines.end(), line,
                             [](const Kept_line& k, std::int32_t l) { return k.line < l; });
  return it != kept_lines.end() && it->line == line ? &it->text : nullptr;
}

// Runs as sym_hook while the grammar is read. Comparing with the last entry is enough to keep a
// line with several symbols once, as symbols arrive in reading order. The text is copied so that
// it outlives the reader's current line.
void keep_line() {
  if (sym == sym_eof || (!kept_lines.empty() && kept_lines.back().line == sym_pos.line)) return;
  kept_lines.push_back({sym_pos.line, std::string(line_text.view())});
}

void write_sarif(const Compact_analysis* analysis);

// The check's diagnostics: as synlint writes them, or as results of the log.
void on_diagnostic(String label, String message) {
  const bool fatal_one = equal(label, "FATAL"_s);
  if (fatal_one || equal(label, "ERROR"_s)) any_error = true;
  if (!opt_sarif) {
    write_stdout(diagnostic_text(label, message));
    return;
  }
  // The position comes from the reader's current state, so it has to be taken now, not when the
  // log is written.
  Sarif_result r;
  r.rule_id = "syntax";
  r.error = !equal(label, "Warning"_s);
  r.message = std::string(message.view());
  r.line = line_no;
  r.column = code_point_column(line_text.view(), ch_index());
  results.push_back(std::move(r));
  // A FATAL ends the run here, before any analysis, so the log is completed with the results
  // gathered so far.
  if (fatal_one) {
    write_sarif(nullptr);
    finish(1);
  }
}

// A null analysis gives a log with the check's results alone, without findings or sets.
void write_sarif(const Compact_analysis* analysis) {
  Sarif_log log(std::string(file_name.view()), write);
  for (const Sarif_result& r : results) log.add(r);
  std::vector<std::string> names;
  const bool with_sets = analysis && opt_sets && !analysis->start_undefined;
  if (with_sets)
    for (std::int32_t r = 0; r < array_count(decls); ++r) names.emplace_back(decls->storage[r]->id->name.view());
  if (analysis) {
    const Findings& all = analysis->findings;
    // One object serves all findings, so each pass must overwrite every field it uses; message is
    // cleared because Findings::message appends.
    Sarif_result r;
    for (const Compact_finding& f : all.list) {
      const std::string* line = line_of(f.pos.line);
      r.rule_id = all.code(f);
      r.error = all.error(f);
      r.message.clear();
      all.message(r.message, f);
      r.line = f.pos.line;
      r.column = line ? code_point_column(*line, f.pos.index) : f.pos.col;
      r.logical = all.rule(f);
      log.add(r);
    }
  }
  log.finish(with_sets ? &analysis->sets : nullptr, names);
}

// The lines go out in pieces of some 64 KiB.
void write_text(const Compact_analysis& analysis) {
  const Findings& all = analysis.findings;
  Text_buffer out;
  std::string_view tails[std::size(finding_codes)];  // " [code]\n"
  // The views in tails point into this string, so it is filled completely before the first view is
  // taken: growing could move its bytes.
  std::string tail_bytes;
  for (const Finding_code& c : finding_codes) tail_bytes.append(" [").append(c.code).append("]\n");
  for (std::size_t k = 0, from = 0; k < std::size(finding_codes); ++k) {
    // The 4 counts the space, both brackets and the newline: "unused-rule" has 11 characters, so
    // its tail takes 15.
    const std::size_t n = std::string_view(finding_codes[k].code).size() + 4;
    tails[k] = std::string_view(tail_bytes).substr(from, n);
    from += n;
  }
  const std::string_view file_part = opt_print_file_name ? file_name.view() : std::string_view();
  for (const Compact_finding& f : all.list) {
    if (opt_print_context) {
      const std::string* line = line_of(f.pos.line);
      out.append("\n\t"sv);
      if (line) out.append(*line);
      out.append("\n\t"sv);
      // Column 5 gives 4 spaces, putting the mark under the fifth character, since both lines
      // start with a tab. The test keeps a column below 1 from becoming a huge unsigned count.
      out.append(static_cast<std::size_t>(f.pos.col > 1 ? f.pos.col - 1 : 0), ' ');
      out.append("\\_ HERE\n"sv);
    }
    if (opt_print_file_name) out.append(file_part).append(": "sv);
    out.append_number(f.pos.line).append(":"sv).append_number(f.pos.col);
    out.append(all.error(f) ? ": ERROR: "sv : ": Warning: "sv);
    all.message(out, f);
    out.append(tails[f.code]);
    // Tested only after a whole finding, so a piece may run somewhat past 64 KiB.
    if (out.size() >= (1 << 16)) {
      write(out.view());
      out.clear();
    }
  }
  write(out.view());
  std::string text;
  if (!opt_sets) return;
  // No terms give "{}"; a and b give "{ a, b }".
  auto list = [&text](const std::vector<std::string>& terms) {
    text += "{";
    for (std::size_t i = 0; i < terms.size(); ++i) text += (i ? ", " : " ") + terms[i];
    text += terms.empty() ? "}" : " }";
  };
  // sets follows the order of decls, so r names the same rule in both.
  for (std::size_t r = 0; r < analysis.sets.size(); ++r) {
    const Rule_sets& s = analysis.sets[r];
    text.assign(decls->storage[r]->id->name.view());
    text += s.nullable ? ": nullable yes, FIRST " : ": nullable no, FIRST ";
    list(s.first);
    text += ", FOLLOW ";
    list(s.follow);
    text += "\n";
    write(text);
  }
}

// The hooks and record_positions must be set before read_decls, as they act during reading, and
// the analyses then work on the decls it leaves.
int analyze_main(int argc, char** argv) {
  process_words(argc, argv);
  record_positions = true;
  diagnostic_hook = on_diagnostic;
  if (opt_sarif || opt_print_context) sym_hook = keep_line;
  reset_ids();
  decls = nullptr;
  read_decls(file_name);
  const Compact_analysis analysis = analyze_compact(options);
  // Warnings alone leave the exit status at 0; one ERROR finding, a failed check or an undefined
  // start rule makes it 1.
  bool failed = any_error || analysis.start_undefined;
  for (const Compact_finding& f : analysis.findings.list) failed = failed || analysis.findings.error(f);
  if (opt_sarif)
    write_sarif(&analysis);
  else
    write_text(analysis);
  // Reported after the normal output, so a SARIF log is still written whole; the flush puts that
  // output ahead of the message.
  if (analysis.start_undefined) {
    flush_stdout();
    usage_error("ERROR: start rule `" + options.start + "' is not defined\n");
  }
  return failed ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  set_command_line(argc, argv);
  finish(analyze_main(argc, argv));
}
