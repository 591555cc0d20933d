// Tests of the expression, statement, pattern, type-name and constraint-file actions: the trees they build, their diagnostics, and parse errors with recovery.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "absynpp.h"
#include "child.h"
#include "file.h"
#include "helpers.h"
#include "kinds.h"
#include "lex.h"
#include "parse.h"
#include "parse_actions.h"
#include "parse_decl.h"
#include "program.h"
#include "string.h"
#include "warn.h"

namespace {

// One line: the printer's text with its line breaks and indentation folded into single blanks.
std::string flat(const std::string &s) {
  // Single pass in which the last character kept is the only state. For "a;\n  b;\n" the first
  // line break becomes a blank and stays, the two blanks after it are dropped, and the blank from
  // the last line break is cut off at the end, which leaves "a; b;".
  std::string r;
  for (char c : s) {
    // This has to come before the test below: a line break or tab turned into a blank any later
    // would escape the test and could land next to another blank.
    if (c == '\n' || c == '\t') c = ' ';
    // The check for an empty r comes first because back() needs at least one character; it also
    // drops blanks at the start of the text.
    if (c == ' ' && (r.empty() || r.back() == ' ')) continue;
    r += c;
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

// ---------------------------------------------------------------------------
// Parsing text in this process (for the trees) or in a child (for diagnostics)

// The text is the file x.omb: a line marker comes first, so the text's own
// first line is line 1 and its offsets start after the marker.
const std::string marker = "# 1 \"x.omb\"\n";

// The offset of the n-th (from 0) occurrence of what in the text, as the
// parser's segments count it.
int offset_of(const std::string &text, const std::string &what, int n = 0) {
  // With n = 0 the first match counts, and each further n searches again from one character past
  // the last match, so overlapping matches count too. In "a b a" the call for "a" with n = 1 finds
  // 0 and then 4, and returns 12 + 4 = 16, as the marker is 12 characters long.
  std::size_t at = text.find(what);
  while (n-- > 0 && at != std::string::npos) at = text.find(what, at + 1);
  // A fatal ASSERT can't be used in a function that returns a value, so the test runs on after a
  // miss. The sum below then wraps round to 11, an offset inside the marker, which no place in the
  // text has.
  EXPECT_NE(at, std::string::npos) << what;
  return static_cast<int>(marker.size() + at);
}

// Returns null when the list has no function. Only the given list is walked, not the members of a
// namespace or another block, so helper declarations may stand in such a block ahead of the
// function under test.
fndecl_t last_function(list_t<decl_t> ds) {
  fndecl_t fd = nullptr;
  // There is no early exit: a later function replaces an earlier one, and the last one in source
  // order is left in fd.
  for (; ds != nullptr; ds = ds->tl)
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(ds->hd->r)) fd = f->fd;
  return fd;
}

// The body of the last function defined in the text.
stmt_t body_of(const std::string &text) {
  // Parses in this process, so the tree can be examined node by node and compared with the shared
  // type and expression values by address.
  fndecl_t fd = last_function(parse_program(text));
  EXPECT_NE(fd, nullptr) << text;
  // Callers read the r field of the result at once, so a statement comes back even after a failed
  // check. Their cast to the expected node then gives null and the test reports that, instead of
  // crashing here.
  return fd != nullptr ? fd->body : Omb_Absyn_skip_stmt(0);
}

// The expression of "void f() { e; }".
exp_t exp_of(const std::string &e) {
  // As e is the sole statement of the body, the body is the Exp_s itself with no Seq_s around it.
  // The text before e is 11 characters long, so e starts at offset 12 + 11 = 23; tests that check
  // locations rebuild this same text.
  stmt_t s = body_of("void f() { " + e + "; }");
  auto *es = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r);
  EXPECT_NE(es, nullptr) << e;
  // The stand-by expression serves the same end as the skip statement in body_of: callers go on to
  // read its r field.
  return es != nullptr ? es->e : Omb_Absyn_null_exp(0);
}

// The first clause of "switch (x) { case label: break; }".
switch_clause_t clause_of(const std::string &label) {
  // The names in the label and the scrutinee x are declared nowhere. That does no harm, since the
  // tests look at what the parser builds, where names are still unresolved.
  stmt_t s = body_of("void f() { switch (x) { case " + label + ": break; } }");
  auto *sw = Omb_Absyn_dyn<Omb_Absyn_Switch_s>(s->r);
  EXPECT_NE(sw, nullptr) << label;
  // Null comes back when the body is not a switch or when the switch has no clauses. The break in
  // the wrapper gives the clause a body of its own, so it doesn't become a fallthru.
  return sw != nullptr && sw->scs != nullptr ? sw->scs->hd : nullptr;
}

// The print helpers all go through flat, so the expected strings in the tables don't depend on
// where the printer breaks or indents its lines.
std::string print_exp(exp_t e) { return flat(S(Omb_Absynpp_exp2string(e))); }
std::string print_stmt(stmt_t s) { return flat(S(Omb_Absynpp_stmt2string(s))); }
std::string print_pat(pat_t p) { return flat(S(Omb_Absynpp_pat2string(p))); }
// Gives the bare name without its namespace; tests for which the qualification matters look at
// q->ns separately.
std::string name_of(qvar_t q) { return S(*q->name); }

// Parses the text in a child: standard output holds the declarations printed
// back, standard error the errors and then the queued warnings.
ChildResult parse_apart(const std::string &text) {
  // Counterpart of parse_program for texts that provoke diagnostics: these go to standard error,
  // which is captured from a child process. The status is 0 when the parse comes to its end, even
  // if it reported errors on the way, and 3 when it was aborted.
  std::string path = temp_dir() + "/in.omp";
  write_file(path, marker + text);
  return run_in_child([&] {
    string_t name = Omb_strdup(Omb_cstring(path.c_str()));
    // The diagnostics are reset to this file name and the lexer is initialised before the parse
    // starts; constraints_of keeps the same order.
    Omb_Warn_reset(name);
    Omb_Lex_lex_init(1);
    file_t f = Omb_fopen(name, Omb_lit("r"));
    int status = 0;
    try {
      // The whole file is parsed before the first declaration is printed, so an aborted parse
      // leaves standard output empty. The printer lays the text out for 72 columns and flat then
      // joins the lines again.
      for (list_t<decl_t> ds = Omb_Parse_parse_file(f); ds; ds = ds->tl)
        std::printf("%s\n", flat(S(Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(ds->hd), 72))).c_str());
    } catch (const Omb_Parse_Exit &) {
      // A status of its own tells an aborted parse from one that reported errors and recovered,
      // which still ends with 0.
      status = 3;
    }
    Omb_fclose(f);
    // Queued warnings come out here, after the errors that were written during the parse. Without
    // the flush the child would end with its warnings unprinted.
    Omb_Warn_flush_warnings();
    return status;
  });
}

// Fixture that gives the printer the same parameters before each test, so the expected texts don't
// depend on what an earlier test in this process had set.
class ParseExps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Works on a copy, so the preset parameters themselves are not what the printer is handed.
    saved = Omb_Absynpp_tc_params_r;
    Omb_Absynpp_set_params(&saved);
  }
  // A member rather than a local of SetUp, because its address is passed to the printer and the
  // fixture object lives until the test body is done.
  absynpp_params_t saved;
};

// ---------------------------------------------------------------------------
// Expressions

TEST_F(ParseExps, OperatorLevelsNestAsTheGrammarLayersThem) {
  // The tree is checked through its printed form. The parentheses reveal the nesting, so a wrong
  // associativity shows up as different text: a - b - c nested to the right would print as "a - (b
  // - c)".
  struct Case {
    const char *in;
    const char *printed;  // the printer parenthesises every nested operand of lower or equal rank
  };
  // A row without parentheses is a check as well: had "a << 2 + 3" been read as a shift inside an
  // addition, the shift would rank lower than its parent and be printed in parentheses.
  const Case cases[] = {
      {"a = b = c", "a = (b = c)"},  // assignment nests to the right
      {"a - b - c", "(a - b) - c"},  // the binary levels to the left
      {"a ? b : c ? d : e", "a ? b : (c ? d : e)"},
      {"a == b != c", "(a == b) != c"},
      {"a << 2 + 3", "a << 2 + 3"},  // + binds tighter than <<
      {"a + b * c", "a + b * c"},
      {"-a * !b / ~c % +d", "(((- a) * ! b) / ~ c) % (+ d)"},
      {"++a + a++ - --b - b--", "((++a + a++) - --b) - b--"},
      {"a, b, c", "(a, b, c)"},
      {"*p->f.g", "*(p->f).g"},
      {"f(1, 2)(3)", "(f(1,2))(3)"},
      {"a[b][c]", "(a[b])[c]"},
      {"(x)", "x"},  // parentheses leave the inner expression alone
      {"x >> y", "x >> y"},
      {"a :=: b", "a :=: b"},
      {"sizeof x", "sizeof(x)"},
      {"__extension__ x", "__extension__(x)"},
  };
  for (const Case &c : cases) EXPECT_EQ(print_exp(exp_of(c.in)), c.printed) << c.in;
}

// The reductions that lift an operand from a primary expression to the level
// its context takes depend on the context below it and on the token after
// it; one body meets the same operand in many contexts, and each of them
// more than once, so that a run of reductions learnt in one context is never
// taken for another one's.
TEST_F(ParseExps, AnOperandRisesToTheLevelItsContextTakes) {
  struct Case {
    const char *in;
    const char *printed;
  };
  // Some rows print more than was written, since the tree holds more: the branch of an if and the
  // body of a while get braces, and the while body ends in the extra statement 1U that its
  // constructor appends.
  const Case cases[] = {
      {"x = a;", "x = a;"},
      {"f(a, a);", "f(a,a);"},
      {"x[a] = a;", "x[a] = a;"},
      {"x = a ? a : a;", "x = a ? a : a;"},
      {"if (a) return a;", "if (a) {return a; }"},
      {"x = (int)a + a * a;", "x = (int)a + a * a;"},
      {"x = a < a == a && a || a;", "x = a < a == a && a || a;"},
      {"x = -a, a;", "(x = - a, a);"},
      {"while (a) x += a;", "while (a) {x += a; 1U; }"},
      {"switch (a) { case 1: return a; }", "switch (a) { case 1: return a; }"},
      {"x = a << a & a | a ^ a;", "x = a << a & a | a ^ a;"},
      {"return a->b[a](a).c;", "return (((a->b)[a])(a)).c;"},
  };
  // Source and expected text grow side by side, one statement and one blank at a time. Twelve rows
  // in two rounds make a single body of 24 statements, parsed in one go, so what the parser learnt
  // from an earlier statement is still there for the later ones.
  std::string body, expected;
  for (int round = 0; round < 2; ++round) {
    for (const Case &c : cases) {
      body += std::string(c.in) + " ";
      expected += std::string(c.printed) + " ";
    }
  }
  // The printed text has lost its trailing blank in flat, so the expected one must lose it too.
  // The body keeps its own, which merely stands before the closing brace.
  expected.pop_back();
  EXPECT_EQ(print_stmt(body_of("void f() { " + body + "}")), expected);
}

