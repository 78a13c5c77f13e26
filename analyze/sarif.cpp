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

std::string sarif_log(const std::string& file, const std::vector<Sarif_result>& results,
                      const std::vector<Rule_sets>* sets, const std::vector<std::string>& rule_names) {
  json rules = json::array();
  rules.push_back(rule("syntax", "The grammar's notation and names, as synlint checks them", true));
  for (const Finding_code& c : finding_codes) rules.push_back(rule(c.code, c.summary, c.error));
  auto rule_index = [](const std::string& id) {
    for (std::size_t i = 0; i < std::size(finding_codes); ++i)
      if (id == finding_codes[i].code) return static_cast<int>(i + 1);
    return 0;
  };
  const std::string uri = file_uri(file);
  json out = json::array();
  for (const Sarif_result& r : results) {
    json location = {{"physicalLocation",
                      {{"artifactLocation", {{"uri", uri}}},
                       {"region", {{"startLine", r.line}, {"startColumn", r.column}}}}}};
    if (!r.logical.empty() || r.rule_id != "syntax")
      location["logicalLocations"] = json::array({{{"name", valid_utf8(r.logical)}}});
    out.push_back({{"ruleId", r.rule_id},
                   {"ruleIndex", rule_index(r.rule_id)},
                   {"level", r.error ? "error" : "warning"},
                   {"message", {{"text", valid_utf8(r.message)}}},
                   {"locations", json::array({location})}});
  }
  json run = {{"tool",
               {{"driver",
                 {{"name", "synlint-analyze"},
                  {"version", SYNLINT_VERSION},
                  {"rules", rules}}}}},
              {"columnKind", "unicodeCodePoints"},
              {"results", out}};
  if (sets) {
    json all = json::array();
    for (std::size_t i = 0; i < sets->size(); ++i) {
      json first = json::array(), follow = json::array();
      for (const std::string& t : (*sets)[i].first) first.push_back(valid_utf8(t));
      for (const std::string& t : (*sets)[i].follow) follow.push_back(valid_utf8(t));
      all.push_back({{"rule", valid_utf8(rule_names[i])},
                     {"nullable", (*sets)[i].nullable},
                     {"first", first},
                     {"follow", follow}});
    }
    run["properties"] = {{"sets", all}};
  }
  json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"}, {"version", "2.1.0"}, {"runs", json::array({run})}};
  return log.dump(2) + "\n";
}
