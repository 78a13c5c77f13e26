// The command-line words as the system passed them, program name first.
#pragma once

#include "runtime/arrays.h"
#include "runtime/strings.h"

void set_command_line(int argc, char** argv);
Array<String> command_line_args();
