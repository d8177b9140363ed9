// tileconv: converts the pictures named in tilejob.txt into output.txt.
// Command-line arguments are ignored; the file names are fixed.
#include "driver/run.h"

int main() { return tileconv::run_tool(); }
