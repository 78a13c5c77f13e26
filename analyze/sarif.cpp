#include "analyze/sarif.h"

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
  shape.result = {{"ruleId", ""},
                  {"ruleIndex", 0},
                  {"level", ""},
                  {"message", {{"text", ""}}},
                  {"locations", json::array({location})}};
  json& where = shape.result["locations"][0];
  shape.rule_id = &shape.result["ruleId"];
  shape.rule_index = &shape.result["ruleIndex"];
  shape.level = &shape.result["level"];
  shape.text = &shape.result["message"]["text"];
  shape.line = &where["physicalLocation"]["region"]["startLine"];
  shape.column = &where["physicalLocation"]["region"]["startColumn"];
  shape.logical = logical ? &where["logicalLocations"][0]["name"] : nullptr;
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
  write_(std::string_view(text).substr(0, text.size() - close.size()));
  write_(",\"results\":[\n");
}

void Sarif_log::add(const Sarif_result& r) {
  Shape& shape = r.rule_id == "syntax" ? syntax_ : finding_;
  *shape.rule_id = r.rule_id;
  *shape.rule_index = rule_index(r.rule_id);
  *shape.level = r.error ? "error" : "warning";
  *shape.text = valid_utf8(r.message);
  *shape.line = r.line;
  *shape.column = r.column;
  if (shape.logical) *shape.logical = valid_utf8(r.logical);
  if (!first_) write_(",\n");
  first_ = false;
  write_(shape.result.dump());
}

void Sarif_log::finish(const std::vector<Rule_sets>* sets, const std::vector<std::string>& rule_names) {
  write_(first_ ? "]" : "\n]");
  if (sets) {
    write_(",\"properties\":{\"sets\":[\n");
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
