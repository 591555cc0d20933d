// A program for the process-entry tests: echoes its bounded arguments, or throws with no handler.
#include <cstdio>
#include <string_view>

#include "core.h"

int Omb_main(int argc, Omb_bounded<string_t> argv) {
  if (argc > 1 && std::string_view(argv[1].curr) == "echo") {
    std::printf("%d ", argc);
    for (int i = 1; i < argc; ++i) std::printf("[%s/%zu]", argv[i].curr, argv[i].size());
    std::printf(" %s\n", argv[argc].is_null() ? "null" : "set");
    return 0;
  }
  throw Omb_Core_Impossible(Omb_lit("no handler"));
}
