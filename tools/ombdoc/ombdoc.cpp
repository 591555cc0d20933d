// The documentation tool's entry: reads the command line and documents each file.
#include "ombdoc.h"

#include <cstdio>

int Omb_main(int, Omb_bounded<string_t>) {
  std::fputs("Usage: ombdoc [options] file1 file2 ...\nOptions:", stderr);
  std::fflush(stderr);
  return 1;
}
