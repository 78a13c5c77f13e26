// The child runs the front end once, as synlint would, with every hook collecting; nothing
// of the front end ever runs in the server's own process.
#include "lsp/check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "checker/diagnostics.h"
#include "checker/ids.h"
#include "checker/lexer.h"
#include "checker/options.h"
#include "checker/parser.h"
#include "checker/printing.h"
#include "checker/reader.h"
#include "analyze/analyses.h"

// ---- serialisation: 32-bit numbers and length-prefixed strings, in the order of the fields

namespace {
// Fields go out without names or tags, so Reader must take them back in exactly the order in which
// they were written.
struct Writer {
  std::string out;
  void num(std::int64_t v) {
    // Every number travels as 32 bits in two's complement, lowest byte first: -1 becomes four FF
    // bytes and is read back as -1. Higher bits of a larger value are dropped.
    auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
    out.append(b, 4);
  }
  void str(const std::string& s) {
    num(static_cast<std::int64_t>(s.size()));
    out += s;
  }
  void strs(const std::vector<std::string>& v) {
    num(static_cast<std::int64_t>(v.size()));
    for (const auto& s : v) str(s);
  }
};

// Once ok is false it stays false, and failed reads give 0 or an empty string, so a caller may
// read a whole run of fields and test ok once afterwards. The string behind in must outlive the
// Reader.
struct Reader {
  const std::string& in;
  std::size_t at = 0;
  bool ok = true;
  std::int32_t num() {
    // at never passes in.size(), because num and str advance only over bytes already counted as
    // present; the unsigned subtraction therefore can't wrap.
    if (in.size() - at < 4) {
      ok = false;
      return 0;
    }
    std::uint32_t u = 0;
    // Starts from the highest byte: 2C 01 00 00 gives 0x12C, which is 300.
    for (int k = 3; k >= 0; --k) u = u << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(k)]);
    at += 4;
    return static_cast<std::int32_t>(u);
  }
  // a count of items that take at least min_bytes each: never more than the bytes left allow
  std::size_t count(std::size_t min_bytes) {
    std::int32_t n = num();
    // Dividing avoids an overflowing product. With 100 bytes left and items of at least 20, a
    // count of 5 passes and 6 fails, so a damaged count can't make the caller's resize huge.
    if (n < 0 || static_cast<std::size_t>(n) > (in.size() - at) / min_bytes) {
      ok = false;
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
  std::string str() {
    std::size_t n = count(1);
    std::string s = in.substr(at, n);
    at += n;
    return s;
  }
  std::vector<std::string> strs() {
    // Even an empty string takes the 4 bytes of its length, hence the minimum of 4.
    std::vector<std::string> v(count(4));
    for (auto& s : v) s = str();
    return v;
  }
};
}  // namespace

