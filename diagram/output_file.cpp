// Safe replacement of a regular file: mkstemp beside it, write, rename.
#include "diagram/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link stays a link: the file it points to is the one replaced.
std::string through_links(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;  // a dangling link: written through below, which creates its target
  std::string resolved = real;
  std::free(real);
  return resolved;
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}
}  // namespace

Output_file::~Output_file() {
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  if (own_fd_) ::close(fd_);
}

void Output_file::open_stdout() {
  fd_ = STDOUT_FILENO;
  own_fd_ = false;
}

bool Output_file::open(const std::string& path) {
  std::string target = through_links(path);
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // a FIFO, a device or a directory: written directly (a directory fails here)
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    own_fd_ = fd_ >= 0;
    return fd_ >= 0;
  }
  if (!exists && errno != ENOENT) return false;
  std::string temp = folder_of(target) + "/." + base_of(target) + ".XXXXXX";
  fd_ = mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  own_fd_ = true;
  temp_path_ = temp;
  final_path_ = target;
  // the new file gets the old one's permissions, or a new file's
  if (fchmod(fd_, exists ? (st.st_mode & 07777) : new_file_mode()) != 0) {
    int e = errno;
    unlink(temp_path_.c_str());
    temp_path_.clear();
    errno = e;
    return false;
  }
  return true;
}

void Output_file::flush() {
  const char* p = text.view().data();
  std::size_t n = text.size();
  while (n > 0 && errno_ == 0) {
    ssize_t k = write(fd_, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      errno_ = errno;
      break;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  text.clear();
}

bool Output_file::close() {
  flush();
  if (own_fd_) {
    if (::close(fd_) != 0 && errno_ == 0) errno_ = errno;
    own_fd_ = false;
  }
  if (!temp_path_.empty()) {
    if (errno_ == 0 && rename(temp_path_.c_str(), final_path_.c_str()) != 0) errno_ = errno;
    if (errno_ != 0) unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  errno = errno_;
  return errno_ == 0;
}
