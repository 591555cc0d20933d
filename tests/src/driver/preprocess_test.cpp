// Preprocessing: the shell quoting of the preprocessor command's words.
#include <gtest/gtest.h>

#include "child.h"
#include "preprocess.h"

namespace {

// Compares the quoted form of words with the exact text expected, then has a real shell undo the
// quoting to show that the original word comes back.
TEST(ShellQuoting, SafeWordsStayAndOthersAreSingleQuoted) {
  struct Case {
    const char *in, *want;
  };
  const Case cases[] = {
      {"a.omb", "a.omb"},
      {"-DX=1", "-DX=1"},
      {"-I/usr/include,x:y@z%", "-I/usr/include,x:y@z%"},
      {"x y.omb", "'x y.omb'"},
      {"it's.omb", "'it'\\''s.omb'"},
      {"$(rm -rf ~).omb", "'$(rm -rf ~).omb'"},
      {"`id`", "'`id`'"},
      {"*.omb", "'*.omb'"},
      {"a?[b]{c}~#!", "'a?[b]{c}~#!'"},
      {"line\nbreak", "'line\nbreak'"},
      {"''", "''\\'''\\'''"},
      {"", ""},
  };
  for (auto &c : cases) {
    // A quote inside a word closes the quoted string, adds an escaped quote and opens it again, so
    // it's.omb becomes 'it'\''s.omb'.
    string_t got = Omb_sh_escape_string(Omb_cstring(c.in));
    EXPECT_STREQ(got.curr, c.want) << c.in;
  }
  string_t safe = Omb_cstring("plain");
  EXPECT_EQ(Omb_sh_escape_string(safe).curr, safe.curr) << "a safe word is returned itself";
}

TEST(ShellQuoting, QuotedWordsSurviveARealShell) {
  for (const char *word : {"x y", "it's", "$HOME", "`id`", "a*b", "\\", "!x", "tab\there"}) {
    std::string cmd = "printf %s " + std::string(Omb_sh_escape_string(Omb_cstring(word)).curr);
    ChildResult r = run_program({"/bin/sh", "-c", cmd});
    EXPECT_EQ(r.out, word) << cmd;
  }
}

TEST(ShellQuoting, OtherSpecials) {
  for (char c : std::string("\t\n \"&();<>\\^|")) EXPECT_TRUE(Omb_is_other_special(c)) << int(c);
  // The quote and the star are refused here although words holding them get quoted above, so this
  // test alone does not decide the quoting.
  for (char c : std::string("a'$*_.-")) EXPECT_FALSE(Omb_is_other_special(c)) << c;
}

}  // namespace