// The check's part: everything but what the analyses add.
namespace {
// read_check(Reader&, ...) mirrors this field by field. A new field has to be added to both in the
// same place, and the minimum item size given to count there has to grow with it.
void write_check(Writer& w, const Check_result& r) {
  w.num(r.fatal);
  w.num(r.texts);
  w.num(static_cast<std::int64_t>(r.tokens.size()));
  for (const Token& t : r.tokens) w.num(t.kind), w.num(t.line), w.num(t.start), w.num(t.end), w.num(t.id);
  w.num(static_cast<std::int64_t>(r.comments.size()));
  for (std::int32_t c : r.comments) w.num(c);
  w.num(static_cast<std::int64_t>(r.diagnostics.size()));
  for (const auto& d : r.diagnostics) {
    w.num(d.severity), w.num(d.line), w.num(d.col), w.num(d.index), w.num(d.start), w.num(d.end), w.num(d.token);
    w.str(d.message);
  }
  w.num(static_cast<std::int64_t>(r.names.size()));
  for (const auto& n : r.names) w.str(n.name), w.num(n.defined), w.num(n.line), w.num(n.uses), w.num(n.rule);
  w.num(static_cast<std::int64_t>(r.rules.size()));
  for (const auto& u : r.rules) w.num(u.name_token), w.num(u.id), w.num(u.end_line), w.num(u.end), w.str(u.text);
}

void write_analyses(Writer& w, const Check_result& r) {
  w.num(r.analysed);
  w.num(r.sets);
  // Without sets the count is written as 0 rather than left out, so that the layout stays the same
  // and read_analyses can compare the count with the flag.
  w.num(static_cast<std::int64_t>(r.sets ? r.rules.size() : 0));
  if (r.sets)
    for (const auto& u : r.rules) w.num(u.nullable), w.strs(u.first);
  w.num(static_cast<std::int64_t>(r.findings.size()));
  for (const auto& f : r.findings) {
    w.str(f.code), w.str(f.message), w.str(f.rule), w.str(f.replacement);
    w.num(f.error), w.num(f.line), w.num(f.index), w.num(f.end);
  }
}

// Resets r first, then fills it as it goes: after a false return r may hold part of a result and
// must not be used.
bool read_check(Reader& in, Check_result& r) {
  r = Check_result{};
  r.fatal = in.num() != 0;
  r.texts = in.num() != 0;
  // The minimum is the item's fixed size: five numbers of 4 bytes make 20. A diagnostic has seven
  // numbers and a string length, 32; a name or a rule has four numbers and a length, 20.
  r.tokens.resize(in.count(20));
  for (Token& t : r.tokens) t.kind = in.num(), t.line = in.num(), t.start = in.num(), t.end = in.num(), t.id = in.num();
  r.comments.resize(in.count(4));
  for (auto& c : r.comments) c = in.num();
  r.diagnostics.resize(in.count(32));
  for (auto& d : r.diagnostics) {
    d.severity = in.num(), d.line = in.num(), d.col = in.num(), d.index = in.num(), d.start = in.num(), d.end = in.num();
    d.token = in.num();
    d.message = in.str();
  }
  r.names.resize(in.count(20));
  for (auto& n : r.names) n.name = in.str(), n.defined = in.num() != 0, n.line = in.num(), n.uses = in.num(), n.rule = in.num();
  r.rules.resize(in.count(20));
  for (auto& u : r.rules) u.name_token = in.num(), u.id = in.num(), u.end_line = in.num(), u.end = in.num(), u.text = in.str();
  // Tested before the index checks, since a failed read leaves zeros that could pass for valid
  // indexes.
  if (!in.ok) return false;
  // every index that the server follows must point into its table
  auto within = [](std::int32_t i, std::size_t n) { return i >= -1 && i < static_cast<std::int64_t>(n); };
  for (const Token& t : r.tokens)
    if (!within(t.id, r.names.size())) return false;
  for (const auto& d : r.diagnostics)
    if (!within(d.token, r.tokens.size())) return false;
  for (const auto& n : r.names)
    if (!within(n.rule, r.rules.size())) return false;
  for (const auto& u : r.rules)
    if (!within(u.name_token, r.tokens.size()) || !within(u.id, r.names.size())) return false;
  // Comments are a flat list of line, start, end, so 7 numbers would mean a broken triple.
  return r.comments.size() % 3 == 0;
}

// Needs r to hold the rules from read_check already: the nullable flags and FIRST sets are matched
// to them by position alone.
bool read_analyses(Reader& in, Check_result& r) {
  r.analysed = in.num() != 0;
  r.sets = in.num() != 0;
  std::size_t n = in.count(8);
  // Keeps the loop below inside r.rules, whatever count the bytes claim.
  if (n != (r.sets ? r.rules.size() : 0)) return false;
  for (std::size_t i = 0; i < n; ++i) r.rules[i].nullable = in.num() != 0, r.rules[i].first = in.strs();
  r.findings.resize(in.count(32));
  for (auto& f : r.findings) {
    f.code = in.str(), f.message = in.str(), f.rule = in.str(), f.replacement = in.str();
    f.error = in.num() != 0, f.line = in.num(), f.index = in.num(), f.end = in.num();
  }
  return in.ok;
}

// A part on the pipe: its length, then its bytes.
std::string part(const std::string& bytes) {
  Writer w;
  w.num(static_cast<std::int64_t>(bytes.size()));
  return w.out + bytes;
}
}  // namespace

std::string check_part(const Check_result& r) {
  Writer w;
  write_check(w, r);
  return part(w.out);
}

std::string analyses_part(const Check_result& r) {
  Writer w;
  write_analyses(w, r);
  return part(w.out);
}

// The two halves follow each other with no lengths before them, so only deserialise can read this,
// not read_parts.
std::string serialise(const Check_result& r) {
  Writer w;
  write_check(w, r);
  write_analyses(w, r);
  return std::move(w.out);
}

bool deserialise(const std::string& bytes, Check_result& r) {
  Reader in{bytes};
  // Bytes left over after the last field make the result invalid too.
  return read_check(in, r) && read_analyses(in, r) && in.at == bytes.size();
}

