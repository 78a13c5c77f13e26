// The command line, kept as the system passed it and turned into strings on request.
#include "runtime/args.h"

namespace {
int saved_argc = 0;
char** saved_argv = nullptr;

constexpr Site args_sites[] = {{"command_line_args", 1}};
constexpr Site_table args_table{"runtime", args_sites};
}  // namespace

void set_command_line(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
}

Array<String> command_line_args() {
  Array<String> args = nullptr;
  for (int i = 0; i < saved_argc; ++i) array_put(&args, i, make_string_c(saved_argv[i]), {&args_table, 0});
  return args;
}
