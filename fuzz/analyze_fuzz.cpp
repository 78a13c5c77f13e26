// Fuzzing harness of synlint-analyze, not part of the product: one input is one whole run.
// Byte 0 picks the options, one bit each; the bytes after it are the grammar file. The
// fuzzer forks a fresh process per input, so the module state starts clean every time.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int synlint_analyze_entry(int argc, char** argv);  // synlint-analyze's main, renamed by analyze_entry.cpp

namespace {
// bit i of the option byte adds option_words[i]; the start and extern names are names the
// seeds and the dictionary use
const std::vector<const char*> option_words[] = {
    {"--sets"},                 // 0x01
    {"--sarif"},                // 0x02
    {"--extern-upper"},         // 0x04
    {"--print-context"},        // 0x08
    {"--no-print-file-name"},   // 0x10
    {"--start", "expr"},        // 0x20
    {"--extern", "ID"},         // 0x40
    {"--start", "term"},        // 0x80
};
constexpr unsigned print_context_bit = 1u << 3;

// A context block repeats the whole line for every diagnostic on it, so its output grows with
// the square of a line's length; past this the input is checked without context.
constexpr std::uint64_t context_budget = std::uint64_t{4} << 20;

std::uint64_t squared_line_lengths(const std::string& grammar) {
  std::uint64_t sum = 0, line = 0;
  for (char c : grammar) {
    if (c == '\n') {
      sum += line * line;
      line = 0;
    } else {
      ++line;
    }
  }
  return sum + line * line;
}

bool read_input(const char* path, std::string& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string grammar_file(const std::string& grammar) {
  int fd = memfd_create("grammar", 0);
  if (fd < 0) return "";
  for (size_t done = 0; done < grammar.size();) {
    ssize_t n = write(fd, grammar.data() + done, grammar.size() - done);
    if (n <= 0) return "";
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}
}  // namespace

int main(int argc, char** argv) {
  bool show = argc == 3 && std::string(argv[1]) == "--show";
  if (argc != 2 && !show) {
    std::fprintf(stderr, "usage: analyze_fuzz [--show] INPUT\n"
                         "  --show  keep standard output and print the options used on standard error\n");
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
  std::string path = grammar_file(grammar);
  if (path.empty()) {
    std::perror("memfd_create");
    return 2;
  }

  std::vector<std::string> words{"synlint-analyze"};
  for (unsigned bit = 0; bit < 8; ++bit)
    if (options & (1u << bit))
      for (const char* w : option_words[bit]) words.emplace_back(w);
  words.push_back(path);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);

  if (show) {
    for (size_t i = 1; i + 1 < words.size(); ++i) std::fprintf(stderr, "%s ", words[i].c_str());
    std::fprintf(stderr, "GRAMMAR\n");
  } else {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
  }
  return synlint_analyze_entry(static_cast<int>(words.size()), args.data());
}