// Checks the nodes directly instead of their printed text: the operator of each Primop_e, the
// operator box of each AssignOp_e, and the offsets at which the expressions are placed.
TEST_F(ParseExps, OperatorNodesAndTheirLocations) {
  // A comparison goes through its constructor's primop.
  struct OpCase {
    const char *in;
    primop_t op;
  };
  // Unary operators and the call-like numelts and tagof are in the same table as the binary ones
  // because they build the same Primop_e node and differ in op alone.
  const OpCase ops[] = {
      {"a < b", Omb_Absyn_Lt},          {"a >= b", Omb_Absyn_Gte},       {"a > b", Omb_Absyn_Gt},
      {"a <= b", Omb_Absyn_Lte},        {"a == b", Omb_Absyn_Eq},        {"a != b", Omb_Absyn_Neq},
      {"a >> b", Omb_Absyn_Bitlrshift}, {"a << b", Omb_Absyn_Bitlshift}, {"a % b", Omb_Absyn_Mod},
      {"a | b", Omb_Absyn_Bitor},       {"a ^ b", Omb_Absyn_Bitxor},     {"a & b", Omb_Absyn_Bitand},
      {"~a", Omb_Absyn_Bitnot},         {"!a", Omb_Absyn_Not},           {"numelts(a)", Omb_Absyn_Numelts},
      {"tagof(a)", Omb_Absyn_Tagof}};
  for (const OpCase &c : ops) {
    auto *p = Omb_Absyn_dyn<Omb_Absyn_Primop_e>(exp_of(c.in)->r);
    // A fatal check follows each cast in these loops, as the next lines read through the pointer.
    ASSERT_NE(p, nullptr) << c.in;
    EXPECT_EQ(p->op, c.op) << c.in;
  }
  // Compound assignment keeps its operator in a box; plain assignment has none.
  struct AssignCase {
    const char *in;
    // Declared int and not primop_t so that -1 can stand for the missing box beside the real
    // operators.
    int op;  // -1 for none
  };
  const AssignCase assigns[] = {{"a = 1", -1},
                                {"a += 1", Omb_Absyn_Plus},
                                {"a -= 1", Omb_Absyn_Minus},
                                {"a *= 1", Omb_Absyn_Times},
                                {"a /= 1", Omb_Absyn_Div},
                                {"a %= 1", Omb_Absyn_Mod},
                                {"a <<= 1", Omb_Absyn_Bitlshift},
                                {"a >>= 1", Omb_Absyn_Bitlrshift},
                                {"a &= 1", Omb_Absyn_Bitand},
                                {"a ^= 1", Omb_Absyn_Bitxor},
                                {"a |= 1", Omb_Absyn_Bitor}};
  for (const AssignCase &c : assigns) {
    auto *a = Omb_Absyn_dyn<Omb_Absyn_AssignOp_e>(exp_of(c.in)->r);
    ASSERT_NE(a, nullptr) << c.in;
    // For plain assignment the pointer itself must be null; in the other rows it must point to a
    // box whose v is the operator. The null check has to be fatal there, because v is read right
    // after it.
    if (c.op < 0)
      EXPECT_EQ(a->op, nullptr) << c.in;
    else {
      ASSERT_NE(a->op, nullptr) << c.in;
      EXPECT_EQ(a->op->v, c.op) << c.in;
    }
  }
  // Binary nodes lie at their left operand, prefix ones at the operator,
  // postfix ones at the operand; a parenthesised operand keeps its own place.
  std::string text = "void f() { (b) - c; -d; e++; g(h); }";
  // A sequence nests to the right: the four statements make Seq(1, Seq(2, Seq(3, 4))). The loop
  // below takes s1 at each level, goes on with s2, and stops at the first statement that is no
  // Seq_s, which is the fourth expression.
  stmt_t s = body_of(text);
  std::vector<exp_t> es;
  for (stmt_t t = s;;) {
    if (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(t->r)) {
      es.push_back(Omb_Absyn_as<Omb_Absyn_Exp_s>(q->s1->r)->e);
      t = q->s2;
    } else {
      es.push_back(Omb_Absyn_as<Omb_Absyn_Exp_s>(t->r)->e);
      break;
    }
  }
  // Fatal because the four elements are indexed below.
  ASSERT_EQ(es.size(), 4u);
  // The whole subtraction lies at the opening parenthesis, offset 12 + 11 = 23, while its left
  // operand lies at the b inside, offset 24. The parentheses thus leave no node, yet they still
  // move the start of the node around them.
  EXPECT_EQ(es[0]->loc, offset_of(text, "(b)"));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Primop_e>(es[0]->r)->es->hd->loc, offset_of(text, "b)"));
  EXPECT_EQ(es[1]->loc, offset_of(text, "-d"));
  EXPECT_EQ(es[2]->loc, offset_of(text, "e++"));
  EXPECT_EQ(es[3]->loc, offset_of(text, "g(h)"));
  // Reaches the first expression by way of the tree instead of the vector, which ties the walk
  // above to the first statement of the source.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Exp_s>(Omb_Absyn_as<Omb_Absyn_Seq_s>(s->r)->s1->r)->e->loc, es[0]->loc);
}

// Covers how the operands in the parentheses are divided into region, qualifier, size and element
// type. The tables have null where the record must hold no such part.
TEST_F(ParseExps, AllocationFamilyFillsTheMallocRecord) {
  struct Case {
    const char *in;
    malloc_kind_t kind;
    const char *rgn;    // printed, or null
    const char *aqual;  // printed, or null
    const char *elt;    // printed element type, or null
    const char *num;
    bool inline_call;
  };
  // For "rvmalloc(a, b, q, 4)" the size 4 goes to num, the last operand before it, q, becomes the
  // qualifier, and the rest stays together as the comma expression "(a, b)". With a single operand
  // before the size, as in "rvmalloc(r, 4)", that operand is the region and there is no qualifier.
  const Case cases[] = {
      {"malloc(4)", Omb_Absyn_Malloc, nullptr, nullptr, nullptr, "4", false},
      {"qmalloc(r, q, 4)", Omb_Absyn_Malloc, "r", "q", nullptr, "4", false},
      {"rmalloc(r, 4)", Omb_Absyn_Malloc, "r", nullptr, nullptr, "4", false},
      // rmalloc takes its whole first argument as the region, commas and all ...
      {"rmalloc(r, q, 4)", Omb_Absyn_Malloc, "(r, q)", nullptr, nullptr, "4", false},
      // ... while rvmalloc and rmalloc_inline split off the last operand as the qualifier.
      {"rvmalloc(r, q, 4)", Omb_Absyn_Vmalloc, "r", "q", nullptr, "4", false},
      {"rvmalloc(r, 4)", Omb_Absyn_Vmalloc, "r", nullptr, nullptr, "4", false},
      {"rvmalloc(a, b, q, 4)", Omb_Absyn_Vmalloc, "(a, b)", "q", nullptr, "4", false},
      {"rmalloc_inline(r, q, 4)", Omb_Absyn_Malloc, "r", "q", nullptr, "4", true},
      {"calloc(n, sizeof(char))", Omb_Absyn_Calloc, nullptr, nullptr, "char", "n", false},
      {"qcalloc(r, q, n, sizeof(int))", Omb_Absyn_Calloc, "r", "q", "int", "n", false},
      {"rcalloc(r, n, sizeof(int))", Omb_Absyn_Calloc, "r", nullptr, "int", "n", false},
  };
  for (const Case &c : cases) {
    // Must be the same text that exp_of builds, since the location check at the end of the loop
    // looks for the call in it.
    std::string text = std::string("void f() { ") + c.in + "; }";
    exp_t e = exp_of(c.in);
    auto *m = Omb_Absyn_dyn<Omb_Absyn_Malloc_e>(e->r);
    ASSERT_NE(m, nullptr) << c.in;
    EXPECT_EQ(m->mi.mknd, c.kind) << c.in;
    // A null on either side is turned into the empty string. An unexpected region therefore fails
    // the check just as a missing one does, and print_exp is never called on null.
    EXPECT_EQ(m->mi.rgn ? print_exp(m->mi.rgn) : "", c.rgn ? c.rgn : "") << c.in;
    EXPECT_EQ(m->mi.aqual ? print_exp(m->mi.aqual) : "", c.aqual ? c.aqual : "") << c.in;
    // The element type sits in a box. For the calloc family it is the operand of sizeof; for the
    // malloc family the box is absent, and the whole size expression is in num_elts.
    EXPECT_EQ(m->mi.elt_type ? flat(S(Omb_Absynpp_typ2string(m->mi.elt_type->v))) : "", c.elt ? c.elt : "") << c.in;
    EXPECT_EQ(print_exp(m->mi.num_elts), c.num) << c.in;
    EXPECT_FALSE(m->mi.fat_result) << c.in;
    EXPECT_EQ(m->mi.inline_call, c.inline_call) << c.in;
    EXPECT_EQ(e->loc, offset_of(text, c.in)) << c.in;
  }
  // new, qnew and rnew: (region, qualifier) of the New_e.
  struct NewCase {
    const char *in;
    const char *rgn;
    const char *aqual;
    const char *init;
  };
  // The split is the one used for rvmalloc: "rnew(r)" has a region and no qualifier, "rnew(r, q)"
  // has both, and in "rnew(a, b, q)" only the last operand is taken off the region. With qnew the
  // single operand is the qualifier and the region stays null.
  const NewCase news[] = {
      {"new 3", nullptr, nullptr, "3"},        {"new {1, 2}", nullptr, nullptr, "{1,2}"},
      {"qnew(q) 3", nullptr, "q", "3"},        {"qnew(q) {1}", nullptr, "q", "{1}"},
      {"rnew(r) 3", "r", nullptr, "3"},        {"rnew(r, q) {1}", "r", "q", "{1}"},
      {"rnew(a, b, q) 3", "(a, b)", "q", "3"},
  };
  for (const NewCase &c : news) {
    auto *n = Omb_Absyn_dyn<Omb_Absyn_New_e>(exp_of(c.in)->r);
    ASSERT_NE(n, nullptr) << c.in;
    EXPECT_EQ(n->rgn ? print_exp(n->rgn) : "", c.rgn ? c.rgn : "") << c.in;
    EXPECT_EQ(n->aqual ? print_exp(n->aqual) : "", c.aqual ? c.aqual : "") << c.in;
    EXPECT_EQ(print_exp(n->init), c.init) << c.in;
  }
}

