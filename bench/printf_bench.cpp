// Formatted output: the cost of a diagnostic-sized message, of integer and floating conversion, against the C library.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "printf.h"

namespace {

void start() {
  static bool done = false;
  if (!done) Omb_Runtime_init();
  done = true;
}

// A message as the diagnostics build it: a location and a text.
void BM_aprintf_message(benchmark::State &state) {
  start();
  parg_t file = Omb_String_pa("src/some_module.omb"), msg = Omb_String_pa("undeclared identifier x");
  for (auto _ : state) {
    parg_t line = Omb_Int_pa(1234);
    benchmark::DoNotOptimize(Omb_aprintf(Omb_lit("%s:%d: %s"), {file, line, msg}));
  }
}
BENCHMARK(BM_aprintf_message);

// The same text into a caller's buffer, the second pass of Omb_aprintf alone.
void BM_snprintf_message(benchmark::State &state) {
  start();
  string_t buf = Omb_Core_new_string(128);
  parg_t file = Omb_String_pa("src/some_module.omb"), msg = Omb_String_pa("undeclared identifier x");
  parg_t line = Omb_Int_pa(1234);
  for (auto _ : state) benchmark::DoNotOptimize(Omb_snprintf(buf, 128, Omb_lit("%s:%d: %s"), {file, line, msg}));
}
BENCHMARK(BM_snprintf_message);

// The reference: the C library's snprintf of the same text.
void BM_libc_snprintf_message(benchmark::State &state) {
  char buf[128];
  for (auto _ : state)
    benchmark::DoNotOptimize(
        std::snprintf(buf, sizeof buf, "%s:%d: %s", "src/some_module.omb", 1234, "undeclared identifier x"));
}
BENCHMARK(BM_libc_snprintf_message);

// Floating conversion, digit by digit through modf, at a few precisions.
void BM_snprintf_double(benchmark::State &state) {
  start();
  string_t buf = Omb_Core_new_string(128);
  parg_t prec = Omb_Int_pa(state.range(0)), v = Omb_Double_pa(31415.926535897932);
  for (auto _ : state) benchmark::DoNotOptimize(Omb_snprintf(buf, 128, Omb_lit("%.*f"), {prec, v}));
}
BENCHMARK(BM_snprintf_double)->Arg(2)->Arg(6)->Arg(39);

void BM_libc_snprintf_double(benchmark::State &state) {
  char buf[128];
  int prec = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.*f", prec, 31415.926535897932));
}
BENCHMARK(BM_libc_snprintf_double)->Arg(2)->Arg(6)->Arg(39);

}  // namespace

BENCHMARK_MAIN();
