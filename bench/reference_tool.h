// Benchmarks: scratch input files, rates, and timing a reference tool (the system C preprocessor, gcc) run on the same input in the same process.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A fresh directory /tmp/<prefix>XXXXXX for a benchmark's generated input;
// aborts when none can be made.
inline std::string make_scratch_dir(const char *prefix) {
  std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  return templ;
}

// Removes the scratch files, then their directory.
inline void remove_scratch(const std::string &dir, const std::vector<std::string> &files) {
  for (const std::string &f : files) std::remove(f.c_str());
  std::remove(dir.c_str());
}

// Millions of bytes per second.
inline double mbps(double bytes, double seconds) { return bytes / seconds / 1e6; }

// Runs argv (looked up on PATH) with standard output and standard error sent
// to /dev/null, and returns its wall-clock time in seconds, or a negative
// number when it could not run or failed.
inline double time_reference_tool(std::vector<const char *> argv) {
  argv.push_back(nullptr);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(argv[0], const_cast<char *const *>(argv.data()));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// The body of a reference tool's benchmark: runs argv once per iteration and
// keeps in *best the best rate(seconds). A failed run skips the benchmark with
// the message failed and gives false.
template <class Rate>
bool time_reference_tool_runs(benchmark::State &state, const std::vector<const char *> &argv, Rate rate,
                              double *best, const char *failed) {
  for (auto _ : state) {
    double s = time_reference_tool(argv);
    if (s < 0) {
      state.SkipWithError(failed);
      return false;
    }
    *best = std::max(*best, rate(s));
  }
  return true;
}

// The system C preprocessor over file of the given size, its output discarded;
// *best keeps its best rate in MB/s.
inline void benchmark_cpp_on(benchmark::State &state, const std::string &file, long long bytes, double *best) {
  auto rate = [bytes](double s) { return mbps(static_cast<double>(bytes), s); };
  if (!time_reference_tool_runs(state, {"cpp", "-P", file.c_str(), "-o", "/dev/null"}, rate, best, "cpp failed"))
    return;
  state.SetBytesProcessed(state.iterations() * bytes);
}
