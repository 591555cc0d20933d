// Line-number mapping benchmark: the line scanner and one-pass offset resolution over 10 MB, against the C preprocessor.
#include <benchmark/benchmark.h>

#include "reference_tool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file.h"
#include "lineno.h"
#include "list.h"

namespace {

std::string bench_dir, bench_file;
long long bench_bytes = 0;
double best_mbps_scan = 0, best_mbps_resolve = 0, best_mbps_cpp = 0;
double best_mbps_resolve_many = 0;  // the run with 100,000 places
double best_mbps_lines_many = 0;    // the line-only resolution of 100,000 places

// About 10 MB of declarations in the preprocessor's output form, with a
// line marker every 200 lines.
void make_file() {
  bench_dir = make_scratch_dir("omb_lineno_bench_");
  bench_file = bench_dir + "/big.c";
  FILE *f = std::fopen(bench_file.c_str(), "w");
  if (!f) std::abort();
  long long n = 0;
  for (int line = 0; n < 10 * 1000 * 1000; ++line) {
    char buf[160];
    int k;
    if (line % 200 == 0)
      k = std::snprintf(buf, sizeof buf, "# %d \"src/part%d.omb\"\n", line + 1, line / 200);
    else if (line % 7 == 0)
      k = std::snprintf(buf, sizeof buf, "\n");
    else
      k = std::snprintf(buf, sizeof buf, "static int value_%d = %d * (%d + 1);  /* note %d */\n", line, line % 97,
                        line % 13, line);
    std::fputs(buf, f);
    n += k;
  }
  std::fclose(f);
  bench_bytes = n;
}

void BM_LinenoScan(benchmark::State &state) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    file_t f = Omb_file_open(Omb_cstring(bench_file.c_str()), Omb_lit("r"));
    lexbuf_t lb = Omb_Lexing_from_file(f);
    long lines = 0;
    while (Omb_Lineno_token(lb) != Omb_Lineno_END) ++lines;
    Omb_file_close(f);
    benchmark::DoNotOptimize(lines);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best_mbps_scan = std::max(best_mbps_scan, mbps(static_cast<double>(bench_bytes), s));
  }
  state.SetBytesProcessed(state.iterations() * bench_bytes);
}
BENCHMARK(BM_LinenoScan)->Unit(benchmark::kMillisecond);

void BM_LinenoPossOfAbss(benchmark::State &state) {
  const int places = static_cast<int>(state.range(0));
  list_t<Omb_Lineno_place_t> l = nullptr;
  for (int i = 0; i < places; ++i) {
    int off = static_cast<int>((bench_bytes - 1) * (static_cast<long long>(i) * 7919 % places) / places);
    l = Omb_List_cons<Omb_Lineno_place_t>(Omb_new<Omb_Core_pair<int, lineno_pos_t>>(off, Omb_new<Omb_Lineno_Pos>()), l);
  }
  // The last place lies at the end, so every call reads the whole file.
  l = Omb_List_cons<Omb_Lineno_place_t>(
      Omb_new<Omb_Core_pair<int, lineno_pos_t>>(static_cast<int>(bench_bytes - 1), Omb_new<Omb_Lineno_Pos>()), l);
  string_t name = Omb_cstring(bench_file.c_str());
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Omb_Lineno_poss_of_abss(name, l);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double rate = mbps(static_cast<double>(bench_bytes), s);
    best_mbps_resolve = std::max(best_mbps_resolve, rate);
    if (places >= 100000) best_mbps_resolve_many = std::max(best_mbps_resolve_many, rate);
  }
  state.SetBytesProcessed(state.iterations() * bench_bytes);
}
BENCHMARK(BM_LinenoPossOfAbss)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The line-only resolution of the same places, as the documentation tool
// pairs declarations and comments with it.
void BM_LinenoLinesOfAbss(benchmark::State &state) {
  const int places = static_cast<int>(state.range(0));
  std::vector<int> offsets;
  for (int i = 0; i < places; ++i)
    offsets.push_back(static_cast<int>((bench_bytes - 1) * (static_cast<long long>(i) * 7919 % places) / places));
  offsets.push_back(static_cast<int>(bench_bytes - 1));
  auto *lines = static_cast<Omb_Lineno_Line *>(Omb_Runtime_gc_malloc(sizeof(Omb_Lineno_Line) * offsets.size()));
  string_t name = Omb_cstring(bench_file.c_str());
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Omb_Lineno_lines_of_abss(name, offsets.data(), offsets.size(), lines);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double rate = mbps(static_cast<double>(bench_bytes), s);
    if (places >= 100000) best_mbps_lines_many = std::max(best_mbps_lines_many, rate);
  }
  state.SetBytesProcessed(state.iterations() * bench_bytes);
}
BENCHMARK(BM_LinenoLinesOfAbss)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The system C preprocessor over the same file, its output discarded.
void BM_CppSameFile(benchmark::State &state) { benchmark_cpp_on(state, bench_file, bench_bytes, &best_mbps_cpp); }
BENCHMARK(BM_CppSameFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  make_file();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nfile: %.1f MB\n", static_cast<double>(bench_bytes) / 1e6);
  std::printf("line scanner:          %8.1f MB/s\n", best_mbps_scan);
  std::printf("poss_of_abss:          %8.1f MB/s\n", best_mbps_resolve);
  std::printf("poss_of_abss, 100000:  %8.1f MB/s\n", best_mbps_resolve_many);
  std::printf("lines_of_abss, 100000: %8.1f MB/s\n", best_mbps_lines_many);
  std::printf("cpp:                   %8.1f MB/s\n", best_mbps_cpp);
  if (best_mbps_cpp > 0) {
    std::printf("ratio scanner / cpp:   %8.1f\n", best_mbps_scan / best_mbps_cpp);
    std::printf("ratio resolve / cpp:   %8.1f\n", best_mbps_resolve / best_mbps_cpp);
    std::printf("ratio 100000 / cpp:    %8.1f\n", best_mbps_resolve_many / best_mbps_cpp);
    std::printf("ratio lines / cpp:     %8.1f\n", best_mbps_lines_many / best_mbps_cpp);
  }
  remove_scratch(bench_dir, {bench_file});
  return 0;
}
