// The str module: text operations on strings; pure, no state, no library errors.
#pragma once

#include "runtime/strings.h"

String replicate(String s, std::int32_t n);
std::int32_t find(String s, String t);
String substitute(String s, String target, String replacement);
