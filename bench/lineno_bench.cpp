// Line-number mapping benchmark: the line scanner and one-pass offset resolution over 10 MB, beside the C preprocessor, round by round; the medians and their ratios.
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
// Seconds of each round: the scanner, the resolution of 1,000 and of 100,000
// places, the line-only resolution of 100,000 places, and cpp.
std::vector<double> scan_s, resolve_s, resolve_many_s, lines_many_s;
Side_by_side cpp_rounds;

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

// The line scanner over the whole file, in seconds.
double scan() {
  auto t0 = std::chrono::steady_clock::now();
  file_t f = Omb_file_open(Omb_cstring(bench_file.c_str()), Omb_lit("r"));
  lexbuf_t lb = Omb_Lexing_from_file(f);
  long lines = 0;
  while (Omb_Lineno_token(lb) != Omb_Lineno_END) ++lines;
  Omb_file_close(f);
  benchmark::DoNotOptimize(lines);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Offsets of places spread over the file in a scrambled order; the last one
// lies at the end, so every resolution reads the whole file.
std::vector<int> offsets_of(int places) {
  std::vector<int> offsets;
  for (int i = 0; i < places; ++i)
    offsets.push_back(static_cast<int>((bench_bytes - 1) * (static_cast<long long>(i) * 7919 % places) / places));
  offsets.push_back(static_cast<int>(bench_bytes - 1));
  return offsets;
}

list_t<Omb_Lineno_place_t> places_at(const std::vector<int> &offsets) {
  list_t<Omb_Lineno_place_t> l = nullptr;
  for (auto o = offsets.rbegin(); o != offsets.rend(); ++o)
    l = Omb_List_cons<Omb_Lineno_place_t>(Omb_new<Omb_Core_pair<int, lineno_pos_t>>(*o, Omb_new<Omb_Lineno_Pos>()), l);
  return l;
}

// One-pass resolution of the places, in seconds.
double resolve(list_t<Omb_Lineno_place_t> l) {
  auto t0 = std::chrono::steady_clock::now();
  Omb_Lineno_poss_of_abss(Omb_cstring(bench_file.c_str()), l);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The line-only resolution of the offsets, as the documentation tool pairs
// declarations and comments with it, in seconds.
double resolve_lines(const std::vector<int> &offsets, Omb_Lineno_Line *lines) {
  auto t0 = std::chrono::steady_clock::now();
  Omb_Lineno_lines_of_abss(Omb_cstring(bench_file.c_str()), offsets.data(), offsets.size(), lines);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every pass over the file, then the system C preprocessor over it, in turn.
void BM_LinenoBesideCpp(benchmark::State &state) {
  const std::vector<int> few = offsets_of(1000), many = offsets_of(100000);
  list_t<Omb_Lineno_place_t> few_places = places_at(few), many_places = places_at(many);
  auto *lines = static_cast<Omb_Lineno_Line *>(Omb_Runtime_gc_malloc(sizeof(Omb_Lineno_Line) * many.size()));
  cpp_rounds = time_side_by_side(
      state,
      [&] {
        scan_s.push_back(scan());
        resolve_s.push_back(resolve(few_places));
        resolve_many_s.push_back(resolve(many_places));
        lines_many_s.push_back(resolve_lines(many, lines));
        return scan_s.back() + resolve_s.back() + resolve_many_s.back() + lines_many_s.back();
      },
      cpp_command(bench_file), "cpp failed");
  state.SetBytesProcessed(state.iterations() * bench_bytes * 4);
}
BENCHMARK(BM_LinenoBesideCpp)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  make_file();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!scan_s.empty()) {
    const double size = static_cast<double>(bench_bytes);
    const double scan_rate = mbps(size, median_of(scan_s)), resolve_rate = mbps(size, median_of(resolve_s));
    const double many_rate = mbps(size, median_of(resolve_many_s)), lines_rate = mbps(size, median_of(lines_many_s));
    const double cpp = cpp_rounds.ok ? mbps(size, cpp_rounds.reference_median()) : 0;
    std::printf("\nfile: %.1f MB (medians of %zu rounds side by side)\n", size / 1e6, scan_s.size());
    std::printf("line scanner:          %8.1f MB/s\n", scan_rate);
    std::printf("poss_of_abss, 1000:    %8.1f MB/s\n", resolve_rate);
    std::printf("poss_of_abss, 100000:  %8.1f MB/s\n", many_rate);
    std::printf("lines_of_abss, 100000: %8.1f MB/s\n", lines_rate);
    std::printf("cpp:                   %8.1f MB/s\n", cpp);
    if (cpp > 0) {
      std::printf("ratio scanner / cpp:   %8.1f\n", scan_rate / cpp);
      std::printf("ratio resolve / cpp:   %8.1f\n", resolve_rate / cpp);
      std::printf("ratio 100000 / cpp:    %8.1f\n", many_rate / cpp);
      std::printf("ratio lines / cpp:     %8.1f\n", lines_rate / cpp);
    }
  }
  remove_scratch(bench_dir, {bench_file});
  return 0;
}
