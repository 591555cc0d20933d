// Tests of the layout library: widths, breaks, memo tables, TeX line breaks, long sequences, links and file output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "child.h"
#include "helpers.h"
#include "pp.h"
#include "run.h"

namespace {

std::string render(doc_t d, int w) { return S(Omb_PP_string_of_doc(d, w)); }

list_t<doc_t> docs(std::initializer_list<doc_t> ds) {
  list_t<doc_t> l = nullptr;
  for (const doc_t *p = ds.end(); p != ds.begin();) l = Omb_List_cons<doc_t>(*--p, l);
  return l;
}

// A text document over a collected copy of s: documents share their
// characters, so they must not point into C++ temporaries.
doc_t T(const std::string &s) {
  string_t c = Omb_Core_new_string(static_cast<unsigned>(s.size() + 1));
  for (std::size_t i = 0; i < s.size(); ++i) c[i] = s[i];
  return Omb_PP_text(c);
}

TEST(PP, TextsAndEmptyDocuments) {
  EXPECT_EQ(render(Omb_PP_text("abc"), 72), "abc");
  EXPECT_EQ(render(Omb_PP_nil_doc(), 72), "");
  EXPECT_EQ(Omb_PP_nil_doc(), Omb_PP_blank_doc()) << "blank and nil share the memoised empty text";
  EXPECT_EQ(Omb_PP_nil_doc()->break_width, Omb_PP_infinity);
  EXPECT_EQ(Omb_PP_line_doc()->first_line_width, 0);
  EXPECT_EQ(Omb_PP_line_doc()->break_width, 0);
  // A text is its content up to the first NUL within the bound.
  char buf[] = {'a', 'b', 0, 'c'};
  string_t s{buf, buf, buf + 4};
  EXPECT_EQ(render(Omb_PP_text(s), 72), "ab");
  EXPECT_EQ(Omb_PP_text(s)->first_line_width, 2);
}

TEST(PP, TextMemoIsByContent) {
  std::string a = "memo-key";
  std::string b = "memo-key";
  doc_t d1 = T(a.c_str());
  doc_t d2 = T(b.c_str());
  EXPECT_EQ(d1, d2);
  doc_t w1 = Omb_PP_text_width(Omb_cstring("width-key"), 1);
  doc_t w5 = Omb_PP_text_width(Omb_cstring("width-key"), 5);
  EXPECT_EQ(w1, w5) << "the first width wins";
  EXPECT_EQ(w5->first_line_width, 1);
  EXPECT_NE(w1, T("width-key")) << "the two memo tables are separate";
  ASSERT_NE(Omb_PP_str_hashtbl, nullptr);
  string_t probe = Omb_cstring("memo-key");
  EXPECT_EQ(Omb_Hashtable_lookup(Omb_PP_str_hashtbl->v, &probe), d1) << "the memo is keyed by content";
  Omb_PP_nlblanks(5);
  ASSERT_NE(Omb_PP_bhashtbl, nullptr);
  EXPECT_EQ(S(Omb_Hashtable_lookup(Omb_PP_bhashtbl->v, 5)), "\n     ");
}

TEST(PP, TextMemoSurvivesNoReset) {
  // The same literal, a copy of it and a second literal of the same content
  // all give the one memoised document until the run is reset; then a new
  // document is made, and it is the one given from then on.
  static const char lit[] = "reset-key";
  doc_t before = Omb_PP_text(Omb_lit(lit));
  EXPECT_EQ(Omb_PP_text(Omb_lit(lit)), before);
  EXPECT_EQ(T("reset-key"), before);
  Omb_Run_reset();
  doc_t after = Omb_PP_text(Omb_lit(lit));
  EXPECT_NE(after, before) << "a reset empties the memo";
  EXPECT_EQ(Omb_PP_text(Omb_lit(lit)), after);
  EXPECT_EQ(T("reset-key"), after);
  EXPECT_EQ(render(after, 72), "reset-key");
  // A string one byte longer in its bound is another text.
  char longer[] = {'r', 'e', 's', 'e', 't', '-', 'k', 'e', 'y', 0, 0};
  EXPECT_NE(Omb_PP_text(string_t{longer, longer, longer + sizeof longer}), after);
}

TEST(PP, ConcatenationsOfManyEqualTheirPairwiseNesting) {
  // Omb_PP_cat of a list and the same documents nested by Omb_PP_concat,
  // ending in the empty text, choose the same breaks at every width: each
  // choice sees the room the documents after it need.
  auto parts = [] {
    return std::vector<doc_t>{T("aaaa"),
                              Omb_PP_oline_doc(),
                              T("bb"),
                              Omb_PP_doc_union(T("cccccc"), Omb_PP_cat({T("c"), Omb_PP_line_doc(), T("c")})),
                              Omb_PP_nest(3, Omb_PP_cat({Omb_PP_oline_doc(), T("dddd")})),
                              T("ee"),
                              Omb_PP_oline_doc(),
                              T("f")};
  };
  std::vector<doc_t> p = parts();
  doc_t flat = Omb_PP_cat(Omb_bounded<doc_t>::of(p.data(), p.size()));
  doc_t nested = Omb_PP_nil_doc();
  for (std::size_t i = p.size(); i > 0; --i) nested = Omb_PP_concat(p[i - 1], nested);
  EXPECT_EQ(flat->first_line_width, nested->first_line_width);
  EXPECT_EQ(flat->break_width, nested->break_width);
  std::set<std::string> layouts;
  for (int w = 1; w <= 30; ++w) {
    EXPECT_EQ(render(flat, w), render(nested, w)) << "width " << w;
    layouts.insert(render(flat, w));
  }
  EXPECT_GE(layouts.size(), 4u) << "the widths tried reach several different layouts";
  EXPECT_EQ(render(flat, 30), "aaaabbccccccddddeef");
}

TEST(PP, PlainLineBreaks) {
  struct Case {
    int indent;
    const char *want;
  };
  const Case cases[] = {
      {0, "\n"}, {8, "\n\t"}, {10, "\n\t  "}, {3, "\n   "}, {17, "\n\t\t "},
  };
  for (auto &c : cases) EXPECT_EQ(S(Omb_PP_nlblanks(c.indent)), c.want) << c.indent;
  EXPECT_EQ(render(Omb_PP_cat({T("a"), Omb_PP_nest(10, Omb_PP_cat({Omb_PP_line_doc(), T("b")}))}), 72), "a\n\t  b");
}

TEST(PP, NegativeIndentationFails) {
  try {
    Omb_PP_nlblanks(-1);
    FAIL() << "no exception";
  } catch (const Omb_Core_Failure &e) {
    EXPECT_EQ(S(e.msg), "nlblanks");
  }
}

TEST(PP, TexLineBreaks) {
  TexRun tex;
  EXPECT_EQ(S(Omb_PP_nlblanks(3)), "\\\\\n~~~");
  EXPECT_EQ(S(Omb_PP_nlblanks(0)), "\\\\\n");
  EXPECT_EQ(render(Omb_PP_cat({T("x"), Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), T("y")}))}), 72), "x\\\\\n~~y");
}