// Each constant is told apart by its tag. A floating constant keeps its source text and adds a
// kind that is derived from the suffix.
TEST_F(ParseExps, ConstantsAndFloatKinds) {
  struct Case {
    const char *in;
    int tag;
    // 0 for the suffix f or F, 1 for no suffix, 2 for l or L. The 0 in the other rows is a filler
    // that the loop doesn't compare.
    int fkind;  // for floating constants
  };
  const Case cases[] = {
      {"1.5f", Omb_Absyn_Float_c_tag, 0},   {"1.5F", Omb_Absyn_Float_c_tag, 0},     {"2.0L", Omb_Absyn_Float_c_tag, 2},
      {"2.0l", Omb_Absyn_Float_c_tag, 2},   {"1.0", Omb_Absyn_Float_c_tag, 1},      {"1e3", Omb_Absyn_Float_c_tag, 1},
      {"'a'", Omb_Absyn_Char_c_tag, 0},     {"L'w'", Omb_Absyn_Wchar_c_tag, 0},     {"NULL", Omb_Absyn_Null_c_tag, 0},
      {"\"s\"", Omb_Absyn_String_c_tag, 0}, {"L\"w\"", Omb_Absyn_Wstring_c_tag, 0}, {"42", Omb_Absyn_Int_c_tag, 0},
  };
  for (const Case &c : cases) {
    auto *k = Omb_Absyn_dyn<Omb_Absyn_Const_e>(exp_of(c.in)->r);
    ASSERT_NE(k, nullptr) << c.in;
    EXPECT_EQ(k->c.tag, c.tag) << c.in;
    // Limits the kind and text checks to floating constants, as the other rows have no meaningful
    // value to compare.
    if (c.tag == Omb_Absyn_Float_c_tag) {
      EXPECT_EQ(k->c.fkind, c.fkind) << c.in;
      EXPECT_EQ(S(k->c.str), c.in) << "the text keeps its suffix";
    }
  }
  EXPECT_EQ(Omb_Parse_float_kind(Omb_lit("")), 1);
}

TEST_F(ParseExps, OffsetofPathsKeepSourceOrderAndIndexesNameTupleFields) {
  // The index 2 stands apart from its dot, because ".2" written together would be a floating
  // constant by the rules of C.
  exp_t e = exp_of("offsetof(struct s, a.b . 2)");
  auto *o = Omb_Absyn_dyn<Omb_Absyn_Offsetof_e>(e->r);
  ASSERT_NE(o, nullptr);
  std::vector<std::string> names;
  // Collects the path from head to tail. An index has no node of its own: it is turned into a
  // field name, "f" followed by the number, so 2 arrives here as "f2".
  for (auto l = o->fields; l != nullptr; l = l->tl) names.push_back(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(l->hd)->name));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "f2"}));
  o = Omb_Absyn_dyn<Omb_Absyn_Offsetof_e>(exp_of("offsetof($(int, char), 1)")->r);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->fields, nullptr);
  EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(o->fields->hd)->name), "f1");
  EXPECT_EQ(flat(S(Omb_Absynpp_typ2string(o->t))), "$(int,char)");
  // A huge index names its field without growing the shared table of tuple fields to it.
  o = Omb_Absyn_dyn<Omb_Absyn_Offsetof_e>(exp_of("offsetof($(int, char), 4000000000U)")->r);
  ASSERT_NE(o, nullptr);
  // 4000000000 fits into 32 unsigned bits but not into a signed int, where it would turn into
  // -294967296. The expected name thus also checks that the index stays unsigned all the way.
  EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(o->fields->hd)->name), "f4000000000");
  EXPECT_EQ(Omb_Parse_tuple_field(3)->tag, Omb_Absyn_FieldName::tag_value);
  // Compares addresses, not texts: both calls must give the very same name object, so a field
  // reached by a small index has one name wherever it is used.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Parse_tuple_field(3))->name,
            Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Absyn_tuple_field_designator(3))->name)
      << "small indexes share the table's names";
}

// The same two characters have two meanings, so one program holds both: ">>" that ends nested type
// argument lists, in a declaration and inside sizeof, and ">>" between two operands.
TEST_F(ParseExps, DoubleAngleClosesTwoTypeArgumentListsAndShiftsOtherwise) {
  list_t<decl_t> ds = parse_program(
      "struct node<`a> { `a v; };\n"
      "struct node<struct node<int>> n;\n"
      "int g(int x, int y) { return x>>y; }\n"
      "int h() { return sizeof(struct node<struct node<int>>); }\n");
  // The struct, the variable n and the functions g and h. A ">>" misread in any of them would lose
  // a declaration or set the error flag checked next; for h these two checks are the whole test.
  ASSERT_EQ(Omb_List_length(ds), 4);
  EXPECT_FALSE(Omb_Warn_error_p());
  auto *vd = Omb_Absyn_as<Omb_Absyn_Var_d>(ds->tl->hd->r)->vd;
  EXPECT_EQ(flat(S(Omb_Absynpp_typ2string(vd->type))), "struct node<struct node<int>>");
  stmt_t g = Omb_Absyn_as<Omb_Absyn_Fn_d>(ds->tl->tl->hd->r)->fd->body;
  exp_t shift = Omb_Absyn_as<Omb_Absyn_Return_s>(g->r)->e;
  // No type argument list is open within "x>>y", so the operator must come out as the shift.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Primop_e>(shift->r)->op, Omb_Absyn_Bitlrshift);
  // Instantiation lists read in source order and close with ">>" too.
  auto *in = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(exp_of("f@<int, struct node<char>>")->r);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(Omb_List_length(in->ts), 2);
  EXPECT_EQ(flat(S(Omb_Absynpp_typ2string(in->ts->hd))), "int");
  EXPECT_EQ(flat(S(Omb_Absynpp_typ2string(in->ts->tl->hd))), "struct node<char>");
  // The form without the @ has no list to fill and gets a node type of its own, so it can't be
  // mistaken for an Instantiate_e with an empty list.
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_NoInstantiate_e>(exp_of("f<>")->r), nullptr);
}

// The three sections after the template are lists. An operand is a pair, with the constraint
// string in f0 and the expression in f1, while a clobber is a string alone.
TEST_F(ParseExps, AsmOperandsInSourceOrder) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_Asm_e>(
      exp_of("asm volatile (\"t\" : \"=r\"(a), \"=m\"(b) : \"r\"(c) : \"memory\", \"cc\")")->r);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->is_volatile);
  EXPECT_EQ(S(a->tmpl), "t");
  ASSERT_EQ(Omb_List_length(a->outputs), 2);
  EXPECT_EQ(S(a->outputs->hd->f0), "=r");
  EXPECT_EQ(print_exp(a->outputs->hd->f1), "a");
  EXPECT_EQ(S(a->outputs->tl->hd->f0), "=m");
  ASSERT_EQ(Omb_List_length(a->inputs), 1);
  EXPECT_EQ(print_exp(a->inputs->hd->f1), "c");
  ASSERT_EQ(Omb_List_length(a->clobbers), 2);
  EXPECT_EQ(S(*a->clobbers->hd), "memory");
  EXPECT_EQ(S(*a->clobbers->tl->hd), "cc");
  struct Case {
    const char *in;
    int outs, ins, clobbers;
  };
  // Sections are told apart by counting colons, so an empty one has to keep its place: in the row
  // with ": :" the operand belongs to the inputs, and after three colons the string is a clobber.
  // A last colon with nothing behind it adds no entry.
  const Case cases[] = {{"asm(\"t\")", 0, 0, 0},
                        {"asm(\"t\" : \"=r\"(a))", 1, 0, 0},
                        {"asm(\"t\" : : \"r\"(a))", 0, 1, 0},
                        {"asm(\"t\" : : : \"x\")", 0, 0, 1},
                        {"asm(\"t\" : \"=r\"(a) : \"r\"(b) :)", 1, 1, 0}};
  for (const Case &c : cases) {
    auto *x = Omb_Absyn_dyn<Omb_Absyn_Asm_e>(exp_of(c.in)->r);
    ASSERT_NE(x, nullptr) << c.in;
    EXPECT_FALSE(x->is_volatile) << c.in;
    EXPECT_EQ(Omb_List_length(x->outputs), c.outs) << c.in;
    EXPECT_EQ(Omb_List_length(x->inputs), c.ins) << c.in;
    EXPECT_EQ(Omb_List_length(x->clobbers), c.clobbers) << c.in;
  }
}

