// synlint's entry point under another name, so that the harness's main can call it.
#define main synlint_entry
#include "checker/main.cpp"
