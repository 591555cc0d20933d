// The preprocessor stand-in: its command line, its include folders, its line markers and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "child.h"

namespace {

// Starts the built ombrane program as a child process in a temporary folder and judges it from
// outside, by its exit status, its messages and the file named after -o. A test writes its source
// into that folder, calls run() with the folder as working directory so that relative names
// resolve there, and searches the output for line markers and text. Most tests check the status
// before they read the output, since a failed run leaves nothing meaningful to compare. The
// installation test bypasses run() and starts its own copy of the program.
const std::string ombrane = OMB_BINARY_DIR "/bin/ombrane";

ChildResult run(const std::vector<std::string> &args, const std::string &cwd) {
  std::vector<std::string> argv = {ombrane};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, "", cwd);
}

// The non-blank lines of a file that are not line markers.
std::string text_lines(const std::string &s) {
  std::string out;
  std::istringstream in(s);
  // Each kept line gets its newline back, even a last line that had none, so a missing final
  // newline does not show in the comparison.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out += line + "\n";
  return out;
}

// Whether line is exactly  # N "name"  with no flags after the name.
bool is_plain_marker(const std::string &line) {
  // For # 2 "a.omb" the digits end at i = 3, the space and opening quote match there, and the
  // closing quote at 10 is the last of 11 characters. In # 1 "inc.h" 1 the closing quote is
  // followed by more text, so the result is false. An i still at 2 means there was no number.
  std::size_t i = 2;
  // A line that passes has at least two characters, so i is never beyond its end and compare()
  // below cannot throw out_of_range.
  if (line.rfind("# ", 0) != 0) return false;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == 2 || line.compare(i, 2, " \"") != 0) return false;
  std::size_t close = line.find('"', i + 2);
  return close != std::string::npos && close == line.size() - 1;
}

TEST(Ombrane, DefinesIncludesAndPlainMarkers) {
  std::string dir = temp_dir();
  write_file(dir + "/a.omb", "#include \"inc.h\"\nint x = N;\nint y;\n");
  ASSERT_EQ(run_program({"mkdir", dir + "/sub"}).status, 0);
  write_file(dir + "/sub/inc.h", "int from_inc;\n");
  // The -B folder is never created, and the run must succeed all the same. -DN=7 shows up as the 7
  // in the expected text, and -Isub is what lets inc.h be found.
  ChildResult r = run({"-DN=7", "-Isub", "-Bignored", "-E", "-o", "a.omp", "-x", "omb", "a.omb"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = read_file(dir + "/a.omp");
  EXPECT_EQ(text_lines(out), "int from_inc;\nint x = 7;\nint y;\n");
  std::istringstream in(out);
  // Without this flag the loop would also pass on output that has no markers at all.
  bool saw_own = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '#') continue;
    EXPECT_TRUE(is_plain_marker(line)) << "marker with flags left: " << line;
    if (line == "# 2 \"a.omb\"") saw_own = true;
  }
  EXPECT_TRUE(saw_own) << out;
}

TEST(Ombrane, OwnLinesCarryTheNameExactlyAsGiven) {
  std::string dir = temp_dir();
  ASSERT_EQ(run_program({"mkdir", dir + "/d"}).status, 0);
  // The first two names reach the same file, yet each marker must keep its own spelling. The third
  // looks like an option but stands in the input's place, and the last would create pwned in the
  // folder if a shell expanded it.
  const std::vector<std::string> names = {"./d/x.omb", "d//x.omb", "-x.omb", "with space.omb", "$(touch pwned).omb"};
  for (const auto &name : names) {
    write_file(dir + "/" + name, "int v;\n");
    ChildResult r = run({"-E", "-o", "out.omp", "-x", "omb", name}, dir);
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    std::string out = read_file(dir + "/out.omp");
    EXPECT_NE(out.find("# 1 \"" + name + "\"\nint v;"), std::string::npos) << name << ":\n" << out;
  }
  EXPECT_NE(run_program({"test", "-e", dir + "/pwned"}).status, 0) << "no shell ran the name";
}

TEST(Ombrane, NamesAreEscapedAsInACString) {
  std::string dir = temp_dir();
  // The marker is the exact text expected, so a quote in the name gains one backslash in the
  // output. Newline and carriage return become \n and \r, tab and bell become the octal \011 and
  // \007, and the byte 0xff passes unchanged.
  struct Case {
    std::string name, marker;
  } cases[] = {
      {"q\"uote.omb", "# 1 \"q\\\"uote.omb\""},    {"back\\slash.omb", "# 1 \"back\\\\slash.omb\""},
      {"new\nline.omb", "# 1 \"new\\nline.omb\""}, {"cr\rtab\tbell\a.omb", "# 1 \"cr\\rtab\\011bell\\007.omb\""},
      {"caf\xff.omb", "# 1 \"caf\xff.omb\""},
  };
  for (const auto &c : cases) {
    write_file(dir + "/" + c.name, "int v;\n");
    ChildResult r = run({"-E", "-o", "out.omp", "-x", "omb", c.name}, dir);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    std::string out = read_file(dir + "/out.omp");
    EXPECT_NE(out.find(c.marker + "\nint v;"), std::string::npos) << c.name << ":\n" << out;
  }
}

