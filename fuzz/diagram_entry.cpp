// synlint-diagram's entry point under another name, so that the harness's main can call it.
#define main diagram_entry
#include "diagram/main.cpp"
