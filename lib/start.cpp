// Process entry: starts the run time, binds the standard streams, hands the arguments to Omb_main.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core.h"
#include "file.h"

int Omb_main(int argc, Omb_bounded<string_t> argv);

namespace {
[[noreturn]] void uncaught(const char *name, const char *file, unsigned line) {
  std::fflush(stdout);
  std::fprintf(stderr, "Uncaught exception %s thrown from around %s:%d\n", name, file, static_cast<int>(line));
  std::fflush(stderr);
  std::exit(1);
}
}  // namespace

int main(int argc, char **argv) {
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  try {
    // argc + 1 bounded strings, the last one null.
    auto *words = static_cast<string_t *>(Omb_Runtime_gc_malloc(sizeof(string_t) * (argc + 1)));
    for (int i = 0; i < argc; ++i) words[i] = Omb_cstring(argv[i]);
    words[argc] = string_t();
    int status = Omb_main(argc, Omb_bounded<string_t>::of(words, argc + 1));
    std::fflush(stdout);
    return status;
  } catch (const Omb_Exn &e) {
    uncaught(e.name, e.where.file_name(), e.where.line());
  } catch (const std::bad_alloc &) {
    uncaught(Omb_Bad_alloc_val.name, __FILE__, __LINE__);
  }
}
