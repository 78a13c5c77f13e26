// Fuzzing harness, not part of the product: one input is one whole run of synlint-diagram.
// Byte 0 picks the options, one bit each; the bytes after it are the grammar file. The page
// goes through -o into a fresh directory, or with bit 0x10 to standard output; bit 0x08 asks
// for the SVG files instead. The directory is removed when the run ends.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

int diagram_entry(int argc, char** argv);  // synlint-diagram's own main, renamed

namespace {
using harness::context_budget;
using harness::memory_file;
using harness::read_input;
using harness::squared_line_lengths;

constexpr unsigned print_context_bit = 0x01, no_file_name_bit = 0x02, title_bit = 0x04, svg_bit = 0x08,
                   stdout_bit = 0x10;

std::string out_dir;
void remove_out_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(out_dir, ignored);
}
}  // namespace

int main(int argc, char** argv) {
  bool show = argc == 3 && std::string(argv[1]) == "--show";
  if (argc != 2 && !show) {
    std::fprintf(stderr, "usage: diagram_fuzz [--show] INPUT\n"
                         "  --show  keep the page on standard output and print the options used on standard error\n");
    return 2;
  }
  std::string input;
  if (!read_input(argv[argc - 1], input)) {
    std::perror(argv[argc - 1]);
    return 2;
  }
  unsigned options = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  std::string grammar = input.empty() ? input : input.substr(1);
  if (squared_line_lengths(grammar) > context_budget) options &= ~print_context_bit;
  std::string path = memory_file("grammar", grammar);
  if (path.empty()) {
    std::perror("memfd_create");
    return 2;
  }
  char dir[] = "/tmp/diagram_fuzz.XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    return 2;
  }
  out_dir = dir;
  std::atexit(remove_out_dir);

  std::vector<std::string> words{"synlint-diagram"};
  if (options & print_context_bit) words.emplace_back("--print-context");
  if (options & no_file_name_bit) words.emplace_back("--no-print-file-name");
  if (options & title_bit) words.insert(words.end(), {"--title", "<T&\"\xff"});
  if (options & svg_bit)
    words.insert(words.end(), {"--svg", out_dir + "/rules"});
  else if (!(options & stdout_bit) && !show)
    words.insert(words.end(), {"-o", out_dir + "/page.html"});
  words.push_back(path);
  return harness::launch(words, show, diagram_entry);
}
