// Strings: the cost of name comparison, joining and buffer appends, which name-keyed tables and messages lean on.
#include <benchmark/benchmark.h>

#include <string>

#include "buffer.h"
#include "list.h"
#include "string.h"

namespace {

void start() {
  static bool done = false;
  if (!done) Omb_Runtime_init();
  done = true;
}

// Two distinct names of the given length that differ only in their last byte.
void BM_strcmp(benchmark::State &state) {
  start();
  std::string a(static_cast<std::size_t>(state.range(0)), 'x'), b = a;
  b.back() = 'y';
  string_t s = Omb_strdup(Omb_cstring(a.c_str())), t = Omb_strdup(Omb_cstring(b.c_str()));
  for (auto _ : state) benchmark::DoNotOptimize(Omb_strcmp(s, t));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_strcmp)->Arg(8)->Arg(64)->Arg(1024);

// Joining n short names with a separator.
void BM_str_sepstr(benchmark::State &state) {
  start();
  list_t<string_t *> names = nullptr;
  for (int i = 0; i < state.range(0); ++i) {
    auto *p = Omb_new<string_t>(Omb_strdup(Omb_cstring(("name" + std::to_string(i)).c_str())));
    names = Omb_List_cons<string_t *>(p, names);
  }
  for (auto _ : state) benchmark::DoNotOptimize(Omb_str_sepstr(names, Omb_lit("::")).curr);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_str_sepstr)->Arg(4)->Arg(64)->Arg(1024);

// Building a text of n characters one at a time from an empty buffer.
void BM_buffer_add_char(benchmark::State &state) {
  start();
  for (auto _ : state) {
    buffer_t b = Omb_Buffer_create(0);
    for (int i = 0; i < state.range(0); ++i) Omb_Buffer_add_char(b, 'a');
    benchmark::DoNotOptimize(Omb_Buffer_extract(b).curr);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_buffer_add_char)->Arg(64)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
