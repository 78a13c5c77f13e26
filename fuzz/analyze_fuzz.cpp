// Fuzzing harness of synlint-analyze, not part of the product: one input is one whole run.
// Byte 0 picks the options, one bit each; the bytes after it are the grammar file. The
// fuzzer forks a fresh process per input, so the module state starts clean every time.
#include "harness.h"

int synlint_analyze_entry(int argc, char** argv);  // synlint-analyze's main, renamed by analyze_entry.cpp

int main(int argc, char** argv) {
  // bit i of the option byte adds option_words[i]; the names occur in the harness's seed grammars
  static const std::vector<std::vector<const char*>> option_words = {
      {"--sets"},                // 0x01
      {"--sarif"},               // 0x02
      {"--extern-upper"},        // 0x04
      {"--print-context"},       // 0x08
      {"--no-print-file-name"},  // 0x10
      {"--start", "expr"},       // 0x20
      {"--extern", "ID"},        // 0x40
      {"--start", "term"},       // 0x80
  };
  return harness::run(argc, argv, "synlint-analyze", option_words, 1u << 3, synlint_analyze_entry);
}
