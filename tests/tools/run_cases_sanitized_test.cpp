// The run cases once more under AddressSanitizer and UndefinedBehaviorSanitizer: each tests/cases/run/NAME.omb is
// translated by ombfront, its C and the run time compiled with -fsanitize=address,undefined, and run.
//
// A program the front end accepted must not corrupt memory or reach C's
// undefined behaviour, whatever the checks it kept: any report of a sanitizer
// is a failure. The run must also behave as the case expects (NAME.out,
// NAME.err, NAME.status, read as the plain runner reads them), since a
// program that computes otherwise once instrumented reads memory it never
// wrote. The run time is compiled from its sources beside the program, so
// that its own accesses are instrumented too. Expected files are never
// rewritten here: the plain runner owns them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "golden.h"

namespace {

const std::string cases_root = OMB_SOURCE_DIR "/tests/cases/run";
const std::string runtime_dir = OMB_SOURCE_DIR "/runtime";
const std::string path_env = "PATH=" OMB_BINARY_DIR "/tests:" OMB_BINARY_DIR "/bin:/usr/bin:/bin";

std::vector<std::string> all_cases() { return golden_cases(cases_root, {".omb"}); }

// The words of the opening comment lines "// KEY: words" for one key.
std::vector<std::string> directive(const std::string &source, const std::string &key) {
  std::vector<std::string> words;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 3, "// ") != 0) break;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    if (line.substr(3, colon - 3) != key) continue;
    std::istringstream ws(line.substr(colon + 1));
    for (std::string w; ws >> w;) words.push_back(w);
  }
  return words;
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string expected_or(const std::string &path, const std::string &absent) {
  return exists(path) ? read_file(path) : absent;
}

// The first line of a sanitizer's report in err, or "" when there is none.
std::string sanitizer_report(const std::string &err) {
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.find("runtime error:") != std::string::npos || line.find("ERROR: AddressSanitizer") != std::string::npos ||
        line.find("ERROR: LeakSanitizer") != std::string::npos)
      return line;
  return "";
}

class SanitizedRunCases : public testing::TestWithParam<std::string> {};

TEST_P(SanitizedRunCases, RunsCleanAndAsExpected) {
  const std::string &name = GetParam();
  const std::string base = cases_root + "/" + name;
  const std::string source = read_file(base + ".omb");
  std::string dir = temp_dir();
  write_file(dir + "/" + name + ".omb", source);

  std::vector<std::string> argv = {"ombfront", "-print"};
  for (const std::string &w : directive(source, "ARGS")) argv.push_back(w);
  argv.push_back(name + ".omb");
  ChildResult t = run_program(argv, "", dir, {path_env});
  ASSERT_EQ(t.status, 0) << name << ".omb: translation failed:\n" << t.err;
  write_file(dir + "/" + name + ".c", t.out);

  std::vector<std::string> cc = {"gcc",
                                 "-m32",
                                 "-std=gnu11",
                                 "-w",
                                 "-g",
                                 "-fsanitize=address,undefined",
                                 "-fno-sanitize-recover=all",
                                 "-fno-omit-frame-pointer",
                                 "-I",
                                 runtime_dir};
  for (const std::string &w : directive(source, "CFLAGS")) cc.push_back(w);
  cc.insert(cc.end(), {name + ".c", runtime_dir + "/ombrt.c", runtime_dir + "/ombrt_main.c", "-lgc", "-o", name});
  ChildResult c = run_program(cc, "", dir, {path_env});
  ASSERT_EQ(c.status, 0) << name << ": the emitted C does not compile with the sanitizers:\n" << c.err;

  // The collector's stack scan must see the real frames: no fake stacks.
  ChildResult r = run_program({"./" + name}, "", dir,
                              {"ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0",
                               "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"});
  run_program({"rm", "-rf", dir});

  std::string report = sanitizer_report(r.err);
  EXPECT_EQ(report, "") << name << ": a sanitizer reports on the run:\n" << r.err;
  if (!report.empty()) return;
  const bool fails = name.rfind("fail_", 0) == 0;
  std::string status = expected_or(base + ".status", fails ? "1" : "0");
  EXPECT_EQ(r.status, std::stoi(status)) << name << ": exit status under the sanitizers\n" << r.err;
  EXPECT_EQ(r.out, expected_or(base + ".out", "")) << name << ": standard output under the sanitizers";
  EXPECT_EQ(without_foreign_notices(r.err, false), expected_or(base + ".err", ""))
      << name << ": standard error under the sanitizers";
}

std::string case_test_name(const testing::TestParamInfo<std::string> &info) { return golden_test_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Sanitized, SanitizedRunCases, testing::ValuesIn(all_cases()), case_test_name);

}  // namespace
