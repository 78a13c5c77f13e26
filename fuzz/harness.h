// What each fuzzing harness does around one whole run of its program: byte 0 of the input
// picks the options, one bit each; the bytes after it are the grammar file, handed over as a
// memory file; standard output is dropped unless --show is given.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace harness {
// A context block repeats the whole line for every diagnostic on it, so its output grows with
// the square of a line's length. Past this sum of squared line lengths a run would only meet
// the time limit, not a fault, so the input is checked without context.
constexpr std::uint64_t context_budget = std::uint64_t{4} << 20;

inline std::uint64_t squared_line_lengths(const std::string& grammar) {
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

inline bool read_input(const char* path, std::string& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// A memory file is a regular file to the checker, needs no clean-up and cannot clash with
// a parallel fuzzer's grammar.
inline std::string memory_file(const char* name, const std::string& bytes) {
  int fd = memfd_create(name, 0);
  if (fd < 0) return "";
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return "";
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

inline std::string grammar_file(const std::string& grammar) { return memory_file("grammar", grammar); }

// Calls entry with words (the program's name first, the grammar last); with show, names the
// options on standard error, else drops standard output.
inline int launch(std::vector<std::string>& words, bool show, int (*entry)(int, char**)) {
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  if (show) {
    for (size_t i = 1; i + 1 < words.size(); ++i) std::fprintf(stderr, "%s ", words[i].c_str());
    std::fprintf(stderr, "GRAMMAR\n");
  } else {
    // the output is not checked here, and writing it to a terminal or pipe only costs time
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
  }
  return entry(static_cast<int>(words.size()), args.data());
}

// One run of entry: bit i of the option byte adds the words option_words[i]; context_bit is
// the bit of --print-context, dropped for inputs past the budget.
inline int run(int argc, char** argv, const char* program, const std::vector<std::vector<const char*>>& option_words,
               unsigned context_bit, int (*entry)(int, char**)) {
  bool show = argc == 3 && std::string(argv[1]) == "--show";
  if (argc != 2 && !show) {
    std::fprintf(stderr, "usage: %s [--show] INPUT\n"
                         "  --show  keep standard output and print the options used on standard error\n",
                 argv[0]);
    return 2;
  }
  std::string input;
  if (!read_input(argv[argc - 1], input)) {
    std::perror(argv[argc - 1]);
    return 2;
  }
  unsigned options = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  std::string grammar = input.empty() ? input : input.substr(1);
  if (squared_line_lengths(grammar) > context_budget) options &= ~context_bit;
  std::string path = grammar_file(grammar);
  if (path.empty()) {
    std::perror("memfd_create");
    return 2;
  }

  std::vector<std::string> words{program};
  for (unsigned bit = 0; bit < option_words.size(); ++bit)
    if (options & (1u << bit))
      for (const char* w : option_words[bit]) words.emplace_back(w);
  words.push_back(path);
  return launch(words, show, entry);
}
}  // namespace harness