// One example per form, most of them checked by node type and by the flags that separate forms
// which share a node.
TEST_F(ParseExps, PostfixAndPrimaryForms) {
  // tagcheck through an arrow dereferences its operand first.
  auto *t = Omb_Absyn_dyn<Omb_Absyn_TagCheck_e>(exp_of("tagcheck(p->f)")->r);
  ASSERT_NE(t, nullptr);
  // "p->f" is thus stored as field f of *p, so the node needs no flag for the arrow. The check on
  // u.g below shows that a dot leaves the operand as it is.
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_Deref_e>(t->e->r), nullptr);
  EXPECT_EQ(S(*t->field), "f");
  t = Omb_Absyn_dyn<Omb_Absyn_TagCheck_e>(exp_of("tagcheck(u.g)")->r);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_Var_e>(t->e->r), nullptr);
  // A compound literal keeps the type-name record and its initializers in order.
  auto *cl = Omb_Absyn_dyn<Omb_Absyn_CompoundLit_e>(exp_of("(struct s){.a = 1, 2,}")->r);
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(cl->info->f0, nullptr);
  // Two entries, though the source has a comma after the second: a trailing comma adds nothing.
  // The first entry has a designator list in f0 and the plain one has null there.
  EXPECT_EQ(Omb_List_length(cl->dles), 2);
  EXPECT_NE(cl->dles->hd->f0, nullptr);
  EXPECT_EQ(cl->dles->tl->hd->f0, nullptr);
  // An aggregate keeps its type arguments as written.
  auto *ag = Omb_Absyn_dyn<Omb_Absyn_Aggregate_e>(exp_of("S{<int, char> .a = 1, .b = 2}")->r);
  ASSERT_NE(ag, nullptr);
  EXPECT_EQ(name_of(ag->name), "S");
  EXPECT_EQ(Omb_List_length(ag->ts), 2);
  EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(ag->dles->hd->f0->hd)->name), "a");
  // Still null after the parse, which knows the aggregate by name alone.
  EXPECT_EQ(ag->ad, nullptr);
  // Tuples, statement expressions, pragmas, casts and the rest.
  auto *tu = Omb_Absyn_dyn<Omb_Absyn_AnonStruct_e>(exp_of("$(1, 2, 3)")->r);
  ASSERT_NE(tu, nullptr);
  EXPECT_TRUE(tu->is_tuple);
  EXPECT_EQ(Omb_List_length(tu->dles), 3);
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_StmtExp_e>(exp_of("({ int z = 1; z; })")->r), nullptr);
  auto *pr = Omb_Absyn_dyn<Omb_Absyn_Pragma_e>(exp_of("__ombrane_pragma__(unroll)")->r);
  ASSERT_NE(pr, nullptr);
  EXPECT_EQ(S(pr->text), "unroll");
  auto *ca = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(exp_of("(char)x")->r);
  ASSERT_NE(ca, nullptr);
  // Set for a cast that was written in the source; the kind of coercion stays unknown at this
  // stage.
  EXPECT_TRUE(ca->user_cast);
  EXPECT_EQ(ca->coercion, Omb_Absyn_Coerce_unknown);
  auto *as = Omb_Absyn_dyn<Omb_Absyn_Assert_e>(exp_of("@assert(x)")->r);
  ASSERT_NE(as, nullptr);
  // Both spellings build an Assert_e and this flag is the only difference checked between them,
  // whereas @assert_false has its own node type.
  EXPECT_TRUE(as->at_form);
  as = Omb_Absyn_dyn<Omb_Absyn_Assert_e>(exp_of("assert(x)")->r);
  ASSERT_NE(as, nullptr);
  EXPECT_FALSE(as->at_form);
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_Assert_false_e>(exp_of("@assert_false(x)")->r), nullptr);
  auto *th = Omb_Absyn_dyn<Omb_Absyn_Throw_e>(exp_of("throw x")->r);
  ASSERT_NE(th, nullptr);
  EXPECT_FALSE(th->is_rethrow);
  auto *call = Omb_Absyn_dyn<Omb_Absyn_FnCall_e>(exp_of("f(a, b, c)")->r);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(print_exp(call->args->hd), "a");
  EXPECT_EQ(print_exp(call->args->tl->tl->hd), "c");
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(exp_of("x")->r);
  ASSERT_NE(v, nullptr);
  // After parsing, a variable is bound to nothing but its name. An unqualified name is a relative
  // one with an empty path, and "N::y" would be a relative one with N in its path.
  qvar_t q = Omb_Absyn_as<Omb_Absyn_Unresolved_b>(v->b)->name;
  EXPECT_EQ(q->ns.tag, Omb_Absyn_Rel_n_tag);
  EXPECT_EQ(q->ns.path, nullptr);
}

// Compares the boxes by address. A var_t points to the string of a name, so equal pointers mean a
// shared box and equal strings alone do not.
TEST_F(ParseExps, UsesOfANameShareItsBoxAndEachUseKeepsItsOwnName) {
  // Returns the name box of each variable use in the order in which the walk meets it, which for
  // the sums below is the order in the source.
  auto use_names = [](stmt_t body) {
    std::vector<var_t> names;
    // The visitor takes plain callbacks with an untyped environment, so the lambdas capture
    // nothing and the vector travels through env. The cast inside must name exactly the type of
    // the object whose address is passed at the end.
    Omb_Absyn_visit_stmt(
        [](void *env, exp_t e) {
          if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r))
            static_cast<std::vector<var_t> *>(env)->push_back(Omb_Absyn_as<Omb_Absyn_Unresolved_b>(v->b)->name->name);
          return true;
        },
        [](void *, stmt_t) { return true; }, &names, body);
    return names;
  };
  std::vector<var_t> n = use_names(body_of("int f(int a, int b) { return a + b + a; }"));
  // Three uses: a, b and a again, so entries 0 and 2 must be the same box and entry 1 a different
  // one.
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0], n[2]) << "the two uses of a share a box";
  EXPECT_NE(n[0], n[1]);
  EXPECT_EQ(S(*n[1]), "b");
  // More names than the table has slots, each used twice: slots taken by
  // other names never give a use the box of another name.
  std::string text = "int f() { return 0";
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 6000; ++i) text += " + v" + std::to_string(i);
  // The sum has 6000 names in two passes, 12,000 uses in all. Use i must be v(i mod 6000), so use
  // 6000 is v0 again, met after 5999 other names have gone through the table.
  n = use_names(body_of(text + "; }"));
  ASSERT_EQ(n.size(), 12000u);
  // A fatal check inside the loop stops at the first wrong name instead of reporting thousands.
  for (int i = 0; i < 12000; ++i) ASSERT_EQ(S(*n[i]), "v" + std::to_string(i % 6000)) << "use " << i;
}

// ---------------------------------------------------------------------------
// Initializers, type names and clauses

TEST_F(ParseExps, InitializersAndDesignators) {
  // Parses one declaration as the body of f and returns its initializer. The casts presume that
  // shape: a declaration statement that declares a variable. A text with anything in front of the
  // declaration would not fit.
  auto init_of = [](const std::string &decl) {
    list_t<decl_t> ds = parse_program("void f() { " + decl + " }");
    stmt_t s = last_function(ds)->body;
    return Omb_Absyn_as<Omb_Absyn_Var_d>(Omb_Absyn_as<Omb_Absyn_Decl_s>(s->r)->d->r)->vd->initializer;
  };
  for (const char *empty : {"int a[1] = {};"}) {
    auto *u = Omb_Absyn_dyn<Omb_Absyn_UnresolvedMem_e>(init_of(empty)->r);
    ASSERT_NE(u, nullptr) << empty;
    // A brace initializer on its own names no type, and one with empty braces has a null list of
    // entries, not a list with an empty entry.
    EXPECT_EQ(u->tdname, nullptr);
    EXPECT_EQ(u->dles, nullptr);
  }
  // Designated and plain entries keep source order; a trailing comma changes nothing;
  // a colon designator is a dot designator.
  for (const char *d : {"struct s v = {.a = 1, 2, b: 3, [4] = 5};", "struct s v = {.a = 1, 2, b: 3, [4] = 5,};"}) {
    exp_t e = init_of(d);
    auto *u = Omb_Absyn_dyn<Omb_Absyn_UnresolvedMem_e>(e->r);
    ASSERT_NE(u, nullptr) << d;
    // Both spellings must give four entries, so the trailing comma of the second text may not add
    // a fifth.
    ASSERT_EQ(Omb_List_length(u->dles), 4) << d;
    // The entries are .a, the plain 2, b: and [4]. Field designators and index designators are
    // different nodes, which is why the casts below differ; an index keeps its expression, not a
    // number.
    auto l = u->dles;
    EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(l->hd->f0->hd)->name), "a");
    EXPECT_EQ(print_exp(l->hd->f1), "1");
    EXPECT_EQ(l->tl->hd->f0, nullptr);
    EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(l->tl->tl->hd->f0->hd)->name), "b");
    EXPECT_EQ(print_exp(Omb_Absyn_as<Omb_Absyn_ArrayElement>(l->tl->tl->tl->hd->f0->hd)->e), "4");
  }
  // Designator lists read in source order.
  auto *u = Omb_Absyn_dyn<Omb_Absyn_UnresolvedMem_e>(init_of("int m[2][2] = {[1][0] = 7};")->r);
  ASSERT_NE(u, nullptr);
  // One entry with two designators: [1][0] is a path into the nested array, with the outer index
  // at the head.
  auto ds = u->dles->hd->f0;
  ASSERT_EQ(Omb_List_length(ds), 2);
  EXPECT_EQ(print_exp(Omb_Absyn_as<Omb_Absyn_ArrayElement>(ds->hd)->e), "1");
  EXPECT_EQ(print_exp(Omb_Absyn_as<Omb_Absyn_ArrayElement>(ds->tl->hd)->e), "0");
  // A comprehension's variable: unsigned, starts at 0, read-only but not printed const, at its name.
  std::string text = "void f() { int ?a = new {for i < n : i * 2}; }";
  stmt_t s = body_of(text);
  exp_t e = Omb_Absyn_as<Omb_Absyn_Var_d>(Omb_Absyn_as<Omb_Absyn_Decl_s>(s->r)->d->r)->vd->initializer;
  auto *c = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(Omb_Absyn_as<Omb_Absyn_New_e>(e->r)->init->r);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(name_of(c->vd->name), "i");
  EXPECT_EQ(c->vd->name->ns.tag, Omb_Absyn_Loc_n_tag);
  // An address comparison: the variable has the shared unsigned type itself, not a copy of it.
  EXPECT_EQ(c->vd->type, Omb_Absyn_uint_type);
  EXPECT_EQ(print_exp(c->vd->initializer), "0U");
  // Two separate flags: real_const makes the variable read-only, and print_const would make the
  // printer write a const that is not in the source.
  EXPECT_TRUE(c->vd->tq.real_const);
  EXPECT_FALSE(c->vd->tq.print_const);
  // The search text is "i <" because a bare "i" would first be found in "void". The name lies 29
  // characters into the text, at offset 12 + 29 = 41.
  EXPECT_EQ(c->vd->varloc, offset_of(text, "i <"));
  EXPECT_EQ(print_exp(c->bound), "n");
  EXPECT_EQ(print_exp(c->body), "i * 2");
  EXPECT_FALSE(c->zero_term);
  auto *ni = Omb_Absyn_dyn<Omb_Absyn_ComprehensionNoinit_e>(
      Omb_Absyn_as<Omb_Absyn_New_e>(exp_of("new {for j < n : char}")->r)->init->r);
  ASSERT_NE(ni, nullptr);
  // This form has a type where the other has a body expression, and its own node, as there is
  // nothing to evaluate for the elements.
  EXPECT_EQ(ni->t, Omb_Absyn_char_type);
  EXPECT_EQ(print_exp(ni->bound), "n");
}

