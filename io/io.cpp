// The io library. Reads of a buffered file go through its stdio stream one call per
// request; the line reader takes what the stream has buffered a block at a time and
// asks for one byte only to make the stream read on. The process is single-threaded, so the unlocked
// stdio calls are safe.
#include "io/io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "io/buffer.h"
#include "runtime/failure.h"
#include "runtime/memory.h"

namespace {
enum Io_site : int {
  open_bad_path, open_unknown_flag, open_no_access, open_system, open_stream,
  read_nil, read_write_only, read_closed, read_negative, read_unbuffered, read_stream_error,
  read_no_condition, read_short_error,
  readline_nil, readline_write_only, readline_closed, readline_inner,
  io_site_count
};
constexpr Site io_sites[] = {
    {"Open", 64},      {"Open", 93},      {"Open", 99},      {"Open", 111},     {"Open", 146},
    {"Read", 256},     {"Read", 260},     {"Read", 264},     {"Read", 268},     {"Read", 281},
    {"Read", 296},     {"Read", 299},     {"Read", 304},
    {"ReadLine", 323}, {"ReadLine", 327}, {"ReadLine", 331}, {"ReadLine", 339},
};
static_assert(std::size(io_sites) == io_site_count);
constexpr Site_table io_table{"io", io_sites};

Site_ref at(Io_site s) { return {&io_table, s}; }

Buffer* line_buffer = nullptr;  // shared by every ReadLine; only grows

// The refusals common to Read and ReadLine; true when the file may be read.
bool readable(bool trap, File file, Io_site nil_site) {
  int offset = nil_site - read_nil;  // the three sites stand in the same order for both
  if (!file) {
    library_error(trap, at(static_cast<Io_site>(read_nil + offset)), EINVAL, "NIL file"_s);
    return false;
  }
  if (!(file->access & access_read)) {
    library_error(trap, at(static_cast<Io_site>(read_write_only + offset)), EINVAL, "file open in write mode"_s);
    return false;
  }
  if (file->fd == -1) {
    library_error(trap, at(static_cast<Io_site>(read_closed + offset)), EINVAL, "file just closed"_s);
    return false;
  }
  return true;
}

[[gnu::cold]] String stream_failure(bool trap, Io_site site, int saved_errno) {
  errno = saved_errno;
  library_error(trap, at(site), saved_errno, error_text());
  return NIL;
}

// A stream read that gave no byte, tested in this order: the end of the file (NIL), a
// failure (raised under trap, NIL), or neither, which no stream should allow.
String nothing_read(bool trap, std::FILE* stream, int saved_errno) {
  if (feof_unlocked(stream)) return NIL;
  if (ferror_unlocked(stream)) return stream_failure(trap, read_stream_error, saved_errno);
  fatal_report(at(read_no_condition), "unexpected condition: no more data, no EOF, no error"_s);
}

// a read of more than one byte, or any read of an unbuffered file
String read_block(bool trap, File file, std::int32_t max) {
  std::string bytes(static_cast<std::size_t>(max), '\0');
  if (file->unbuffered) {
    ssize_t n;
    do {
      n = ::read(file->fd, bytes.data(), static_cast<std::size_t>(max));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return stream_failure(trap, read_unbuffered, errno);
    if (n == 0) return NIL;
    return make_string(bytes.data(), static_cast<std::int32_t>(n));
  }
  errno = 0;
  std::size_t n = fread_unlocked(bytes.data(), 1, static_cast<std::size_t>(max), file->stream);
  int saved = errno;
  if (n == 0) return nothing_read(trap, file->stream, saved);
  if (n < static_cast<std::size_t>(max) && ferror_unlocked(file->stream))
    return stream_failure(trap, read_short_error, saved);
  return make_string(bytes.data(), static_cast<std::int32_t>(n));
}
}  // namespace

void Open(bool trap, File& file, String path, String mode) {
  file = nullptr;
  if (has_nul(path)) {
    library_error(trap, at(open_bad_path), EINVAL, concat(quote(path), ": pathfile NIL or containing a NUL character"_s));
    return;
  }
  std::int32_t access = 0, flags = 0;
  bool unbuffered = false;
  for (std::int32_t i = 0; i < mode.length(); ++i) {
    switch (mode.byte(i)) {
    case 'r': access |= access_read; break;
    case 'w': access |= access_write; break;
    case 'a': flags |= O_APPEND; break;
    case 'c': flags |= O_CREAT; break;
    case 'e': flags |= O_EXCL; break;
    case 't': flags |= O_TRUNC; break;
    case 'U': unbuffered = true; break;
    case 'f': case 'n': case 's': case 'y': break;
    default:
      library_error(trap, at(open_unknown_flag), EINVAL, concat("unknown flag "_s, quote(one_byte_string(mode.byte(i)))));
      return;
    }
  }
  if (access == 0) {
    library_error(trap, at(open_no_access), EINVAL, "required mode w, r or rw"_s);
    return;
  }
  int system_access = access == access_read ? O_RDONLY : access == access_write ? O_WRONLY : O_RDWR;
  std::string name(path.view());
  int fd;
  do {
    fd = ::open(name.c_str(), system_access | flags, 0777);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int saved = errno;
    String text = concat(quote(path), ": "_s, error_text());
    library_error(trap, at(open_system), saved, text);
    return;
  }
  File f = new_record<File_record>();
  f->fd = fd;
  f->unbuffered = true;
  f->stream = nullptr;
  f->access = access;
  f->flags = flags;
  file = f;
  if (unbuffered) return;
  const char* stream_mode = access == access_read    ? "r"
                            : access == access_write ? ((flags & O_APPEND) ? "a" : "w")
                                                     : ((flags & O_APPEND) ? "a+" : "r+");
  std::FILE* stream = ::fdopen(fd, stream_mode);
  if (!stream) {
    int saved = errno;
    file = nullptr;
    String text = concat(path, ": "_s, error_text());
    library_error(trap, at(open_stream), saved, text);
    return;
  }
  // fewer, larger system reads; the stream, like every file, lives until the process ends
  // (and scan_padding bytes more, so that a line viewed in place may be scanned past its end)
  constexpr std::size_t stream_buffer = std::size_t{1} << 16;
  std::setvbuf(stream, static_cast<char*>(checked_alloc(stream_buffer + scan_padding)), _IOFBF, stream_buffer);
  f->unbuffered = false;
  f->stream = stream;
}

namespace {
// One byte from a buffered file: its value, or -1 at end of file and after a failure
// (then raised under trap). This is Read's one-byte step; ReadLine takes it for each byte
// without Read's refusals, since the file it has checked cannot change between two bytes.
inline int read_byte(bool trap, std::FILE* stream) {
  int c = getc_unlocked(stream);
  if (c != EOF) [[likely]]
    return c;
  nothing_read(trap, stream, errno);
  return -1;
}

String read_checked(bool trap, File file, std::int32_t max) {
  if (max == 0) return NIL;
  if (max == 1 && !file->unbuffered) {
    int c = read_byte(trap, file->stream);
    return c < 0 ? NIL : one_byte_string(static_cast<unsigned char>(c));
  }
  return read_block(trap, file, max);
}
}  // namespace

String Read(bool trap, File file, std::int32_t max) {
  if (!readable(trap, file, read_nil)) return NIL;
  if (max < 0) {
    library_error(trap, at(read_negative), EINVAL, "argument `max' must be positive or zero"_s);
    return NIL;
  }
  return read_checked(trap, file, max);
}

namespace {
String line_string(const Buffer* b) { return make_heap_string(b->bytes, b->size); }

// The end of a line that did not end in a line feed: the end of the file, or a failure of
// the inner read, passed on under the caller's trap.
String line_cut_short(bool trap) {
  if (error_code != 0) {
    String inner = error_message;
    library_error(trap, at(readline_inner), error_code, inner);
    return line_string(line_buffer);
  }
  return line_buffer->size == 0 ? NIL : line_string(line_buffer);
}
}  // namespace

String ReadLine(bool trap, File file) {
  if (!readable(trap, file, readline_nil)) return NIL;
  error_code = 0;
#if defined(__GLIBC__)
  if (!file->unbuffered) {  // most lines: wholly in what the stream has read
    std::FILE* stream = file->stream;
    char* next = stream->_IO_read_ptr;
    char* end = stream->_IO_read_end;
    auto* line_end = next < end ? static_cast<char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next))) : nullptr;
    if (line_end) {
      stream->_IO_read_ptr = line_end + 1;
      return make_heap_string(next, static_cast<std::int32_t>(line_end - next));
    }
  }
