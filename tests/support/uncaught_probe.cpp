// A program for the process-entry tests: echoes its bounded arguments, exhausts its stack, marks a long list, or throws with no handler.
#include <gc/gc.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core.h"

namespace {

// Recurses until the stack runs out, each level through a frame of 64 KB,
// larger than a page, whose lowest byte is written first. The recursion has
// no end on purpose, so the compiler's warning about it is silenced here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline]] int descend(int depth) {
  volatile char frame[64 * 1024];
  frame[0] = static_cast<char>(depth);
  frame[sizeof frame - 1] = frame[0];
  return descend(depth + 1) + frame[sizeof frame - 1];
}
#pragma GCC diagnostic pop

struct Cell {
  void *head;
  Cell *tail;
};
// The list marked, a root.
Cell *marked = nullptr;

}  // namespace

int Omb_main(int argc, Omb_bounded<string_t> argv) {
  if (argc > 1 && std::string_view(argv[1].curr) == "echo") {
    std::printf("%d ", argc);
    for (int i = 1; i < argc; ++i) std::printf("[%s/%zu]", argv[i].curr, argv[i].size());
    std::printf(" %s\n", argv[argc].is_null() ? "null" : "set");
    return 0;
  }
  if (argc > 1 && std::string_view(argv[1].curr) == "deep") {
    // The collected heap grown first, as ombdoc grows it before a parse: its
    // new mapping lies directly below the stack.
    GC_expand_hp(std::size_t{256} << 20);
    return descend(0);
  }
  if (argc > 2 && std::string_view(argv[1].curr) == "marks") {
    // A list of n cells, each with a head of its own, then a collection
    // announced on standard error; with "reserve", the mark stack is made
    // ready for n entries first.
    const long n = std::atol(argv[2].curr);
    if (argc > 3 && std::string_view(argv[3].curr) == "reserve")
      Omb_Runtime_reserve_mark_stack(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) marked = Omb_new<Cell>(Omb_new<Cell>(), marked);
    std::fputs("list built\n", stderr);
    GC_gcollect();
    long length = 0;
    for (Cell *c = marked; c != nullptr; c = c->tail) length += c->head != nullptr;
    std::printf("%ld\n", length);
    return 0;
  }
  throw Omb_Core_Impossible(Omb_lit("no handler"));
}