TEST_F(ParseExps, TypeNamesEffectsAndClauses) {
  // Type arguments that are effects: {} is the empty effect, t + e one join.
  list_t<decl_t> ds = parse_program(
      "struct p<`a, `b> { int x; };\n"
      "struct p<{}, int> *e1;\n"
      "struct p<`r + {`s, `t}, int> *e2;\n"
      "struct p<regions(`a), int> *e3;\n");
  ASSERT_EQ(Omb_List_length(ds), 4);
  // Each of the variables e1 to e3 points to a struct p with two type arguments. The lambda goes
  // from the variable through the pointer to the struct type and returns the first argument, the
  // effect under test.
  auto arg0 = [](decl_t d) {
    type_t pt = Omb_Absyn_as<Omb_Absyn_Var_d>(d->r)->vd->type;
    type_t st = Omb_Absyn_as<Omb_Absyn_PointerType>(pt)->elt_type;
    return Omb_Absyn_as<Omb_Absyn_AppType>(st)->args->hd;
  };
  auto *j = Omb_Absyn_as<Omb_Absyn_AppType>(arg0(ds->tl->hd));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_JoinCon>(j->con));
  // The empty effect is a join of nothing, so code that walks the arguments of a join needs no
  // special case for it.
  EXPECT_EQ(j->args, nullptr);
  j = Omb_Absyn_as<Omb_Absyn_AppType>(arg0(ds->tl->tl->hd));
  ASSERT_TRUE(Omb_Absyn_is<Omb_Absyn_JoinCon>(j->con));
  // A nested build would give two arguments here, `r and another join; the flat one gives three
  // type variables, which the loop below confirms.
  ASSERT_EQ(Omb_List_length(j->args), 3);  // `r in front of the atomic effect's own list
  for (auto l = j->args; l != nullptr; l = l->tl) EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_VarType>(l->hd));
  auto *r = Omb_Absyn_as<Omb_Absyn_AppType>(arg0(ds->tl->tl->tl->hd));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_RgnsCon>(r->con));
  // Clauses: two of a kind join with &&, the others stay empty.
  fndecl_t fd =
      last_function(parse_program("int f(int x) @requires(x > 0) @ensures(1) @requires(x < 9) { return x; }"));
  ASSERT_NE(fd, nullptr);
  ASSERT_NE(fd->i.requires_clause, nullptr);
  // The two @requires conditions join in source order although an @ensures stands between them, so
  // the position of a clause among those of other kinds doesn't matter.
  EXPECT_EQ(print_exp(fd->i.requires_clause), "x > 0 && x < 9");
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_And_e>(fd->i.requires_clause->r), nullptr);
  ASSERT_NE(fd->i.ensures_clause, nullptr);
  EXPECT_EQ(print_exp(fd->i.ensures_clause), "1");
  EXPECT_EQ(fd->i.checks_clause, nullptr);
  EXPECT_EQ(fd->i.throws_clause, nullptr);
  fd = last_function(parse_program("int g(int x) @throws(x) @checks(1) { return x; }"));
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(print_exp(fd->i.throws_clause), "x");
  EXPECT_EQ(print_exp(fd->i.checks_clause), "1");
  EXPECT_EQ(fd->i.requires_clause, nullptr);
  // Abstract declarators in type names.
  struct Case {
    const char *in;
    const char *printed;
  };
  const Case cases[] = {
      {"sizeof(int [3])", "sizeof(int [3])"},
      {"sizeof(int [3][4])", "sizeof(int [3][4])"},
      {"sizeof(char [] @zeroterm)", "sizeof(char []@zeroterm)"},
      {"(unsigned long)x", "(unsigned long)x"},
      {"sizeof($(int, char))", "sizeof($(int,char))"},
  };
  for (const Case &c : cases) EXPECT_EQ(print_exp(exp_of(c.in)), c.printed) << c.in;
}

// Runs in a child because the warnings are checked as printed text, with their line numbers.
TEST_F(ParseExps, TypeNameWarnings) {
  ChildResult r = parse_apart(
      "int a = sizeof(__attribute__((unused)) int);\n"
      "int b = sizeof(__attribute__((unused)) int *);\n"
      "int c = sizeof(const int);\n");
  // Warnings leave the status at 0. The text compared next is the whole of standard error, so it
  // also shows that no error was reported and that the warnings come in source order.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "***Warnings***\n"
            "x.omb:1: ignoring attributes in type\n"
            "x.omb:2: bad specifiers, ignoring\n"
            "x.omb:3: qualifier on type is ignored\n"
            "**************\n");
}

// ---------------------------------------------------------------------------
// Statements

TEST_F(ParseExps, BlocksScopeEachDeclarationOverTheRest) {
  std::string text = "void f() { int x; x = 1; }";
  stmt_t s = body_of(text);
  // A declaration statement has two parts: d is the declaration and s the rest of the block, its
  // scope. "int x; x = 1;" is therefore one Decl_s around the assignment and not a sequence of two
  // statements.
  auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_Exp_s>(d->s->r), nullptr);
  EXPECT_EQ(d->d->loc, offset_of(text, "int x"));
  // The skip after a block's last declaration lies at the declaration.
  text = "void f() { int x; }";
  s = body_of(text);
  d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Omb_Absyn_is<Omb_Absyn_Skip_s>(d->s->r));
  EXPECT_EQ(d->s->loc, offset_of(text, "int x"));
  // A label on a declaration labels it with the rest of the block; at the end, over a skip at location 0.
  text = "void f() { x++; done: int y; }";
  s = body_of(text);
  // Expected tree: Seq(x++, Label(done, Decl(int y, skip))). The label wraps the whole remainder,
  // so a jump to it enters before the declaration.
  auto *seq = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(s->r);
  ASSERT_NE(seq, nullptr);
  auto *lab = Omb_Absyn_dyn<Omb_Absyn_Label_s>(seq->s2->r);
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(S(*lab->label), "done");
  EXPECT_EQ(seq->s2->loc, offset_of(text, "done"));
  auto *inner = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(lab->s->r);
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(Omb_Absyn_is<Omb_Absyn_Skip_s>(inner->s->r));
  EXPECT_EQ(inner->s->loc, 0);
  lab = Omb_Absyn_dyn<Omb_Absyn_Label_s>(body_of("void f() { l: int y; y = 2; }")->r);
  ASSERT_NE(lab, nullptr);
  inner = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(lab->s->r);
  ASSERT_NE(inner, nullptr);
  // With statements after the labelled declaration the rest is y = 2, so the skip at location 0
  // stands in only when nothing follows.
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_Exp_s>(inner->s->r), nullptr);
  // A nested function is a declaration over the rest, or over a skip at location 0.
  d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(body_of("void f() { int g(int a) { return a; } }")->r);
  ASSERT_NE(d, nullptr);
  auto *fn = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->d->r);
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(name_of(fn->fd->name), "g");
  EXPECT_EQ(d->s->loc, 0);
  // Empty blocks and empty statements are skips.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Skip_s>(body_of("void f() { }")->r));
  // An empty block followed by an empty statement comes out as one skip, not as a sequence of two.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Skip_s>(body_of("void f() { {} ; }")->r));
  EXPECT_EQ(print_stmt(body_of("void f() { a; b; c; }")), "a; b; c;");
}

// Several of these forms are stored with parts that the source doesn't have, so the test checks
// what is filled in and at which location. Location 0 marks most of the filled-in parts.
TEST_F(ParseExps, LoopsSelectionAndJumps) {
  // A for loop with a declaration: the declaration is hoisted around the loop,
  // whose initial expression is the constant 0.
  stmt_t s = body_of("void f() { for (int i = 0; i < n; i++) g(i); }");
  auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r);
  ASSERT_NE(d, nullptr);
  // Expected tree: Decl(int i, For(0; i < n; i++)). The declaration encloses the loop, so i is in
  // scope in the condition, the increment and the body.
  auto *fo = Omb_Absyn_dyn<Omb_Absyn_For_s>(d->s->r);
  ASSERT_NE(fo, nullptr);
  EXPECT_EQ(print_exp(fo->init), "0");
  EXPECT_EQ(fo->init->loc, 0);
  EXPECT_EQ(print_exp(fo->cond), "i < n");
  EXPECT_EQ(print_exp(fo->incr), "i++");
  EXPECT_EQ(print_stmt(fo->body), "g(i);");
  // Absent for expressions are the constant 1.
  fo = Omb_Absyn_dyn<Omb_Absyn_For_s>(body_of("void f() { for (;;) break; }")->r);
  ASSERT_NE(fo, nullptr);
  // All three parts are real expressions and never null, so later code may read them unchecked.
  // The constant 1 as condition makes "for (;;)" loop until the break.
  for (exp_t e : {fo->init, fo->cond, fo->incr}) {
    EXPECT_EQ(print_exp(e), "1");
    EXPECT_EQ(e->loc, 0);
  }
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Break_s>(fo->body->r));
  // while and do bodies get the statement 1U; appended by their constructors.
  auto *w = Omb_Absyn_dyn<Omb_Absyn_While_s>(body_of("void f() { while (x) x--; }")->r);
  ASSERT_NE(w, nullptr);
  // The body becomes a sequence that ends in the added statement, so code that looks for the last
  // statement written in a loop body finds 1U there.
  EXPECT_EQ(print_stmt(w->body), "x--; 1U;");
  auto *dw = Omb_Absyn_dyn<Omb_Absyn_Do_s>(body_of("void f() { do x++; while (x < 3); }")->r);
  ASSERT_NE(dw, nullptr);
  EXPECT_EQ(print_exp(dw->cond), "x < 3");
  EXPECT_EQ(print_stmt(dw->body), "x++; 1U;");
  // if without else has a skip at location 0.
  std::string text = "void f() { if (a) b; }";
  auto *ite = Omb_Absyn_dyn<Omb_Absyn_IfThenElse_s>(body_of(text)->r);
  ASSERT_NE(ite, nullptr);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Skip_s>(ite->s2->r));
  EXPECT_EQ(ite->s2->loc, 0);
  ite = Omb_Absyn_dyn<Omb_Absyn_IfThenElse_s>(body_of("void f() { if (a) b; else if (c) d; else e; }")->r);
  ASSERT_NE(ite, nullptr);
  // There is no special node for "else if": the second test is an ordinary if in the else branch
  // of the first.
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_IfThenElse_s>(ite->s2->r), nullptr);
  // Jumps.
  text = "void f() { goto out; continue; return; return 4; fallthru; fallthru(); fallthru(1, 2); }";
  s = body_of(text);
  std::vector<stmt_t> ss;
  // The same walk over a sequence nested to the right as in OperatorNodesAndTheirLocations; here
  // the last statement is stored first and t is then set to null to end the loop.
  for (stmt_t t = s; t != nullptr;) {
    if (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(t->r)) {
      ss.push_back(q->s1);
      t = q->s2;
    } else {
      ss.push_back(t);
      t = nullptr;
    }
  }
  ASSERT_EQ(ss.size(), 7u);
  EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_Goto_s>(ss[0]->r)->label), "out");
  EXPECT_EQ(ss[0]->loc, offset_of(text, "goto"));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Continue_s>(ss[1]->r));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Return_s>(ss[2]->r)->e, nullptr);
  EXPECT_EQ(print_exp(Omb_Absyn_as<Omb_Absyn_Return_s>(ss[3]->r)->e), "4");
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Fallthru_s>(ss[4]->r)->es, nullptr);
  // "fallthru" with and without empty parentheses give the same null list, so the two can't be
  // told apart in the tree.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Fallthru_s>(ss[5]->r)->es, nullptr);
  auto *ft = Omb_Absyn_as<Omb_Absyn_Fallthru_s>(ss[6]->r);
  ASSERT_EQ(Omb_List_length(ft->es), 2);
  EXPECT_EQ(print_exp(ft->es->hd), "1");
  EXPECT_EQ(ft->target, nullptr);
}

