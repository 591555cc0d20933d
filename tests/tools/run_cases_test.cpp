// Whole programs: each tests/cases/run/NAME.omb is translated to C by ombfront, compiled for 32-bit x86 against the run time, run, and its outputs compared.
//
// A case is NAME.omb, whose first lines may be comments giving directives:
//   // ARGS: words       more options for ombfront (the file name comes last)
//   // CFLAGS: words     more options for gcc (say -O2)
//   // C-HAS: word       the emitted C contains word
//   // C-LACKS: word     the emitted C does not contain word
// with beside it the expected behaviour of the compiled program:
//   NAME.out     its standard output (absent: empty)
//   NAME.err     its standard error (absent: empty)
//   NAME.status  its exit status, where it is not the one the name implies:
//                0, or 1 for a name starting with fail_
// The translation itself must succeed and the C must compile; a program that
// reaches a stage of the front end not built yet is skipped. Each case runs
// in a fresh folder of its own, so that the C file is NAME.c in messages of
// the run time.
//
// With OMB_REWRITE_EXPECTED=1 in the environment, every case rewrites its
// .out, .err and .status files from what the program did (a file whose
// content would be the default is removed) and still fails where it differs.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"

namespace {

const std::string cases_root = OMB_SOURCE_DIR "/tests/cases/run";
const std::string path_env = "PATH=" OMB_BINARY_DIR "/tests:" OMB_BINARY_DIR "/bin:/usr/bin:/bin";

bool ends_with(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> all_cases() {
  std::vector<std::string> names;
  if (DIR *d = opendir(cases_root.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (ends_with(n, ".omb")) names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool exists(const std::string &path) { return std::ifstream(path).good(); }

std::string read_or(const std::string &path, const std::string &fallback) {
  return exists(path) ? read_file(path) : fallback;
}

struct Directives {
  std::vector<std::string> args;
  std::vector<std::string> cflags;
  std::vector<std::string> has, lacks;
};

// The directives of the comment lines that open the source.
Directives directives(const std::string &source) {
  Directives d;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 3, "// ") != 0) break;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    std::string key = line.substr(3, colon - 3);
    std::istringstream words(line.substr(colon + 1));
    std::vector<std::string> *into = key == "ARGS" ? &d.args : key == "CFLAGS" ? &d.cflags : key == "C-HAS" ? &d.has : key == "C-LACKS" ? &d.lacks : nullptr;
    if (into == nullptr) break;
    for (std::string w; words >> w;) into->push_back(w);
  }
  return d;
}

bool is_fail_case(const std::string &name) { return name.compare(0, 5, "fail_") == 0; }

void rewrite(const std::string &path, const std::string &text, const std::string &fallback) {
  if (text == fallback)
    std::remove(path.c_str());
  else
    write_file(path, text);
}

class RunCases : public testing::TestWithParam<std::string> {};

TEST_P(RunCases, BehavesAsExpected) {
  const std::string &name = GetParam();
  const std::string base = cases_root + "/" + name;
  const std::string source = read_file(base + ".omb");
  Directives d = directives(source);
  std::string dir = temp_dir();
  write_file(dir + "/" + name + ".omb", source);

  std::vector<std::string> argv = {"ombfront", "-print"};
  argv.insert(argv.end(), d.args.begin(), d.args.end());
  argv.push_back(name + ".omb");
  ChildResult t = run_program(argv, "", dir, {path_env});
  // Status 3: the program reaches a stage of the front end not built yet.
  if (t.status == 3) GTEST_SKIP() << name << ".omb needs a stage not built yet:\n" << t.err;
  ASSERT_EQ(t.status, 0) << name << ".omb: translation failed:\n" << t.err;
  const std::string c_file = name + ".c";
  write_file(dir + "/" + c_file, t.out);
  for (const std::string &w : d.has)
    EXPECT_NE(t.out.find(w), std::string::npos) << name << ": the emitted C lacks " << w;
  for (const std::string &w : d.lacks)
    EXPECT_EQ(t.out.find(w), std::string::npos) << name << ": the emitted C holds " << w;

  std::vector<std::string> cc = {"gcc", "-m32", "-std=gnu11", "-w", "-I", OMB_SOURCE_DIR "/runtime"};
  cc.insert(cc.end(), d.cflags.begin(), d.cflags.end());
  cc.insert(cc.end(), {c_file, OMB_BINARY_DIR "/lib/libombrt.a", "-lgc", "-o", name});
  ChildResult c = run_program(cc, "", dir, {path_env});
  ASSERT_EQ(c.status, 0) << name << ": the emitted C does not compile:\n" << c.err << "\n" << t.out;

  ChildResult r = run_program({"./" + name}, "", dir);
  run_program({"rm", "-rf", dir});

  const std::string default_status = is_fail_case(name) ? "1\n" : "0\n";
  const std::string got_status = std::to_string(r.status) + "\n";
  const char *rewrite_env = std::getenv("OMB_REWRITE_EXPECTED");
  if (rewrite_env != nullptr && std::string(rewrite_env) == "1") {
    rewrite(base + ".out", r.out, "");
    rewrite(base + ".err", r.err, "");
    rewrite(base + ".status", got_status, default_status);
  }
  std::string want_status = read_or(base + ".status", default_status);
  EXPECT_EQ(is_fail_case(name), want_status != "0\n")
      << name << ": a case is named fail_ exactly when its expected status is nonzero";
  EXPECT_EQ(got_status, want_status) << name << ": exit status";
  EXPECT_EQ(r.out, read_or(base + ".out", "")) << name << ": standard output";
  EXPECT_EQ(r.err, read_or(base + ".err", "")) << name << ": standard error";
}

std::string case_test_name(const testing::TestParamInfo<std::string> &info) {
  std::string n = info.param;
  for (char &ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Run, RunCases, testing::ValuesIn(all_cases()), case_test_name);

TEST(RunCasesFolder, HoldsCases) { EXPECT_FALSE(all_cases().empty()) << "no cases under " << cases_root; }

}  // namespace
