// synlint-import: reads a grammar in another notation and writes it in synlint's, on
// standard output or through a temporary file renamed over -o FILE.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/readers.h"

namespace {

// Runs the converter from the command line: main reads the options, loads the whole file, has
// convert turn it into text and writes that to standard output or through write_output. Every
// failure of a system call or an option ends the process with status 1 through put, usage_error or
// fail, so callers need no error path of their own. read_whole is the exception and hands its
// error code back.
void put(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    // A write may take only part of the data, on a pipe for instance, so the loop goes on from
    // what was accepted.
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is written directly, its result ignored: going through put again would recurse
      // without end when descriptor 2 is the one that fails.
      std::string m = "synlint-import: write error: " + std::string(std::strerror(errno)) + "\n";
      (void)!::write(2, m.data(), m.size());
      std::exit(1);
    }
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void usage_error(const std::string& message) {
  put(2, message);
  std::exit(1);
}

// The error code is a parameter because clean-up calls made before this one may change errno.
[[noreturn]] void fail(const std::string& what, int err) {
  put(2, "synlint-import: " + what + ": " + std::strerror(err) + "\n");
  std::exit(1);
}

void help() {
  put(1,
      "synlint-import 1.4 - brings grammars of other notations into synlint's\n"
      "Usage: synlint-import {OPTION} file\n"
      "\n"
      "Available options:\n"
      "\t--from NOTATION  Notation of the file: auto (default), iso, w3c, abnf,\n"
      "\t                 go, bnf, antlr or lark\n"
      "\t-o FILE          Write the grammar to FILE instead of standard output\n"
      "\t--help           Displays this help\n"
      "\t--version        Displays the version\n"
      "\n");
}

void version() {
  put(1,
      "synlint-import 1.4 - brings grammars of other notations into synlint's\n"
      "Free software, provided as is, without any warranty.\n"
      "See the synlint-import(1) manual page for the notations and the rewrites.\n");
}

bool read_whole(const std::string& path, std::string& text, int& err) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    err = errno;
    return false;
  }
  // read straight into a string of the file's size: growing it would copy the whole grammar
  // a few times over
  struct stat st;
  // The size is only a hint. The loop below reads until the end of the input, so a pipe, or a file
  // that grows meanwhile, is read in full as well.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// A regular file (or a link to one) is replaced whole: a temporary file in its folder, then
// rename, so that a reader never sees half a grammar. Anything else (a terminal, a pipe,
// /dev/null) is written in place: renaming over it would replace the device by a file.
void write_output(const std::string& path, const std::string& text) {
  std::string target = path;
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) fail(path, errno);
    put(fd, text);
    if (::close(fd) != 0) fail(path, errno);
    return;
  }
  if (exists) {
    char real[PATH_MAX];
    // Renaming over the link itself would replace the link and leave the file it names as it was.
    if (::realpath(path.c_str(), real)) target = real;  // through a link, to what it names
  }
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  // The temporary file shares the target's folder because rename cannot cross file systems:
  // `out/g.txt' gives `out/.synlint-import.XXXXXX', and a bare `g.txt' gives the name without a
  // folder. mkstemp puts the real name into tmp.
  std::string tmp = (slash == std::string::npos ? std::string() : dir) + ".synlint-import.XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) fail(path, errno);
  mode_t mode;
  // mkstemp creates the file for its owner alone. An existing file passes on its permissions; a
  // new one gets what the umask allows, such as 0644 under 022.
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  // The loop of put is repeated here because a failure has to remove the temporary file before the
  // process ends.
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      fail(path, err);
    }
    done += static_cast<std::size_t>(n);
  }
  // A write error may show only at close, so the rename is tried only after close has succeeded;
  // until then the old file is untouched.
  if (::close(fd) != 0 || ::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(path, err);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Notation> notation;
  std::string file, out;
  bool have_file = false, have_out = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--help") {
      help();
    } else if (word == "--version") {
      version();
    } else if (word == "--from" || word.rfind("--from=", 0) == 0) {
      std::string name;
      if (word == "--from") {
        if (i + 1 == argc) usage_error("ERROR: option --from needs a notation\n");
        name = argv[++i];
      } else {
        name = word.substr(7);
      }
      // A later --from replaces an earlier one, and auto clears it. An empty notation is what
      // convert receives when none was named.
      if (name == "auto") notation.reset();
      else if (!(notation = notation_named(name)))
        usage_error("ERROR: unknown notation " + name + " (auto, iso, w3c, abnf, go, bnf, antlr or lark)\n");
    } else if (word == "-o") {
      if (i + 1 == argc) usage_error("ERROR: option -o needs a file name\n");
      out = argv[++i];
      have_out = true;
      if (out.empty()) usage_error("ERROR: option -o needs a file name\n");
    } else if (!word.empty() && word[0] == '-') {
      usage_error("ERROR: unknown option " + word + "\n");
    } else if (have_file) {
      usage_error("ERROR: parameter " + word + ": file name already set to " + file +
                  "\nPlease type \"synlint-import --help\" for a complete list of the available options\n");
    } else {
      file = word;
      have_file = true;
    }
  }
  // --help and --version have already printed in the loop above. Without a file they end the run
  // with success; with one, the conversion still takes place.
  if (!have_file) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) asked |= std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0;
    if (asked) return 0;
    usage_error("ERROR: required file name\n");
  }
  std::string text;
  int err = 0;
  if (!read_whole(file, text, err)) fail(file, err);
  // The cast in Cursor::pos would cut a larger offset short, so such a file is refused before
  // anything is read from it as a grammar.
  if (text.size() > UINT32_MAX - 16) fail(file, EFBIG);  // positions are 32-bit offsets
  Source src(file, std::move(text));
  std::string result;
  int errors;
  {
    Diagnostics diag(src);
    result = convert(src, notation, diag);
    // The count is copied out because diag ends with this block, before the result is written.
    errors = diag.errors;
  }
  if (have_out) write_output(out, result);
  else put(1, result);
  // The result is written even when errors were counted, so status 1 does not mean that there is
  // no output.
  return errors > 0 ? 1 : 0;
}