// Returns 1 when the second part is cut short or damaged, which is what a child stopped during its
// analyses leaves behind. On 0, r may already have been changed.
int read_parts(const std::string& bytes, Check_result& r) {
  Reader in{bytes};
  std::size_t n = in.count(1);
  if (!in.ok) return 0;
  // Each part is read from a string of its own, so that a bad length inside it can't run on into
  // the next part.
  std::string first = bytes.substr(in.at, n);
  Reader check{first};
  if (!read_check(check, r) || check.at != first.size()) return 0;
  in.at += n;
  n = in.count(1);
  if (!in.ok) return 1;
  std::string second = bytes.substr(in.at, n);
  Reader analyses{second};
  // The analyses are read into a copy: if they fail halfway, r still holds the check's part
  // untouched.
  Check_result with = r;
  if (!read_analyses(analyses, with) || analyses.at != second.size() || in.at + n != bytes.size()) return 1;
  r = std::move(with);
  return 2;
}


// ---- the child

namespace {
// The hooks get no context argument, so they reach the result through this pointer. It points at a
// local of run_child, whose frame lasts until the process exits.
Check_result* collected = nullptr;
Check_options child_options;
int result_out = -1;
std::vector<String> token_names;       // the name of each name token, else NIL
std::vector<std::size_t> pending;      // diagnostics of the symbol being read
bool have_symbol = false;
Src_pos last_symbol;

std::int32_t line_length() { return line_text.length(); }

// write may take only part of the bytes, hence the loop. A failure ends the child with status 3,
// which finish_check reports; _exit skips the exit handlers and stdio buffers inherited from the
// server.
void write_all(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    done += static_cast<std::size_t>(n);
  }
}

// Several spellings share one sym value, so the first byte of the symbol in the line tells them
// apart: sym_equal starting with ':' is tok_colon_equal, otherwise tok_equal.
Token_kind classify() {
  std::int32_t i = sym_pos.index;
  int first = i >= 0 && i < line_length() ? line_text.byte(i) : -1;  // at the end of the file the index is -1
  switch (sym) {
  case sym_eof: return tok_eof;
  case sym_ident: return first == '<' ? tok_angle_name : tok_name;
  case sym_string:
    if (first == '"') return tok_literal;
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_') return tok_bare_literal;
    return tok_odd_literal;
  case sym_equal: return first == ':' ? tok_colon_equal : tok_equal;
  case sym_semicolon: return first == '.' ? tok_dot : tok_semicolon;
  case sym_range: return tok_range;
  default: return tok_punct;
  }
}

// Runs for each symbol read. It stores the token, then gives the diagnostics raised while that
// symbol was being read their place on it.
void on_symbol() {
  Check_result& r = *collected;
  // An end of file reported again adds no second tok_eof, yet the pending diagnostics below are
  // still matched against the one stored.
  bool repeated = have_symbol && sym == sym_eof && !r.tokens.empty() && r.tokens.back().kind == tok_eof;
  if (!repeated) {
    Token t;
    t.kind = classify();
    t.line = sym_pos.line;
    t.start = sym_pos.index;
    t.end = sym == sym_eof ? sym_pos.index : sym_end;
    r.tokens.push_back(t);
    // Pushed for every token, names or not: finish_and_send uses the same index for both vectors.
    token_names.push_back(sym == sym_ident ? sym_text : NIL);
  }
  const Token& t = r.tokens.back();
  for (std::size_t k : pending) {
    Check_diagnostic& d = r.diagnostics[k];
    // A diagnostic at index 6 on a token from 4 to 9 now marks 4 to 9. One that lies outside the
    // token keeps its single point and no token.
    if (d.line == t.line && d.index >= t.start && d.index <= t.end) {
      d.token = static_cast<std::int32_t>(r.tokens.size() - 1);
      d.start = t.start;
      d.end = t.end;
    }
  }
  pending.clear();
  have_symbol = true;
  // on_diagnostic compares sym_pos with this: when they differ, the lexer has begun a symbol that
  // has not been delivered yet.
  last_symbol = sym_pos;
}

void on_comment(Src_pos start, std::int32_t end) {
  collected->comments.insert(collected->comments.end(), {start.line, start.index, end});
}

void finish_and_send();

