// The io library: files opened by mode letters and read in blocks or in lines. Every
// failure is a library error under the caller's trap.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/failure.h"
#include "runtime/records.h"
#include "runtime/strings.h"

struct File_record : Record_header {
  std::FILE* stream;         // none for an unbuffered file
  std::int32_t fd;           // -1: closed
  bool unbuffered;
  std::int32_t access;       // 1 read, 2 write
  std::int32_t flags;        // O_APPEND, O_CREAT, O_EXCL, O_TRUNC as chosen by the letters
};
using File = File_record*;

inline constexpr std::int32_t access_read = 1;
inline constexpr std::int32_t access_write = 2;

void Open(bool trap, File& file, String path, String mode);
String Read(bool trap, File file, std::int32_t max);
String ReadLine(bool trap, File file);
// ReadLine for a caller that is done with each line before it reads the next: a line that
// stands whole in the stream's buffer comes as a view of it, valid until the next read of
// the file, followed there by its line feed and at least fifteen more readable bytes, as
// the scan padding of a line ReadLine makes. Everything else, the results and reports of
// the ends and failures included, is ReadLine's.
inline String ReadLineInPlace(bool trap, File file);
// A line of two bytes or more that ReadLine returned lives in a heap block of its own; a
// caller that keeps no reference to it may give it back. ReadLineInPlace's lines may be
// given back the same way.
inline void ReleaseLine(String line);

namespace io_detail {
extern String_object line_view;  // the line ReadLineInPlace gives when it stands whole in the buffer

// The first line feed in [p, end), or null. The stream's buffer is followed by the scan
// padding, so a block read may pass end; what it finds there does not count.
inline char* find_line_feed(char* p, char* end) {
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  for (; p < end; p += 16) {
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), feed)));
    if (hits) {
      char* at = p + __builtin_ctz(hits);
      return at < end ? at : nullptr;
    }
  }
  return nullptr;
#else
  return p < end ? static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))) : nullptr;
#endif
}
}  // namespace io_detail

// Whether file is open for reading through a stream's buffer, which ReadLineInPlace then
// looks into first.
inline bool BufferedForReading(File file) {
  return file && (file->access & access_read) && file->fd != -1 && !file->unbuffered;
}

// ReadLineInPlace for a file that BufferedForReading has accepted and that has not been
// changed since: the source reader asks once a line, and most lines stand whole in the
// buffer. Inline.
inline String ReadBufferedLineInPlace(bool trap, File file) {
#if defined(__GLIBC__)
  {
    std::FILE* stream = file->stream;
    char* next = stream->_IO_read_ptr;
    if (char* line_end = io_detail::find_line_feed(next, stream->_IO_read_end)) [[likely]] {
      error_code = 0;
      stream->_IO_read_ptr = line_end + 1;
      auto n = static_cast<std::int32_t>(line_end - next);
      if (n <= 1) return n == 0 ? empty_string : one_byte_string(static_cast<unsigned char>(*next));  // the shared strings, as ReadLine gives them
      io_detail::line_view = {0, n, next};
      return String(&io_detail::line_view);
    }
  }
#endif
  return ReadLine(trap, file);
}

inline String ReadLineInPlace(bool trap, File file) {
  return BufferedForReading(file) ? ReadBufferedLineInPlace(trap, file) : ReadLine(trap, file);
}

inline void ReleaseLine(String line) {
  if (line.object() != &io_detail::line_view) free_heap_string(line);
}
