// The str module. substitute gathers the pieces between occurrences and joins them once,
// so a line full of targets costs one pass instead of one re-concatenation per match.
#include "runtime/str.h"

#include <string>
#include <string_view>

#include "runtime/failure.h"

namespace {
// The sites of the two substrings that substitute's step-by-step form takes at each
// occurrence. The one pass below takes none and cannot fail there; the table stays so that
// the module's sites keep their numbers in reports.
constexpr Site str_sites[] = {
    {"substitute", 149},  // the text before an occurrence
    {"substitute", 150},  // the text after it
};
[[maybe_unused]] constexpr Site_table str_table{"str", str_sites};
}  // namespace

String replicate(String s, std::int32_t n) {
  if (s.is_nil() || n <= 0) return NIL;
  if (n == 1) return s;
  if (s.length() == 0) return empty_string;
  std::int64_t total = static_cast<std::int64_t>(s.length()) * n;
  if (total > INT32_MAX) out_of_memory();
  std::string buffer;
  buffer.reserve(static_cast<std::size_t>(total));
  for (std::int32_t i = 0; i < n; ++i) buffer.append(s.view());
  return make_string(buffer.data(), static_cast<std::int32_t>(total));
}

std::int32_t find(String s, String t) {
  if (s.length() == 0 || t.length() == 0 || t.length() > s.length()) return -1;
  std::size_t at = s.view().find(t.view());
  return at == std::string_view::npos ? -1 : static_cast<std::int32_t>(at);
}

String substitute(String s, String target, String replacement) {
  if (s.is_nil()) return NIL;
  if (s.length() == 0) return empty_string;
  if (target.length() == 0) return s;
  std::int32_t i = find(s, target);
  if (i < 0) return s;
  std::string_view rest = s.view();
  std::string_view t = target.view();
  std::string out;
  out.reserve(rest.size() + (replacement.view().size() > t.size() ? rest.size() : 0));
  for (std::size_t at = static_cast<std::size_t>(i); at != std::string_view::npos; at = rest.find(t)) {
    out.append(rest.substr(0, at));
    out.append(replacement.view());
    rest.remove_prefix(at + t.size());
  }
  out.append(rest);
  if (out.size() > INT32_MAX) out_of_memory();
  return make_string(out.data(), static_cast<std::int32_t>(out.size()));
}
