// File names: extensions, directory parts, suffixes and drive-letter names, over whole bounds.
#include <gtest/gtest.h>

#include <string>

#include "filename.h"

namespace {

// Stops at the first NUL or at the bound, whichever comes first, so it can also read strings
// without a NUL. Trailing NULs are invisible here, which is why the tests compare size()
// separately.
std::string content(string_t s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && s.curr[i]; ++i) out += s.curr[i];
  return out;
}

// A bounded string of exactly the bytes given, no NUL added.
string_t bytes(const std::string &b) {
  string_t s = Omb_Core_new_string(static_cast<unsigned>(b.size()));
  for (std::size_t i = 0; i < b.size(); ++i) s[i] = b[i];
  return s;
}

// bound is the expected size() of the result, with its NULs counted.
struct Case {
  const char *in;
  const char *want;
  std::size_t bound;
};

TEST(Filename, ChopExtension) {
  // The bound is the bytes kept plus one NUL: "doc.omb" keeps 3 and gives 4, while ".omb" keeps
  // none and gives 1.
  const Case cases[] = {
      {"doc.omb", "doc", 4}, {"a.b/c", "a", 2},  // the last '.' anywhere in the path
      {".omb", "", 1},       {"dir.x/f.omb", "dir.x/f", 8},
      {"a.", "a", 2},
  };
  for (auto &c : cases) {
    string_t r = Omb_Filename_chop_extension(Omb_cstring(c.in));
    EXPECT_EQ(content(r), c.want) << c.in;
    EXPECT_EQ(r.size(), c.bound) << c.in;
  }
  EXPECT_EQ(content(Omb_Filename_chop_extension(bytes("x.c"))), "x") << "a name without NUL";
  for (const char *bad : {"makefile", ""}) {
    try {
      Omb_Filename_chop_extension(Omb_cstring(bad));
      ADD_FAILURE() << bad << ": no exception";
    } catch (const Omb_Core_Invalid_argument &e) {
      EXPECT_STREQ(e.msg.curr, "chop_extension");
    }
  }
  // A null name fails in the same way as a name without a dot.
  EXPECT_THROW(Omb_Filename_chop_extension(string_t()), Omb_Core_Invalid_argument);
}

TEST(Filename, DirnameAndBasename) {
  // With a '/', the bound is the bytes before the last one plus a NUL: "a/b/c" keeps 3 and gives
  // 4, and "/c" keeps none and gives 1.
  const Case dirs[] = {
      {"a/b/c", "a/b", 4},
      {"c", "", 0},  // no '/': a string of bound 0
      {"/c", "", 1},
      {"a/", "a", 2},
  };
  for (auto &c : dirs) {
    string_t r = Omb_Filename_dirname(Omb_cstring(c.in));
    EXPECT_EQ(content(r), c.want) << c.in;
    EXPECT_EQ(r.size(), c.bound) << c.in;
  }
  // Everything after the last '/' is copied up to the bound, then a NUL is added, so "name" gives
  // 4 + 1 + 1 = 6.
  const Case bases[] = {
      {"a/b/c", "c", 3},  // c, the literal's NUL, then a NUL
      {"a/", "", 2},
      {"name", "name", 6},
      {"/x/", "", 2},
  };
  for (auto &c : bases) {
    string_t r = Omb_Filename_basename(Omb_cstring(c.in));
    EXPECT_EQ(content(r), c.want) << c.in;
    EXPECT_EQ(r.size(), c.bound) << c.in;
  }
  EXPECT_EQ(content(Omb_Filename_basename(bytes("d/ef"))), "ef");
  // For a null name the two differ: basename still adds its NUL, dirname gives bound 0.
  EXPECT_EQ(Omb_Filename_basename(string_t()).size(), 1u);
  EXPECT_EQ(Omb_Filename_dirname(string_t()).size(), 0u);
}

TEST(Filename, CheckSuffix) {
  struct S {
    string_t name, suffix;
    bool want;
    const char *what;
  };
  // The ends are compared over whole bounds, so a NUL on one side only breaks the match:
  // bytes("x.omb") ends in 'b' where the literal suffix ends in NUL. By the same rule the literal
  // "" is one byte long and cannot match an empty name.
  const S cases[] = {
      {Omb_lit("x.omb"), Omb_lit(".omb"), true, "literal and literal"},
      {Omb_lit("omb"), Omb_lit(".omb"), false, "the name runs out first"},
      {Omb_lit(".omb"), Omb_lit(".omb"), true, "equal"},
      {Omb_lit("x.omp"), Omb_lit(".omb"), false, "a differing byte"},
      {bytes("x.omb"), Omb_lit(".omb"), false, "the literal's NUL is compared too"},
      {bytes("x.omb"), bytes(".omb"), true, "neither has a NUL"},
      {Omb_lit("x"), string_t(), true, "an empty suffix"},
      {string_t(), Omb_lit(""), false, "an empty name"},
  };
  for (auto &c : cases) EXPECT_EQ(Omb_Filename_check_suffix(c.name, c.suffix), c.want) << c.what;
}

TEST(Filename, Concat) {
  string_t r = Omb_Filename_concat(Omb_lit("dir"), Omb_lit("f"));
  EXPECT_EQ(content(r), "dir/f");
  // The NUL of "dir" is not carried into the middle: 3 bytes, the '/', "f" and one NUL make 6.
  EXPECT_EQ(r.size(), 6u);
  // The '/' is added even after an empty directory, which turns a relative name into one at the
  // root.
  EXPECT_EQ(content(Omb_Filename_concat(Omb_lit(""), Omb_lit("f"))), "/f");
  EXPECT_EQ(content(Omb_Filename_concat(bytes("ab"), bytes("cd"))), "ab/cd");
}

TEST(Filename, Gnuify) {
  string_t r = Omb_Filename_gnuify(bytes("C:\\a\\b"));
  // The drive's colon goes and two slashes come in front, so 6 bytes become 7, plus a NUL. The
  // explicit lengths make the comparison include that NUL.
  EXPECT_EQ(std::string(r.curr, r.size()), std::string("//C/a/b\0", 8));
  r = Omb_Filename_gnuify(bytes("a\\b"));
  EXPECT_EQ(std::string(r.curr, r.size()), std::string("a/b\0", 4));
  // No slash is put between the drive letter and the rest if the name had none there.
  EXPECT_EQ(content(Omb_Filename_gnuify(Omb_lit("D:x"))), "//Dx");
  EXPECT_EQ(content(Omb_Filename_gnuify(bytes("C"))), "C");
  EXPECT_EQ(Omb_Filename_gnuify(string_t()).size(), 1u) << "a null name gives an empty string";
  // A colon in first place has no letter before it and marks no drive; the one byte is kept and a
  // NUL added.
  EXPECT_EQ(Omb_Filename_gnuify(bytes(":")).size(), 2u);
}

}  // namespace
