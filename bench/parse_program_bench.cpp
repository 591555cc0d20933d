// Parser benchmark: a generated program of over 100,000 lines using every kind of expression, statement, pattern and declaration, parsed whole, beside gcc -fsyntax-only on a C version of the same text, round by round; the medians and their ratio.
#include <benchmark/benchmark.h>

#include "reference_tool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "file.h"
#include "lex.h"
#include "parse.h"
#include "string.h"
#include "warn.h"

namespace {

// Set by make_files and read by the benchmark and by the report in main, so the files must exist
// before the benchmarks run.
std::string dir, omb_file, c_file;
long long lines = 0;
// Written by each successful parse. The input is the same every round, so the last value stands
// for them all.
long long decls = 0;
Side_by_side timings;

// One unit of the program as pairs of lines: the Ombrane text and its C
// counterpart, line for line, so that both files have the same number of
// lines. Where C has no such construct (patterns, try, let, new, tuples,
// fat pointers) the C line says the same thing in C. "#" stands for the
// unit's number.
const std::pair<const char *, const char *> unit[] = {
    {"struct rec_# { int a; int b; unsigned int flag : 1; struct rec_# *next; };",
     "struct rec_# { int a; int b; unsigned int flag : 1; struct rec_# *next; };"},
    {"typedef struct rec_# rec_#_t;", "typedef struct rec_# rec_#_t;"},
    {"enum colour_# { Red_#, Green_# = 4, Blue_# };", "enum colour_# { Red_#, Green_# = 4, Blue_# };"},
    {"union num_# { int i; double d; };", "union num_# { int i; double d; };"},
    {"datatype shape_# { Circle_#(int); Rect_#(int, int); Empty_#; };", "struct shape_# { int tag; int w; int h; };"},
    {"static int counter_# = 0;", "static int counter_# = 0;"},
    {"int helper_#(int x) { return x * 2 + counter_#; }", "int helper_#(int x) { return x * 2 + counter_#; }"},
    {"int area_#(datatype shape_# @s) {", "int area_#(struct shape_# *s) {"},
    {"  switch (s) {", "  switch (s->tag) {"},
    {"  case &Circle_#(r): return 3 * r * r;", "  case 0: return 3 * s->w * s->w;"},
    {"  case &Rect_#(w, h) && w == h: return w * w;", "  case 1: if (s->w == s->h) return s->w * s->w;"},
    {"  case &Rect_#(w, h): return w * h;", "  case 2: return s->w * s->h;"},
    {"  default: return 0;", "  default: return 0;"},
    {"  }", "  }"},
    {"}", "}"},
    {"int fun_#(int x, int *@notnull p, rec_#_t *r, int ?arr) {", "int fun_#(int x, int *p, rec_#_t *r, int *arr) {"},
    {"  int total = x + 2 * 3 - counter_# % 7, local[4] = {1, 2, 3, 4};",
     "  int total = x + 2 * 3 - counter_# % 7, local[4] = {1, 2, 3, 4};"},
    {"  total += r->a + (*r).b + local[x & 3] + arr[1] + (x << 2 >> 1);",
     "  total += r->a + (*r).b + local[x & 3] + arr[1] + (x << 2 >> 1);"},
    {"  if (total > 10) { total -= 10; } else if (total < 0) total = -total; else total++;",
     "  if (total > 10) { total -= 10; } else if (total < 0) total = -total; else total++;"},
    {"  while (total > 100) total /= 2;", "  while (total > 100) total /= 2;"},
    {"  do { total <<= 1; } while (total < 8 && total != 0);",
     "  do { total <<= 1; } while (total < 8 && total != 0);"},
    {"  for (int i = 0; i < 4; i++) { total ^= local[i]; if (i == 2) continue; }",
     "  for (int i = 0; i < 4; i++) { total ^= local[i]; if (i == 2) continue; }"},
    {"  switch (x) {", "  switch (x) {"},
    {"  case 0: total = 1; break;", "  case 0: total = 1; break;"},
    {"  case 1: case 2: total = helper_#(total); fallthru;", "  case 1: case 2: total = helper_#(total); /* falls */"},
    {"  case 3 + 4: total |= 8; break;", "  case 3 + 4: total |= 8; break;"},
    {"  default: total = total ? total : 3;", "  default: total = total ? total : 3;"},
    {"  }", "  }"},
    {"  try { total = helper_#(total); } catch { case Stop: total = 0; }",
     "  { total = helper_#(total); } if (total == -99) { total = 0; }"},
    {"  let $(t1, t2) = $(total, x);", "  int t1 = total, t2 = x;"},
    {"  int *fresh = new 3, ?many = new {for k < 4 : k * 2};", "  int *fresh = &counter_#, *many = local;"},
    {"  int *heap = malloc(sizeof(int)), ?block = calloc(4, sizeof(int));",
     "  int *heap = malloc(sizeof(int)), *block = calloc(4, sizeof(int));"},
    {"  total = sizeof(rec_#_t) + (int)sizeof(union num_#) + (char)total + numelts(arr);",
     "  total = sizeof(rec_#_t) + (int)sizeof(union num_#) + (char)total + sizeof(arr);"},
    {"  total = (x > 0 && total < 100) || !x ? total : -1;", "  total = (x > 0 && total < 100) || !x ? total : -1;"},
    {"  rec_#_t lit = (rec_#_t){.a = 1, .b = total, 0, NULL};",
     "  rec_#_t lit = (rec_#_t){.a = 1, .b = total, 0, (void *)0};"},
    {"  r->a = total + lit.a + t1 + t2 + *fresh + many[0]; p[0] = total; *p += 1;",
     "  r->a = total + lit.a + t1 + t2 + *fresh + many[0]; p[0] = total; *p += 1;"},
    {"  x = (x, total); x = ~x; x = +x; --x; x--;", "  x = (x, total); x = ~x; x = +x; --x; x--;"},
    {"  if (heap == NULL || block == NULL) goto done;", "  if (heap == (void *)0 || block == (void *)0) goto done;"},
    {"  total += heap[0] + block[1] + ({ int z = total; z + 1; });", "  total += heap[0] + block[1] + total + 1;"},
    {"done:", "done:"},
    {"  return total;", "  return total;"},
    {"}", "}"},
    {"", ""},
};

// Replaces every "#" in the line: for i = 12, "rec_#_t" becomes "rec_12_t". The number keeps the
// global names of one unit apart from those of the next. A unit line therefore cannot contain a
// literal "#", which is why the line marker is written separately in make_files.
std::string instantiate(const char *line, int i) {
  std::string out, num = std::to_string(i);
  for (const char *c = line; *c; ++c) {
    if (*c == '#')
      out += num;
    else
      out += *c;
  }
  return out;
}

// Both files, at least 100,000 lines each.
void make_files() {
  dir = make_scratch_dir("omb_parse_bench_");
  omb_file = dir + "/big.omp";
  c_file = dir + "/big.c";
  FILE *fo = std::fopen(omb_file.c_str(), "w");
  FILE *fc = std::fopen(c_file.c_str(), "w");
  // Either file failing to open ends the process, since nothing can be compared without both.
  if (!fo || !fc) std::abort();
  std::fputs("# 1 \"big.omb\"\n", fo);
  // Declares the two allocators that the C units call, because the C file includes no headers.
  const char *c_prelude = "void *malloc(unsigned long); void *calloc(unsigned long, unsigned long);\n";
  std::fputs(c_prelude, fc);
  // Declares Stop, which the catch clause of every unit names.
  std::fputs("datatype exn { extern Stop; };\n", fo);  // the same line count as the C prelude
  // Starts at 1 to count the single prelude line.
  lines = 1;
  // The limit is tested only between units, so both files end on a complete one. A unit has 43
  // lines, which gives 2,326 units and 1 + 2,326 * 43 = 100,019 lines.
  for (int i = 0; lines < 100000; ++i) {
    for (const auto &[omb, c] : unit) {
      // Both texts take the same i, so a given unit carries the same number in either file.
      std::string o = instantiate(omb, i) + "\n", k = instantiate(c, i) + "\n";
      std::fwrite(o.data(), 1, o.size(), fo);
      std::fwrite(k.data(), 1, k.size(), fc);
      // Counted once for each pair, as the pair adds one line to each file.
      ++lines;
    }
  }
  // Closing writes out what is still buffered; the parser and gcc later open the files by name and
  // need them whole.
  std::fclose(fo);
  std::fclose(fc);
}

// The whole program parsed, in seconds; negative when it has parse errors.
double parse_program() {
  // The clock covers the resets, opening the file, parsing and closing it, so reading the input is
  // part of the parser's time, as it is for gcc.
  auto t0 = std::chrono::steady_clock::now();
  string_t name = Omb_cstring(omb_file.c_str());
  // Runs before the parse because the error state is queried afterwards, and this function is
  // called once for each round.
  Omb_Warn_reset(name);
  Omb_Lex_lex_init(1);
  file_t f = Omb_fopen(name, Omb_lit("r"));
  list_t<decl_t> ds = Omb_Parse_parse_file(f);
  Omb_fclose(f);
  // The clock stops before the error check and the walk over the list, so neither is charged to
  // the parser.
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (Omb_Warn_error_p()) return -1;
  decls = Omb_List_length(ds);
  return s;
}

// The parser over the program, then gcc checking the C version of the same
// text, in turn.
void BM_ParserBesideGcc(benchmark::State &state) {
  // A trial parse whose time is thrown away. It catches a broken unit before any comparison
  // starts; returning here leaves timings empty, and main then prints no table.
  if (parse_program() < 0) {
    state.SkipWithError("the generated program has parse errors");
    return;
  }
  // With -fsyntax-only gcc parses and checks types but generates no code, and -w silences its
  // warnings. The type checking and the start of the process are part of its time, so the ratio
  // does not compare parsing alone.
  timings = time_side_by_side(state, parse_program, {"gcc", "-fsyntax-only", "-w", "-x", "c", c_file.c_str()},
                              "gcc -fsyntax-only failed on the C version");
  state.counters["lines"] = static_cast<double>(lines);
}
// A fixed iteration count replaces the library's own search for one, so the medians come from a
// known, small number of rounds.
BENCHMARK(BM_ParserBesideGcc)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  // The files are generated before the library starts, outside anything that is timed.
  make_files();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Empty when the trial parse failed or a command-line filter left the benchmark out; the report
  // is then skipped.
  if (!timings.ours.empty()) {
    // Lines per second from the median round, which one slow round hardly moves. A median of 0.05
    // s, for example, would give 100,019 / 0.05, about 2,000,000 lines/s.
    const double parse = static_cast<double>(lines) / timings.ours_median();
    // Zero marks a reference run that failed. The gcc row then shows 0, and the test below leaves
    // out the ratio and with it a division by zero.
    const double gcc = timings.ok ? static_cast<double>(lines) / timings.reference_median() : 0;
    std::printf("\nprogram: %lld lines, %lld top-level declarations (medians of %zu rounds side by side)\n", lines,
                decls, timings.ours.size());
    std::printf("parser:              %12.0f lines/s\n", parse);
    std::printf("gcc -fsyntax-only:   %12.0f lines/s\n", gcc);
    if (gcc > 0) std::printf("ratio parser / gcc:  %12.1f\n", parse / gcc);
  }
  // Runs whether or not a report was printed, so a skipped benchmark also has its two generated
  // files removed.
  remove_scratch(dir, {omb_file, c_file});
  return 0;
}