// Places a diagnostic in one of three ways: on the last token when the parser raised it, on the
// unfinished symbol when a FATAL stops the lexer, or in pending until on_symbol delivers the
// symbol. Otherwise it stays a single point.
void on_diagnostic(String label, String message) {
  Check_result& r = *collected;
  Check_diagnostic d;
  // Any label other than these two counts as FATAL and ends the check.
  d.severity = equal(label, "Warning"_s) ? 0 : equal(label, "ERROR"_s) ? 1 : 2;
  d.line = line_no;
  d.col = col;
  d.index = ch_index();
  d.start = d.end = d.index;
  d.message.assign(message.view());
  bool lexing = !have_symbol || sym_pos.line != last_symbol.line || sym_pos.index != last_symbol.index;
  if (!lexing && !r.tokens.empty() && r.tokens.back().line == d.line) {
    // the parser names the point past the symbol it stopped at
    d.token = static_cast<std::int32_t>(r.tokens.size() - 1);
    d.start = r.tokens.back().start;
    d.end = r.tokens.back().end;
  } else if (lexing && d.severity == 2 && sym_pos.line == d.line) {
    // the symbol being read when the check stopped, up to and including the character named
    d.start = sym_pos.index;
    // Keeps the range on the line and never backwards: with a line of 10 bytes and index 10, the
    // end is 10 and not 11.
    d.end = std::max(d.start, std::min(d.index + 1, line_length()));
  } else if (lexing) {
    // Takes the position this diagnostic is about to get, so it has to come before the push_back
    // below. An index is kept because a pointer would not survive the vector's growth.
    pending.push_back(r.diagnostics.size());
  }
  bool fatal = d.severity == 2;
  r.diagnostics.push_back(std::move(d));
  if (fatal) {
    r.fatal = true;
    // Does not return, so the front end never continues after a FATAL.
    finish_and_send();
  }
}

// Resolves what the hooks collected into indexes between tokens, names and rules, sends the
// check's part, runs the analyses unless a FATAL came, sends their part and exits.
void finish_and_send() {
  Check_result& r = *collected;
  // The lexer makes one string per distinct name and the table keeps the first it is given,
  // so a name token's string is mostly its entry's own: found by address, else by its bytes.
  std::unordered_map<const String_object*, std::int32_t> by_object;
  std::unordered_map<std::string, std::int32_t> by_name;
  for (std::int32_t i = 0; i < array_count(ids); ++i) {
    Id id = ids->storage[i];
    Name_entry n;
    n.name.assign(id->name.view());
    n.defined = id->defined;
    n.line = id->line;
    n.uses = id->uses;
    // A positive index counts from 1 and r.rules from 0, so 3 becomes 2; anything else becomes -1,
    // no rule.
    n.rule = id->index > 0 ? id->index - 1 : -1;
    by_object.emplace(id->name.object(), i);
    // emplace keeps the first entry for a name. It copies the text, so it must come before n is
    // moved away.
    by_name.emplace(n.name, i);
    r.names.push_back(std::move(n));
  }
  for (std::size_t k = 0; k < r.tokens.size(); ++k) {
    if (token_names[k].is_nil()) continue;
    auto at = by_object.find(token_names[k].object());
    if (at != by_object.end()) {
      r.tokens[k].id = at->second;
      continue;
    }
    auto it = by_name.find(std::string(token_names[k].view()));
    if (it != by_name.end()) r.tokens[k].id = it->second;
  }
  // A binary search, which relies on the tokens being in order of line and start, as they were
  // read. It gives -1 unless a token starts at exactly that place.
  auto token_at = [&r](std::int32_t line, std::int32_t start) -> std::int32_t {
    auto it = std::lower_bound(r.tokens.begin(), r.tokens.end(), std::pair{line, start}, [](const Token& t, std::pair<std::int32_t, std::int32_t> p) {
      return t.line < p.first || (t.line == p.first && t.start < p.second);
    });
    return it != r.tokens.end() && it->line == line && it->start == start ? static_cast<std::int32_t>(it - r.tokens.begin()) : -1;
  };
  r.texts = child_options.details;
  for (std::int32_t i = 0; i < array_count(decls); ++i) {
    const Positioned_decl& d = positioned(decls->storage[i]);
    Rule_entry u;
    u.name_token = token_at(d.name.line, d.name.index);
    auto it = by_name.find(std::string(d.id->name.view()));
    u.id = it != by_name.end() ? it->second : -1;
    u.end_line = d.terminator.line;
    u.end = d.terminator_end;
    if (child_options.details) append_rule_text(decls->storage[i], u.text);
    r.rules.push_back(std::move(u));
  }
  // The check's part goes first: should the analyses overrun the time, the check's own
  // diagnostics still stand.
  write_all(result_out, check_part(r));
  // After a FATAL the analyses are skipped, but their part is still sent with empty fields, since
  // finish_check accepts only a result with both parts.
  if (!r.fatal) {
    Analysis_options o;
    o.start = child_options.start;
    o.externs = child_options.externs;
    o.extern_upper = child_options.extern_upper;
    o.sets = child_options.details;
    Analysis a = analyze_grammar(o);
    r.analysed = true;
    r.sets = o.sets;
    // hover shows FIRST; FOLLOW sets stay here, they are the larger part of a big grammar's sets
    for (std::size_t i = 0; i < a.sets.size() && i < r.rules.size(); ++i) {
      // Sets and rules correspond by position; the loop stops at the shorter of the two.
      r.rules[i].nullable = a.sets[i].nullable;
      r.rules[i].first = std::move(a.sets[i].first);
    }
    if (a.start_undefined) {
      Finding_entry e;
      e.code = "start-rule";
      e.error = true;
      e.line = 1;
      e.message = "start rule `" + child_options.start + "' is not defined";
      r.findings.push_back(std::move(e));
    }
    for (const Finding& f : a.findings) {
      Finding_entry e;
      e.code = f.code;
      e.message = f.message;
      e.rule = f.rule;
      e.replacement = f.replacement;
      e.error = f.error;
      e.line = f.pos.line;
      e.index = f.pos.index;
      e.end = f.end;
      r.findings.push_back(std::move(e));
    }
  }
  write_all(result_out, analyses_part(r));
  // Status 0 is the only one that finish_check takes as success.
  _exit(0);
}

