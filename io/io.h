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
// A line of two bytes or more that ReadLine returned lives in a heap block of its own; a
// caller that keeps no reference to it may give it back.
void ReleaseLine(String line);