// The body of a clause, its pattern and its guard each have a default when the source leaves them
// out: a fallthru, a wildcard for default, and a null where_clause.
TEST_F(ParseExps, SwitchAndCatchClauses) {
  std::string text = "void f() { switch x { case 1: case 2: y(); default: z(); } }";
  auto *sw = Omb_Absyn_dyn<Omb_Absyn_Switch_s>(body_of(text)->r);
  ASSERT_NE(sw, nullptr);
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_Var_e>(sw->e->r), nullptr);  // a bare name as scrutinee
  EXPECT_EQ(sw->e->loc, offset_of(text, "x {"));
  ASSERT_EQ(Omb_List_length(sw->scs), 3);
  switch_clause_t c1 = sw->scs->hd;
  // A switch clause thus has a body in any case. For "case 1:" it is a made-up Fallthru_s placed
  // at the colon after the label, as the source has no statement to point to.
  auto *ft = Omb_Absyn_dyn<Omb_Absyn_Fallthru_s>(c1->body->r);  // a clause without a body falls through
  ASSERT_NE(ft, nullptr);
  EXPECT_EQ(c1->body->loc, offset_of(text, ": case"));
  EXPECT_EQ(c1->loc, offset_of(text, "case 1"));
  EXPECT_EQ(c1->pat_vars, nullptr);
  EXPECT_EQ(c1->where_clause, nullptr);
  switch_clause_t def = sw->scs->tl->tl->hd;
  // default is no clause type of its own; code that handles clauses meets it as a pattern that
  // matches anything.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Wild_p>(def->pattern->r));
  EXPECT_EQ(def->pattern->loc, offset_of(text, "default"));
  EXPECT_EQ(def->loc, offset_of(text, "default"));
  // A tuple of scrutinees.
  text = "void f() { switch $(a, b) { case $(1, y): return; } }";
  sw = Omb_Absyn_dyn<Omb_Absyn_Switch_s>(body_of(text)->r);
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(print_exp(sw->e), "$(a,b)");
  EXPECT_EQ(sw->e->loc, offset_of(text, "$(a"));
  // Guards: && directly after a pattern starts the where clause, with or without a body.
  sw = Omb_Absyn_dyn<Omb_Absyn_Switch_s>(
      body_of("void f() { switch (x) { case y && y > 0: case 1 && 2: return; case (y && z): break; } }")->r);
  ASSERT_NE(sw, nullptr);
  // In "case y && y > 0:" the pattern ends at y and the rest is the guard. In "case 1 && 2:" the
  // guard is 2. Parentheses prevent the split: "(y && z)" is one expression pattern, and its guard
  // is null.
  ASSERT_EQ(Omb_List_length(sw->scs), 3);
  EXPECT_EQ(print_pat(sw->scs->hd->pattern), "y");
  EXPECT_EQ(print_exp(sw->scs->hd->where_clause), "y > 0");
  EXPECT_NE(Omb_Absyn_dyn<Omb_Absyn_Fallthru_s>(sw->scs->hd->body->r), nullptr);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Int_p>(sw->scs->tl->hd->pattern->r));
  EXPECT_EQ(print_exp(sw->scs->tl->hd->where_clause), "2");
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Exp_p>(sw->scs->tl->tl->hd->pattern->r));
  EXPECT_EQ(sw->scs->tl->tl->hd->where_clause, nullptr);
  // try and catch.
  auto *tc = Omb_Absyn_dyn<Omb_Absyn_TryCatch_s>(body_of("void f() { try g(); catch { case E: h(); } }")->r);
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(print_stmt(tc->body), "g();");
  ASSERT_EQ(Omb_List_length(tc->scs), 1);
  // E is a bare name here, and a catch clause uses the same pattern types as a switch clause does.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_UnknownId_p>(tc->scs->hd->pattern->r));
  EXPECT_EQ(tc->dec_tree, nullptr);
}

// ---------------------------------------------------------------------------
// Patterns

TEST_F(ParseExps, CaseLabelsBecomePatternsOrExpressionPatterns) {
  struct Case {
    const char *label;
    int tag;
    const char *printed;
  };
  // The parser decides between pattern and expression as it goes: "*p" is a reference pattern, yet
  // with "+ 1" behind it the whole label is an expression. The same holds for &&: after "1 | 2"
  // the label is already an expression, so "&& 3" belongs to it, while directly after a pattern it
  // would start a guard.
  const Case cases[] = {
      {"1 + 2", Omb_Absyn_Exp_p::tag_value, "1 + 2"},
      {"-1", Omb_Absyn_Exp_p::tag_value, "- 1"},
      {"'a'", Omb_Absyn_Char_p::tag_value, "'a'"},
      {"NULL", Omb_Absyn_Null_p::tag_value, "NULL"},
      {"7", Omb_Absyn_Int_p::tag_value, "7"},
      {"1.5", Omb_Absyn_Float_p::tag_value, "1.5"},
      {"x", Omb_Absyn_UnknownId_p::tag_value, "x"},
      {"_", Omb_Absyn_Wild_p::tag_value, "_"},
      {"&&x", Omb_Absyn_Pointer_p::tag_value, "&&x"},
      {"*p", Omb_Absyn_Reference_p::tag_value, "*p"},
      {"*p + 1", Omb_Absyn_Exp_p::tag_value, "*p + 1"},
      {"x as 3", Omb_Absyn_Var_p::tag_value, "x as 3"},
      {"*r as 4", Omb_Absyn_Reference_p::tag_value, "*r as 4"},
      {"$(a, _, ...)", Omb_Absyn_Aggr_p::tag_value, "$(a,_, ...)"},
      {"S{.f = x}", Omb_Absyn_Aggr_p::tag_value, "S{.f=x}"},
      {"{.f = x, ...}", Omb_Absyn_Aggr_p::tag_value, "{.f=x, ...}"},
      {"F(a, b)", Omb_Absyn_UnknownCall_p::tag_value, "F(a,b)"},
      {"F(a, ...)", Omb_Absyn_UnknownCall_p::tag_value, "F(a, ...)"},
      {"k<`k>", Omb_Absyn_TagInt_p::tag_value, "k<`k>"},
      {"(x && y)", Omb_Absyn_Exp_p::tag_value, "x && y"},
      {"1 | 2 && 3", Omb_Absyn_Exp_p::tag_value, "1 | 2 && 3"},
      {"(int)c", Omb_Absyn_Exp_p::tag_value, "(int)c"},
      {"sizeof(int)", Omb_Absyn_Exp_p::tag_value, "sizeof(int)"},
      {"sizeof x", Omb_Absyn_Exp_p::tag_value, "sizeof(x)"},
      {"offsetof(struct s, f)", Omb_Absyn_Exp_p::tag_value, "offsetof(struct s,f)"},
      {"F(a) + 1", Omb_Absyn_Exp_p::tag_value, "F(a) + 1"},
      {"&x + 1", Omb_Absyn_Exp_p::tag_value, "&x + 1"},
      {"x ? 1 : 2", Omb_Absyn_Exp_p::tag_value, "x ? 1 : 2"},
  };
  // Tag and text are both compared, since a pattern and an expression can print alike: "7" as an
  // expression pattern would pass the text check alone.
  for (const Case &c : cases) {
    switch_clause_t cl = clause_of(c.label);
    ASSERT_NE(cl, nullptr) << c.label;
    EXPECT_EQ(cl->pattern->r->tag, c.tag) << c.label;
    EXPECT_EQ(print_pat(cl->pattern), c.printed) << c.label;
    EXPECT_EQ(cl->pattern->topt, nullptr) << c.label;
  }
  // A qualified name.
  stmt_t q = body_of("namespace N { int y; } void f() { switch (x) { case N::y: break; } }");
  // The body comes from f, the only function at top level; the namespace is there just so that the
  // lexer knows N as one.
  auto *uid = Omb_Absyn_dyn<Omb_Absyn_UnknownId_p>(Omb_Absyn_as<Omb_Absyn_Switch_s>(q->r)->scs->hd->pattern->r);
  ASSERT_NE(uid, nullptr);
  EXPECT_EQ(name_of(uid->name), "y");
  EXPECT_EQ(uid->name->ns.tag, Omb_Absyn_Rel_n_tag);
  ASSERT_NE(uid->name->ns.path, nullptr);
  EXPECT_EQ(S(*uid->name->ns.path->hd), "N");
  // Pointer_p(Pointer_p(x)) for "&&", at the token.
  std::string text = "void f() { switch (x) { case &&x: break; } }";
  // One token makes two nested pointer patterns. There is no second place to put the inner one, so
  // both lie at the start of "&&x".
  stmt_t s = body_of(text);
  pat_t p = Omb_Absyn_as<Omb_Absyn_Switch_s>(s->r)->scs->hd->pattern;
  auto *outer = Omb_Absyn_as<Omb_Absyn_Pointer_p>(p->r);
  auto *inner = Omb_Absyn_dyn<Omb_Absyn_Pointer_p>(outer->p->r);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer->p->loc, offset_of(text, "&&x"));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_UnknownId_p>(inner->p->r));
}

