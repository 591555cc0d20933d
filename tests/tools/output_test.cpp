// Documentation output: typewriter spans in comments and the fixed blocks.
#include <gtest/gtest.h>

#include "child.h"
#include "output.h"

namespace {

// Checks the LaTeX that the documentation printers write, by calling them in a child process and
// comparing its captured standard output with the exact text. Comment strings from the table go
// through pr(), while the other tests build their input or call sequence inside the child
// themselves.
std::string pr(const char *text) {
  ChildResult r = run_in_child([&] {
    Omb_pr_comment(Omb_stdout, Omb_cstring(text));
    return 0;
  });
  return r.out;
}

TEST(PrComment, BracketSpansBecomeTypewriter) {
  struct Case {
    const char *in, *want;
  };
  // A bracket opens a span only if it has a matching close. In "[[x]] y" the outer pair matches,
  // so the inner brackets are plain text within it; in "[[a]" the first bracket has no partner and
  // is printed as it stands. Escaping applies only inside spans, so x_1 keeps its underscore
  // between dollar signs but becomes x\_1 in brackets.
  const Case cases[] = {
      {"see [f(x)] and [a[i]]", "see \\texttt{f(x)} and \\texttt{a[i]}"},
      {"[unclosed", "[unclosed"},  // opens no span
      {"[0, n) and [x]", "[0, n) and \\texttt{x}"},
      {"[a [b] c", "[a \\texttt{b} c"},
      {"[[a]", "[\\texttt{a}"},                        // the inner pair is the span
      {"no brackets & $ % _", "no brackets & $ % _"},  // the author's own LaTeX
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
    // s[3] is not written, and the test relies on it being zero: the content is then "a[b", whose
    // bracket stays unclosed and is printed literally.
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

TEST(Blocks, FixedTextsEndWithANewline) {
  ChildResult r = run_in_child([] {
    // The order matters, because the ombdocdecl environment and the dl element opened at the start
    // are closed at the end.
    Omb_dump_begin();
    Omb_dump_middle();
    Omb_dump_end();
    return 0;
  });
  // This is compared as plain text, not used as a printf format, so both percent signs must appear
  // in the output.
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
