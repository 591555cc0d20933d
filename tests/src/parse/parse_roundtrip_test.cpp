// Round trip of the parser and the tree printer: every program of the corpus parses without errors into its expected print, and that print parses back to the same print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "absynpp.h"
#include "child.h"
#include "file.h"
#include "golden.h"
#include "helpers.h"
#include "lex.h"
#include "parse.h"
#include "parse_decl.h"
#include "run.h"
#include "string.h"
#include "warn.h"

namespace {

const std::string corpus_dir = std::string(OMB_SOURCE_DIR) + "/tests/cases/parse/programs";

// Programs that parse cleanly but whose print does not read back the same;
// the comment at the top of each says which printed forms are to blame.
const char *const print_only[] = {"print_quirks.omb"};

// The loop constructors append the statement "1U;" to every while and do
// body, so each reading of a printed loop adds one more; the comparison
// strips the one appended statement again.
bool is_appended_one(stmt_t s) {
  auto *es = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r);
  if (es == nullptr) return false;
  auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(es->e->r);
  return c != nullptr && c->c.tag == Omb_Absyn_Int_c_tag && c->c.sign == Omb_Absyn_Unsigned && c->c.i == 1;
}

void strip_appended(stmt_t *body) {
  if (is_appended_one(*body)) {
    *body = Omb_Absyn_skip_stmt((*body)->loc);
  } else if (auto *seq = Omb_Absyn_dyn<Omb_Absyn_Seq_s>((*body)->r); seq != nullptr && is_appended_one(seq->s2)) {
    *body = seq->s1;
  }
}

void normalize_decls(list_t<decl_t> ds);

bool normalize_stmt(void *, stmt_t s) {
  if (auto *w = Omb_Absyn_dyn<Omb_Absyn_While_s>(s->r)) strip_appended(&w->body);
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Do_s>(s->r)) strip_appended(&d->body);
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r)) normalize_decls(Omb_List_list(d->d));
  return true;
}

bool walk_exp(void *, exp_t) { return true; }

void normalize_decls(list_t<decl_t> ds) {
  for (; ds != nullptr; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r))
      Omb_Absyn_visit_stmt(walk_exp, normalize_stmt, nullptr, f->fd->body);
    if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r)) normalize_decls(n->decls);
    if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r)) normalize_decls(u->decls);
    if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ExternC_d>(r)) normalize_decls(c->decls);
    if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ExternCinclude_d>(r)) normalize_decls(c->decls);
  }
}

// The declarations of a list printed at width 72, one after the other.
std::string print_decls(list_t<decl_t> ds, int *decls) {
  std::string out;
  *decls = 0;
  for (; ds != nullptr; ds = ds->tl, ++*decls) out += S(Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(ds->hd), 72)) + "\n";
  return out;
}

// Parses the text as the logical file name (through a preprocessed copy at
// omp); stops the child with status 2 when an error was reported.
list_t<decl_t> parse_text(const std::string &text, const std::string &logical, const std::string &omp) {
  write_file(omp, "# 1 \"" + logical + "\"\n" + text);
  string_t name = Omb_strdup(Omb_cstring(omp.c_str()));
  Omb_Warn_reset(name);
  Omb_Lex_lex_init(1);
  file_t f = Omb_fopen(name, Omb_lit("r"));
  list_t<decl_t> ds = Omb_Parse_parse_file(f);
  Omb_fclose(f);
  if (Omb_Warn_error_p()) std::_Exit(2);
  return ds;
}

// One test per program of the corpus, found when the test program starts. The
// program's print is NAME.out (OMB_REWRITE_EXPECTED=1 writes it); the print
// read back, with the appended loop statements stripped from both readings,
// must print the same.
class ParseRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(ParseRoundTrip, ParsesIntoItsPrintAndReadsItBack) {
  const std::string &name = GetParam();
  std::string file = name + ".omb";
  bool compare = std::find(std::begin(print_only), std::end(print_only), file) == std::end(print_only);
  std::string dir = temp_dir();
  ChildResult r = run_in_child([&] {
    // The fresh names in the print are numbered from the start of the run.
    Omb_Run_reset();
    absynpp_params_t ps = Omb_Absynpp_tc_params_r;
    Omb_Absynpp_set_params(&ps);
    int n1 = 0, n2 = 0;
    list_t<decl_t> ds = parse_text(read_file(corpus_dir + "/" + file), file, dir + "/source.omp");
    std::fputs(print_decls(ds, &n1).c_str(), stdout);
    if (n1 == 0) return 3;
    if (!compare) return 0;
    normalize_decls(ds);
    std::string first = print_decls(ds, &n1);
    write_file(dir + "/printed", first);
    list_t<decl_t> back = parse_text(first, file + ".printed", dir + "/printed.omp");
    normalize_decls(back);
    std::string second = print_decls(back, &n2);
    if (second != first || n1 != n2) {
      write_file(dir + "/reprinted", second);
      return 4;
    }
    return 0;
  });
  EXPECT_EQ(r.err, "") << name << ": diagnostics while parsing";
  EXPECT_NE(r.status, 2) << name << ": a parse error in the program or in its print";
  EXPECT_NE(r.status, 3) << name << ": no declarations";
  EXPECT_NE(r.status, 4) << name << ": the print reads back differently; compare " << dir << "/printed and " << dir
                         << "/reprinted";
  EXPECT_EQ(r.status, 0) << name;
  if (r.status == 0) golden_expect(corpus_dir + "/" + name + ".out", r.out, name + ": the print");
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseRoundTrip, ::testing::ValuesIn(golden_cases(corpus_dir, {".omb"})),
                         [](const ::testing::TestParamInfo<std::string> &i) { return golden_test_name(i.param); });

TEST(ParseRoundTripCorpus, TheFolderHoldsPrograms) {
  EXPECT_GE(golden_cases(corpus_dir, {".omb"}).size(), 6u) << "corpus missing under " << corpus_dir;
}

}  // namespace
