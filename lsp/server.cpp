#include "lsp/server.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

namespace {
// JSON-RPC's and the protocol's error codes
constexpr int parse_error = -32700, invalid_request = -32600, method_not_found = -32601, invalid_params = -32602,
              internal_error = -32603, not_initialized = -32002, request_failed = -32803;

struct Rpc_error {
  int code;
  std::string message;
};

// ---- positions

bool is_name(const Token& t) { return t.kind == tok_name || t.kind == tok_angle_name; }

// A line and byte index of the check (lines from 1) as a protocol position; past the last
// line, the end of the text.
std::pair<std::int64_t, std::int64_t> point(const Checked& c, std::int64_t line, std::int64_t byte) {
  std::int64_t last = static_cast<std::int64_t>(c.lines.count()) - 1;
  std::int64_t l = std::clamp<std::int64_t>(line - 1, 0, last);
  std::string_view text = c.lines.line(c.text, l);
  if (line - 1 > last) byte = static_cast<std::int64_t>(text.size());
  return {l, c.columns.utf16(text, static_cast<std::size_t>(l), byte)};
}

json position(const Checked& c, std::int64_t line, std::int64_t byte) {
  auto [l, character] = point(c, line, byte);
  return {{"line", l}, {"character", character}};
}

json range(const Checked& c, std::int64_t line, std::int64_t start, std::int64_t end) {
  return {{"start", position(c, line, start)}, {"end", position(c, line, end)}};
}

json token_range(const Checked& c, const Token& t) { return range(c, t.line, t.start, t.end); }

struct Place {
  std::int64_t line;  // from 1, as the check counts
  std::int64_t byte;
};

bool operator<=(const Place& a, const Place& b) { return a.line < b.line || (a.line == b.line && a.byte <= b.byte); }

Place place(const Checked& c, const json& pos) {
  std::int64_t line = pos.at("line").get<std::int64_t>(), character = pos.at("character").get<std::int64_t>();
  if (line < 0 || character < 0) throw Rpc_error{invalid_params, "negative position"};
  return {line + 1, byte_index(c.lines.line(c.text, line), character)};
}

// The token whose text holds the byte index or ends at it, of those that pred takes.
template <class Pred>
std::int32_t token_at(const Checked& c, Place p, Pred pred) {
  const auto& ts = c.r.tokens;
  auto it = std::lower_bound(ts.begin(), ts.end(), p, [](const Token& t, const Place& q) {
    return t.line < q.line || (t.line == q.line && t.start <= q.byte);
  });
  // it is the first token after p; the one before it may hold p, and so may it when p is its end
  for (auto k = it; k != ts.begin();) {
    --k;
    if (k->line != p.line || k->end < p.byte) break;
    if (pred(*k)) return static_cast<std::int32_t>(k - ts.begin());
  }
  return -1;
}

std::int32_t name_at(const Checked& c, const json& params) {
  Place p = place(c, params.at("position"));
  return token_at(c, p, is_name);
}

// ---- texts from the grammar

std::string safe(const std::string& s) { return valid_utf8(s); }

bool valid_name(const std::string& s) {
  if (s.empty()) return false;
  auto start = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; };
  if (!start(s[0])) return false;
  for (char ch : s)
    if (!start(ch) && !(ch >= '0' && ch <= '9')) return false;
  return true;
}

// How a name is written at a token: the <SOME ID> style keeps its brackets.
std::string written(const Token& t, const std::string& name) {
  return t.kind == tok_angle_name ? "<" + name + ">" : name;
}

std::string_view source(const Checked& c, const Token& t) {
  std::string_view line = c.lines.line(c.text, t.line - 1);
  std::size_t from = std::min(line.size(), static_cast<std::size_t>(t.start));
  std::size_t to = std::min(line.size(), static_cast<std::size_t>(std::max(t.start, t.end)));
  return line.substr(from, to - from);
}

json text_edit(json rng, std::string text) { return {{"range", std::move(rng)}, {"newText", std::move(text)}}; }

// ---- diagnostics

