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
// The translation itself must succeed and the C must compile. Each case runs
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
#include "golden.h"

namespace {

const std::string cases_root = OMB_SOURCE_DIR "/tests/cases/run";
const std::string path_env = "PATH=" OMB_BINARY_DIR "/tests:" OMB_BINARY_DIR "/bin:/usr/bin:/bin";

std::vector<std::string> all_cases() { return golden_cases(cases_root, {".omb"}); }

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
    std::vector<std::string> *into = key == "ARGS"      ? &d.args
                                     : key == "CFLAGS"  ? &d.cflags
                                     : key == "C-HAS"   ? &d.has
                                     : key == "C-LACKS" ? &d.lacks
                                                        : nullptr;
    if (into == nullptr) break;
    for (std::string w; words >> w;) into->push_back(w);
  }
  return d;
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

  golden_expect_run(base, name, r.out, r.err, r.status, name);
}

std::string case_test_name(const testing::TestParamInfo<std::string> &info) { return golden_test_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Run, RunCases, testing::ValuesIn(all_cases()), case_test_name);

TEST(RunCasesFolder, HoldsCases) { EXPECT_FALSE(all_cases().empty()) << "no cases under " << cases_root; }

}  // namespace