#endif
  Clear(&line_buffer);
  // cleared once: the inner read only ever sets it, and the loop stops when it does
  error_code = 0;
  if (file->unbuffered) {
    for (;;) {
      String b = read_checked(true, file, 1);
      if (b.is_nil()) return line_cut_short(trap);
      if (b.byte(0) == '\n') return line_string(line_buffer);
      append_byte(line_buffer, static_cast<char>(b.byte(0)));
    }
  }
  std::FILE* stream = file->stream;
#if defined(__GLIBC__)
  // What stdio has already read is searched for the line end a block at a time; only an
  // empty stream buffer takes the per-byte step, which refills it (or meets the end of the
  // file or a failure) exactly as the byte-by-byte loop would.
  Buffer* buffer = line_buffer;
  for (;;) {
    char* next = stream->_IO_read_ptr;
    char* end = stream->_IO_read_end;
    if (next < end) {
      auto* line_end = static_cast<char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
      char* stop = line_end ? line_end : end;
      auto n = static_cast<std::int32_t>(stop - next);
      stream->_IO_read_ptr = line_end ? line_end + 1 : end;
      if (line_end && buffer->size == 0) return make_heap_string(next, n);  // the whole line at hand
      append_bytes(buffer, next, n);
      if (line_end) return line_string(buffer);
    }
    int c = read_byte(true, stream);
    if (c < 0) [[unlikely]]
      return line_cut_short(trap);
    if (c == '\n') return line_string(buffer);
    append_byte(buffer, static_cast<char>(c));
  }
#else
  // The per-byte step with the buffer's fields in locals: a store through the byte
  // pointer could otherwise alias them and force a reload on every byte.
  Buffer* buffer = line_buffer;
  char* bytes = buffer->bytes;
  std::int32_t size = 0, capacity = buffer->capacity;
  for (;;) {
    int c = read_byte(true, stream);
    if (c < 0) [[unlikely]] {
      buffer->size = size;
      return line_cut_short(trap);
    }
    if (c == '\n') break;
    if (size == capacity) [[unlikely]] {
      buffer->size = size;
      buffer_grow(buffer, std::int64_t{size} + 1);
      bytes = buffer->bytes;
      capacity = buffer->capacity;
    }
    bytes[size++] = static_cast<char>(c);
  }
  buffer->size = size;
  return line_string(buffer);
#endif
}

namespace io_detail {
String_object line_view;
}  // namespace io_detail