// A diagnostic's JSON text, written directly: a big grammar's thousands of findings cost a
// tenth of the time that building them as JSON values does. The texts are valid UTF-8.
void append_json_string(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20) {
      out += "\\u00";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string json_text(const std::string& s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

void append_number(std::string& out, std::int64_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

void append_diagnostic(std::string& out, const Checked& c, std::int64_t line, std::int64_t start, std::int64_t end,
                       int severity, std::string_view code, const std::string& message) {
  auto [l, from] = point(c, line, start);
  auto [l2, to] = point(c, line, end);
  out += "{\"range\":{\"start\":{\"line\":";
  append_number(out, l);
  out += ",\"character\":";
  append_number(out, from);
  out += "},\"end\":{\"line\":";
  append_number(out, l2);
  out += ",\"character\":";
  append_number(out, to);
  out += "}},\"severity\":";
  append_number(out, severity);
  out += ",\"source\":\"synlint\",\"code\":";
  append_json_string(out, code);
  out += ",\"message\":";
  append_json_string(out, safe(message));
  out += '}';
}

void append_check_diagnostic(std::string& out, const Checked& c, const Check_diagnostic& d) {
  append_diagnostic(out, c, d.line, d.start, d.end, d.severity == 0 ? 2 : 1, "syntax", d.message);
}

json check_diagnostic_json(const Checked& c, const Check_diagnostic& d) {
  std::string text;
  append_check_diagnostic(text, c, d);
  return json::parse(text);
}

// the end of what a finding marks: a construct's is that of its first symbol
std::int64_t finding_end(const Checked& c, const Finding_entry& f) {
  if (f.end > f.index) return f.end;
  std::int32_t k = token_at(c, {f.line, f.index}, [&f](const Token& t) { return t.start == f.index; });
  return k >= 0 ? c.r.tokens[static_cast<std::size_t>(k)].end : f.index;
}

void append_finding(std::string& out, const Checked& c, const Finding_entry& f) {
  append_diagnostic(out, c, f.line, f.index, finding_end(c, f), f.error ? 1 : 2, f.code, f.message);
}

json finding_json(const Checked& c, const Finding_entry& f) {
  std::string text;
  append_finding(text, c, f);
  return json::parse(text);
}

// ---- the checked state's indexes

std::shared_ptr<Checked> index(Check_result r, std::int64_t version, std::string text) {
  auto c = std::make_shared<Checked>();
  c->version = version;
  c->text = std::move(text);
  c->lines = Line_table(c->text);
  c->columns = Column_map(c->text, c->lines);
  c->r = std::move(r);
  c->occurrences.resize(c->r.names.size());
  c->rule_of_token.assign(c->r.tokens.size(), -1);
  for (std::size_t k = 0; k < c->r.tokens.size(); ++k) {
    const Token& t = c->r.tokens[k];
    if (t.kind == tok_angle_name) c->angle_style = true;
    if (is_name(t) && t.id >= 0) c->occurrences[static_cast<std::size_t>(t.id)].push_back(static_cast<std::int32_t>(k));
  }
  for (std::size_t i = 0; i < c->r.rules.size(); ++i)
    if (c->r.rules[i].name_token >= 0) c->rule_of_token[static_cast<std::size_t>(c->r.rules[i].name_token)] = static_cast<std::int32_t>(i);
  return c;
}

// ---- requests on a checked text

json hover(const Checked& c, const Check_result& details, const json& params) {
  std::int32_t k = name_at(c, params);
  if (k < 0) return nullptr;
  const Token& t = c.r.tokens[static_cast<std::size_t>(k)];
  if (t.id < 0) return nullptr;
  const Name_entry& n = c.r.names[static_cast<std::size_t>(t.id)];
  std::string uses = "used " + std::to_string(n.uses) + (n.uses == 1 ? " time" : " times");
  std::string md;
  if (n.rule >= 0) {
    const Rule_entry& u = details.rules[static_cast<std::size_t>(n.rule)];
    md = "```ebnf\n" + safe(u.text) + "\n```\n\nDefined in line " + std::to_string(n.line) + ", " + uses + ".";
    if (details.sets) {
      const Rule_entry& v = u;
      md += "\n\nNullable: " + std::string(v.nullable ? "yes" : "no") + ". FIRST: ";
      if (v.first.empty()) md += "none";
      for (std::size_t i = 0; i < v.first.size(); ++i) md += (i ? ", `" : "`") + safe(v.first[i]) + "`";
      md += ".";
    }
  } else {
    md = "`" + safe(n.name) + "` is not defined, " + uses + ".";
  }
  return {{"contents", {{"kind", "markdown"}, {"value", md}}}, {"range", token_range(c, t)}};
}

json location(const std::string& uri, const Checked& c, const Token& t) { return {{"uri", uri}, {"range", token_range(c, t)}}; }

json definition(const std::string& uri, const Checked& c, const json& params) {
  std::int32_t k = name_at(c, params);
  if (k < 0) return nullptr;
  const Token& t = c.r.tokens[static_cast<std::size_t>(k)];
  if (t.id < 0) return nullptr;
  std::int32_t rule = c.r.names[static_cast<std::size_t>(t.id)].rule;
  if (rule < 0) return nullptr;
  std::int32_t def = c.r.rules[static_cast<std::size_t>(rule)].name_token;
  if (def < 0) return nullptr;
  return location(uri, c, c.r.tokens[static_cast<std::size_t>(def)]);
}

json references(const std::string& uri, const Checked& c, const json& params) {
  std::int32_t k = name_at(c, params);
  json out = json::array();
  if (k < 0 || c.r.tokens[static_cast<std::size_t>(k)].id < 0) return out;
  bool with_definition = true;
  if (params.contains("context")) with_definition = params["context"].value("includeDeclaration", true);
  for (std::int32_t o : c.occurrences[static_cast<std::size_t>(c.r.tokens[static_cast<std::size_t>(k)].id)]) {
    if (!with_definition && c.rule_of_token[static_cast<std::size_t>(o)] >= 0) continue;
    out.push_back(location(uri, c, c.r.tokens[static_cast<std::size_t>(o)]));
  }
  return out;
}

json highlights(const Checked& c, const json& params) {
  std::int32_t k = name_at(c, params);
  json out = json::array();
  if (k < 0 || c.r.tokens[static_cast<std::size_t>(k)].id < 0) return out;
  for (std::int32_t o : c.occurrences[static_cast<std::size_t>(c.r.tokens[static_cast<std::size_t>(k)].id)]) {
    bool def = c.rule_of_token[static_cast<std::size_t>(o)] >= 0;
    out.push_back({{"range", token_range(c, c.r.tokens[static_cast<std::size_t>(o)])}, {"kind", def ? 3 : 2}});
  }
  return out;
}

json prepare_rename(const Checked& c, const json& params) {
  std::int32_t k = name_at(c, params);
  if (k < 0 || c.r.tokens[static_cast<std::size_t>(k)].id < 0) return nullptr;
  const Token& t = c.r.tokens[static_cast<std::size_t>(k)];
  return {{"range", token_range(c, t)}, {"placeholder", safe(c.r.names[static_cast<std::size_t>(t.id)].name)}};
}

json rename(const std::string& uri, const Checked& c, const json& params) {
  std::string to = params.at("newName").get<std::string>();
  std::int32_t k = name_at(c, params);
  if (k < 0 || c.r.tokens[static_cast<std::size_t>(k)].id < 0) throw Rpc_error{request_failed, "no name to rename here"};
  const Name_entry& from = c.r.names[static_cast<std::size_t>(c.r.tokens[static_cast<std::size_t>(k)].id)];
  if (!valid_name(to)) throw Rpc_error{request_failed, "`" + safe(to) + "' is not a name: a name is [A-Za-z_][A-Za-z0-9_]*"};
  if (to != from.name)
    for (const Name_entry& n : c.r.names)
      if (n.defined && n.name == to) throw Rpc_error{request_failed, "`" + to + "' is already defined in line " + std::to_string(n.line)};
  json edits = json::array();
  for (std::int32_t o : c.occurrences[static_cast<std::size_t>(c.r.tokens[static_cast<std::size_t>(k)].id)]) {
    const Token& t = c.r.tokens[static_cast<std::size_t>(o)];
    edits.push_back(text_edit(token_range(c, t), written(t, to)));
  }
  return {{"changes", {{uri, edits}}}};
}

json document_symbols(const Checked& c) {
  json out = json::array();
  for (const Rule_entry& u : c.r.rules) {
    if (u.name_token < 0 || u.id < 0) continue;
    const Token& t = c.r.tokens[static_cast<std::size_t>(u.name_token)];
    json rng = {{"start", position(c, t.line, t.start)}, {"end", position(c, u.end_line, u.end)}};
    if (u.end_line < t.line) rng["end"] = rng["start"];
    out.push_back({{"name", safe(c.r.names[static_cast<std::size_t>(u.id)].name)},
                   {"kind", 12},
                   {"range", rng},
                   {"selectionRange", token_range(c, t)}});
  }
  return out;
}

json completion(const Checked& c, const Check_result& details, const json& params) {
  Place p = place(c, params.at("position"));
  std::string_view line = c.lines.line(c.text, p.line - 1);
  std::size_t end = std::min(line.size(), static_cast<std::size_t>(p.byte)), from = end;
  auto word = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' || (ch >= '0' && ch <= '9'); };
  while (from > 0 && word(line[from - 1])) --from;
  std::string_view prefix = line.substr(from, end - from);
  json items = json::array();
  for (const Name_entry& n : c.r.names) {
    if (!n.defined || n.name.compare(0, prefix.size(), prefix) != 0) continue;
    json item = {{"label", safe(n.name)}, {"kind", 3}};
    if (n.rule >= 0 && details.texts) {
      std::string text = details.rules[static_cast<std::size_t>(n.rule)].text;
      if (text.size() > 200) text = text.substr(0, 200) + " ...";
      item["detail"] = safe(text);
    }
    items.push_back(std::move(item));
  }
  return {{"isIncomplete", false}, {"items", items}};
}

// ---- semantic tokens

enum Semantic : int { sem_definition, sem_reference, sem_undefined, sem_literal, sem_comment };
const char* const token_types[] = {"function", "variable", "string", "comment"};
const char* const token_modifiers[] = {"declaration", "definition"};

// UTF-16 columns of increasing byte indexes in one line, in one pass over it.
class Column_cursor {
 public:
  void reset(std::string_view line) {
    line_ = line;
    byte_ = 0;
    units_ = 0;
  }
  std::int64_t at(std::int64_t byte) {
    std::size_t to = std::min(line_.size(), static_cast<std::size_t>(std::max<std::int64_t>(byte, 0)));
    if (to < byte_) byte_ = 0, units_ = 0;
    while (byte_ < to) {
      int n = utf8_sequence(line_, byte_);
      units_ += n == 4 ? 2 : 1;
      byte_ += n > 0 ? static_cast<std::size_t>(n) : 1;
    }
    return units_;
  }

 private:
  std::string_view line_;
  std::size_t byte_ = 0;
  std::int64_t units_ = 0;
};

json semantic_tokens(const Checked& c) {
  struct Item {
    std::int32_t line, start, end;
    Semantic kind;
  };
  std::vector<Item> items;
  items.reserve(c.r.tokens.size() + c.r.comments.size() / 3);
  std::size_t next_comment = 0;
  auto comments_before = [&](std::int32_t line, std::int32_t start) {
    while (next_comment + 2 < c.r.comments.size()) {
      std::int32_t l = c.r.comments[next_comment], s = c.r.comments[next_comment + 1];
      if (l > line || (l == line && s >= start)) break;
      items.push_back({l, s, c.r.comments[next_comment + 2], sem_comment});
      next_comment += 3;
    }
  };
  for (std::size_t k = 0; k < c.r.tokens.size(); ++k) {
    const Token& t = c.r.tokens[k];
    Semantic kind;
    if (is_name(t)) {
      bool defined = t.id >= 0 && c.r.names[static_cast<std::size_t>(t.id)].defined;
      kind = c.rule_of_token[k] >= 0 ? sem_definition : defined ? sem_reference : sem_undefined;
    } else if (t.kind == tok_literal || t.kind == tok_bare_literal || t.kind == tok_odd_literal) {
      kind = sem_literal;
    } else {
      continue;
    }
    comments_before(t.line, t.start);
    items.push_back({t.line, t.start, t.end, kind});
  }
  comments_before(INT32_MAX, 0);
  std::vector<std::int64_t> data;
  data.reserve(items.size() * 5);
  std::int64_t last_line = 0, last_start = 0;
  Column_cursor cursor;
  std::int32_t cursor_line = -1;
  for (const Item& it : items) {
    if (it.line < 1 || static_cast<std::size_t>(it.line) > c.lines.count() || it.end <= it.start) continue;
    if (it.line != cursor_line) cursor.reset(c.lines.line(c.text, it.line - 1)), cursor_line = it.line;
    std::int64_t line = it.line - 1, start = cursor.at(it.start), end = cursor.at(it.end);
    if (line < last_line || (line == last_line && start < last_start)) continue;  // never out of order
    static const int types[] = {0, 0, 1, 2, 3};
    data.push_back(line - last_line);
    data.push_back(line == last_line ? start - last_start : start);
    data.push_back(end - start);
    data.push_back(types[it.kind]);
    data.push_back(it.kind == sem_definition ? 3 : 0);
    last_line = line;
    last_start = start;
  }
  return {{"data", data}};
}

// ---- code actions

bool starts_with(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Whether a token or a point range touches the requested range.
bool touches(const Place& from, const Place& to, std::int64_t line, std::int64_t start, std::int64_t end) {
  return Place{line, start} <= to && from <= Place{line, end};
}

// The native name for a <SOME ID> name: a name cannot begin with a digit.
std::string native(const std::string& name) { return !name.empty() && name[0] >= '0' && name[0] <= '9' ? "_" + name : name; }

json code_actions(const std::string& uri, const Checked& c, const json& params) {
  const json& rq = params.at("range");
  Place from = place(c, rq.at("start")), to = place(c, rq.at("end"));
  if (to <= from) std::swap(from, to);
  json actions = json::array();
  auto action = [&](std::string title, json edits, json diagnostics) {
    actions.push_back({{"title", std::move(title)},
                       {"kind", "quickfix"},
                       {"diagnostics", std::move(diagnostics)},
                       {"isPreferred", true},
                       {"edit", {{"changes", {{uri, std::move(edits)}}}}}});
  };
  auto touched = [&](const Token& t) { return touches(from, to, t.line, t.start, t.end); };
  // the check's diagnostic with the message's beginning, when it touches the range
  auto diagnostic = [&](std::string_view begins, const Check_diagnostic*& found) {
    for (const auto& d : c.r.diagnostics)
      if (starts_with(d.message, begins)) {
        found = &d;
        return touches(from, to, d.line, d.start, d.end);
      }
    found = nullptr;
    return false;
  };
  auto diagnostics_of = [&](const Check_diagnostic* d) { return d ? json::array({check_diagnostic_json(c, *d)}) : json::array(); };

  // habits fixed in the whole file at once: the check warns about each only the first time
  struct Habit {
    std::string_view warning;
    std::string title;
    std::function<bool(const Token&)> takes;
    std::function<std::string(const Token&)> fix;
  };
  std::vector<Habit> habits = {
      {"invalid `:", "Replace every `::=` and `:=` with `=`", [](const Token& t) { return t.kind == tok_colon_equal; },
       [](const Token&) { return std::string("="); }},
      {"invalid rule terminator", "Replace every rule terminator `.` with `;`", [](const Token& t) { return t.kind == tok_dot; },
       [](const Token&) { return std::string(";"); }},
      {"invalid identifier syntax", "Write every `<SOME ID>` as `SOME_ID` and every bare word as a quoted literal",
       [](const Token& t) { return t.kind == tok_angle_name || t.kind == tok_bare_literal; },
       [&c](const Token& t) {
         if (t.kind == tok_bare_literal) return "\"" + std::string(source(c, t)) + "\"";
         return native(c.r.names[static_cast<std::size_t>(t.id)].name);
       }},
  };
  for (const Habit& h : habits) {
    const Check_diagnostic* d = nullptr;
    bool wanted = diagnostic(h.warning, d);
    if (!wanted && h.warning == "invalid identifier syntax") wanted = diagnostic("guessed usage", d), diagnostic(h.warning, d);
    json edits = json::array();
    bool fixable = true;
    for (const Token& t : c.r.tokens) {
      if (!h.takes(t)) continue;
      wanted = wanted || touched(t);
      if (t.kind == tok_angle_name && (t.id < 0 || c.r.names[static_cast<std::size_t>(t.id)].name.empty())) fixable = false;
      if (fixable) edits.push_back(text_edit(token_range(c, t), h.fix(t)));
    }
    if (wanted && fixable && !edits.empty()) action(h.title, edits, diagnostics_of(d));
  }

  // the diagnostic about each symbol, and the undefined-name finding of each name: looked up
  // once, as a grammar may have thousands of either
  std::unordered_map<std::int32_t, const Check_diagnostic*> diagnostic_of_token;
  for (const auto& e : c.r.diagnostics)
    if (e.token >= 0) diagnostic_of_token[e.token] = &e;
  std::unordered_map<std::string_view, const Finding_entry*> undefined_finding;
  for (const auto& e : c.r.findings)
    if (e.code == "undefined-name") undefined_finding[e.rule] = &e;

  // a literal quoted with apostrophes, which the notation reads as unexpected characters
  for (const Token& t : c.r.tokens) {
    if (t.kind != tok_odd_literal || !touched(t)) continue;
    std::string_view s = source(c, t);
    if (s.size() < 3 || s.front() != '\'' || s.back() != '\'') continue;
    std::string_view inner = s.substr(1, s.size() - 2);
    if (inner.find_first_of("\"\\'") != std::string_view::npos) continue;
    auto known = diagnostic_of_token.find(static_cast<std::int32_t>(&t - c.r.tokens.data()));
    const Check_diagnostic* d = known != diagnostic_of_token.end() ? known->second : nullptr;
    std::string quoted = "\"" + std::string(inner) + "\"";
    action("Quote " + safe(std::string(s)) + " as " + safe(quoted), json::array({text_edit(token_range(c, t), quoted)}),
           diagnostics_of(d));
  }

  // a missing ";": after the last symbol of the rule, which is the one before the symbol that
  // stands in its place, unless that is the "=" of the next rule, whose name came first
  for (const auto& d : c.r.diagnostics) {
    if (!starts_with(d.message, "unexpected symbol -- check possible missing `;'") || d.token < 0) continue;
    if (!touches(from, to, d.line, d.start, d.end)) continue;
    std::int32_t last = d.token - 1;
    const auto& ts = c.r.tokens;
    auto kind = [&ts](std::int32_t k) { return ts[static_cast<std::size_t>(k)].kind; };
    if ((kind(d.token) == tok_equal || kind(d.token) == tok_colon_equal) && last >= 1 && is_name(ts[static_cast<std::size_t>(last)])) --last;
    if (last < 0) continue;
    const Token& t = ts[static_cast<std::size_t>(last)];
    action("Insert the missing `;`", json::array({text_edit(range(c, t.line, t.end, t.end), ";")}), diagnostics_of(&d));
  }

  // undefined names: the name meant, or a placeholder rule
  std::int64_t last_line = static_cast<std::int64_t>(c.lines.count());
  std::string_view last_text = c.lines.line(c.text, last_line - 1);
  for (std::size_t i = 0; i < c.r.names.size(); ++i) {
    const Name_entry& n = c.r.names[i];
    if (n.defined || c.occurrences[i].empty()) continue;
    auto known = undefined_finding.find(n.name);
    const Finding_entry* f = known != undefined_finding.end() ? known->second : nullptr;
    bool wanted = f && touches(from, to, f->line, f->index, std::max(f->index, f->end));
    for (std::int32_t o : c.occurrences[i]) wanted = wanted || touched(c.r.tokens[static_cast<std::size_t>(o)]);
    if (!wanted) continue;
    json diags = f ? json::array({finding_json(c, *f)}) : json::array();
    if (f && !f->replacement.empty()) {
      json edits = json::array();
      for (std::int32_t o : c.occurrences[i]) {
        const Token& t = c.r.tokens[static_cast<std::size_t>(o)];
        edits.push_back(text_edit(token_range(c, t), written(t, f->replacement)));
      }
      action("Replace `" + safe(n.name) + "` with `" + safe(f->replacement) + "`", edits, diags);
    }
    if (!valid_name(n.name)) continue;
    std::string rule = (c.angle_style ? "<" + n.name + ">" : n.name) + " = \"" + n.name + "\" ;\n";
    if (!c.text.empty() && c.text.back() != '\n') rule = "\n" + rule;
    json at = range(c, last_line, static_cast<std::int64_t>(last_text.size()), static_cast<std::int64_t>(last_text.size()));
    action("Define `" + n.name + "`", json::array({text_edit(at, rule)}), diags);
  }
  return actions;
}
}  // namespace

json semantic_legend() {
  return {{"tokenTypes", token_types}, {"tokenModifiers", token_modifiers}};
}

// ---- the server

Server::Server(Server_options options, Sender send) : options_(std::move(options)), send_(std::move(send)) {}

Server::~Server() { stop(); }

void Server::stop() {
  for (auto& [uri, d] : documents_) cancel_check(d.process);
}

void Server::send(const json& message) { send_(message.dump(-1, ' ', false, json::error_handler_t::replace)); }

void Server::respond(const json& id, json result) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::respond_error(const json& id, int code, const std::string& message) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::frame_error(const std::string& why) { respond_error(nullptr, parse_error, why); }

void Server::receive(const std::string& body) {
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) return respond_error(nullptr, parse_error, "invalid JSON");
  dispatch(message);
}

void Server::dispatch(const json& m) {
  if (!m.is_object()) return respond_error(nullptr, invalid_request, "a message is a JSON object");
  bool has_id = m.contains("id");
  json id = has_id ? m["id"] : json(nullptr);
  if (has_id && !id.is_string() && !id.is_number_integer() && !id.is_null()) id = nullptr, has_id = false;
  auto rpc = m.find("jsonrpc");
  if (rpc == m.end() || *rpc != "2.0") return respond_error(id, invalid_request, "jsonrpc must be \"2.0\"");
  auto method = m.find("method");
  if (method == m.end()) {
    if (has_id && (m.contains("result") || m.contains("error"))) return;  // a response: the server asks nothing
    return respond_error(id, invalid_request, "neither a request nor a notification");
  }
  if (!method->is_string()) return respond_error(id, invalid_request, "method must be a string");
  if (m.contains("id") && !has_id) return respond_error(nullptr, invalid_request, "id must be a number or a string");
  const std::string& name = method->get_ref<const std::string&>();
  json params = m.contains("params") && !m["params"].is_null() ? m["params"] : json::object();
  bool structured = params.is_object() || params.is_array();
  if (!has_id) {
    if (!structured) return;
    try {
      handle_notification(name, params);
    } catch (const Rpc_error&) {
      // a notification has no answer, a bad one not even an error
    } catch (const std::exception&) {
    }
    return;
  }
  if (!structured) return respond_error(id, invalid_params, "params must be an object or an array");
  try {
    respond(id, handle_request(name, params));
  } catch (const Rpc_error& e) {
    respond_error(id, e.code, e.message);
  } catch (const json::exception& e) {
    respond_error(id, invalid_params, std::string("invalid params: ") + e.what());
  } catch (const std::exception& e) {
    respond_error(id, internal_error, e.what());
  }
}

json Server::handle_request(const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) throw Rpc_error{invalid_request, "initialize came twice"};
    initialized_ = true;
    json caps = {
        {"positionEncoding", "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", false}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentHighlightProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", json::array({"<"})}}},
        {"codeActionProvider", {{"codeActionKinds", json::array({"quickfix"})}}},
        {"semanticTokensProvider", {{"legend", semantic_legend()}, {"full", true}, {"range", false}}},
    };
    return {{"capabilities", caps}, {"serverInfo", {{"name", "synlint-lsp"}, {"version", "1.4"}}}};
  }
  if (!initialized_) throw Rpc_error{not_initialized, "the server is not initialized"};
  if (shut_down_) throw Rpc_error{invalid_request, "the server is shut down"};
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  static const char* const document_requests[] = {
      "textDocument/hover", "textDocument/definition", "textDocument/references", "textDocument/documentHighlight",
      "textDocument/prepareRename", "textDocument/rename", "textDocument/documentSymbol", "textDocument/completion",
      "textDocument/codeAction", "textDocument/semanticTokens/full"};
  if (std::find(std::begin(document_requests), std::end(document_requests), method) == std::end(document_requests))
    throw Rpc_error{method_not_found, "unknown method " + method};
  if (!params.is_object()) throw Rpc_error{invalid_params, "params must be an object"};
  Document& d = document(params);
  const Checked& c = fresh(d);
  if (method == "textDocument/hover") return hover(c, details(d, c), params);
  if (method == "textDocument/definition") return definition(d.uri, c, params);
  if (method == "textDocument/references") return references(d.uri, c, params);
  if (method == "textDocument/documentHighlight") return highlights(c, params);
  if (method == "textDocument/prepareRename") return prepare_rename(c, params);
  if (method == "textDocument/rename") return rename(d.uri, c, params);
  if (method == "textDocument/documentSymbol") return document_symbols(c);
  if (method == "textDocument/completion") return completion(c, details(d, c), params);
  if (method == "textDocument/codeAction") return code_actions(d.uri, c, params);
  return semantic_tokens(c);
}

