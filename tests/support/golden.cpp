// Golden-file cases: folder listings, test names, and the compare-or-rewrite step of every runner.
#include "golden.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Leaves *text untouched when the file cannot be opened; golden_expect_run relies on this to keep
// its default status.
bool read_if_present(const std::string &path, std::string *text) {
  std::ifstream f(path, std::ios::binary);
  if (!f.good()) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  *text = ss.str();
  return true;
}

void write_whole(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  EXPECT_TRUE(f.good()) << "cannot write " << path;
}

}  // namespace

std::vector<std::string> golden_cases(const std::string &dir, std::initializer_list<std::string> exts) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, not a failure.
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      // With ".in", "add.in" yields "add", while a file named just ".in" is skipped because its
      // case name would be empty.
      for (const std::string &ext : exts)
        if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
          names.push_back(n.substr(0, n.size() - ext.size()));
    }
    closedir(d);
  }
  // readdir promises no order, and unique drops only neighbours, so the sort must come first:
  // "add.in" and "add.out" then give one "add".
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string golden_test_name(const std::string &name) {
  std::string r;
  // unsigned char keeps bytes above 127 valid for isalnum; "add-1.x" becomes "add_1_x".
  for (unsigned char c : name) r += std::isalnum(c) ? static_cast<char>(c) : '_';
  return r;
}

bool golden_rewrite() {
  const char *v = std::getenv("OMB_REWRITE_EXPECTED");
  // Unset, empty and "0" mean off; any other value, even "no", turns rewriting on.
  return v != nullptr && *v != 0 && std::string(v) != "0";
}

void golden_expect(const std::string &path, const std::string &got, const std::string &what) {
  if (golden_rewrite()) {
    write_whole(path, got);
    return;
  }
  std::string want;
  if (!read_if_present(path, &want)) {
    ADD_FAILURE() << what << ": no expected file " << path << " (OMB_REWRITE_EXPECTED=1 writes it)";
    return;
  }
  EXPECT_EQ(got, want) << what << " differs from " << path;
}

void golden_expect_or(const std::string &path, const std::string &got, const std::string &absent_means,
                      const std::string &what) {
  std::string want;
  bool present = read_if_present(path, &want);
  if (golden_rewrite()) {
    // Only results that differ from the default get a file. When the result is back at the
    // default, an old file is removed, since it would otherwise still override it.
    if (got != absent_means) {
      write_whole(path, got);
    } else if (present) {
      unlink(path.c_str());
    }
    return;
  }
  EXPECT_EQ(got, present ? want : absent_means) << what << " differs from " << (present ? path : "its default");
}

void golden_expect_run(const std::string &base, const std::string &name, const std::string &out, const std::string &err,
                       int status, const std::string &what) {
  bool fail_case = name.compare(0, 5, "fail_") == 0;
  const std::string default_status = fail_case ? "1\n" : "0\n";
  // The default depends on the name: "fail_x" needs no .status file for status 1, but needs one
  // holding "2\n" for status 2.
  golden_expect_or(base + ".status", std::to_string(status) + "\n", default_status, what + ": exit status");
  golden_expect_or(base + ".err", err, "", what + ": standard error");
  golden_expect_or(base + ".out", out, "", what + ": standard output");
  std::string want_status = default_status;
  // Read after the calls above, so a rewrite run checks the status just written. With "0\n" on
  // file for "fail_x", the check below fails even though the status itself matched.
  read_if_present(base + ".status", &want_status);
  EXPECT_EQ(fail_case, want_status != "0\n")
      << what << ": a case is named fail_ exactly when its expected status is nonzero";
}