TEST(PP, TexFormsOfTexts) {
  TexRun tex;
  struct Case {
    const char *in, *want;
  };
  const Case cases[] = {
      {"plain_name", "plain\\_name"},
      {"# $ % &", "\\# \\$ \\% \\&"},
      {"{}", "{\\lb}{\\rb}"},
      {"~^\\", "\\textasciitilde{}\\textasciicircum{}\\textbackslash{}"},
      {"'`", "\\textquotesingle{}\\textasciigrave{}"},
      {"a  b   c", "a ~b ~~c"},                      // blanks after a blank do not collapse
      {"x-- a<<b >> ,,", "x-{}- a<{}<b >{}> ,{},"},  // no ligature joins a pair
      {"---", "-{}-{}-"},
      {"->,<= !x ?y \"q\" |", "->,<= !x ?y \"q\" |"},  // printed as they are
  };
  for (auto &c : cases) {
    string_t in = Omb_cstring(c.in);
    EXPECT_EQ(S(Omb_PP_tex_escape(in)), c.want) << c.in;
    doc_t d = T(c.in);
    EXPECT_EQ(render(d, 72), c.want) << c.in;
    EXPECT_EQ(d->first_line_width, static_cast<int>(std::string(c.in).size())) << "one column per character: " << c.in;
  }
  string_t same = Omb_cstring("int x;");
  EXPECT_EQ(Omb_PP_tex_escape(same).curr, same.curr) << "a text with nothing to escape is returned itself";
  // Text counted as a width is TeX markup and is written as it is.
  EXPECT_EQ(render(Omb_PP_text_width(Omb_cstring("\\textbf{a\\_b}"), 3), 72), "\\textbf{a\\_b}");
}

