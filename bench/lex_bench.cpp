// Lexer benchmark: every token of a generated 10 MB preprocessed file, beside the C preprocessor on the same file, round by round; the medians and their ratio.
#include <benchmark/benchmark.h>

#include "reference_tool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file.h"
#include "lex.h"
#include "parse.h"
#include "warn.h"

namespace {

std::string bench_dir, bench_file;
long long bench_bytes = 0;
long long bench_tokens = 0;
Side_by_side timings;

// About 10 MB of preprocessed declarations: a line marker every few
// functions, comments, strings that join, numbers of every base, character
// constants, operators, type variables, at-sign qualifiers and typedef names.
void make_file() {
  bench_dir = make_scratch_dir("omb_lex_bench_");
  bench_file = bench_dir + "/big.omp";
  FILE *f = std::fopen(bench_file.c_str(), "w");
  if (!f) std::abort();
  long long n = 0;
  for (int i = 0; n < 10 * 1000 * 1000; ++i) {
    char buf[1024];
    int k = 0;
    if (i % 20 == 0) k += std::snprintf(buf + k, sizeof buf - k, "# %d \"src/part%d.omb\"\n", i * 9 + 1, i / 20);
    k += std::snprintf(buf + k, sizeof buf - k,
                       "/* Function number %d: adds the elements of x,\n"
                       "   a bounded array of counters. */\n"
                       "static int func_%d(int *@notnull @fat x, string_t<`H> name, counter_t n) {\n"
                       "  int total_%d = 0x%x + %d * 3 - 017UL;  // the start\n"
                       "  for (int k = 0; k < %d; k++) {\n"
                       "    total_%d += x[k] << 2; if (total_%d >= 1000 && name[0] != '\\n') total_%d -= 1.5e3f;\n"
                       "    printf(\"value %%d of %%s\\n\" \" and more\", total_%d, Omb::name_of(k, 'x'));\n"
                       "  }\n"
                       "  return total_%d->count == NULL ? -1 : total_%d;\n"
                       "}\n",
                       i, i, i, i, i, i % 100, i, i, i, i, i, i);
    std::fwrite(buf, 1, static_cast<std::size_t>(k), f);
    n += k;
  }
  std::fclose(f);
  bench_bytes = n;
}

qvar_t name(const char *s) {
  return Omb_new<Omb_Absyn_Qvar>(nmspace_t{Omb_Absyn_Rel_n_tag, nullptr}, Omb_new<string_t>(Omb_cstring(s)));
}

// Every token of the file, in seconds.
double lex_whole_file() {
  auto t0 = std::chrono::steady_clock::now();
  file_t f = Omb_file_open(Omb_cstring(bench_file.c_str()), Omb_lit("r"));
  Omb_Lex_lex_init(1);
  Omb_Lex_register_typedef(name("counter_t"));
  Omb_Lex_register_typedef(name("string_t"));
  lexbuf_t lb = Omb_Lexing_from_file(f);
  YYSTYPE value;
  YYLTYPE loc = {};
  long long tokens = 0;
  while (Omb_yylex(lb, &value, &loc) > 0) ++tokens;
  Omb_file_close(f);
  bench_tokens = tokens;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The lexer over the file, then the system C preprocessor over it, in turn.
void BM_LexerBesideCpp(benchmark::State &state) {
  timings = time_side_by_side(state, lex_whole_file, cpp_command(bench_file), "cpp failed");
  state.SetBytesProcessed(state.iterations() * bench_bytes);
}
BENCHMARK(BM_LexerBesideCpp)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  make_file();
  Omb_Warn_reset(Omb_cstring(bench_file.c_str()));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!timings.ours.empty()) {
    const double lex = mbps(static_cast<double>(bench_bytes), timings.ours_median());
    const double cpp = timings.ok ? mbps(static_cast<double>(bench_bytes), timings.reference_median()) : 0;
    std::printf("\nfile: %.1f MB, %lld tokens (medians of %zu rounds side by side)\n",
                static_cast<double>(bench_bytes) / 1e6, bench_tokens, timings.ours.size());
    std::printf("lexer:               %8.1f MB/s\n", lex);
    std::printf("cpp:                 %8.1f MB/s\n", cpp);
    if (cpp > 0) std::printf("ratio lexer / cpp:   %8.1f\n", lex / cpp);
  }
  remove_scratch(bench_dir, {bench_file});
  return 0;
}
