// Child processes for tests: run a function or a program apart and capture its status and output.
#pragma once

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