// Looks into the records the table test above compares only by tag and text: declared variables,
// type variables with their kinds, and the lists of an aggregate.
TEST_F(ParseExps, PatternVariablesAndAggregates) {
  // x as p: a local variable of placeholder type void.
  auto *vp = Omb_Absyn_dyn<Omb_Absyn_Var_p>(clause_of("x as 3")->pattern->r);
  ASSERT_NE(vp, nullptr);
  EXPECT_EQ(name_of(vp->vd->name), "x");
  // The pattern declares x, so its name is already a local one, unlike a plain name in a label,
  // which stays an unknown identifier.
  EXPECT_EQ(vp->vd->name->ns.tag, Omb_Absyn_Loc_n_tag);
  // The pattern doesn't state the type of x, so void holds the place until the type is known.
  EXPECT_EQ(vp->vd->type, Omb_Absyn_void_type);
  EXPECT_EQ(vp->vd->initializer, nullptr);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Int_p>(vp->p->r));
  // *x: a reference over a wildcard at the name.
  std::string text = "void f() { switch (x) { case *q: break; } }";
  pat_t p = Omb_Absyn_as<Omb_Absyn_Switch_s>(body_of(text)->r)->scs->hd->pattern;
  auto *rp = Omb_Absyn_as<Omb_Absyn_Reference_p>(p->r);
  EXPECT_EQ(name_of(rp->vd->name), "q");
  EXPECT_EQ(rp->vd->type, Omb_Absyn_void_type);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Wild_p>(rp->p->r));
  EXPECT_EQ(rp->p->loc, offset_of(text, "q:"));
  // x<`i>: a tag pattern of an integer-kind variable; x<_> a fresh one.
  auto *tp = Omb_Absyn_dyn<Omb_Absyn_TagInt_p>(clause_of("k<`i>")->pattern->r);
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(S(*tp->tv->name), "`i");
  EXPECT_EQ(Omb_Kinds_force_kb(tp->tv->kind), Omb_Kinds_ik);
  EXPECT_EQ(flat(S(Omb_Absynpp_typ2string(tp->vd->type))), "tag_t<`i>");
  tp = Omb_Absyn_dyn<Omb_Absyn_TagInt_p>(clause_of("k<_>")->pattern->r);
  ASSERT_NE(tp, nullptr);
  // Searching backwards from position 0 can match at position 0 alone, so this tests the first
  // character. The source can't write such a name for a type variable, as the written ones begin
  // with a backquote.
  EXPECT_EQ(S(*tp->tv->name).rfind('#', 0), 0u) << S(*tp->tv->name);
  EXPECT_EQ(Omb_Kinds_force_kb(tp->tv->kind), Omb_Kinds_ik);
  // alias <`r> t x: an effect-kind variable and x of the written type.
  fndecl_t fd = last_function(parse_program("void f(int *p) { let alias <`r> int *x = p; }"));
  ASSERT_NE(fd, nullptr);
  auto *let = Omb_Absyn_as<Omb_Absyn_Let_d>(Omb_Absyn_as<Omb_Absyn_Decl_s>(fd->body->r)->d->r);
  auto *ap = Omb_Absyn_dyn<Omb_Absyn_AliasVar_p>(let->p->r);
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(S(*ap->tv->name), "`r");
  EXPECT_EQ(ap->tv->identity, -1);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Eq_kb>(ap->tv->kind)->k, Omb_Kinds_ek);
  // The variable has its written type here, not the void that the other binding patterns get.
  EXPECT_EQ(name_of(ap->vd->name), "x");
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_PointerType>(ap->vd->type));
  // Aggregate patterns: the named form carries an unknown struct type and its existential variables.
  auto *ag = Omb_Absyn_dyn<Omb_Absyn_Aggr_p>(clause_of("S{<`e, `f> .a = x, b: y, ...}")->pattern->r);
  ASSERT_NE(ag, nullptr);
  EXPECT_FALSE(ag->is_tuple);
  EXPECT_TRUE(ag->dots);
  ASSERT_NE(ag->aggr_type, nullptr);
  auto *con = Omb_Absyn_as<Omb_Absyn_AggrCon>(Omb_Absyn_as<Omb_Absyn_AppType>(ag->aggr_type)->con);
  EXPECT_EQ(con->info.tag, Omb_Absyn_UnknownAggr_tag);
  // The pattern is written without a keyword, so struct is what the parser assumes, and the tagged
  // flag is left unset.
  EXPECT_EQ(con->info.UnknownAggr.kind, Omb_Absyn_StructA);
  EXPECT_EQ(name_of(con->info.UnknownAggr.name), "S");
  EXPECT_EQ(con->info.UnknownAggr.tagged, nullptr);
  ASSERT_EQ(Omb_List_length(ag->exist_tvars), 2);
  EXPECT_EQ(S(*ag->exist_tvars->hd->name), "`e");
  // The dots set a flag and add no entry, hence two. A wildcard does count as an entry, as the
  // tuple pattern below shows.
  ASSERT_EQ(Omb_List_length(ag->dlps), 2);
  EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(ag->dlps->hd->f0->hd)->name), "a");
  EXPECT_EQ(S(*Omb_Absyn_as<Omb_Absyn_FieldName>(ag->dlps->tl->hd->f0->hd)->name), "b");
  ag = Omb_Absyn_dyn<Omb_Absyn_Aggr_p>(clause_of("$(a, _, ...)")->pattern->r);
  ASSERT_NE(ag, nullptr);
  EXPECT_TRUE(ag->is_tuple);
  EXPECT_TRUE(ag->dots);
  EXPECT_EQ(ag->aggr_type, nullptr);
  ASSERT_EQ(Omb_List_length(ag->dlps), 2);
  EXPECT_EQ(ag->dlps->hd->f0, nullptr);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Wild_p>(ag->dlps->tl->hd->f1->r));
  auto *uc = Omb_Absyn_dyn<Omb_Absyn_UnknownCall_p>(clause_of("F(a, b, c)")->pattern->r);
  ASSERT_NE(uc, nullptr);
  EXPECT_FALSE(uc->dots);
  ASSERT_EQ(Omb_List_length(uc->ps), 3);
  EXPECT_EQ(print_pat(uc->ps->hd), "a");
  EXPECT_EQ(print_pat(uc->ps->tl->tl->hd), "c");
  uc = Omb_Absyn_dyn<Omb_Absyn_UnknownCall_p>(clause_of("F(...)")->pattern->r);
  ASSERT_NE(uc, nullptr);
  EXPECT_TRUE(uc->dots);
  // "F(...)" differs from an empty call "F()" through the dots flag; the pattern list is null
  // here.
  EXPECT_EQ(uc->ps, nullptr);
}

// A label starts out as a pattern and is converted when an operator follows it. The "+ 1" in the
// rows forces this conversion, so each row checks one kind of pattern on its way back.
TEST_F(ParseExps, PatternsTurnedBackIntoExpressions) {
  // Each pattern that has an expression form, converted at its own location.
  struct Case {
    const char *label;
    const char *expression;
  };
  const Case cases[] = {
      {"F(a, b) + 1", "F(a,b) + 1"}, {"*p + 1", "*p + 1"},     {"&x + 1", "&x + 1"}, {"'c' + 1", "'c' + 1"},
      {"1.5 + 1", "1.5 + 1"},        {"NULL + 1", "NULL + 1"}, {"x + 1", "x + 1"},   {"(x) + 1", "x + 1"},
  };
  for (const Case &c : cases) {
    auto *ep = Omb_Absyn_dyn<Omb_Absyn_Exp_p>(clause_of(c.label)->pattern->r);
    ASSERT_NE(ep, nullptr) << c.label;
    EXPECT_EQ(print_exp(ep->e), c.expression) << c.label;
  }
  std::string text = "void f() { switch (x) { case F(a) * 2: break; } }";
  pat_t p = Omb_Absyn_as<Omb_Absyn_Switch_s>(body_of(text)->r)->scs->hd->pattern;
  exp_t e = Omb_Absyn_as<Omb_Absyn_Exp_p>(p->r)->e;
  // Arguments of a Primop_e are a list in source order, so the head is the left operand, the
  // converted call.
  exp_t left = Omb_Absyn_as<Omb_Absyn_Primop_e>(e->r)->es->hd;
  auto *call = Omb_Absyn_dyn<Omb_Absyn_FnCall_e>(left->r);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(left->loc, offset_of(text, "F(a)"));
  // The name and the call begin at the same character, offset 12 + 29 = 41. The product and the
  // pattern around it start there too, so four nodes share one location.
  EXPECT_EQ(call->f->loc, left->loc);
  EXPECT_EQ(e->loc, left->loc);
  EXPECT_EQ(p->loc, e->loc);
}

