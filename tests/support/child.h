// Child processes for tests: run a function or a program apart and capture its status and output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
  int status = -1;  // exit status, or 128 + signal number when killed
  std::string out;  // everything written on standard output
  std::string err;  // everything written on standard error
};

// Runs body in a forked child; its return value is the exit status.
ChildResult run_in_child(const std::function<int()> &body, const std::string &input = "");

// Runs a program with an argument vector (no shell), optional standard input
// and extra environment words NAME=VALUE, in directory cwd when not empty.
ChildResult run_program(const std::vector<std::string> &argv, const std::string &input = "",
                        const std::string &cwd = "", const std::vector<std::string> &env = {});

// Reads a whole file; fails the current test when it cannot.
std::string read_file(const std::string &path);
// Writes a whole file.
void write_file(const std::string &path, const std::string &text);
// A fresh empty directory for the current test.
std::string temp_dir();
// Standard error without the words of the run-time libraries: the collector's
// warnings (heap exhausted), when asked, and the sanitizers' notices.
std::string without_foreign_notices(const std::string &err, bool collector_warnings);

// The processes whose working folder is dir, a line "pid name" each.
std::string processes_in(const std::string &dir);
// What processes_in(dir) still lists after waiting up to five seconds for it to
// become empty: a process that ends when its parent does may take a moment to be gone.
std::string processes_left_in(const std::string &dir);
// Kills with SIGKILL every process of a processes_in listing.
void kill_processes(const std::string &listing);
// Waits up to a minute for the file at path to exist (a child's sign that it started).
void wait_for_file(const std::string &path);
// Waits for the child pid to end: its exit status, or 128 + the signal that killed it.
int wait_for_child(pid_t pid);
