// Fuzzing harness, not part of the product: one input is one whole run of synlint. Byte 0
// picks the options, one bit each; the bytes after it are the grammar file. The fuzzer
// forks a fresh process per input, so the checker's module state starts clean every time.
#include "harness.h"

int synlint_entry(int argc, char** argv);  // synlint's own main, renamed by entry.cpp

int main(int argc, char** argv) {
  // bit i of the option byte turns on option_words[i]
  static const std::vector<std::vector<const char*>> option_words = {
      {"--report"},              // 0x01
      {"--sort"},                // 0x02
      {"--print-text"},          // 0x04
      {"--print-html"},          // 0x08
      {"--print-index"},         // 0x10
      {"--no-print-file-name"},  // 0x20
      {"--print-source"},        // 0x40
      {"--print-context"},       // 0x80
  };
  return harness::run(argc, argv, "synlint", option_words, 1u << 7, synlint_entry);
}