// Concatenations of texts alone are laid out as one text: each case's
// sequence breaks where the widths of the texts say, not their bytes (TeX
// escapes, markup counted as fewer columns), and nesting a text changes
// nothing but keeps the empty text, which the printer tells by its address,
// apart from what it nests.
TEST(PP, JoinedTextsKeepTheirWidths) {
  TexRun tex;
  auto call = [](doc_t arg) {
    return Omb_PP_cat({T("f("), Omb_PP_seq(Omb_lit(","), docs({arg, Omb_PP_cat({T("b"), T("c")})})), T(")")});
  };
  struct Case {
    doc_t arg;
    int width;
    const char *want;
  };
  const Case cases[] = {
      {Omb_PP_cat({T("a_"), T("{x}")}), 8, "f(a\\_{\\lb}x{\\rb},bc)"},  // 5 columns, 14 bytes
      {Omb_PP_cat({T("a_"), T("{x}")}), 7, "f(a\\_{\\lb}x{\\rb},\\\\\n~~bc)"},
      {Omb_PP_cat({Omb_PP_text_width(Omb_cstring("\\textbf{k}"), 1), T("y")}), 5, "f(\\textbf{k}y,bc)"},
      {Omb_PP_cat({Omb_PP_text_width(Omb_cstring("\\textbf{k}"), 1), T("y")}), 4, "f(\\textbf{k}y,\\\\\n~~bc)"},
      {Omb_PP_nest(4, Omb_PP_cat({T("p"), Omb_PP_tab(T("q"))})), 5, "f(pq,bc)"},
      {Omb_PP_nest(4, Omb_PP_cat({T("p"), Omb_PP_tab(T("q"))})), 4, "f(pq,\\\\\n~~bc)"},
  };
  for (auto &c : cases) EXPECT_EQ(render(call(c.arg), c.width), c.want) << c.want;
  EXPECT_EQ(Omb_PP_cat({T("a_"), T("{x}")})->first_line_width, 5);
  EXPECT_NE(Omb_PP_nest(2, Omb_PP_nil_doc()), Omb_PP_nil_doc());
  EXPECT_NE(Omb_PP_tab(Omb_PP_nil_doc()), Omb_PP_nil_doc());
  // A text far longer than any joined one is still written whole.
  std::string longer(300, 'z');
  EXPECT_EQ(render(Omb_PP_cat({T("<"), T(longer), T(">")}), 72), "<" + longer + ">");
}

TEST(PP, ColumnAfterBreakIsIndentation) {
  // Ten columns of indentation are a TAB and two blanks, yet the column
  // after the break is 10, where the link records its start.
  doc_t d = Omb_PP_nest(10, Omb_PP_cat({T("abc"), Omb_PP_line_doc(), Omb_PP_hyperlink(Omb_lit("f"), Omb_lit("g"))}));
  auto *r = Omb_PP_string_and_links(d, 72);
  EXPECT_EQ(S(r->f0), "abc\n\t  f");
  ASSERT_NE(r->f1, nullptr);
  EXPECT_EQ(r->f1->hd->line, 2);
  EXPECT_EQ(r->f1->hd->column, 10);
}