// The hooks and record_positions must be set before read_decls, which does the reading that calls
// them. The result may live on this stack frame because neither way out returns.
[[noreturn]] void run_child(const std::string& path, int out, const Check_options& options, std::size_t text_size) {
  child_options = options;
  Check_result r;
  collected = &r;
  result_out = out;
  // about one symbol for every five bytes of a grammar
  r.tokens.reserve(text_size / 5);
  token_names.reserve(text_size / 5);
  record_positions = true;
  sym_hook = on_symbol;
  comment_hook = on_comment;
  diagnostic_hook = on_diagnostic;
  file_name = make_string(path.data(), static_cast<std::int32_t>(path.size()));
  // Names and declarations start afresh, since finish_and_send later walks both tables from their
  // first entry.
  reset_ids();
  decls = nullptr;
  read_decls(file_name);
  finish_and_send();
  _exit(0);
}
}  // namespace

// ---- the server's side

namespace {
// Returns a descriptor that the caller must close, or -1. Its offset is left at the end of the
// bytes, so a reader has to reopen the file or give an offset.
int memory_file(const char* name, const std::string& bytes) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return -1;
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

// Setting -1 makes a second call harmless.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}
}  // namespace

// On success p owns the read end of the pipe, the stderr file and the child, until finish_check,
// cancel_check or stop_overrun_check gives them up. On failure everything opened here is closed
// again.
bool start_check(const std::string& text, const Check_options& options, Check_process& p) {
  p = Check_process{};
  int grammar = memory_file("grammar", text);
  if (grammar < 0) return false;
  // A memory file, unlike a second pipe, can't fill up and block the child while nobody reads it.
  p.stderr_fd = memory_file("stderr", "");
  int pipe_fds[2];
  if (p.stderr_fd < 0 || pipe2(pipe_fds, O_CLOEXEC) != 0) {
    close(grammar);
    close_fd(p.stderr_fd);
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // standard input and output are the client's: the child must touch neither
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(4);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(p.stderr_fd, STDERR_FILENO);
    // If the child kept its own read end, the pipe would still have a reader after the server
    // closed its end, and a write could block instead of failing.
    close(pipe_fds[0]);
    // An ignored SIGPIPE is inherited through fork. With the default action back, a child whose
    // reader has gone ends at its next write.
    signal(SIGPIPE, SIG_DFL);
    // Opening this path gives a fresh offset at 0, so the front end reads the text from its start
    // as if it were an ordinary file.
    run_child("/proc/self/fd/" + std::to_string(grammar), pipe_fds[1], options, text.size());
  }
  close(grammar);
  // The server's copy of the write end has to go, or read would never report the end of the pipe
  // and the check would never seem done.
  close(pipe_fds[1]);
  if (pid < 0) {
    close(pipe_fds[0]);
    close_fd(p.stderr_fd);
    return false;
  }
  // Without O_NONBLOCK, read_check would wait for the child instead of returning false when the
  // pipe is empty for now.
  fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
  // room for a big grammar's check part, so that the child goes on to the analyses while the
  // server reads it (best effort: the system may allow less)
  fcntl(pipe_fds[0], F_SETPIPE_SZ, 1 << 20);
  p.pid = pid;
  p.result_fd = pipe_fds[0];
  return true;
}

