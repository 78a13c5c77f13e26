// synlint-analyze's entry point under another name, so that the harness's main can call it.
#define main synlint_analyze_entry
#include "analyze/main.cpp"