TEST(PP, SeqBreaksOnlyPastTheWidth) {
  auto abc = [] { return docs({T("a"), T("b"), T("c")}); };
  EXPECT_EQ(render(Omb_PP_seq(Omb_lit(","), abc()), 4), "a,b,c");
  EXPECT_EQ(render(Omb_PP_seq(Omb_lit(","), abc()), 3), "a,b,\nc");
  // The break returns to the column where the sequence started.
  EXPECT_EQ(render(Omb_PP_cat({T("f("), Omb_PP_seq(Omb_lit(","), abc()), T(")")}), 4), "f(a,b,\n  c)");
  EXPECT_EQ(render(Omb_PP_seq(Omb_lit(","), docs({T("a")})), 72), "a");
  EXPECT_EQ(render(Omb_PP_seq(Omb_lit(","), nullptr), 72), "");
}

TEST(PP, SeqRelinksTheGivenList) {
  list_t<doc_t> l = docs({T("a"), T("b")});
  Omb_PP_seq(Omb_lit(";"), l);
  int n = 0;
  for (list_t<doc_t> p = l; p; p = p->tl) ++n;
  EXPECT_EQ(n, 4) << "[a, sep, break, b]";
  EXPECT_EQ(l->tl->hd, T(";"));
}

TEST(PP, Groups) {
  EXPECT_EQ(render(Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), nullptr), 72), "");
  EXPECT_EQ(render(Omb_PP_group(Omb_lit("("), Omb_lit(")"), Omb_lit(","), nullptr), 72), "()");
  EXPECT_EQ(render(Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), docs({T("a"), T("b")})), 72), "<a,b>");
  EXPECT_EQ(render(Omb_PP_groupl(Omb_lit("{"), Omb_lit("}"), Omb_lit(";"), docs({T("a"), T("b")})), 72), "{a;\n b}");
  EXPECT_EQ(render(Omb_PP_seql(Omb_lit(""), docs({T("x"), T("y"), T("z")})), 72), "x\ny\nz");
}

doc_t id_doc(const char *s) { return T(s); }

TEST(PP, PrintedSequences) {
  list_t<const char *> l = nullptr;
  for (const char *s : {"c", "b", "a"}) l = Omb_List_cons<const char *>(s, l);
  EXPECT_EQ(render(Omb_PP_ppseq(&id_doc, Omb_lit(","), l), 72), "a,b,c");
  EXPECT_EQ(render(Omb_PP_ppseq(&id_doc, Omb_lit(","), l), 3), "a,b,\nc");
  EXPECT_EQ(render(Omb_PP_ppseql(&id_doc, Omb_lit(","), l), 72), "a,\nb,\nc");
  EXPECT_EQ(std::string(l->hd) + l->tl->hd + l->tl->tl->hd, "abc") << "the list is not changed";
  EXPECT_EQ(render(Omb_PP_ppseq(&id_doc, Omb_lit(","), static_cast<list_t<const char *>>(nullptr)), 72), "");
}

TEST(PP, UnionPrefersTheFirstThatFits) {
  doc_t u = Omb_PP_doc_union(T("long-one"), T("short"));
  EXPECT_EQ(render(u, 72), "long-one") << "both fit: the first";
  EXPECT_EQ(render(u, 3), "short") << "neither fits: the second";
  EXPECT_EQ(u->first_line_width, 5);
  // A first alternative whose text up to its break fits the page is kept.
  doc_t u2 = Omb_PP_doc_union(Omb_PP_cat({T("ab"), Omb_PP_line_doc(), T("cdefgh")}), T("z"));
  EXPECT_EQ(render(u2, 3), "ab\ncdefgh");
}

TEST(PP, WidthArithmetic) {
  doc_t ab = Omb_PP_concat(T("ab"), T("cde"));
  EXPECT_EQ(ab->first_line_width, 5);
  EXPECT_EQ(ab->break_width, Omb_PP_infinity);
  doc_t brk = Omb_PP_concat(T("ab"), Omb_PP_concat(Omb_PP_line_doc(), T("xyz")));
  EXPECT_EQ(brk->first_line_width, 2);
  EXPECT_EQ(brk->break_width, 2);
  EXPECT_EQ(Omb_PP_nest(4, brk)->break_width, 2);
  EXPECT_EQ(Omb_PP_tab(brk)->first_line_width, 2);
  EXPECT_EQ(Omb_PP_hyperlink(Omb_lit("f"), Omb_lit("full"))->first_line_width, 1);
}