TEST_F(ParseExps, PatternDiagnostics) {
  ChildResult r = parse_apart(
      "int f(int x) {\n"
      "  switch (x) {\n"
      "  case y is 3: return 1;\n"
      "  case *z is 4: return 2;\n"
      "  case F(a, ...) + 1: return 3;\n"
      "  case 12345678901LL: return 4;\n"
      "  case L'w': return 5;\n"
      "  case _ + 1: return 6;\n"
      "  case x as 5 + 1: return 7;\n"
      "  }\n"
      "  let aliased <`r> int *q = &x;\n"
      "  return 0;\n"
      "}\n");
  // Eight errors and still 0: none of these mistakes aborts the parse.
  EXPECT_EQ(r.status, 0);
  // The first error of a run starts on a fresh line.
  EXPECT_EQ(r.err,
            "\n"
            "x.omb:3: expecting `as'\n"
            "x.omb:4: expecting `as'\n"
            "x.omb:5: cannot mix patterns and expressions in case\n"
            "x.omb:6: long long's in patterns not yet implemented\n"
            "x.omb:7: bad constant in case\n"
            "x.omb:8: cannot mix patterns and expressions in case\n"
            "x.omb:9: cannot mix patterns and expressions in case\n"
            "x.omb:11: expecting `alias'\n");
  // The wrong word still builds the pattern as if it were right; a pattern
  // without an expression form becomes NULL.
  EXPECT_NE(r.out.find("case y as 3:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("case *z as 4:"), std::string::npos) << r.out;
  // Comes from the label "_ + 1": a wildcard has no expression form, so NULL takes its place and
  // the addition can still be built.
  EXPECT_NE(r.out.find("case NULL + 1:"), std::string::npos) << r.out;
  // The source has the word "aliased"; the printed declaration has the right one, since the tree
  // holds the pattern and not the word.
  EXPECT_NE(r.out.find("let alias <`r> int"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------
// Constraint files

// Parses a constraint file in this process. The lexer counts lines only
// below a line marker, so the file starts with one.
list_t<Omb_Core_pair<type_t, list_t<constraint_t>> *> constraints_of(const std::string &text) {
  // Stays in this process on purpose: the variables are kept by name from one parse to the next,
  // and the test relies on calling this twice and meeting the same ones again.
  std::string path = temp_dir() + "/c.cnst";
  write_file(path, "# 1 \"c.cnst\"\n" + text);
  string_t name = Omb_strdup(Omb_cstring(path.c_str()));
  Omb_Warn_reset(name);
  Omb_Lex_lex_init(1);
  file_t f = Omb_fopen(name, Omb_lit("r"));
  auto g = Omb_Parse_parse_constraint_file(f);
  Omb_fclose(f);
  // One pair per entry of the file: the constraint variable in f0 and the list of its constraints
  // in f1.
  return g;
}

// The first entry uses the constraint forms in turn, some of them nested; the second has an empty
// list and the third a single constraint.
TEST_F(ParseExps, ConstraintFilesReadEntriesInOrder) {
  auto g = constraints_of(
      "`x_PTRBND_one \"a.omb:1\" , \"true\" ( \"p1\" = ( `x_PTRBND_one , \"@fat\" ) ;"
      " \"p2\" ! ( \"p3\" < ( `x_PTRBND_two , \"@thin @numelts{valueof_t(1U)}\" ) ) ;"
      " \"p4\" ^ ( = , `x_PTRBND_one , `x_PTRBND_two ) ;"
      " \"p5\" + ( ! , \"p6\" ? ( `x_PTRBND_one , `x_PTRBND_two ) , \"p7\" = ( `x_PTRBND_one , `x_PTRBND_one ) ) ;"
      " \"p8\" > ( \"p9\" = ( `x_PTRBND_one , \"@fat\" ) , \"p10\" ^ ( < , `x_PTRBND_two , \"@fat\" ) ) )\n"
      "`x_PTRBND_two \"b.omb:2\" , \"True\" ( )\n"
      "`x_PTRBND_three \"c.omb:3\" , \"1\" ( \"q\" = ( `x_PTRBND_three , `x_PTRBND_three ) )\n");
  ASSERT_EQ(Omb_List_length(g), 3);
  type_t one = g->hd->f0, two = g->tl->hd->f0, three = g->tl->tl->hd->f0;
  // Five constraints at the outer level: p1, p2, p4, p5 and p8. The others, such as p3 within p2,
  // are parts of one of these and don't count here.
  EXPECT_EQ(Omb_List_length(g->hd->f1), 5);
  // Empty parentheses give a null list, though the entry itself remains.
  EXPECT_EQ(g->tl->hd->f1, nullptr);
  EXPECT_EQ(Omb_List_length(g->tl->tl->hd->f1), 1);
  auto *c1 = Omb_Absyn_as<Omb_Absyn_Cvar>(one);
  EXPECT_STREQ(c1->pos, "a.omb:1");
  EXPECT_TRUE(c1->origfat);
  // The name is kept without the backquote and the "x_PTRBND_" in front of it. STREQ compares the
  // characters, as these fields are plain C strings.
  EXPECT_STREQ(c1->name, "one");
  auto *c2 = Omb_Absyn_as<Omb_Absyn_Cvar>(two);
  EXPECT_STREQ(c2->pos, "b.omb:2");
  EXPECT_FALSE(c2->origfat) << "only the exact text true marks a fat origin";
  EXPECT_FALSE(Omb_Absyn_as<Omb_Absyn_Cvar>(three)->origfat);
  // One name, one variable, for the whole run.
  EXPECT_EQ(Omb_Parse_typevar2cvar(Omb_lit("`x_PTRBND_one")), one);
  auto again = constraints_of("`x_PTRBND_two \"z:9\" , \"true\" ( )");
  ASSERT_EQ(Omb_List_length(again), 1);
  // An address comparison: the second file must get the object made for the first. That is why c2,
  // taken before this parse, shows the new origin and position below.
  EXPECT_EQ(again->hd->f0, two);
  EXPECT_TRUE(c2->origfat) << "a later entry overwrites the origin";
  EXPECT_STREQ(c2->pos, "z:9");
  // An empty file is an empty program: no constraints.
  EXPECT_EQ(constraints_of(""), nullptr);
}

// The forms accept certain operators inside their parentheses: in the test above "+" is followed
// by "!" and "^" by "=" or "<". Here the two are crossed, "+" with "=" and "^" with "!", which
// ends the parse.
TEST_F(ParseExps, ConstraintOperatorsOutsideTheirFormAbortTheParse) {
  for (const char *text : {"`x_PTRBND_a \"p\" , \"f\" ( \"q\" + ( = , \"r\" = ( `x_PTRBND_a , `x_PTRBND_a ) , "
                           "\"s\" = ( `x_PTRBND_a , `x_PTRBND_a ) ) )",
                           "`x_PTRBND_a \"p\" , \"f\" ( \"q\" ^ ( ! , `x_PTRBND_a , `x_PTRBND_a ) )"}) {
    std::string path = temp_dir() + "/c.cnst";
    write_file(path, std::string("# 1 \"c.cnst\"\n") + text);
    // A child is needed here because the message is read from standard error. The 3 it returns
    // proves that the exit exception was raised, as a normal end would give 0.
    ChildResult r = run_in_child([&] {
      string_t name = Omb_strdup(Omb_cstring(path.c_str()));
      Omb_Warn_reset(name);
      Omb_Lex_lex_init(1);
      file_t f = Omb_fopen(name, Omb_lit("r"));
      try {
        Omb_Parse_parse_constraint_file(f);
      } catch (const Omb_Parse_Exit &) {
        return 3;
      }
      return 0;
    });
    EXPECT_EQ(r.status, 3) << text;
    EXPECT_NE(r.err.find("Unexpected operator for composite constraint"), std::string::npos) << r.err;
  }
  // The constructors themselves, for the operators the scanner never produces.
  constraint_t c = &Omb_SolverIf_Ignore_constraint_val;
  // The result must be the operand itself, compared by address, so combining the shared Ignore
  // value with itself makes no new record.
  EXPECT_EQ(Omb_Parse_composite_constraint(Omb_Parse_A_op, c, c), c);
  EXPECT_EQ(Omb_Parse_composite_constraint(Omb_Parse_V_op, c, c), c);
}

// ---------------------------------------------------------------------------
// Parse errors: messages with file and line, and recovery at the next declaration

TEST_F(ParseExps, SyntaxErrorsAreReportedAtTheirLineAndParsingGoesOn) {
  ChildResult r = parse_apart(
      "int first(int x) {\n"
      "  return x + ;\n"
      "}\n"
      "int second(int x) { return x; }\n"
      "int third() { return malloc 4; }\n"
      "int fourth() { return calloc(3, 4); }\n"
      "int fifth(int y) { return f@< >(y); }\n"
      "int sixth(int y) { switch (y) { case x < 1: return 0; } }\n"
      "int seventh() { return g(1, ); }\n"
      "int eighth() { return (1 + 2; }\n"
      "int ninth() { return rnew(r) ; }\n"
      "int tenth() { return 1; }\n");
  // A syntax error is reported and skipped over; it doesn't raise the exit exception, so the
  // status stays 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "\n"
            "x.omb:2: missing EXPRESSION or extra operator  (found ';' instead)\n"
            "x.omb:5: expecting '(' EXPRESSION ')  (found INTEGER_CONSTANT instead)\n"
            "x.omb:6: expecting 'sizeof(' TYPE ')'  (found INTEGER_CONSTANT instead)\n"
            "x.omb:7: extra space not allowed in empty instantiation  (found '>' instead)\n"
            "x.omb:7: type has not been declared  (found ';' instead)\n"
            "x.omb:8: expecting TYPE_VARIABLE or '_'  (found INTEGER_CONSTANT instead)\n"
            "x.omb:9: extra ',' or missing argument  (found ')' instead)\n"
            "x.omb:10: missing ')'  (found ';' instead)\n"
            "x.omb:11: expecting INITIALIZER or EXPRESSION  (found ';' instead)\n");
  // The broken functions are dropped whole; the good ones stay.
  EXPECT_EQ(r.out, "int second(int x){ return x; }\nint tenth(){ return 1; }\n");
}

TEST_F(ParseExps, ErrorsInsideStatementsAndAtEndOfInput) {
  // Each text is parsed in a child of its own, so its first error is also the first of the run and
  // the expected text has to hold one message in full.
  struct Case {
    const char *text;
    const char *err;
  };
  const Case cases[] = {
      {"void f() { x = (1 + 2; }\nint ok;\n", "x.omb:1: missing ')'  (found ';' instead)\n"},
      {"void f() { x = a ? b; }\n", "x.omb:1: missing ':' EXPRESSION  (found ';' instead)\n"},
      {"void f() { x = s.; }\n", "x.omb:1: expecting IDENTIFIER  (found ';' instead)\n"},
      {"void f() { x = numelts 3; }\n", "x.omb:1: expecting '(' EXPRESSION ')'  (found INTEGER_CONSTANT instead)\n"},
      // At end of input the found text is end-of-file, on the line after the last one.
      {"void f() {\n  g();\n", "x.omb:3: parse error, expecting `'}'' (found end-of-file instead)\n"},
      // Just after a function body's brace every error reads "missing '}'".
      {"void f() {\n", "x.omb:2: missing '}'  (found end-of-file instead)\n"},
      {"void f() { ] }\n", "x.omb:1: missing '}'  (found ']' instead)\n"},
  };
  for (const Case &c : cases) {
    ChildResult r = parse_apart(c.text);
    // Fatal, because the next two checks read the first character and the text after it.
    ASSERT_FALSE(r.err.empty()) << c.text;
    EXPECT_EQ(r.err[0], '\n') << "the first error starts on a fresh line";
    // Compares all that follows the leading line break, so a second message caused by the recovery
    // would fail the case as well.
    EXPECT_EQ(r.err.substr(1), c.err) << c.text;
  }
}

}  // namespace
