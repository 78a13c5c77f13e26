// synlint-diagram: the check synlint makes, then railroad diagrams of every rule, as one
// page or as one SVG file per rule. A FATAL ends the run before anything is written.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "checker/diagnostics.h"
#include "checker/ids.h"
#include "checker/options.h"
#include "checker/parser.h"
#include "diagram/command_line.h"
#include "diagram/layout.h"
#include "diagram/names.h"
#include "diagram/output_file.h"
#include "diagram/page.h"
#include "diagram/references.h"
#include "diagram/svg.h"
#include "runtime/args.h"

namespace {
// Set by the diagnostic hook and read once, for the exit status; other labels leave it alone.
bool found_error = false;
bool diagnostics_to_stderr = false;  // the page has standard output

void take_diagnostic(String label, String message) {
  if (equal(label, "ERROR"_s)) found_error = true;
  String text = diagnostic_text(label, message);
  if (diagnostics_to_stderr)
    write_stderr(text);
  else
    write_stdout(text);
}

// The reason is fetched before any other output can change errno. std::exit does not destroy the
// callers' locals, so a temporary file must be gone by now: Output_file's open() and close()
// remove it themselves when they fail.
[[noreturn]] void cannot(const char* what, const std::string& name) {
  String reason = error_text();
  write_stderr(concat(make_string_c(what), make_string(name.data(), static_cast<std::int32_t>(name.size())), ": "_s,
                      reason, "\n"_s));
  flush_stdout();
  std::exit(1);
}

// Trailing slashes go first: "a/b/" becomes "a/b", then "b". A path of slashes alone shrinks to
// "/" and is returned as it is, where cutting after the slash would leave nothing.
std::string base_name(String path) {
  std::string p(path.view());
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos || p.size() == 1 ? p : p.substr(slash + 1);
}

void write_page_to(const Diagram_options& o, const References& refs) {
  Output_file out;
  if (o.to_stdout)
    out.open_stdout();
  else if (!out.open(o.output))
    cannot("ERROR: cannot write ", o.output);
  std::string title = o.title_given ? o.title : base_name(file_name);
  write_page(out, title, decls, refs);
  // Write errors are held back until close(), which also does the rename, so its result alone
  // tells whether the page is in place.
  if (!out.close()) {
    if (o.to_stdout) cannot("ERROR: cannot write ", "standard output");
    cannot("ERROR: cannot write ", o.output);
  }
}

// mkdir -p: the folder and any folder above it that is missing
bool make_folder(const std::string& dir) {
  // Starting at index 1 skips the leading slash of an absolute path. "a/b/c" makes "a", "a/b",
  // then the whole path, when find returns npos.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    // EEXIST also comes back for a plain file of that name, hence the check after the loop.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // stat succeeded, so errno has to be set by hand for cannot() to print a fitting reason.
    errno = ENOTDIR;
    return false;
  }
  return true;
}

void write_svg_files(const std::string& dir) {
  if (!make_folder(dir)) cannot("ERROR: cannot create directory ", dir);
  // Shared by all rules: measure() clears the vectors but keeps their capacity.
  Diagram_layout layout;
  for (std::int32_t k = 0; k < array_count(decls); ++k) {
    Decl d = decls->storage[k];
    std::string path = dir + "/" + std::string(rule_anchor(d->id->name)) + ".svg";
    Output_file out;
    if (!out.open(path)) cannot("ERROR: cannot write ", path);
    // The layout holds one rule at a time, so each rule is measured just before it is drawn.
    layout.measure(d->expr);
    write_svg(out, d, layout, Links::to_files, true);
    // A failure here stops the run, but the files of earlier rules stay.
    if (!out.close()) cannot("ERROR: cannot write ", path);
  }
}

int diagram_main() {
  Diagram_options o = read_command_line();
  // Must be settled before read_decls, whose diagnostics already go through the hook.
  diagnostics_to_stderr = o.svg_dir.empty() && o.to_stdout;
  diagnostic_hook = take_diagnostic;
  reset_ids();
  decls = nullptr;
  read_decls(file_name);
  // the diagnostics come before anything the page's writing might report
  if (!flush_stdout()) finish(1);
  References refs;
  refs.build(decls, ids);
  if (!o.svg_dir.empty())
    write_svg_files(o.svg_dir);
  else
    write_page_to(o, refs);
  // An ERROR does not hold back the page or the SVG files; it only shows in the status.
  return found_error ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  set_command_line(argc, argv);
  finish(diagram_main());
}
