// Golden cases of the checking stages: each tests/cases/check/<stage>/NAME.omb is run through ombfront and its outputs compared.
//
// A case is NAME.omb, whose first line may be a comment "// ARGS: words"
// giving the options (the file name is added last), with beside it:
//   NAME.err     the exact standard error (absent: empty)
//   NAME.out     the exact standard output, for cases about the tree (absent: empty)
//   NAME.status  the exit status, where it is not the one the name implies:
//                0, or 1 for a name starting with fail_
// A name starts with fail_ exactly when its status is nonzero. Each case runs
// in a fresh copy of its stage folder, under its file name as given, so that
// locations read NAME.omb:LINE.
//
// With OMB_REWRITE_EXPECTED=1 in the environment, every case rewrites its
// .err, .out and .status files from what the run gave (a file whose content
// would be the default is removed) and still fails where the result differs.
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

const std::string cases_root = OMB_SOURCE_DIR "/tests/cases/check";
// Run through PATH, so that messages name the program as users see it.
const std::string ombfront = "ombfront";

struct Case {
  std::string stage;  // the folder under cases_root
  std::string name;   // the file name less ".omb"
};

std::vector<std::string> entries(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool ends_with(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every case of every stage folder, found when the program starts.
std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const std::string &stage : entries(cases_root))
    for (const std::string &name : golden_cases(cases_root + "/" + stage, {".omb"})) cases.push_back({stage, name});
  return cases;
}

// Shown in test listings and failures instead of the record's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.stage << "/" << c.name << ".omb"; }

// The words of a first-line "// ARGS:" comment.
std::vector<std::string> case_args(const std::string &source) {
  std::string first = source.substr(0, source.find('\n'));
  const std::string tag = "// ARGS:";
  std::vector<std::string> words;
  if (first.compare(0, tag.size(), tag) != 0) return words;
  std::istringstream in(first.substr(tag.size()));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> omp_files(const std::string &dir) {
  std::vector<std::string> found;
  for (const std::string &n : entries(dir))
    if (ends_with(n, ".omp")) found.push_back(n);
  return found;
}

class OmbfrontCases : public testing::TestWithParam<Case> {};

TEST_P(OmbfrontCases, GivesItsExpectedOutput) {
  const Case &c = GetParam();
  const std::string folder = cases_root + "/" + c.stage;
  const std::string base = folder + "/" + c.name;
  const std::string file = c.name + ".omb";
  std::vector<std::string> argv = {ombfront};
  std::vector<std::string> args = case_args(read_file(base + ".omb"));
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(file);

  std::string dir = temp_dir();
  ASSERT_EQ(run_program({"cp", "-R", folder + "/.", dir}).status, 0);
  ChildResult r = run_program(argv, "", dir, {"PATH=" OMB_BINARY_DIR "/tests:" OMB_BINARY_DIR "/bin:/usr/bin:/bin"});
  std::vector<std::string> left = omp_files(dir);
  run_program({"rm", "-rf", dir});

  golden_expect_run(base, c.name, r.out, r.err, r.status, file);
  EXPECT_TRUE(left.empty()) << file << ": the preprocessed file was left behind";
}

std::string case_test_name(const testing::TestParamInfo<Case> &info) {
  return golden_test_name(info.param.stage + "_" + info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Check, OmbfrontCases, testing::ValuesIn(all_cases()), case_test_name);

// The folder holds cases: a runner that finds none would pass silently.
TEST(OmbfrontCasesFolder, HoldsCases) { EXPECT_FALSE(all_cases().empty()) << "no cases under " << cases_root; }

// Memory runs out in a different stage at each bound on the heap: wherever it
// does, the run ends with one line naming the file, never with the exception
// uncaught, even though reporting has no memory left to take.
TEST(OmbfrontMemory, ExhaustedInAnyStageIsReportedWithTheFileName) {
  std::string program;
  for (int i = 0; i < 4000; ++i) program += "int v" + std::to_string(i) + " = 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1;\n";
  std::string dir = temp_dir();
  write_file(dir + "/big.omb", program);
  const std::string path = "PATH=" OMB_BINARY_DIR "/tests:" OMB_BINARY_DIR "/bin:/usr/bin:/bin";
  std::vector<std::string> stopped;
  for (int mb = 4; mb <= 44; mb += 2) {
    SCOPED_TRACE("heap bound " + std::to_string(mb) + " MB");
    ChildResult r =
        run_program({ombfront, "big.omb"}, "", dir, {path, "GC_MAXIMUM_HEAP_SIZE=" + std::to_string(mb * 1000000)});
    std::string err = without_foreign_notices(r.err, true);
    if (r.status == 0) {
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string head = "ombfront: big.omb: ", tail = "out of memory\n";
    EXPECT_TRUE(err.size() > head.size() + tail.size() && err.rfind(head, 0) == 0 &&
                err.compare(err.size() - tail.size(), tail.size(), tail) == 0 && err.find('\n') == err.size() - 1)
        << err;
    if (std::find(stopped.begin(), stopped.end(), err) == stopped.end()) stopped.push_back(err);
  }
  run_program({"rm", "-rf", dir});
  // The bounds reach past parsing, so that a stage after it runs out too.
  EXPECT_GE(stopped.size(), 2u) << "only: " << (stopped.empty() ? "" : stopped[0]);
}

}  // namespace
