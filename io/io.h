// The io library: files opened by mode letters and read in blocks or in lines. Every
// failure is a library error under the caller's trap.
#pragma once

#include <cstdint>
#include <cstdio>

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
String ReadLineInPlace(bool trap, File file);
// A line of two bytes or more that ReadLine returned lives in a heap block of its own; a
// caller that keeps no reference to it may give it back. ReadLineInPlace's lines may be
// given back the same way.
void ReleaseLine(String line);