TEST(PP, LongSequenceMatchesPairwiseNesting) {
  // 31 documents go through the iterated concatenation; nested pairwise they
  // give the same widths, and the same text when no choice is involved.
  list_t<doc_t> l = nullptr;
  doc_t nested = Omb_PP_nil_doc();
  for (int i = 30; i >= 0; --i) {
    doc_t d = (i % 7 == 3) ? Omb_PP_line_doc() : T(std::to_string(i));
    l = Omb_List_cons<doc_t>(d, l);
    nested = (i == 30) ? d : Omb_PP_concat(d, nested);
  }
  doc_t it = Omb_PP_cats(l);
  EXPECT_EQ(it->first_line_width, nested->first_line_width);
  EXPECT_EQ(it->break_width, nested->break_width);
  EXPECT_EQ(render(it, 20), render(nested, 20));
  doc_t arr[3] = {T("p"), T("q"), T("r")};
  EXPECT_EQ(render(Omb_PP_cats_arr(Omb_bounded<doc_t>::of(arr, 3)), 72), "pqr");
  EXPECT_EQ(render(Omb_PP_cat(Omb_bounded<doc_t>::of(arr, 3)), 72), "pqr");
  EXPECT_EQ(render(Omb_PP_cat(Omb_bounded<doc_t>()), 72), "");
}

TEST(PP, EmptyArrayConcatenationFails) {
  try {
    Omb_PP_cats_arr(Omb_bounded<doc_t>());
    FAIL() << "no exception";
  } catch (const Omb_Core_Failure &e) {
    EXPECT_EQ(S(e.msg), "cats_arr -- size zero array");
  }
}

TEST(PP, VeryLongSequencesDoNotDeepenTheStack) {
  // A hundred thousand elements through seq (iterated) and through ppseql
  // (right-nested), laid out both to a string and to a file.
  const int n = 100000;
  list_t<doc_t> l = nullptr;
  list_t<const char *> names = nullptr;
  for (int i = 0; i < n; ++i) {
    l = Omb_List_cons<doc_t>(T("x"), l);
    names = Omb_List_cons<const char *>("y", names);
  }
  std::string s = render(Omb_PP_seq(Omb_lit(","), l), 80);
  std::string flat;
  std::size_t longest = 0, cur = 0;
  for (char c : s) {
    if (c == '\n') {
      longest = std::max(longest, cur);
      cur = 0;
      continue;
    }
    flat += c;
    ++cur;
  }
  EXPECT_EQ(flat.size(), static_cast<std::size_t>(2 * n - 1));
  EXPECT_LE(longest, 81u) << "the optional breaks are taken";
  doc_t lines = Omb_PP_ppseql(&id_doc, Omb_lit(""), names);
  std::string s2 = render(lines, 80);
  EXPECT_EQ(s2.size(), static_cast<std::size_t>(2 * n - 1));
  std::string path = temp_dir() + "/out.txt";
  file_t f = Omb_fopen(Omb_cstring(path.c_str()), Omb_lit("w"));
  Omb_PP_file_of_doc(lines, 80, f);
  Omb_fclose(f);
  EXPECT_EQ(read_file(path), s2);
}

TEST(PP, Hyperlinks) {
  doc_t d =
      Omb_PP_cat({T("ab"), Omb_PP_line_doc(), T("cdef"), Omb_PP_hyperlink(Omb_lit("f"), Omb_lit("full text")), T("g")});
  auto *r = Omb_PP_string_and_links(d, 72);
  EXPECT_EQ(S(r->f0), "ab\ncdeffg");
  ASSERT_NE(r->f1, nullptr);
  link_t l = r->f1->hd;
  EXPECT_EQ(l->line, 2);
  EXPECT_EQ(l->column, 4);
  EXPECT_EQ(l->length, 1);
  EXPECT_EQ(S(l->target), "full text");
  EXPECT_EQ(r->f1->tl, nullptr);
  EXPECT_EQ(render(Omb_PP_hyperlink(Omb_lit("f"), Omb_lit("x")), 72), "f");
}

