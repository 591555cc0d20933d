// Long tokens: one documentation comment, one string literal and one line of n bytes, scanned at n and 10n; the time a byte costs at each size and their ratio, which stays near 1 when scanning is linear in the token's length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "comment.h"
#include "lex.h"
#include "lexing.h"
#include "lineno.h"
#include "parse.h"
#include "runtime.h"
#include "warn.h"

namespace {

// The input, handed out in reads of at most the size asked for.
struct Source {
  const std::string *text;
  std::size_t at;
};

int read_source(string_t buffer, int n, Source *s) {
  std::size_t k = std::min(static_cast<std::size_t>(n), s->text->size() - s->at);
  for (std::size_t i = 0; i < k; ++i) buffer[static_cast<int>(i)] = (*s->text)[s->at + i];
  s->at += k;
  return static_cast<int>(k);
}

std::string doc_comment(std::size_t n) { return "int a;\n/** " + std::string(n, 'x') + " */\n"; }
std::string string_literal(std::size_t n) { return "# 1 \"s.omb\"\nchar *s = \"" + std::string(n, 'x') + "\";\n"; }
std::string long_line(std::size_t n) { return std::string(n, 'x') + "\n"; }

// Seconds to scan text with the scanner named by kind.
double scan(int kind, const std::string &text) {
  Source src{&text, 0};
  auto t0 = std::chrono::steady_clock::now();
  lexbuf_t lb = Omb_Lexing_from_function(read_source, &src);
  if (kind == 0) {
    while (Omb_token(lb) != nullptr) {
    }
  } else if (kind == 1) {
    Omb_Lex_lex_init(1);
    YYSTYPE value;
    YYLTYPE loc = {};
    while (Omb_yylex(lb, &value, &loc) > 0) {
    }
  } else {
    while (Omb_Lineno_token(lb) != 2) {
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const char *const kinds[] = {"documentation comment", "string literal", "line"};

// The per-byte cost at n and at 10n, side by side in one run.
void BM_LongToken(benchmark::State &state) {
  const int kind = static_cast<int>(state.range(0));
  const std::size_t n = 2u << 20;
  std::string small = kind == 0 ? doc_comment(n) : kind == 1 ? string_literal(n) : long_line(n);
  std::string large = kind == 0 ? doc_comment(10 * n) : kind == 1 ? string_literal(10 * n) : long_line(10 * n);
  double t_small = 0, t_large = 0;
  for (auto _ : state) {
    t_small = scan(kind, small);
    t_large = scan(kind, large);
  }
  const double per_small = t_small / static_cast<double>(small.size()) * 1e9;
  const double per_large = t_large / static_cast<double>(large.size()) * 1e9;
  state.counters["ns_per_byte_n"] = per_small;
  state.counters["ns_per_byte_10n"] = per_large;
  state.counters["ratio"] = per_large / per_small;
  std::printf("%s: %.2f ns a byte at 2 MB, %.2f at 20 MB, ratio %.2f\n", kinds[kind], per_small, per_large,
              per_large / per_small);
}
BENCHMARK(BM_LongToken)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  Omb_Warn_reset(Omb_lit("s.omp"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
