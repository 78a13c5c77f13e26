// Reports of the runtime. Standard output is flushed before a fatal report so that the
// report comes after everything written before it, even when both streams share a file.
#include "runtime/failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

std::int32_t error_code = 0;
String error_message;

namespace {
const Site& site_of(const Site_ref& ref) { return ref.table->sites[static_cast<std::size_t>(ref.index)]; }

// The names go in whole, whatever their length; only the numbers need a fixed buffer.
String site_prefix(const Site_ref& ref, const char* tail, std::int32_t code) {
  const Site& s = site_of(ref);
  std::string prefix;
  prefix.append(ref.table->module).append(".").append(s.function);
  char numbers[64];
  int n = std::snprintf(numbers, sizeof numbers, "(), line %d", s.line);
  if (tail) n += std::snprintf(numbers + n, sizeof numbers - static_cast<std::size_t>(n), tail, code);
  prefix.append(numbers, static_cast<std::size_t>(n));
  return make_string(prefix.data(), static_cast<std::int32_t>(prefix.size()));
}
}  // namespace

void fatal_report(const Site_ref& site, String message) {
  String prefix = site_prefix(site, ": ", 0);
  flush_stdout();
  write_stderr(prefix);
  write_stderr(message.is_nil() ? "HALT"_s : message);
  write_stderr("\n"_s);
  std::fflush(stderr);
  std::abort();
}

void library_error(bool trap, const Site_ref& site, std::int32_t code, String text) {
  if (code == 0) {
    error_code = 0;
    return;
  }
  if (trap) {
    error_message = concat(site_prefix(site, ", code %d: ", code), text);
    error_code = code;
    return;
  }
  char suffix[32];
  int n = std::snprintf(suffix, sizeof suffix, " (code %d)", code);
  fatal_report(site, concat(text, make_string(suffix, n)));
}

void runtime_error(const char* format, ...) {
  std::size_t size = 100;
  char* buffer = nullptr;
  for (;;) {
    char* grown = static_cast<char*>(std::realloc(buffer, size));
    if (!grown) std::exit(1);
    buffer = grown;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) < size) break;
    size *= 2;
  }
  std::fprintf(stderr, "**** QX RUNTIME ERROR: %s\n", buffer);
  std::fflush(stderr);
  std::abort();
}

void out_of_memory() {
  static const char message[] = "OUT OF MEMORY\n";
  std::fwrite(message, 1, sizeof message - 1, stderr);
  std::fflush(stderr);
  std::abort();
}
