/*
 * Turns findings into a SARIF log that leaves through a write callback piece by piece. The
 * constructor serializes the two result shapes once, cuts them at the fields that vary, and writes
 * the head of the log with its brackets still open. Each add joins the fixed pieces with one
 * result's values, and finish closes what the constructor opened, so the calls have to come in
 * that order, with finish once at the end. first_ carries between them whether a separator is due.
 */
#include "analyze/sarif.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "analyze/utf8.h"

using json = nlohmann::ordered_json;

namespace {
// The file name as a relative or absolute URI reference: bytes that a URI cannot hold as
// they are (blanks, "%", "#", "?", non-ASCII, ...) are percent-encoded.
std::string file_uri(const std::string& file) {
  static const char hex_digits[] = "0123456789ABCDEF";
  std::string uri;
  for (char c : file) {
    // Unsigned, because a negative char would shift to a negative index into hex_digits.
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += hex_digits[b >> 4];
      uri += hex_digits[b & 15];
    }
  }
  // a first segment with ":" would read as a scheme
  const std::size_t colon = uri.find(':'), slash = uri.find('/');
  // So a:b.ebnf becomes ./a:b.ebnf, while dir/a:b keeps its form, its slash coming first.
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) uri = "./" + uri;
  return uri;
}

json rule(const char* id, const char* summary, bool error) {
  return {{"id", id},
          {"shortDescription", {{"text", summary}}},
          {"defaultConfiguration", {{"level", error ? "error" : "warning"}}}};
}
}  // namespace

namespace {
// The place in the driver's rules array, where the constructor puts "syntax" at 0 and
// finding_codes[i] at i + 1. An id that is not in finding_codes gives 0, the entry of "syntax".
int rule_index(const std::string& id) {
  for (std::size_t i = 0; i < std::size(finding_codes); ++i)
    if (id == finding_codes[i].code) return static_cast<int>(i + 1);
  return 0;
}
}  // namespace

// The run without its results and properties is written at once; the results follow one
// by one, and finish closes the run.
void Sarif_log::make_shape(Shape& shape, const std::string& uri, bool logical) {
  json location = {{"physicalLocation",
                    {{"artifactLocation", {{"uri", uri}}}, {"region", {{"startLine", 1}, {"startColumn", 1}}}}}};
  if (logical) location["logicalLocations"] = json::array({{{"name", ""}}});
  json result = {{"ruleId", ""},
                 {"ruleIndex", 0},
                 {"level", ""},
                 {"message", {{"text", ""}}},
                 {"locations", json::array({location})}};
  json& where = result["locations"][0];
  // The order is the field number that add switches on. The keys exist already, so operator[]
  // inserts nothing that could move a value whose address was taken before.
  json* fields[] = {&result["ruleId"],
                    &result["ruleIndex"],
                    &result["level"],
                    &result["message"]["text"],
                    &where["physicalLocation"]["region"]["startLine"],
                    &where["physicalLocation"]["region"]["startColumn"],
                    logical ? &where["logicalLocations"][0]["name"] : nullptr};
  // markers no file name can hold: the URI percent-encodes control characters
  auto marker = [](int k) { return std::string("\x01") + static_cast<char>('A' + k) + "\x01"; };
  for (int k = 0; k < 7; ++k)
    if (fields[k]) *fields[k] = marker(k);
  const std::string text = result.dump();
  std::vector<std::pair<std::size_t, int>> at;
  // Searched in dumped form, as dump escapes the control characters and adds quotes. The cut takes
  // the quotes away too, so add writes them again around strings and leaves them off numbers.
  for (int k = 0; k < 7; ++k)
    if (fields[k]) at.emplace_back(text.find(json(marker(k)).dump()), k);
  // The cuts run from left to right, whatever order the fields are numbered in.
  std::sort(at.begin(), at.end());
  std::size_t from = 0;
  for (const auto& [pos, k] : at) {
    shape.pieces.push_back(text.substr(from, pos - from));
    shape.fields.push_back(k);
    from = pos + json(marker(k)).dump().size();
  }
  shape.pieces.push_back(text.substr(from));
}

Sarif_log::Sarif_log(const std::string& file, void (*write)(std::string_view)) : write_(write) {
  const std::string uri = file_uri(file);
  make_shape(finding_, uri, true);
  make_shape(syntax_, uri, false);
  json rules = json::array();
  rules.push_back(rule("syntax", "The grammar's notation and names, as synlint checks them", true));
  for (const Finding_code& c : finding_codes) rules.push_back(rule(c.code, c.summary, c.error));
  json run = {{"tool", {{"driver", {{"name", "synlint-analyze"}, {"version", SYNLINT_VERSION}, {"rules", rules}}}}},
              {"columnKind", "unicodeCodePoints"}};
  json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"}, {"version", "2.1.0"}, {"runs", json::array({run})}};
  std::string text = log.dump();
  const std::string close = "}]}";  // of the run, of runs, of the log
  // Without the three closing brackets the run stays open after columnKind, so results and
  // properties can still follow as further members.
  write_(std::string_view(text).substr(0, text.size() - close.size()));
  write_(",\"results\":[\n");
}

void Sarif_log::add(const Sarif_result& r) {
  // The syntax shape has no logical name, so r.logical is not written for it.
  const Shape& shape = r.rule_id == "syntax" ? syntax_ : finding_;
  std::string& out = line_;
  out.clear();
  if (!first_) out += ",\n";
  first_ = false;
  auto number = [&out](std::int64_t n) {
    // Enough for a 64-bit number, which needs at most 19 digits and a sign.
    char digits[24];
    out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
  };
  for (std::size_t k = 0; k < shape.fields.size(); ++k) {
    out += shape.pieces[k];
    switch (shape.fields[k]) {
    case 0: out += json(r.rule_id).dump(); break;
    case 1: number(rule_index(r.rule_id)); break;
    case 2: out += r.error ? "\"error\"" : "\"warning\""; break;
    case 3: out += json(valid_utf8(r.message)).dump(); break;
    case 4: number(r.line); break;
    case 5: number(r.column); break;
    default: out += json(valid_utf8(r.logical)).dump(); break;
    }
  }
  out += shape.pieces.back();
  write_(out);
}

void Sarif_log::finish(const std::vector<Rule_sets>* sets, const std::vector<std::string>& rule_names) {
  // With no result the array holds only the newline written by the constructor.
  write_(first_ ? "]" : "\n]");
  if (sets) {
    write_(",\"properties\":{\"sets\":[\n");
    // rule_names is read by the same index, so it needs a name for each entry of sets.
    for (std::size_t i = 0; i < sets->size(); ++i) {
      json first = json::array(), follow = json::array();
      for (const std::string& t : (*sets)[i].first) first.push_back(valid_utf8(t));
      for (const std::string& t : (*sets)[i].follow) follow.push_back(valid_utf8(t));
      const json one = {{"rule", valid_utf8(rule_names[i])},
                        {"nullable", (*sets)[i].nullable},
                        {"first", first},
                        {"follow", follow}};
      if (i) write_(",\n");
      write_(one.dump());
    }
    write_("\n]}");
  }
  write_("}]}\n");
}
