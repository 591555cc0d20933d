// Documentation output: typewriter spans in comments, shell quoting of command words, the fixed blocks.
#include <gtest/gtest.h>

#include "child.h"
#include "output.h"

namespace {

std::string pr(const char *text) {
  ChildResult r = run_in_child([&] {
    Omb_pr_comment(Omb_stdout, Omb_cstring(text));
    return 0;
  });
  return r.out;
}

TEST(PrComment, BracketSpansBecomeTypewriter) {
  struct Case { const char *in, *want; };
  const Case cases[] = {
      {"see [f(x)] and [a[i]]", "see \\texttt{f(x)} and \\texttt{a[i]}"},
      {"[unclosed", "[unclosed"},                       // opens no span
      {"[0, n) and [x]", "[0, n) and \\texttt{x}"},
      {"[a [b] c", "[a \\texttt{b} c"},
      {"[[a]", "[\\texttt{a}"},                         // the inner pair is the span
      {"no brackets & $ % _", "no brackets & $ % _"},   // the author's own LaTeX
      {"[p->x & 1]", "\\texttt{p->x \\& 1}"},          // code in a span is escaped
      {"[a_b % 2 ~c ^d #e $f {g} \\h 'i `j]",
       "\\texttt{a\\_b \\% 2 \\textasciitilde{}c \\textasciicircum{}d \\#e \\$f {\\lb}g{\\rb} "
       "\\textbackslash{}h \\textquotesingle{}i \\textasciigrave{}j}"},
      {"$x_1$ and [x_1]", "$x_1$ and \\texttt{x\\_1}"},
      {"stray ] outside", "stray ] outside"},
      {"[[x]] y", "\\texttt{[x]} y"},
      {"[]", "\\texttt{}"},
      {"", ""},
  };
  for (auto &c : cases) EXPECT_EQ(pr(c.in), c.want) << c.in;
}

TEST(PrComment, StopsAtTheContentLength) {
  ChildResult r = run_in_child([] {
    string_t s = Omb_Core_new_string(8);
    s[0] = 'a';
    s[1] = '[';
    s[2] = 'b';
    s[4] = ']';  // past the NUL: it closes nothing
    Omb_pr_comment(Omb_stdout, s);
    return 0;
  });
  EXPECT_EQ(r.out, "a[b");
}

TEST(ShellQuoting, SafeWordsStayAndOthersAreSingleQuoted) {
  struct Case { const char *in, *want; };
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
  for (char c : std::string("a'$*_.-")) EXPECT_FALSE(Omb_is_other_special(c)) << c;
}

TEST(Blocks, FixedTextsEndWithANewline) {
  ChildResult r = run_in_child([] {
    Omb_dump_begin();
    Omb_dump_middle();
    Omb_dump_end();
    return 0;
  });
  EXPECT_EQ(r.out,
            "%%HEVEA \\begin{latexonly}\n"
            "\\begin{ombdocdecl}\n"
            "%%HEVEA \\end{latexonly}\n"
            "%%HEVEA \\begin{rawhtml}<dl><dt><table><tr><td bgcolor=\"c0d0ff\">\\end{rawhtml}\n"
            "\\begin{tabbing}\n"
            "\\end{tabbing}\n"
            "%%HEVEA \\begin{latexonly}\n"
            "\\ombdoccomment\n"
            "%%HEVEA \\end{latexonly}\n"
            "%%HEVEA \\begin{rawhtml}</td></tr></table><dd>\\end{rawhtml}\n"
            "%%HEVEA \\begin{latexonly}\n"
            "\\end{ombdocdecl}\n"
            "%%HEVEA \\end{latexonly}\n"
            "%%HEVEA \\begin{rawhtml}</dl>\\end{rawhtml}\n");
}

}  // namespace
