// Fuzzing harness of synlint-import, not part of the product: byte 0 of an input picks the
// notation (its value modulo 8: auto, then iso, w3c, abnf, go, bnf, antlr, lark), the bytes
// after it are the grammar. Each output is then read by synlint's own front end, and any
// diagnostic there, or a name its IDs report would list other than the first rule, aborts:
// a conversion must never give synlint something to say.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/diagnostics.h"
#include "checker/ids.h"
#include "checker/parser.h"
#include "checker/sites.h"
#include "import/readers.h"

namespace {

bool read_input(const char* path, std::string& bytes) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return true;
}

[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "import_fuzz: the output does not check clean: %s\n", why.c_str());
  std::abort();
}

void on_diagnostic(String label, String message) {
  refuse(std::string(label.view()) + ": " + std::string(message.view()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: import_fuzz FILE\n");
    return 2;
  }
  std::string input;
  if (!read_input(argv[1], input)) return 1;
  if (input.empty()) return 0;
  unsigned pick = static_cast<unsigned char>(input[0]) % 8;
  std::optional<Notation> notation;
  if (pick > 0) notation = all_notations[pick - 1];
  Source src("fuzz.txt", input.substr(1));
  std::string out;
  int errors;
  {
    Diagnostics diag(src);
    diag.quiet = true;
    out = convert(src, notation, diag);
    errors = diag.errors;
  }

  char path[] = "/tmp/import_fuzz.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 1;
  for (std::size_t done = 0; done < out.size();) {
    ssize_t n = write(fd, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  diagnostic_hook = on_diagnostic;
  reset_ids();
  decls = nullptr;
  read_decls(make_string_c(path));
  unlink(path);
  for (std::int32_t i = 0; i < array_count(ids); ++i) {
    Id id = array_get(ids, i, at(ids_get));
    std::string name(id->name.view());
    if (!id->defined) refuse("`" + name + "' is not defined");
    if (id->uses == 0 && id->index != 1) refuse("`" + name + "' is not used and not the first rule");
  }
  return errors > 0 ? 1 : 0;
}
