// The conversion as one call, shared by the command and the fuzz harness.
#include "import/readers.h"
#include "import/writer.h"

namespace {
constexpr std::string_view names[] = {"iso", "w3c", "abnf", "go", "bnf", "antlr", "lark"};
static_assert(std::size(names) == std::size(all_notations));
}  // namespace

std::string_view notation_name(Notation n) { return names[static_cast<int>(n)]; }

std::optional<Notation> notation_named(std::string_view name) {
  for (Notation n : all_notations)
    if (notation_name(n) == name) return n;
  return std::nullopt;
}

void read_grammar(Notation n, const Source& src, Diagnostics& diag, Grammar& g) {
  switch (n) {
  case Notation::iso: read_iso(src, diag, g); break;
  case Notation::w3c: read_w3c(src, diag, g); break;
  case Notation::abnf: read_abnf(src, diag, g); break;
  case Notation::go: read_go(src, diag, g); break;
  case Notation::bnf: read_bnf(src, diag, g); break;
  case Notation::antlr: read_antlr(src, diag, g); break;
  case Notation::lark: read_lark(src, diag, g); break;
  }
}

std::string convert(const Source& src, std::optional<Notation> notation, Diagnostics& diag) {
  Notation n = notation ? *notation : detect_notation(src.text());
  // never freed: the process ends soon after, and giving back millions of nodes one by one
  // costs as much as making them
  Grammar& g = *new Grammar;
  read_grammar(n, src, diag, g);
  diag.flush();
  std::string shown;
  for (char c : src.file_name()) shown += static_cast<unsigned char>(c) < ' ' || c == 0x7F ? '?' : c;
  std::string header = shown + ": notation " + std::string(notation_name(n)) + (notation ? "" : " (detected)") +
                       ", converted by synlint-import";
  return write_native(g, src, diag, header);
}