TEST(PP, FileOutputWritesPiecesInOrder) {
  std::string path = temp_dir() + "/doc.txt";
  file_t f = Omb_fopen(Omb_cstring(path.c_str()), Omb_lit("w"));
  Omb_PP_file_of_doc(Omb_PP_cat({T("one"), Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), T("two")})), T("!")}), 72, f);
  Omb_fclose(f);
  EXPECT_EQ(read_file(path), "one\n  two!");
}

// Deep indentations are written straight into the layout rather than kept:
// the same breaks as shallow ones, in the form their first use fixed until
// the run is reset, and a file gets the same text as a string, however long.
TEST(PP, DeepIndentationBreaks) {
  Omb_Run_reset();
  auto deep = [](int indent) {
    return Omb_PP_cat({T("a"), Omb_PP_nest(indent, Omb_PP_cat({Omb_PP_line_doc(), T("b")}))});
  };
  for (int indent : {1023, 1024, 1029, 5000}) {
    std::string want = "a\n" + std::string(static_cast<std::size_t>(indent / 8), '\t') +
                       std::string(static_cast<std::size_t>(indent % 8), ' ') + "b";
    EXPECT_EQ(render(deep(indent), 72), want) << indent;
    EXPECT_EQ(S(Omb_PP_nlblanks(indent)), want.substr(1, want.size() - 2)) << indent;
  }
  Omb_PP_tex_output = 1;
  EXPECT_EQ(render(deep(5000), 72).substr(0, 4), "a\n\t\t") << "kept from the first use until the reset";
  EXPECT_EQ(render(deep(2000), 72), "a\\\\\n" + std::string(2000, '~') + "b");
  Omb_PP_tex_output = 0;
  EXPECT_EQ(S(Omb_PP_nlblanks(2000)), "\\\\\n" + std::string(2000, '~'));
  Omb_Run_reset();
  EXPECT_EQ(S(Omb_PP_nlblanks(2000)), "\n" + std::string(250, '\t'));

  // Many deep lines: more text than the layout holds before writing it out.
  list_t<doc_t> lines = nullptr;
  for (int i = 0; i < 200; ++i)
    lines = Omb_List_cons<doc_t>(Omb_PP_nest(3000, Omb_PP_cat({Omb_PP_line_doc(), T("x")})), lines);
  doc_t d = Omb_PP_cats(lines);
  std::string path = temp_dir() + "/deep.txt";
  file_t f = Omb_fopen(Omb_cstring(path.c_str()), Omb_lit("w"));
  Omb_PP_file_of_doc(d, 72, f);
  Omb_fclose(f);
  std::string text = read_file(path);
  EXPECT_EQ(text.size(), 200u * (1 + 375 + 1));
  EXPECT_EQ(text, render(d, 72));
}

TEST(PP, AppendListsSkipEmpties) {
  alist_t<int> e = reinterpret_cast<alist_t<int>>(Omb_new<Omb_PP_Alist<int>>(0));
  alist_t<int> one = Omb_new<Omb_PP_Single<int>>(Omb_PP_Alist<int>{1}, 1);
  alist_t<int> two = Omb_new<Omb_PP_Single<int>>(Omb_PP_Alist<int>{1}, 2);
  EXPECT_EQ(Omb_PP_append(e, one), one);
  EXPECT_EQ(Omb_PP_append(one, e), one);
  list_t<int> l = Omb_PP_list_of_alist(Omb_PP_append(Omb_PP_append(one, two), Omb_PP_append(two, one)));
  std::string got;
  for (; l; l = l->tl) got += std::to_string(l->hd);
  EXPECT_EQ(got, "1221");
  EXPECT_EQ(Omb_PP_min(3, 2), 2);
  EXPECT_EQ(Omb_PP_max(3, 2), 3);
}

}  // namespace