Document& Server::document(const json& params) {
  const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  auto it = documents_.find(uri);
  if (it == documents_.end()) throw Rpc_error{request_failed, "document not open: " + safe(uri)};
  return it->second;
}

namespace {
// An incremental change: the range, in the protocol's positions, replaced by text.
void apply_change(std::string& text, const json& change) {
  const std::string& replacement = change.at("text").get_ref<const std::string&>();
  if (!change.contains("range")) {
    text = replacement;
    return;
  }
  Line_table lines(text);
  auto offset = [&](const json& pos) {
    std::int64_t line = pos.at("line").get<std::int64_t>(), character = pos.at("character").get<std::int64_t>();
    if (line < 0 || character < 0) throw Rpc_error{invalid_params, "negative position"};
    if (static_cast<std::size_t>(line) >= lines.count()) return text.size();
    return lines.start(static_cast<std::size_t>(line)) + static_cast<std::size_t>(byte_index(lines.line(text, line), character));
  };
  std::size_t from = offset(change.at("range").at("start")), to = offset(change.at("range").at("end"));
  if (to < from) std::swap(from, to);
  text.replace(from, to - from, replacement);
}
}  // namespace

void Server::handle_notification(const std::string& method, const json& params) {
  if (method == "exit") {
    exit_status_ = shut_down_ ? 0 : 1;
    return;
  }
  if (!initialized_ || shut_down_) return;
  if (method == "textDocument/didOpen") {
    const json& item = params.at("textDocument");
    std::string uri = item.at("uri").get<std::string>();
    std::string text = item.at("text").get<std::string>();
    std::int64_t version = item.value("version", std::int64_t{0});
    Document& d = documents_[uri];
    cancel_check(d.process);
    d.uri = uri;
    d.text = std::move(text);
    d.version = version;
    d.checked.reset();
    changed(d, true);
  } else if (method == "textDocument/didChange") {
    Document& d = document(params);
    std::string text = d.text;
    for (const json& change : params.at("contentChanges")) apply_change(text, change);
    d.text = std::move(text);
    d.version = params.at("textDocument").value("version", d.version + 1);
    changed(d, false);
  } else if (method == "textDocument/didClose") {
    Document& d = document(params);
    cancel_check(d.process);
    send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", {{"uri", d.uri}, {"diagnostics", json::array()}}}});
    documents_.erase(d.uri);
  }
  // every other notification ($/cancelRequest, initialized, didSave, ...) needs nothing
}

