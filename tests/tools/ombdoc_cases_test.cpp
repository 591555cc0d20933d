// End-to-end cases of ombdoc: each tests/cases/ombdoc/NAME.omb is documented and its output compared.
//
// A case is NAME.omb with, beside it:
//   NAME.args    optional: the command-line words, one per line (default: NAME.omb)
//   NAME.out     the exact standard output
//   NAME.err     optional: the exact standard error (default: empty)
//   NAME.status  optional: the exit status (default: 0)
// Every case runs in a fresh copy of the cases folder, so cases may include
// each other's headers and must not depend on what another case leaves.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "child.h"

namespace {

const std::string cases_dir = OMB_SOURCE_DIR "/tests/cases/ombdoc";
// Run through PATH, so that messages name the program as users see it.
const std::string ombdoc = "ombdoc";

bool exists(const std::string &path) { return std::ifstream(path).good(); }

std::string read_or(const std::string &path, const std::string &fallback) {
  return exists(path) ? read_file(path) : fallback;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  if (DIR *d = opendir(cases_dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".out") == 0) names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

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

TEST(OmbdocCases, EachCaseGivesItsExactOutput) {
  std::vector<std::string> names = case_names();
  ASSERT_FALSE(names.empty()) << "no cases in " << cases_dir;
  for (const std::string &name : names) {
    std::string base = cases_dir + "/" + name;
    std::string dir = temp_dir();
    ASSERT_EQ(run_program({"cp", "-R", cases_dir + "/.", dir}).status, 0);
    std::vector<std::string> argv = {ombdoc};
    std::vector<std::string> args = lines_of(read_or(base + ".args", name + ".omb\n"));
    argv.insert(argv.end(), args.begin(), args.end());
    ChildResult r = run_program(argv, "", dir, {"PATH=" OMB_BINARY_DIR "/bin:/usr/bin:/bin"});
    EXPECT_EQ(r.out, read_file(base + ".out")) << name << ": standard output";
    EXPECT_EQ(r.err, read_or(base + ".err", "")) << name << ": standard error";
    EXPECT_EQ(std::to_string(r.status) + "\n", read_or(base + ".status", "0\n")) << name << ": exit status";
    // No intermediate file is left behind, and no shipped .omp file is touched.
    EXPECT_EQ(omp_files(dir), omp_files(cases_dir)) << name << ": .omp files after the run";
  }
}

}  // namespace
