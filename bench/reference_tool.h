// Benchmarks: timing a reference tool (the system C preprocessor, gcc) run on the same input in the same process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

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