TEST(Ombrane, LinesKeepTheirNulBytes) {
  std::string dir = temp_dir();
  static const char text[] = "char *s = \"a\0b\";\nint after;\n";
  // The length is given explicitly because building from the pointer alone would stop at the NUL
  // after the a; the 1 taken off is the literal's own terminator.
  const std::string lines(text, sizeof text - 1);
  write_file(dir + "/n.omb", lines);
  ChildResult r = run({"-E", "-o", "n.omp", "-x", "omb", "n.omb"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(dir + "/n.omp").find(lines), std::string::npos);
}

TEST(Ombrane, PreprocessorFailureGivesItsStatus) {
  std::string dir = temp_dir();
  write_file(dir + "/bad.omb", "#include \"missing.h\"\n");
  ChildResult r = run({"-E", "-o", "bad.omp", "-x", "omb", "bad.omb"}, dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("missing.h"), std::string::npos) << r.err;
}

TEST(Ombrane, OtherCommandLinesAreUsageErrors) {
  // Each row departs from an accepted form in one way, such as a missing input, a language other
  // than omb, a bare -D or a word beside -print-include-dir.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"-E", "-o", "x.omp", "-x", "omb"},
      {"-E", "-o", "x.omp", "-x", "c", "x.omb"},
      {"-c", "-o", "x.omp", "-x", "omb", "x.omb"},
      {"-W", "-E", "-o", "x.omp", "-x", "omb", "x.omb"},
      {"-E", "-o", "x.omp", "-x", "omb", "x.omb", "extra"},
      {"-D", "-E", "-o", "x.omp", "-x", "omb", "x.omb"},
      {"-print-include-dir", "extra"},
      {"-Ix", "-print-include-dir"},
  };
  std::string dir = temp_dir();
  for (const auto &args : bad) {
    ChildResult r = run(args, dir);
    EXPECT_NE(r.status, 0);
    // No x.omb is ever written, so a failing status could also come from the missing input; only
    // the usage text shows that the arguments were refused. The newline count holds the message to
    // one line.
    EXPECT_EQ(r.err.rfind("usage: ombrane ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(Ombrane, PrintIncludeDirNamesTheFolderBesideIt) {
  ChildResult r = run({"-print-include-dir"}, temp_dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, OMB_BINARY_DIR "/bin/ombrane-include\n");
  EXPECT_EQ(run_program({"test", "-f", OMB_BINARY_DIR "/bin/ombrane-include/stdio.h"}).status, 0);
}

// Copied elsewhere with its folder, as an installation puts them, the
// stand-in uses the copy; without the folder it refuses to run.
TEST(Ombrane, FindsItsHeadersWhereverItIs) {
  std::string dir = temp_dir();
  ASSERT_EQ(run_program({"mkdir", dir + "/prefix"}).status, 0);
  // With two sources, cp needs prefix to exist already, and it places the program and its header
  // folder side by side there.
  ASSERT_EQ(run_program({"cp", "-R", ombrane, OMB_BINARY_DIR "/bin/ombrane-include", dir + "/prefix"}).status, 0);
  write_file(dir + "/a.omb", "#include <stdio.h>\nint x = EOF;\n");
  ChildResult where = run_program({dir + "/prefix/ombrane", "-print-include-dir"});
  EXPECT_EQ(where.out, dir + "/prefix/ombrane-include\n");
  ChildResult r = run_program({dir + "/prefix/ombrane", "-E", "-o", "a.omp", "-x", "omb", "a.omb"}, "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = read_file(dir + "/a.omp");
  EXPECT_NE(out.find("\"" + dir + "/prefix/ombrane-include/stdio.h\""), std::string::npos) << out;
  EXPECT_NE(out.find("int x = (-1);"), std::string::npos) << out;

  // The build's own header folder still exists, so the failure below shows that the copy does not
  // fall back to it.
  ASSERT_EQ(run_program({"rm", "-r", dir + "/prefix/ombrane-include"}).status, 0);
  r = run_program({dir + "/prefix/ombrane", "-E", "-o", "b.omp", "-x", "omb", "a.omb"}, "", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ombrane: no standard headers in " + dir + "/prefix/ombrane-include\n");
}

// The user's -I folders come first, then the stand-in's headers; the
// system's are never searched.
TEST(Ombrane, UserFoldersThenOwnHeadersNeverTheSystems) {
  std::string dir = temp_dir();
  ASSERT_EQ(run_program({"mkdir", dir + "/mine"}).status, 0);
  write_file(dir + "/mine/stdio.h", "int my_stdio;\n");
  write_file(dir + "/a.omb", "#include <stdio.h>\n#include <string.h>\n");
  ChildResult r = run({"-Imine", "-E", "-o", "a.omp", "-x", "omb", "a.omb"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = read_file(dir + "/a.omp");
  EXPECT_NE(out.find("int my_stdio;"), std::string::npos) << out;
  EXPECT_EQ(out.find("fopen"), std::string::npos) << "the own stdio.h was read";
  EXPECT_NE(out.find("strlen"), std::string::npos) << "the own string.h was not read";

  // features.h is a glibc header, so finding it would mean that the system's folders were
  // searched.
  write_file(dir + "/b.omb", "#include <features.h>\n");
  r = run({"-E", "-o", "b.omp", "-x", "omb", "b.omb"}, dir);
  EXPECT_NE(r.status, 0) << "a system header was found";
  EXPECT_NE(r.err.find("features.h"), std::string::npos) << r.err;
}

}  // namespace