// ---- checks

// A change that comes alone is checked at once. One that comes within the debounce interval
// of the one before is part of a burst: its check waits until the interval passes without
// another, so that the burst gives one result.
void Server::changed(Document& d, bool at_once) {
  // a newer text makes the running check's result useless
  if (d.process.pid > 0) cancel_check(d.process);
  auto now = Clock::now();
  auto interval = std::chrono::milliseconds(options_.debounce_ms);
  bool burst = !at_once && now - d.changed_at < interval;
  d.changed_at = now;
  d.due = true;
  d.due_at = burst ? now + interval : now;
}

void Server::start(Document& d) {
  d.due = false;
  d.process_version = d.version;
  d.process_text = d.text;
  d.started_at = Clock::now();
  if (!start_check(d.text, options_.check, d.process)) {
    Check_result r;
    Check_diagnostic e;
    e.severity = 2;
    e.line = e.col = 1;
    e.message = "the check could not be started";
    r.diagnostics.push_back(e);
    r.fatal = true;
    install(d, std::move(r), d.version, d.text);
  }
}

void Server::complete(Document& d) {
  Check_result r = finish_check(d.process);
  install(d, std::move(r), d.process_version, std::move(d.process_text));
}

void Server::install(Document& d, Check_result r, std::int64_t version, std::string text) {
  d.checked = index(std::move(r), version, std::move(text));
  if (version == d.version && !d.due) publish(d);
}

