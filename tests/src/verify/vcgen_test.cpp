// Tests of the condition generator on small checked programs: the checks it proves and cannot prove, clauses, summaries, in-code assertions, loops, handlers, swaps, casts, fat pointers and comprehensions.
#include <deque>
#include <regex>

#include "flags.h"
#include "vcgen_parts.h"
#include "vcgen_support.h"

namespace {

// Sets one of the generator's limits for one test and puts it back however
// the test ends.
using Cap = Scoped_setting<int>;

using namespace vcgen_test;

// Logic variables are numbered by a process-wide counter; their names are what matter.
std::string unnumber(const std::string &s) {
  return std::regex_replace(s, std::regex("(_#?[A-Za-z_]*?)[0-9]+"), "$1#");
}

struct Case {
  const char *src;
  const char *fn;
  const char *want;  // the verdicts on the function's accesses
};

void expect_verdicts(const Case *begin, const Case *end) {
  for (const Case *c = begin; c != end; ++c) {
    Outcome o = verdicts_of(c->src, c->fn);
    EXPECT_EQ(o.out, c->want) << c->src;
    EXPECT_EQ(o.err, "") << c->src;
  }
}

// ---------------------------------------------------------------------------
// Checks proved and not proved

TEST(VcgenChecks, WhatTheStateBeforeAnAccessProves) {
  const Case cases[] = {
      // The loop test bounds the index; a fat pointer's null check is not proved by its count.
      {"int sum(int ?a) {\n"
       "  int s = 0;\n"
       "  for (unsigned i = 0; i < numelts(a); i++) s += a[i];\n"
       "  return s;\n"
       "}\n",
       "sum", "a:B-"},
      {"int get(int ?a, unsigned i) { return a[i]; }\n", "get", "a:--"},
      {"int get(int *@notnull @fat a) { if (numelts(a) > 2) return a[1]; return 0; }\n", "get", "a:B-"},
      {"int get(int *@notnull @fat a) { if (numelts(a) > 2) return a[3]; return 0; }\n", "get", "a:--"},
      // A thin pointer's bound comes from its type.
      {"int four(int *@numelts(4) @notnull p, unsigned i) { if (i < 4) return p[i]; return 0; }\n", "four", "p:BN"},
      {"int four(int *@numelts(4) @notnull p, unsigned i) { return p[i]; }\n", "four", "p:-N"},
      {"int nul(int *p) { return *p; }\n", "nul", "p:B-"},
      {"int nul(int *p) { if (p) return *p; return 0; }\n", "nul", "p:BN"},
      {"int nul(int *p) { if (p == 0) return 0; return *p; }\n", "nul", "p:BN"},
      // A local array is its own address: never null, its size known.
      {"int arr(unsigned i) { int a[10]; a[3] = 1; if (i < 10) return a[3] + a[i]; return *a + a[i]; }\n", "arr",
       "a:BN a:BN a:BN a:BN a:-N"},
      // Allocation: the count of the new array bounds the index.
      {"int m() { int *@notnull p = new 5; return *p; }\n", "m", "p:BN"},
      // The size of a malloc counts bytes: n * sizeof(int) allocates n ints.
      {"int m(unsigned n, unsigned i) { int ?p = malloc(n * sizeof(int)); if (i < n) return p[i]; return p[i]; }\n",
       "m", "p:BN p:-N"},
      {"int m(unsigned n, unsigned i) { int ?p = malloc(sizeof(int) * n); if (i < n * sizeof(int)) return p[i]; return "
       "0; }\n",
       "m", "p:-N"},
      {"int m() { int *@notnull p = malloc(sizeof(int)); return *p; }\n", "m", "p:BN"},
      {"int m(unsigned n, unsigned i) { char *@fat @nozeroterm p = malloc(n); if (i < n) return p[i]; return 0; }\n",
       "m", "p:BN"},
      {"int m(unsigned n, unsigned i) { int ?p = calloc(n, sizeof(int)); if (i < n) return p[i]; return 0; }\n", "m",
       "p:BN"},
      // A checked thin access leaves both checks holding after it.
      {"int t(int *@numelts(4) @notnull p, unsigned i) { int x = p[i]; return x + p[i]; }\n", "t", "p:-N p:BN"},
      // A call forgets the memory but not the parameters.
      {"int f(int);\nint g(int *@notnull @fat a, unsigned i) { if (i < numelts(a)) { f(1); return a[i]; } return 0; "
       "}\n",
       "g", "a:B-"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

TEST(VcgenChecks, UpdatesOfAMemberOfALocalStructReadTheMember) {
  const Case cases[] = {
      {"struct P { unsigned f; unsigned g; };\n"
       "int g(int *@notnull @fat a) { struct P s; s.f = 0; s.g = 7; s.f += 1; if (numelts(a) > 1) return a[s.f]; "
       "return 0; }\n",
       "g", "a:B-"},
      {"struct P { unsigned f; unsigned g; };\n"
       "int g(int *@notnull @fat a) { struct P s; s.f = 0; s.g = 7; s.f++; if (numelts(a) > 1) return a[s.f]; return "
       "0; }\n",
       "g", "a:B-"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

TEST(VcgenChecks, AnUnrecordedExpressionKeepsBothChecks) {
  Outcome o = run("int f(int *p) { return 0; }\n", [](const Program &p) {
    fndecl_t fd = function(p, "f");
    exp_checks_table_t *cell = generate(p, fd);
    exp_t e = Omb_Absyn_uint_exp(0, 0);
    exp_checks_t c = Omb_Vcgen_exp2ctxt_checks(cell, e);
    return std::string(c->bounds == &Omb_AssnDef_false_assn && c->null == &Omb_AssnDef_false_assn ? "default" : "?") +
           " " + verdict(cell, e);
  });
  EXPECT_EQ(o.out, "default --");
}

TEST(VcgenChecks, AFunctionJumpAnalysisDidNotCoverHasNoEnvironment) {
  Outcome o = run("int f(int x) { return x; }\n", [](const Program &p) {
    Program other{p.ds, Omb_JumpAnalysis_jump_analysis(nullptr)};
    try {
      generate(other, function(p, "f"));
    } catch (const Omb_Core_Not_found &) {
      return std::string("Not_found");
    }
    return std::string("no exception");
  });
  EXPECT_EQ(o.out, "Not_found");
}

// ---------------------------------------------------------------------------
// Clauses and summaries

TEST(VcgenClauses, EnsuresProvedFromRequiresAndRefutedWithout) {
  Outcome ok = verdicts_of("int pos(int x) @requires(x > 0) @ensures(return_value > 0) { return x; }\n", "pos");
  EXPECT_EQ(ok.err, "");
  Outcome bad = verdicts_of("int pos(int x) @ensures(return_value > 0) { return x; }\n", "pos");
  EXPECT_EQ(unnumber(bad.err),
            "\n@0: cannot prove the @ensures clause\n\t0x0 S< _x#\nfrom\n\t"
            "{x == _x# && return_value == _x# && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\ntrue\n");
  // Falling off the end returns an arbitrary value.
  Outcome end =
      verdicts_of("int pos(int x) @requires(x > 0) @ensures(return_value > 0) { if (x > 1) return x; }\n", "pos");
  EXPECT_NE(end.err.find("cannot prove the @ensures clause"), std::string::npos) << end.err;
}

TEST(VcgenClauses, AParameterWhoseAddressIsTakenStartsInMemoryWithItsValue) {
  Outcome o = verdicts_of(
      "int f(int x) @requires(x > 0) @ensures(return_value > 0) { int *@notnull p = &x; return x; }\n", "f");
  EXPECT_EQ(o.err, "");
  Outcome changed = verdicts_of(
      "int f(int x) @requires(x > 0) @ensures(return_value > 0) { int *@notnull p = &x; *p = 0; return x; }\n", "f");
  EXPECT_NE(changed.err.find("cannot prove the @ensures clause"), std::string::npos) << changed.err;
}

TEST(VcgenClauses, ACallMustSatisfyItsCalleesRequires) {
  const char *src =
      "int p(int x) @requires(x > 0) { return x; }\nint c(int y) { if (y > 2) return p(y); return p(y); }\n";
  Outcome o = verdicts_of(src, "c");
  EXPECT_EQ(unnumber(o.err),
            "\n@2: current assertion:\n{y == _y# && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\n_y# S<= 0x2\n"
            "does not satisfy the pre-condition of the function:\n0x0 S< _y#\n\n")
      << "only the second call, where y is at most 2, is reported";
}

TEST(VcgenClauses, EnsuresOfTheCalleeAndSummariesAreAssumedAtCalls) {
  const char *ens =
      "int inc(int x) @ensures(return_value == x + 1) { return x + 1; }\n"
      "int use(int *@notnull @fat a) { unsigned k = inc(0); if (numelts(a) > 1) return a[k]; return 0; }\n";
  EXPECT_EQ(verdicts_of(ens, "use").out, "a:B-") << "the callee's @ensures clause";
  const char *plain =
      "int inc(int x) { return x + 1; }\n"
      "int use(int *@notnull @fat a) { unsigned k = inc(0); if (numelts(a) > 1) return a[k]; return 0; }\n";
  EXPECT_EQ(verdicts_of(plain, "use").out, "a:--") << "no summary yet";
  EXPECT_EQ(verdicts_of(plain, "use", {"inc"}).out, "a:B-") << "the summary says the result is the argument plus one";
  // A summary is used only at calls with as many arguments as it has parameters.
  const char *other =
      "int inc(int x) { return x + 1; }\n"
      "int inc2(int x, int y) { return inc(x); }\n"
      "int use(int *@notnull @fat a) { unsigned k = inc2(0, 0); if (numelts(a) > 1) return a[k]; return 0; }\n";
  EXPECT_EQ(verdicts_of(other, "use", {"inc", "inc2"}).out, "a:B-");
}

TEST(VcgenClauses, SummariesWithTooManyLogicVariablesAreWidened) {
  const char *src =
      "int pick(int c) { if (c) return 1; return 2; }\n"
      "int use(int *@notnull @fat a, int c) { unsigned k = pick(c); if (numelts(a) > 2) return a[k]; return 0; }\n";
  EXPECT_EQ(verdicts_of(src, "use", {"pick"}).out, "a:B-") << "the summary keeps both returns";
  Cap cap(Omb_Flags_max_vc_summary, 0);
  EXPECT_EQ(verdicts_of(src, "use", {"pick"}).out, "a:--") << "the widened summary keeps no disjunction";
}

// Widening keeps every fact of a conjunction: a summary that still has too
// many logic variables says nothing, as if the callee had none, so that a
// chain of callers does not carry the facts of every callee below it. The
// summary of inc2 holds inc's, instantiated at its call.
TEST(VcgenClauses, ASummaryStillTooLargeWhenWidenedSaysNothing) {
  const char *src =
      "int inc(int x) { return x + 1; }\n"
      "int inc2(int x) { return inc(x) + 1; }\n"
      "int use(int *@notnull @fat a) { unsigned k = inc2(0); if (numelts(a) > 2) return a[k]; return 0; }\n";
  EXPECT_EQ(verdicts_of(src, "use", {"inc", "inc2"}).out, "a:B-");
  Cap cap(Omb_Flags_max_vc_summary, 0);
  EXPECT_EQ(verdicts_of(src, "use", {"inc", "inc2"}).out, "a:--") << "inc2's summary has inc's result in it";
}

TEST(VcgenClauses, AClauseCompilesToTheStateInWhichItHolds) {
  Outcome o = run("int f(int x, int y) @requires(x > 0 && y < x) { return x; }\n", [](const Program &p) {
    exp_t clause = function(p, "f")->i.requires_clause;
    assnmap_t am = Omb_Vcgen_clause2assn(clause);
    return S(Omb_AssnDef_assn2string(am.assn));
  });
  EXPECT_EQ(unnumber(o.out), "0x0 S< _x# && _y# S< _x#");
}

// A call of a function that does not escape leaves the caller's state, closed
// over the memory and the arguments; an argument that is no logic variable
// gets a parameter of its own, tied to it by an equality.
TEST(VcgenClauses, ACallSiteLeavesItsStateAsThePreconditionOfItsCallee) {
  Outcome o =
      run("int p(int x) { return x; }\nint c(int y) { if (y > 2) return p(y + 1); return 0; }\n", [](const Program &p) {
        auto *cell = Omb_new<exp_checks_table_t>(Omb_Hashtable_create<exp_t, exp_checks_t>(
            33, [](exp_t a, exp_t b) { return Omb_Core_ptrcmp(a, b); }, [](exp_t e) { return Omb_Vcgen_hash_ptr(e); }));
        precond_table_t pre =
            Omb_Hashtable_create<qvar_t, list_t<call_site_t>>(313, Omb_Absyn_qvar_cmp, Omb_Absyn_hash_qvar);
        Omb_Vcgen_vcgen_fundecl(0, p.tables, function(p, "c"), cell, pre);
        list_t<call_site_t> *sites = Omb_Hashtable_lookup_opt(pre, function(p, "p")->name);
        if (sites == nullptr) return std::string("no call site of p");
        std::string out = std::to_string(Omb_List_length(*sites)) + ": ";
        existassnfn_t f = Omb_Vcgen_call_site_precond((*sites)->hd);
        return out + S(Omb_AssnDef_assnfn2string(f->fn));
      });
  EXPECT_EQ(unnumber(o.out), "1: /\\ _#Mem# .\n/\\ _X# .\n0x2 S< _y# && _X#==(_y#+0x1)");
}

// ---------------------------------------------------------------------------
// In-code assertions

TEST(VcgenAsserts, StaticAssertionsAreReportedAndAssumed) {
  Outcome ok = verdicts_of("int s(int x) { x = 1; @assert(x == 1); @assert_false(x == 3); return x; }\n", "s");
  EXPECT_EQ(ok.err, "");
  Outcome bad =
      verdicts_of("int s(int *@notnull @fat a, int x) {\n  x = 1;\n  @assert(x == 2);\n  return a[0];\n}\n", "s");
  EXPECT_EQ(
      unnumber(bad.err),
      "\n@3: cannot prove @assert(false)\nfrom\n {a == _a# && x == 0x1 && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\n"
      "true\n");
  EXPECT_EQ(bad.out, "a:BN") << "the unproved @assert is assumed afterwards: the path after it is impossible";
  Outcome proved = verdicts_of("int s(int x) {\n  x = 1;\n  @assert_false(x == 1);\n  return x;\n}\n", "s");
  EXPECT_EQ(unnumber(proved.err),
            "\n@3: proved @assert_false({x == 0x1 && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\ntrue)\n"
            "from\n {x == 0x1 && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\ntrue\n");
}

TEST(VcgenAsserts, ARunTimeAssertLosesItsTestWhenProvedAndPure) {
  Outcome o =
      run("int f(int);\n"
          "int r(int x) {\n"
          "  if (x > 0) { assert(x > 0); assert(f(x) || x > 0); }\n"
          "  assert(x > 5);\n"
          "  return x;\n"
          "}\n",
          [](const Program &p) {
            Omb_Flags_warn_assert = 1;
            fndecl_t fd = function(p, "r");
            generate(p, fd);
            std::string flags;
            Omb_Absyn_visit_stmt(
                [](void *env, exp_t e) {
                  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Assert_e>(e->r))
                    *static_cast<std::string *>(env) += a->second_flag ? "1" : "0";
                  return true;
                },
                [](void *, stmt_t) { return true; }, &flags, fd->body);
            return flags;
          });
  EXPECT_EQ(o.out, "011") << "proved, proved but impure, unproved";
  EXPECT_EQ(o.err, "***Warnings***\n@4: assert(x > 5) might fail at run-time\n**************\n");
}

TEST(VcgenAsserts, PragmasPrintTheStateOrChooseHowPathsJoin) {
  Outcome o = verdicts_of(
      "int p(int *@notnull @fat a, int c, int x) {\n"
      "  x = 3;\n"
      "  __ombrane_pragma__(print_assn);\n"
      "  __ombrane_pragma__(no_such_thing);\n"
      "  unsigned i; if (c) i = 1; else i = 2;\n"
      "  __ombrane_pragma__(one_path);\n"
      "  unsigned j; if (c) j = 1; else j = 2;\n"
      "  if (numelts(a) > 2) return a[i] + a[j];\n"
      "  return 0;\n"
      "}\n",
      "p");
  EXPECT_EQ(unnumber(o.err),
            "@3: {a == _a# && c == _c# && x == 0x3 && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\ntrue\n");
  EXPECT_EQ(o.out, "a:-- a:-N")
      << "after one_path the join of j's branches widens the whole state, i's disjunction too";
}

// ---------------------------------------------------------------------------
// Loops

TEST(VcgenLoops, InvariantsAreCheckedOnEntryAndAfterTheBody) {
  Outcome ok = verdicts_of(
      "int w(int n) @requires(n >= 0) { int i = 0; while (@assert(i <= n) && i < n) i++; return i; }\n", "w");
  EXPECT_EQ(ok.err, "");
  Outcome entry = verdicts_of("int w(int n) { int i = 0; while (@assert(i <= n) && i < n) i++; return i; }\n", "w");
  EXPECT_EQ(unnumber(entry.err),
            "\n@1: cannot prove loop invariant 0x0 S<= _n# from {i == 0x0 && n == _n# && #Mem == _#Mem# && "
            "#Pre_Mem == _#Mem#}&&\ntrue\n\n");
  Outcome body = verdicts_of(
      "int w(int n) @requires(n >= 0) { int i = 0; while (@assert(i <= n) && i < n) i += 2; return i; }\n", "w");
  EXPECT_NE(body.err.find("@1: cannot prove loop invariant "), std::string::npos) << body.err;
}

TEST(VcgenLoops, ADoLoopsHeadIncludesTheFirstPass) {
  // The first pass reads a[100]; every later pass reads a[0], which the
  // count proves. The record of the access must hold on the first pass too.
  const Case cases[] = {
      {"int dol(int *@notnull @fat a) {\n"
       "  unsigned i = 100;\n"
       "  do { a[i]; i = 0; } while (numelts(a) > 5 && i < 1);\n"
       "  return 0;\n"
       "}\n",
       "dol", "a:--"},
      {"int dol(int *@notnull @fat a) {\n"
       "  if (numelts(a) < 8) return 0;\n"
       "  unsigned i = 0;\n"
       "  do { a[i]; i = 0; } while (i < 1);\n"
       "  return 0;\n"
       "}\n",
       "dol", "a:B-"},
      // The test is evaluated after the body: the state after the loop knows it failed.
      {"int dol(int *@notnull @fat a, unsigned i) {\n"
       "  do { i = i / 2; } while (i >= numelts(a));\n"
       "  return a[i];\n"
       "}\n",
       "dol", "a:B-"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

TEST(VcgenLoops, PastTheIterationLimitTheHeadFallsBackToTheWeakestState) {
  const char *src =
      "int c(int *@notnull @fat a) { if (numelts(a) < 8) return 0; unsigned i = 0; while (i < 4) { a[i]; i++; } return "
      "0; }\n";
  EXPECT_EQ(verdicts_of(src, "c").out, "a:B-");
  Cap cap(Omb_Vcgen_max_loop_iterations, 1);
  EXPECT_EQ(verdicts_of(src, "c").out, "a:--") << "the last pass starts from no fact at all";
  Omb_Vcgen_max_loop_iterations = 0;
  Outcome nested = verdicts_of(
      "int c(int *@notnull @fat a) { unsigned i = 0; while (i < 4) { unsigned j = 0; while (j < i) { a[j]; j++; } i++; "
      "}"
      " return 0; }\n",
      "c");
  EXPECT_EQ(nested.out, "a:--");
  EXPECT_EQ(nested.err, "");
}

TEST(VcgenLoops, PastTheDepthBudgetANestedLoopStartsFromTheWeakestState) {
  // Two loops deep: within a budget of two the accesses are proved as without
  // one; past it the inner loop assumes nothing, and leaves the outer loop's
  // next pass nothing either.
  const char *src =
      "int c(int *@notnull @fat a) {\n"
      "  if (numelts(a) < 8) return 0;\n"
      "  unsigned i = 0;\n"
      "  while (i < 4) { a[i]; unsigned j = 0; while (j < 2) { a[j]; j++; } i++; }\n"
      "  return 0;\n"
      "}\n";
  const std::string full = verdicts_of(src, "c").out;
  EXPECT_EQ(full, "a:B- a:BN");
  {
    Cap cap(Omb_Vcgen_max_loop_depth, 2);
    EXPECT_EQ(verdicts_of(src, "c").out, full);
  }
  Cap cap(Omb_Vcgen_max_loop_depth, 1);
  Outcome o = verdicts_of(src, "c");
  EXPECT_EQ(o.out, "a:-- a:--");
  EXPECT_EQ(o.err, "");
}

TEST(VcgenLoops, PastTheFactBudgetALoopIsEnteredWithTheFactsAboutCurrentValuesOnly) {
  // Each loop leaves facts about the value x had before it; past the budget
  // the next loop keeps only those about the values of the variables now.
  const char *loops =
      "int c(int *@notnull @fat a, int x) {\n"
      "  if (numelts(a) < 8) return 0;\n"
      "  while (x > 5) x = x - 1;\n"
      "  while (x > 4) x = x - 1;\n"
      "  unsigned j = 0;\n"
      "  while (j < 4) { a[j]; j++; }\n"
      "  __ombrane_pragma__(print_assn);\n"
      "  return x;\n"
      "}\n";
  Outcome full = verdicts_of(loops, "c");
  Cap cap(Omb_Vcgen_max_loop_entry_facts, 0);
  Outcome capped = verdicts_of(loops, "c");
  EXPECT_EQ(full.out, "a:B-");
  EXPECT_EQ(capped.out, "a:B-") << "the count's bound is about a's value, which no loop changes";
  const std::string vars = "@7: {j == _j# && a == _a# && x == _x# && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\n";
  EXPECT_EQ(unnumber(full.err), vars +
                                    "0x8 U<= numelts(_a#) && _x# S<= 0x4 && _x# S<= 0x5 && _#Mem#==_#Mem# && "
                                    "_#Mem#==_#Mem# && _#Mem#==_#Mem# && 0x4 U<= _j#\n");
  EXPECT_EQ(unnumber(capped.err), vars + "0x8 U<= numelts(_a#) && _x# S<= 0x4 && _#Mem#==_#Mem# && 0x4 U<= _j#\n")
      << "the bound x had after the first loop and the memories before the loops are dropped";
}

// Past the budget a loop's state also forgets the locals whose scope has
// ended: the counter of the for loop before it, and the facts about it.
TEST(VcgenLoops, PastTheFactBudgetALoopForgetsTheLocalsOutOfScope) {
  const char *loops =
      "int c(int *@notnull @fat a, int x) {\n"
      "  if (numelts(a) < 8) return 0;\n"
      "  for (unsigned k = 0; k < 2; k++) a[k];\n"
      "  unsigned j = 0;\n"
      "  while (j < 4) { a[j]; j++; __ombrane_pragma__(print_assn); }\n"
      "  return x;\n"
      "}\n";
  Outcome full = verdicts_of(loops, "c");
  EXPECT_NE(full.err.find("k == _k"), std::string::npos) << full.err;
  Cap cap(Omb_Vcgen_max_loop_entry_facts, 0);
  Outcome capped = verdicts_of(loops, "c");
  EXPECT_EQ(capped.out, full.out) << "the checks need nothing of k";
  EXPECT_EQ(capped.out, "a:B- a:B-");
  EXPECT_EQ(capped.err.find("k == _k"), std::string::npos) << capped.err;
  EXPECT_NE(capped.err.find("{j == "), std::string::npos) << capped.err;
}

TEST(VcgenLoops, PastTheJoinBudgetAStatementReachedByJumpsHoldsTheWeakestState) {
  // The breaks of the switch reach the return, the second with another i:
  // joining them adds equalities about i. Within the budget the access is
  // proved; past it the return's state knows nothing, nor a's bound.
  const char *src =
      "int c(int *@notnull @fat a, unsigned i, int s) {\n"
      "  if (numelts(a) < 8 || i > 3) return 0;\n"
      "  switch (s) {\n"
      "  case 0: i = 1; break;\n"
      "  case 1: i = 2; break;\n"
      "  default: break;\n"
      "  }\n"
      "  return a[i];\n"
      "}\n";
  const std::string full = verdicts_of(src, "c").out;
  EXPECT_EQ(full, "a:B-");
  {
    Scoped_setting<long> budget(Omb_Vcgen_max_join_equalities, 4);
    EXPECT_EQ(verdicts_of(src, "c").out, full) << "two joins of a few equalities each";
  }
  Scoped_setting<long> budget(Omb_Vcgen_max_join_equalities, 0);
  Outcome o = verdicts_of(src, "c");
  EXPECT_EQ(o.out, "a:--");
  EXPECT_EQ(o.err, "");
}

TEST(VcgenLoops, BreaksReachTheStatementAfterTheLoop) {
  const Case cases[] = {
      {"int b(int *@notnull @fat a, unsigned i) { while (1) { if (i < numelts(a)) break; i = 0; } return a[i]; }\n",
       "b", "a:B-"},
      {"int b(int *@notnull @fat a, unsigned i) { while (1) { if (i < numelts(a)) break; i = i + 1; if (i > 5) break; }"
       " return a[i]; }\n",
       "b", "a:--"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

TEST(VcgenLoops, LabelsForgetWhatTheirInvariantDoesNotSay) {
  const Case cases[] = {
      {"int g(int *@notnull @fat a) { if (numelts(a) < 4) return 0; L: return a[1]; }\n", "g", "a:--"},
      {"int g(int *@notnull @fat a) { if (numelts(a) < 4) return 0; L: @assert(numelts(a) > 3); return a[1]; }\n", "g",
       "a:B-"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
  Outcome o = verdicts_of(
      "int g(int *@notnull @fat a, int x) {\n"
      "  if (x) goto L;\n"
      "  if (numelts(a) < 4) return 0;\n"
      "  L: @assert(numelts(a) > 3); return a[1];\n"
      "}\n",
      "g");
  EXPECT_EQ(unnumber(o.err),
            "\n@2: cannot prove @assert(0x3 U< numelts(_a#))\nfrom {a == _a# && x == _x# && #Mem == _#Mem# && "
            "#Pre_Mem == _#Mem#}&&\n0x1 U<= _x#\n")
      << "the goto is reported; the path that falls into the label establishes the invariant";
  Outcome fall = verdicts_of("int g(int *@notnull @fat a) {\n  L: @assert(numelts(a) > 3); return a[1];\n}\n", "g");
  EXPECT_EQ(unnumber(fall.err),
            "\n@2: can not prove @assert({a == _a# && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\n0x3 U< numelts(_a#)) \n"
            " from {a == _a# && #Mem == _#Mem# && #Pre_Mem == _#Mem#}&&\ntrue\n");
  EXPECT_EQ(fall.out, "a:B-") << "the state after the label is the invariant";
}

// ---------------------------------------------------------------------------
// Joins and switches

TEST(VcgenPaths, JoinsKeepEveryPathUnlessTheFlagAsksForWidening) {
  const char *src =
      "int p(int *@notnull @fat a, int c) { unsigned i; if (c) i = 1; else i = 2; if (numelts(a) > 2) return a[i]; "
      "return 0; }\n";
  EXPECT_EQ(verdicts_of(src, "p").out, "a:B-");
  Cap widened(Omb_Flags_allpaths, 0);
  EXPECT_EQ(verdicts_of(src, "p").out, "a:--") << "the widened join forgets which value i holds";
}

TEST(VcgenPaths, SwitchClausesSeeTheirPatternAndTheFailedOnesBefore) {
  const Case cases[] = {
      {"int s(int *@notnull @fat a, unsigned x) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  switch (x) { case 3: return a[x]; case 7: return a[x]; default: return a[x]; }\n"
       "}\n",
       "s", "a:B- a:-- a:--"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

TEST(VcgenPaths, AClauseRunningOffItsEndFallsIntoTheNextClause) {
  // Case 2 alone knows i == x == 2; control also arrives from case 1 with
  // i == 100, so the access is not proved. When the falling clause leaves i
  // within bounds the joined state still proves it, as it does when case 1
  // breaks or falls through explicitly.
  const Case cases[] = {
      {"int f(int *@notnull @fat a, unsigned x) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned i = x;\n"
       "  switch (x) { case 1: i = 100; case 2: return a[i]; default: return 0; }\n"
       "}\n",
       "f", "a:--"},
      {"int f(int *@notnull @fat a, unsigned x) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned i = x;\n"
       "  switch (x) { case 1: i = 100; fallthru; case 2: return a[i]; default: return 0; }\n"
       "}\n",
       "f", "a:--"},
      {"int f(int *@notnull @fat a, unsigned x) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned i = x;\n"
       "  switch (x) { case 1: i = 3; case 2: return a[i]; default: return 0; }\n"
       "}\n",
       "f", "a:B-"},
      {"int f(int *@notnull @fat a, unsigned x) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned i = x;\n"
       "  switch (x) { case 1: i = 100; break; case 2: return a[i]; default: return 0; }\n"
       "}\n",
       "f", "a:B-"},
      // The last clause's end leaves the switch: the access after it sees
      // the default's i as well as the i of case 2's break.
      {"int f(int *@notnull @fat a, unsigned x) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned i = 0;\n"
       "  switch (x) { case 2: i = 1; break; default: i = 100; }\n"
       "  return a[i];\n"
       "}\n",
       "f", "a:--"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

TEST(VcgenPaths, PatternsBindTheirVariablesToTheMatchedValue) {
  const Case cases[] = {
      // A where-clause that fails sends the value on to the next clause.
      {"int f(int *@notnull @fat a, unsigned x) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  switch (x) { case y && y < 4: return a[y]; default: return a[x]; }\n"
       "}\n",
       "f", "a:B- a:--"},
      {"datatype T { A(unsigned); B; };\n"
       "int f(int *@notnull @fat a, datatype T @t) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  switch (t) { case &A(x): if (x < 4) return a[x]; return 0; case &B: return 0; }\n"
       "}\n",
       "f", "a:B-"},
      // A struct pattern tests its member: the member read afterwards is known.
      {"struct P { unsigned f; unsigned g; };\n"
       "int f(int *@notnull @fat a, struct P s) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  switch (s) { case {.f = 2, .g = y}: return a[s.f]; default: return a[s.f]; }\n"
       "}\n",
       "f", "a:B- a:--"},
      {"int f(int *@notnull @fat a, unsigned x) { if (numelts(a) < 4) return 0; let y = x; if (y < 4) return a[x]; "
       "return 0; }\n",
       "f", "a:B-"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

// ---------------------------------------------------------------------------
// Handlers

TEST(VcgenHandlers, AHandlerIsAnalysedFromEveryStateThatMayThrow) {
  const Case cases[] = {
      // Nothing in the body throws: the handler cannot run, and everything in it holds.
      {"int h(int *@notnull @fat a, unsigned i) { try { int x = 1; } catch { default: return a[i]; } return 0; }\n",
       "h", "a:BN"},
      {"int h(int *@notnull @fat a, unsigned i) { try { a[i]; } catch { default: return a[i]; } return 0; }\n", "h",
       "a:-- a:--"},
      // Allocation, making a region and storing through a zero-terminated
      // pointer may all fail at run time.
      {"int h(int *@notnull @fat a, unsigned i) { int *p = 0; try { p = new 1; } catch { default: return a[i]; }"
       " return 0; }\n",
       "h", "a:--"},
      {"int h(int *@notnull @fat a, unsigned i, unsigned n) { try { malloc(n * sizeof(int)); } catch { default: return "
       "a[i]; }"
       " return 0; }\n",
       "h", "a:--"},
      {"int h(int *@notnull @fat a, unsigned i) { try { { region r; int x = 1; } } catch { default: return a[i]; }"
       " return 0; }\n",
       "h", "a:--"},
      {"int h(char *@notnull @zeroterm s, int *@notnull @fat a, unsigned i) { try { *s = 'x'; }"
       " catch { default: return a[i]; } return 0; }\n",
       "h", "s:BN a:--"},
      // The array of a new comprehension is allocated once its bound is
      // known, before any element is computed; a comprehension that makes a
      // local array allocates nothing.
      {"int h(int *@notnull @fat a, unsigned i, unsigned n) { try { new {for j < n : j}; } catch { default: return "
       "a[i]; }"
       " return 0; }\n",
       "h", "a:--"},
      {"int h(int *@notnull @fat a, unsigned n) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned k = 9;\n"
       "  try { new {for j < (k = 2) : j}; } catch { default: return a[k]; }\n"
       "  return 0;\n"
       "}\n",
       "h", "a:B-"},
      {"int h(int *@notnull @fat a, unsigned n) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned k = 3;\n"
       "  try { new {for j < n : k = j}; } catch { default: return a[k]; }\n"
       "  return 0;\n"
       "}\n",
       "h", "a:B-"},
      // A comprehension inside the bound allocates nothing: the allocation still follows the whole bound.
      {"int h(int *@notnull @fat a, unsigned n) {\n"
       "  if (numelts(a) < 4) return 0;\n"
       "  unsigned k = 9;\n"
       "  try { new {for j < ({ unsigned b[2] = {for q < 2 : q}; k = 2; n; }) : j}; } catch { default: return a[k]; }\n"
       "  return 0;\n"
       "}\n",
       "h", "a:B-"},
      {"int h(int *@notnull @fat a, unsigned i) { try { unsigned b[4] = {for j < 4 : j}; } catch { default: return "
       "a[i]; }"
       " return 0; }\n",
       "h", "a:BN"},
      // A static assertion is not executed: the call in it throws nothing.
      {"int f(int);\n"
       "int h(int *@notnull @fat a, unsigned i, int x) { try { @assert(f(x) || 1); } catch { default: return a[i]; }"
       " return 0; }\n",
       "h", "a:BN"},
      // A reference-counted fat pointer made thin must point at its base.
      {"int h(int *@fat @aqual(\\RC) `H p, int *@notnull @fat a, unsigned i) {\n"
       "  if (numelts(p) < 1) return 0;\n"
       "  try { int *@aqual(\\RC) `H q = (int *@aqual(\\RC) `H)p; } catch { default: return a[i]; }\n"
       "  return 0;\n"
       "}\n",
       "h", "p:BN a:--"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

// ---------------------------------------------------------------------------
// Swaps

TEST(VcgenSwap, EachSideReceivesTheOthersOldValue) {
  const Case cases[] = {
      {"int s(int *@notnull @fat `H a, int *@notnull @fat `H b) { if (numelts(a) < 4) return 0; a :=: b; return b[3] + "
       "a[3]; }\n",
       "s", "b:B- a:--"},
      // A variable whose address is taken is swapped in memory.
      {"int s(int *@notnull @fat `H a, int *@notnull @fat `H b) {\n"
       "  int *@notnull @fat `H *@notnull pa = &a;\n"
       "  if (numelts(b) < 4) return 0;\n"
       "  a :=: b;\n"
       "  return a[3] + b[3];\n"
       "}\n",
       "s", "a:B- b:--"},
      // Swapping a variable with itself changes nothing.
      {"int s(int *@notnull @fat a) { if (numelts(a) < 4) return 0; a :=: a; return a[3]; }\n", "s", "a:B-"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

// ---------------------------------------------------------------------------
// Casts

TEST(VcgenCasts, FatToThinCastsAreCheckedOnTheirOperand) {
  const Case cases[] = {
      {"int c(int *@notnull @fat a) { if (numelts(a) < 3) return 0; int *@numelts(3) @notnull q = (int *@numelts(3) "
       "@notnull)a; return q[2]; }\n",
       "c", "a:B- q:BN"},
      {"int c(int *@notnull @fat a) { int *@numelts(3) @notnull q = (int *@numelts(3) @notnull)a; return q[2]; }\n",
       "c", "a:-- q:BN"},
      // Casting a nullable thin pointer to a non-null one checks only for null.
      {"int c(int *p) { int *@notnull q = p; return *q; }\n", "c", "p:B- q:BN"},
      {"int c(int *p) { if (p) { int *@notnull q = p; return *q; } return 0; }\n", "c", "p:BN q:BN"},
      // Adding nullability or bounds needs no check.
      {"int c(int *@notnull p) { int *q = p; int *@fat r = p; return 0; }\n", "c", ""},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

// ---------------------------------------------------------------------------
// Fat pointers

TEST(VcgenFat, AFatAccessProvesNoBoundForLaterAccesses) {
  const Case cases[] = {
      // p may point past the base of its array: p[-1] passes the run-time
      // check, and the code after it is still reached.
      {"int back(int *@notnull @fat p, int *@notnull @fat a, unsigned i) { int x = p[-1]; return x + a[i]; }\n", "back",
       "p:-- a:--"},
      {"int twice(int ?a, unsigned i) { int x = a[i]; return x + a[i]; }\n", "twice", "a:-- a:-N"},
      // A fat access at its position proves the position lies before the end.
      {"int twice(int *@notnull @fat a) { int x = *a; return x + *a + a[0]; }\n", "twice", "a:-- a:BN a:BN"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The check assertions of one access, on terms

exp_t typed(exp_t e, type_t t) {
  e->topt = t;
  return e;
}
type_t thin_int(unsigned n, bool nullable) {
  return Omb_Absyn_pointer_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_heap_rgn_type,
                                nullable ? Omb_Absyn_true_type : Omb_Absyn_false_type,
                                Omb_Absyn_thin_bounds_exp(typed(Omb_Absyn_uint_exp(n, 0), Omb_Absyn_uint_type)),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
}
std::string str(assn_t a) { return unnumber(S(Omb_AssnDef_assn2string(a))); }

TEST(VcgenOkderef, TheChecksOfAnAccessFollowThePointersTerm) {
  term_t i = Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_uint_type);
  term_t c = Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_uint_type);
  term_t frame = Omb_AssnDef_fresh_var(nullptr, nullptr);
  auto alloc = Omb_Vcgen_okderef(Omb_AssnDef_alloc(Omb_Absyn_uint_exp(0, 0), c, frame, nullptr), Omb_AssnDef_zero());
  EXPECT_EQ(alloc.f0, Omb_AssnDef_ult(Omb_AssnDef_zero(), c));
  EXPECT_EQ(alloc.f1, &Omb_AssnDef_true_assn);
  vardecl_t arr = Omb_Absyn_new_vardecl(
      0, local("a"),
      Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), typed(Omb_Absyn_uint_exp(10, 0), Omb_Absyn_uint_type),
                           Omb_Absyn_false_type, 0),
      nullptr, nullptr);
  auto local_array = Omb_Vcgen_okderef(Omb_AssnDef_addr(arr, frame), Omb_AssnDef_zero());
  EXPECT_EQ(local_array.f0, &Omb_AssnDef_true_assn) << "0 U< 10 folds";
  EXPECT_EQ(local_array.f1, &Omb_AssnDef_true_assn);
  term_t p = Omb_AssnDef_fresh_var(nullptr, thin_int(4, false));
  auto thin = Omb_Vcgen_okderef(p, i);
  EXPECT_EQ(str(thin.f0), "(_X# U< 0x4 || _X# U< numelts(_X#))");
  EXPECT_EQ(thin.f1, &Omb_AssnDef_true_assn);
  term_t q = Omb_AssnDef_fresh_var(nullptr, thin_int(4, true));
  EXPECT_EQ(str(Omb_Vcgen_okderef(q, i).f1), "0x0 U< _X#");
  term_t off = Omb_AssnDef_offseti(q, Omb_AssnDef_one(), thin_int(4, true));
  auto moved = Omb_Vcgen_okderef(off, i);
  EXPECT_EQ(moved.f0, Omb_AssnDef_or(Omb_AssnDef_ult(i, Omb_AssnDef_numelts_term(off)),
                                     Omb_Vcgen_okderef(q, Omb_AssnDef_plus(i, Omb_AssnDef_one(), nullptr)).f0));
  EXPECT_EQ(moved.f1, Omb_AssnDef_or(Omb_AssnDef_neq(off, Omb_AssnDef_zero()), Omb_AssnDef_neq(q, Omb_AssnDef_zero())));
}

// ---------------------------------------------------------------------------
// Comprehensions

TEST(VcgenComprehension, TheBodySeesTheIndexBelowTheBoundAndTheArrayHasBoundElements) {
  const Case cases[] = {
      {"int c(int *@notnull @fat a) { int ?p = new {for j < numelts(a) : a[j]}; return 0; }\n", "c", "a:B-"},
      {"int c(int *@notnull @fat a, unsigned n) { int ?p = new {for j < n : a[j]}; return 0; }\n", "c", "a:--"},
      {"int c(unsigned n, unsigned k) { int ?p = new {for j < n : j}; if (k < n) return p[k]; return p[k]; }\n", "c",
       "p:BN p:-N"},
      // A constant bound of 0 still runs the loop once; the array is empty.
      {"int c() { int ?p = new {for j < 0 : j}; return p[0]; }\n", "c", "p:-N"},
      // The array of a non-initialising comprehension has as many elements as its bound says.
      {"int c(unsigned n, unsigned k) { int ?p = new {for j < n : int}; if (k < n) return p[k]; return p[0]; }\n", "c",
       "p:BN p:-N"},
  };
  expect_verdicts(std::begin(cases), std::end(cases));
}

TEST(VcgenComprehension, PastTheIterationLimitTheIndexLoopKnowsOnlyItsTestAndTheBound) {
  const char *src =
      "int c(int *@notnull @fat a) { if (numelts(a) < 8) return 0; int ?p = new {for j < 4 : a[j]}; return a[1]; }\n";
  EXPECT_EQ(verdicts_of(src, "c").out, "a:B- a:B-");
  Cap cap(Omb_Vcgen_max_loop_iterations, 0);
  Outcome capped = verdicts_of(src, "c");
  EXPECT_EQ(capped.out, "a:-- a:--") << "the last pass starts from no fact but the index test";
  EXPECT_EQ(capped.err, "");
}

TEST(VcgenComprehension, TheIndexLoopEndsAndPastTheLimitKnowsOnlyTheExitTest) {
  vardecl_t k = Omb_Absyn_new_vardecl(0, local("k"), Omb_Absyn_uint_type, nullptr, nullptr);
  exp_t bound = typed(Omb_Absyn_uint_exp(4, 0), Omb_Absyn_uint_type);
  exp_t body = typed(Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(k), 0), Omb_Absyn_uint_type);
  type_t fat = Omb_Absyn_pointer_type(Omb_Absyn_uint_type, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_false_type,
                                      Omb_Absyn_fat_bound_type, Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type,
                                      Omb_Absyn_al_qual_type);
  auto run = [&](bool zero_term) {
    vcgen_env_t env = Omb_Vcgen_bogus_env();
    auto r = Omb_Vcgen_vcgen_comprehension(env, k, bound, body, zero_term, fat, Omb_AssnDef_true_assnmap());
    term_t index = Omb_AssnDef_lookup_var_map(k, r.f1).f0;
    term_t count = Omb_AssnDef_uint(zero_term ? 5 : 4);
    return Omb_Vcgen_implies(r.f1.assn, Omb_AssnDef_ulte(Omb_AssnDef_uint(4), index)) &&
           Omb_Vcgen_implies(r.f1.assn, Omb_AssnDef_eq(Omb_AssnDef_numelts_term(r.f0), count)) &&
           !Omb_Vcgen_implies(r.f1.assn, &Omb_AssnDef_false_assn);
  };
  EXPECT_TRUE(run(false)) << "the exit state knows the index reached the bound and the array's count";
  EXPECT_TRUE(run(true)) << "a zero-terminated array counts its terminator, and the exit state stays possible";
  Cap cap(Omb_Vcgen_max_loop_iterations, 0);
  EXPECT_TRUE(run(false)) << "past the limit the same facts hold";
  EXPECT_TRUE(run(true)) << "past the limit the same facts hold";
}

// What the generator's implication answers: the simple test, then the prover;
// everything implies true, a contradiction and false included.
TEST(VcgenQueries, ImplicationByTheSimpleTestAndTheProver) {
  term_t x = Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_uint_type);
  term_t y = Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_uint_type);
  term_t z = Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_uint_type);
  assn_t t = &Omb_AssnDef_true_assn, f = &Omb_AssnDef_false_assn;
  assn_t xy = Omb_AssnDef_ult(x, y), yx = Omb_AssnDef_ult(y, x), yz = Omb_AssnDef_ult(y, z);
  struct Case {
    assn_t a, b;
    bool want;
    const char *what;
  };
  const Case cases[] = {
      {xy, t, true, "a state implies true"},
      {f, t, true, "false implies true"},
      {t, t, true, "true implies true"},
      {Omb_AssnDef_and(xy, yx), t, true, "a contradiction implies true"},
      {Omb_AssnDef_and(xy, yx), xy, true, "a contradiction implies its parts"},
      {Omb_AssnDef_and(xy, yx), Omb_AssnDef_ult(x, z), true, "a contradiction implies what it does not name"},
      {f, xy, true, "false implies everything"},
      {t, xy, false, "true implies no relation"},
      {xy, Omb_AssnDef_ulte(x, y), true, "x < y gives x <= y by the simple test"},
      {Omb_AssnDef_and(xy, yz), Omb_AssnDef_ult(x, z), true, "the prover chains x < y < z"},
      {xy, yx, false, "x < y does not give y < x"},
      {xy, f, false, "a consistent state does not imply false"},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_Vcgen_implies(c.a, c.b), c.want) << c.what;
  Omb_AssnDef_reset_hash_cons_table();
}

}  // namespace

// A datatype's field positions: the first field of the name asked, whether the
// datatype is walked (few fields) or indexed (many), after fields are added at
// the end of the list and after the list is started anew.
TEST(VcgenQueries, DatatypeFieldPositionIsTheFirstOfItsName) {
  for (int count : {3, 40}) {
    SCOPED_TRACE(count);
    Omb_Absyn_reset_field_positions();
    std::vector<std::string> names;
    std::deque<std::string> texts;  // the names' characters, which the records point into
    list_t<datatypefield_t> fields = nullptr;
    std::vector<datatypefield_t> made;
    for (int i = count - 1; i >= 0; --i) {
      // The last field repeats the name of the second.
      std::string n = i == count - 1 ? "F1" : "F" + std::to_string(i);
      names.insert(names.begin(), n);
      datatypefield_t f =
          Omb_new<Omb_Absyn_Datatypefield>(local(texts.emplace_back(n).c_str()), nullptr, 0, Omb_Absyn_Public);
      made.insert(made.begin(), f);
      fields = Omb_List_cons(f, fields);
    }
    auto *tud = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, local("D"), nullptr,
                                                Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(fields), true);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(Omb_Vcgen_datatype_constructor_index(tud, made[i]), i == count - 1 ? 1 : i) << names[i];
    // Another record of the same name finds the same position.
    auto *namesake = Omb_new<Omb_Absyn_Datatypefield>(local("F0"), nullptr, 0, Omb_Absyn_Public);
    EXPECT_EQ(Omb_Vcgen_datatype_constructor_index(tud, namesake), 0);
    // A field added at the end is found there.
    auto *added = Omb_new<Omb_Absyn_Datatypefield>(local("G"), nullptr, 0, Omb_Absyn_Public);
    list_t<datatypefield_t> last = fields;
    while (last->tl) last = last->tl;
    last->tl = Omb_List_cons(added, static_cast<list_t<datatypefield_t>>(nullptr));
    EXPECT_EQ(Omb_Vcgen_datatype_constructor_index(tud, added), count);
    // A field put in front moves every position by one.
    auto *first = Omb_new<Omb_Absyn_Datatypefield>(local("H"), nullptr, 0, Omb_Absyn_Public);
    tud->fields->v = Omb_List_cons(first, tud->fields->v);
    EXPECT_EQ(Omb_Vcgen_datatype_constructor_index(tud, first), 0);
    EXPECT_EQ(Omb_Vcgen_datatype_constructor_index(tud, made[0]), 1);
    EXPECT_EQ(Omb_Vcgen_datatype_constructor_index(tud, added), count + 1);
  }
}
