// Documentation-comment scanner: which comments count, their texts, kinds and offsets.
#include <gtest/gtest.h>

#include "child.h"
#include "comment.h"

namespace {

// "kind@offset:text" for every comment found, separated by '|'.
std::string scan(const std::string &text) {
  string_t s = Omb_Core_new_string(static_cast<unsigned>(text.size() + 1));
  for (std::size_t i = 0; i < text.size(); ++i) s[i] = text[i];
  lexbuf_t lb = Omb_Lexing_from_string(s);
  std::string out;
  while (comment_at_t c = Omb_token(lb)) {
    if (!out.empty()) out += "|";
    out += std::to_string(c->f1->kind) + "@" + std::to_string(c->f0) + ":" + c->f1->text.curr;
  }
  return out;
}

TEST(CommentScanner, WhichCommentsCount) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"/** x */", "0@0:x "},
      {"/*** Section */", "1@0:Section "},
      {"int a; /** a * b / c */", "0@7:a * b / c "},
      {"/**x */", ""},  // the blank after the stars is required
      {"/**\n x */", ""},
      {"/**\tx */", ""},
      {"/**  x */", "0@0: x "},  // only the first blank belongs to the opening
      {"/**/ /***/", ""},
      {"/**** x */", ""},                 // four stars open no documentation comment
      {"/** a **/ /** b */", "0@10:b "},  // "**/" cannot close; scanning resumes after the '/'
      {"/** a ** b */", "0@0:a ** b "},
      {"/** unclosed", ""},
      {"/** one /** two */", "0@0:one /** two "},
      {"/* plain */ \"/** in string */\"", "0@13:in string "},  // the scanner knows no syntax
      {"/** a */ /*** b */ /** c */", "0@0:a |1@9:b |0@19:c "},
      {"/** multi\nline\n */", "0@0:multi\nline\n "},
  };
  for (auto &c : cases) EXPECT_EQ(scan(c.in), c.want) << c.in;
}

TEST(CommentScanner, Byte255IsAnOrdinaryByte) {
  EXPECT_EQ(scan("/** a */ \xff /** b */"), "0@0:a |0@11:b ");
  EXPECT_EQ(scan("/** a \xff */"), "0@0:a \xff ");
  EXPECT_EQ(scan("// caf\xff\n/** after */"), "0@8:after ");
}

TEST(CommentScanner, OffsetsCountAcrossRefills) {
  std::string dir = temp_dir(), path = dir + "/big.omb";
  std::string text(100000, 'x');
  text += "/** far */";
  text += std::string(50000, '*');
  text += "/*** end */";
  write_file(path, text);
  file_t f = Omb_file_open(Omb_cstring(path.c_str()), Omb_lit("r"));
  lexbuf_t lb = Omb_Lexing_from_file(f);
  comment_at_t a = Omb_token(lb);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->f0, 100000);
  EXPECT_STREQ(a->f1->text.curr, "far ");
  comment_at_t b = Omb_token(lb);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->f0, 150010);
  EXPECT_EQ(b->f1->kind, 1);
  EXPECT_EQ(Omb_token(lb), nullptr);
  Omb_fclose(f);
}

}  // namespace
