// Line-number mapping regressions: files found by fuzzing the resolution of offsets that once broke it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "child.h"
#include "lineno.h"

namespace {

string_t text(const std::string &s) {
  string_t c = Omb_Core_new_string(static_cast<unsigned>(s.size() + 1));
  if (!s.empty()) std::memcpy(c.curr, s.data(), s.size());
  return c;
}

TEST(LinenoRegress, LinesAfterTheLargestMarkerNumberWrapAround) {
  std::string path = temp_dir() + "/big.omp";
  const std::string file = "# 2147483647 \"a.omb\"\nint x;\nint y;\n";
  write_file(path, file);
  struct Case {
    int offset;
    int want_line;
  };
  const Case cases[] = {
      {static_cast<int>(file.find("int x")), INT_MAX},
      {static_cast<int>(file.find("int y")), INT_MIN},   // one line further
      {static_cast<int>(file.size()) + 5, INT_MIN + 1},  // past the end: the line reached at end of input
  };
  for (const Case &c : cases) {
    lineno_pos_t p = Omb_Lineno_pos_of_abs(text(path), c.offset);
    EXPECT_EQ(p->line_no, c.want_line) << "offset " << c.offset;
    EXPECT_STREQ(p->logical_file.curr, "a.omb") << "offset " << c.offset;
  }
}

}  // namespace