void Server::publish(const Document& d) {
  const Checked& c = *d.checked;
  std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":" +
                     json_text(d.uri) + ",\"version\":" + std::to_string(c.version) + ",\"diagnostics\":[";
  body.reserve(body.size() + 256 * (c.r.diagnostics.size() + c.r.findings.size()));
  const char* comma = "";
  for (const auto& e : c.r.diagnostics) body += comma, append_check_diagnostic(body, c, e), comma = ",";
  for (const auto& f : c.r.findings) body += comma, append_finding(body, c, f), comma = ",";
  body += "]}}";
  send_(body);
}

const Check_result& Server::details(Document& d, const Checked& c) {
  if (c.r.texts && (c.r.sets || !c.r.analysed)) return c.r;
  if (!d.details || d.details_version != c.version) {
    Check_options o = options_.check;
    o.details = true;
    d.details = std::make_shared<const Check_result>(run_check(c.text, o, options_.timeout_ms));
    d.details_version = c.version;
  }
  // the same text gives the same rules; a check that failed this time gives nothing to add
  return d.details->rules.size() == c.r.rules.size() ? *d.details : c.r;
}

void Server::poll_fds(std::vector<pollfd>& fds) const {
  for (const auto& [uri, d] : documents_)
    if (d.process.pid > 0) fds.push_back({d.process.result_fd, POLLIN, 0});
}

