// End-to-end cases of ombdoc: each case of tests/cases/ombdoc is documented and its output compared.
//
// A case is any NAME with a file NAME.out, NAME.omb or NAME.args:
//   NAME.omb     the file documented (unless NAME.args names others)
//   NAME.args    optional: the command-line words, one per line (default: NAME.omb)
//   NAME.out     the exact standard output
//   NAME.err     optional: the exact standard error (default: empty)
//   NAME.status  optional: the exit status (default: 0)
// Every case runs in a fresh copy of the cases folder, so cases may include
// each other's headers and must not depend on what another case leaves.
// With OMB_REWRITE_EXPECTED=1 the output got is written into the expected files.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "child.h"
#include "golden.h"

namespace {

const std::string cases_dir = OMB_SOURCE_DIR "/tests/cases/ombdoc";
// Run through PATH, so that messages name the program as users see it.
const std::string ombdoc = "ombdoc";

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The .omp files of a folder with their contents.
std::vector<std::pair<std::string, std::string>> omp_files(const std::string &dir) {
  std::vector<std::pair<std::string, std::string>> found;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".omp") == 0) found.emplace_back(n, read_file(dir + "/" + n));
    }
    closedir(d);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// One test per case, over the cases found in the folder when the program starts.
class OmbdocCase : public ::testing::TestWithParam<std::string> {};

TEST_P(OmbdocCase, GivesItsExactOutput) {
  const std::string &name = GetParam();
  std::string base = cases_dir + "/" + name;
  std::string dir = temp_dir();
  ASSERT_EQ(run_program({"cp", "-R", cases_dir + "/.", dir}).status, 0);
  std::vector<std::string> argv = {ombdoc};
  std::string args_text = name + ".omb\n";
  if (std::ifstream(base + ".args").good()) args_text = read_file(base + ".args");
  std::vector<std::string> args = lines_of(args_text);
  argv.insert(argv.end(), args.begin(), args.end());
  ChildResult r = run_program(argv, "", dir, {"PATH=" OMB_BINARY_DIR "/bin:/usr/bin:/bin"});
  golden_expect(base + ".out", r.out, name + ": standard output");
  golden_expect_or(base + ".err", r.err, "", name + ": standard error");
  golden_expect_or(base + ".status", std::to_string(r.status) + "\n", "0\n", name + ": exit status");
  // No intermediate file is left behind, and no shipped .omp file is touched.
  EXPECT_EQ(omp_files(dir), omp_files(cases_dir)) << name << ": .omp files after the run";
}

INSTANTIATE_TEST_SUITE_P(Cases, OmbdocCase, ::testing::ValuesIn(golden_cases(cases_dir, {".out", ".omb", ".args"})),
                         [](const ::testing::TestParamInfo<std::string> &i) { return golden_test_name(i.param); });

TEST(OmbdocCases, TheFolderHoldsCases) {
  EXPECT_FALSE(golden_cases(cases_dir, {".out", ".omb", ".args"}).empty()) << "no cases in " << cases_dir;
}

}  // namespace
