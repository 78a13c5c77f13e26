// Process plumbing for the end-to-end tests: fork, exec, drain both pipes with poll, and
// kill a child that outlives its timeout, so a hang fails a test instead of stalling it.
#include "tests/cli/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
// The monotonic clock keeps a change of the system time from stretching or cutting the timeout.
double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
}  // namespace

Run_result run_program(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                       int timeout_seconds, const std::string& out_path) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Setup failures in the child show up as status 127. _exit skips the exit handlers and stdio
    // buffers copied from the test process.
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (out_path.empty()) {
      dup2(out_pipe[1], 1);
    } else {
      // This comes after chdir, so a relative out_path is taken inside dir. The stdout pipe then
      // gets no data, and r.out stays empty.
      int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(127);
      dup2(fd, 1);
      close(fd);
    }
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its write ends, or read would never see the end of the data and each run
  // would last until its deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);
  Run_result r;
  // Both pipes are watched at once: a child blocked on a full stderr pipe would never finish if
  // only stdout were being read.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_fds = 2;
  double deadline = now() + timeout_seconds;
  char buffer[65536];
  while (open_fds > 0) {
    // The remaining time is worked out anew each round. Less than a millisecond truncates to 0 and
    // counts as timed out.
    int wait_ms = static_cast<int>((deadline - now()) * 1000);
    if (wait_ms <= 0) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    int n = poll(fds, 2, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP may come without POLLIN when the child is gone; read must still run then, as its 0
      // is what closes the entry.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t k = read(fds[i].fd, buffer, sizeof buffer);
      if (k > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(k));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the slot can stay and i still picks the right sink.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  // The child is reaped after a timeout as well. One ended by a signal leaves r.status at 0, so
  // callers need to check r.signal too.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string synlint_binary() { return SYNLINT_BINARY; }
std::string source_dir() { return SYNLINT_SOURCE_DIR; }

// under the running test's own name too: ctest runs tests in parallel, and rows of two
// tables may share a name
std::string scratch_dir(const std::string& name) {
  std::string test = "test";
  if (const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info())
    test = std::string(info->test_suite_name()) + "." + info->name();
  // Parametrised names contain slashes, which would nest directories: "Cli/Golden.Bytes/a" becomes
  // "Cli_Golden.Bytes_a".
  for (char& c : test)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  std::filesystem::path p = std::filesystem::path(SYNLINT_SCRATCH_DIR) / test / name;
  // Leftovers of an earlier run must not reach the new one.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// A file that cannot be opened reads as an empty string, without an error.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
