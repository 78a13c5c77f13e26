// Failure conventions of the runtime: sites named in reports, the fatal report on
// standard error, library errors taken over through the trap protocol, and the
// reports that have no site. Nothing here throws; every report but a trapped
// library error ends the process.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/strings.h"

struct Site {
  std::string_view function;
  int line;
};

struct Site_table {
  std::string_view module;
  std::span<const Site> sites;
};

// A checked operation carries only this pair; the texts are looked up when a report is made.
struct Site_ref {
  const Site_table* table;
  int index;
};

extern std::int32_t error_code;
extern String error_message;

[[noreturn]] void fatal_report(const Site_ref& site, String message);
void library_error(bool trap, const Site_ref& site, std::int32_t code, String text);
[[noreturn]] void runtime_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void out_of_memory();
