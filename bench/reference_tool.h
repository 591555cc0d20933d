// Benchmarks: scratch input files, rates, medians, and timing a reference tool (the system C preprocessor, gcc) run on the same input beside a pass of ours.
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

// The median of the samples (of an even count, the mean of the middle two);
// 0 for none.
inline double median_of(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The seconds of each round of a pass of ours and of a reference tool run
// side by side.
struct Side_by_side {
  std::vector<double> ours, reference;
  bool ok = true;

  double ours_median() const { return median_of(ours); }
  double reference_median() const { return median_of(reference); }
};

// The body of a side-by-side benchmark: every iteration times ours() (which
// returns its seconds), then one run of the reference tool argv, so that a
// change in the machine's load falls on both. A failed tool run skips the
// benchmark with the message failed, and the result is not ok.
template <class Ours>
Side_by_side time_side_by_side(benchmark::State &state, Ours ours, const std::vector<const char *> &argv,
                               const char *failed) {
  Side_by_side r;
  for (auto _ : state) {
    r.ours.push_back(ours());
    double s = time_reference_tool(argv);
    if (s < 0) {
      state.SkipWithError(failed);
      r.ok = false;
      return r;
    }
    r.reference.push_back(s);
  }
  return r;
}

// The system C preprocessor's command over file, its output discarded.
inline std::vector<const char *> cpp_command(const std::string &file) {
  return {"cpp", "-P", file.c_str(), "-o", "/dev/null"};
}
