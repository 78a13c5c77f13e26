// The pattern matcher: a small regular-expression syntax scanned while matching,
// greedy and without backtracking. A malformed pattern ends the process with status 1.
#pragma once

#include "runtime/strings.h"

bool match(String subject, String pattern);