int Server::poll_timeout() const {
  auto now = Clock::now();
  std::int64_t best = -1;
  auto consider = [&](Clock::time_point at) {
    std::int64_t ms = std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(at - now).count());
    if (best < 0 || ms < best) best = ms;
  };
  int running = 0;
  for (const auto& [uri, d] : documents_) running += d.process.pid > 0;
  for (const auto& [uri, d] : documents_) {
    if (d.process.pid > 0) consider(d.started_at + std::chrono::milliseconds(options_.timeout_ms));
    else if (d.due && running < options_.max_running) consider(d.due_at);  // else a check's end wakes the loop
  }
  return static_cast<int>(best);
}

void Server::service() {
  auto now = Clock::now();
  int running = 0;
  for (const auto& [uri, d] : documents_) running += d.process.pid > 0;
  for (auto& [uri, d] : documents_) {
    if (d.process.pid > 0) {
      if (read_check(d.process)) {
        complete(d);
      } else if (now - d.started_at >= std::chrono::milliseconds(options_.timeout_ms)) {
        install(d, stop_overrun_check(d.process, options_.timeout_ms), d.process_version, std::move(d.process_text));
      }
      running -= d.process.pid <= 0;
    }
    if (d.process.pid <= 0 && d.due && now >= d.due_at && running < options_.max_running) {
      start(d);
      running += d.process.pid > 0;
    }
  }
}

const Checked& Server::fresh(Document& d) {
  if (d.checked && d.checked->version == d.version && d.checked->text == d.text && !d.due) return *d.checked;
  if (d.process.pid <= 0 || d.due) {
    cancel_check(d.process);
    start(d);
  }
  while (d.process.pid > 0) {
    pollfd p{d.process.result_fd, POLLIN, 0};
    auto left = d.started_at + std::chrono::milliseconds(options_.timeout_ms) - Clock::now();
    poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count())));
    service();
  }
  return *d.checked;
}

void Server::settle() {
  for (;;) {
    bool busy = false;
    for (auto& [uri, d] : documents_) {
      if (d.due) d.due_at = Clock::now();
      busy = busy || d.due || d.process.pid > 0;
    }
    if (!busy) return;
    std::vector<pollfd> fds;
    poll_fds(fds);
    poll(fds.data(), fds.size(), fds.empty() ? 0 : 50);
    service();
  }
}