// Drains the pipe into p.bytes. A real read error also returns true, so that the caller goes on to
// finish_check and judges the bytes there.
bool read_check(Check_process& p) {
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = read(p.result_fd, chunk, sizeof chunk);
    if (n > 0) {
      p.bytes.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

namespace {
// Call only once waitpid has collected the child; pid -1 then turns a later cancel_check into a
// no-op.
void reap(Check_process& p) {
  close_fd(p.result_fd);
  close_fd(p.stderr_fd);
  p.pid = -1;
}
}  // namespace

// Meant for after read_check returned true: waitpid blocks until the child has exited.
Check_result finish_check(Check_process& p) {
  int status = 0;
  while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
  }
  Check_result r;
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && read_parts(p.bytes, r) == 2;
  if (!ok) {
    r = Check_result{};
    std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                          : "exit status " + std::to_string(WEXITSTATUS(status));
    // the front end's failure report, if it wrote one: its first line
    char report[512];
    // The child shares this file's offset and has moved it by writing, so the report is read from
    // offset 0 explicitly.
    ssize_t n = pread(p.stderr_fd, report, sizeof report, 0);
    std::string first = n > 0 ? std::string(report, static_cast<std::size_t>(n)) : std::string();
    first = first.substr(0, first.find('\n'));
    Check_diagnostic d;
    d.severity = 2;
    d.line = d.col = 1;
    d.message = "the check ended abnormally (" + how + ")" + (first.empty() ? "" : ": " + first);
    r.diagnostics.push_back(std::move(d));
    r.fatal = true;
  }
  reap(p);
  return r;
}

void cancel_check(Check_process& p) {
  // Also guards kill, for which 0 and -1 mean whole groups of processes.
  if (p.pid <= 0) return;
  kill(p.pid, SIGKILL);
  while (waitpid(p.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  reap(p);
}

Check_result stop_overrun_check(Check_process& p, int timeout_ms) {
  // Takes what the child has sent up to now, because cancel_check closes the pipe and drops the
  // rest.
  read_check(p);
  std::string bytes = std::move(p.bytes);
  cancel_check(p);
  Check_result r;
  std::string limit = std::to_string(timeout_ms) + " ms";
  if (read_parts(bytes, r) >= 1) {
    // the check's own result came; the analyses were the ones that took the time
    r.analysed = r.sets = false;
    r.findings.clear();
    // severity keeps its default 0, a Warning, and r.fatal stays as the check set it.
    Check_diagnostic e;
    e.line = e.col = 1;
    e.message = "the analyses took longer than " + limit + " and were stopped: their findings are missing";
    r.diagnostics.push_back(std::move(e));
    return r;
  }
  r = Check_result{};
  Check_diagnostic e;
  e.severity = 2;
  e.line = e.col = 1;
  e.message = "the check took longer than " + limit + " and was stopped";
  r.diagnostics.push_back(std::move(e));
  r.fatal = true;
  return r;
}

Check_result run_check(const std::string& text, const Check_options& options, int timeout_ms) {
  Check_process p;
  if (!start_check(text, options, p)) {
    Check_result r;
    Check_diagnostic e;
    e.severity = 2;
    e.line = e.col = 1;
    e.message = "the check could not be started";
    r.diagnostics.push_back(std::move(e));
    r.fatal = true;
    return r;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!read_check(p)) {
    // Rounding up turns 0.4 ms left into 1, so poll sleeps rather than spinning with a timeout of
    // 0; at the deadline the value is 0 or less.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return stop_overrun_check(p, timeout_ms);
    pollfd f{p.result_fd, POLLIN, 0};
    // The result can be ignored: after data, a timeout or a signal, the loop reads again and works
    // out the time left anew.
    poll(&f, 1, static_cast<int>(left));
  }
  return finish_check(p);
}
