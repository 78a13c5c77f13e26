// synlint-lsp: the language server on standard input and output.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/framing.h"
#include "lsp/server.h"

namespace {
// Repeats until everything is written, since a pipe may take only part of a frame and half a frame
// would garble every later message.
void write_out(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(1);  // the client is gone
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

const char help_text[] =
    "synlint-lsp 1.4 - EBNF language server\n"
    "Usage: synlint-lsp {OPTION}\n"
    "\n"
    "Speaks the Language Server Protocol on standard input and output.\n"
    "\n"
    "Available options:\n"
    "\t--start NAME     Start rule of the analyses (default: the first rule)\n"
    "\t--extern NAME    A name another tool defines (repeatable)\n"
    "\t--extern-upper   Every undefined upper-case name is extern\n"
    "\t--debounce MS    Changes closer than MS milliseconds are checked once (default 10)\n"
    "\t--help           Displays this help\n"
    "\t--version        Displays the version\n"
    "\n";

const char version_text[] =
    "synlint-lsp 1.4 - EBNF language server\n"
    "Free software, provided as is, without any warranty.\n"
    "See the synlint-lsp(1) manual page for the editors' configuration.\n";

[[noreturn]] void usage_error(const std::string& message) {
  write_out(STDERR_FILENO, "ERROR: " + message + "\n");
  std::exit(1);
}

// Six digits at most, so the value stays within 999999 and std::stoi can't throw for range. Signs
// and spaces are refused; n is unchanged on false.
bool whole_number(const std::string& s, int& n) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::stoi(s);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  Server_options options;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    // Takes the next argument as the option's value and moves i onto it, so that the main loop
    // does not read it as an option.
    auto value = [&](const char* what) {
      if (i + 1 >= argc) usage_error(word + " needs " + what);
      return std::string(argv[++i]);
    };
    if (word == "--help") {
      write_out(STDOUT_FILENO, help_text);
      return 0;
    } else if (word == "--version") {
      write_out(STDOUT_FILENO, version_text);
      return 0;
    } else if (word == "--start") {
      options.check.start = value("a name");
    } else if (word == "--extern") {
      options.check.externs.push_back(value("a name"));
    } else if (word == "--extern-upper") {
      options.check.extern_upper = true;
    } else if (word == "--debounce") {
      // value has already advanced i, so argv[i] in the message is the rejected value and not the
      // option.
      if (!whole_number(value("a number of milliseconds"), options.debounce_ms)) usage_error("invalid --debounce " + std::string(argv[i]));
    } else if (word == "--stdio") {
      // what some clients pass; standard input and output are the only channel anyway
    } else {
      usage_error("unknown option " + word);
    }
  }
  // With SIGPIPE ignored, writing to a closed output fails with an error that write_out handles,
  // instead of killing the process.
  signal(SIGPIPE, SIG_IGN);

  Server server(options, [](const std::string& body) { write_out(STDOUT_FILENO, frame(body)); });
  Framer framer;
  std::vector<pollfd> fds;
  char chunk[1 << 16];
  for (;;) {
    // Rebuilt on each turn with standard input first; the test of fds[0] below depends on that
    // place.
    fds.assign(1, {STDIN_FILENO, POLLIN, 0});
    server.poll_fds(fds);
    int n = poll(fds.data(), fds.size(), server.poll_timeout());
    if (n < 0 && errno != EINTR) break;
    // Any event counts, a hangup included: read then returns 0 and ends the loop.
    if (n > 0 && fds[0].revents) {
      ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the input closed without exit
      framer.feed(std::string_view(chunk, static_cast<std::size_t>(got)));
      Framer::Frame f;
      // One read may complete several frames or none, so the queue is emptied before polling
      // again.
      while (framer.next(f)) {
        if (f.ok) server.receive(f.body);
        else server.frame_error(f.body);
        if (server.exited()) {
          server.stop();
          return server.exit_status();
        }
      }
    }
    // Runs after timeouts and interrupted polls too, not just after input.
    server.service();
  }
  server.stop();
  // Reached only when the input ended or poll failed before the server had exited, hence the
  // failure status.
  return 1;
}
