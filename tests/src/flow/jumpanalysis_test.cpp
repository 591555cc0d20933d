// Tests of jump analysis: targets, handler and pattern-scope counts of loops, switches, gotos and try, and the misplaced-jump errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flags.h"
#include "flow_support.h"
#include "jumpanalysis.h"
#include "warn.h"

namespace {

exp_t one() { return Omb_Absyn_signed_int_exp(1, 0); }

// Statements and clauses at no location.
stmt_t skip() { return Omb_Absyn_skip_stmt(0); }
// A statement that does something: sequences drop skips.
stmt_t nop() { return Omb_Absyn_exp_stmt(one(), 0); }
stmt_t brk() { return Omb_Absyn_break_stmt(0); }
stmt_t cont() { return Omb_Absyn_continue_stmt(0); }
stmt_t ret() { return Omb_Absyn_return_stmt(nullptr, 0); }
stmt_t seq(stmt_t a, stmt_t b) { return Omb_Absyn_seq_stmt(a, b, 0); }
stmt_t loop(stmt_t body) { return Omb_Absyn_while_stmt(one(), body, 0); }
stmt_t go(const char *l) { return Omb_Absyn_goto_stmt(V(l), 0); }
stmt_t label(const char *l, stmt_t s) { return Omb_Absyn_label_stmt(V(l), s, 0); }
stmt_t block_with_var(stmt_t s) {
  return Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(local_var("v")), 0), s, 0);
}
stmt_t let(stmt_t s) {
  auto *d = Omb_Absyn_mk<Omb_Absyn_Let_d>(nullptr, nullptr, one(), nullptr);
  return Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(d, 0), s, 0);
}
stmt_t region(exp_t open, stmt_t s) {
  return Omb_Absyn_decl_stmt(Omb_Absyn_region_decl(nullptr, local_var("r"), open, 0), s, 0);
}

// A clause whose pattern binds a variable when binds is set.
switch_clause_t clause(stmt_t body, bool binds = false) {
  list_t<Omb_Absyn_patvar_t> pvs = nullptr;
  if (binds)
    pvs = L(
        {Omb_new<Omb_Core_pair<opt_t<vardecl_t>, exp_opt_t>>(Omb_new<Omb_Core_Opt<vardecl_t>>(local_var("x")), one())});
  return Omb_new<Omb_Absyn_SwitchClause>(nullptr, Omb_new<Omb_Core_Opt<list_t<Omb_Absyn_patvar_t>>>(pvs), nullptr, body,
                                         0);
}
stmt_t sw(std::initializer_list<switch_clause_t> cs) { return Omb_Absyn_switch_stmt(one(), L(cs), 0); }
stmt_t try_(stmt_t body, std::initializer_list<switch_clause_t> cs) { return Omb_Absyn_trycatch_stmt(body, L(cs), 0); }
stmt_t fallthru(switch_clause_t target) {
  stmt_t s = Omb_Absyn_fallthru_stmt(nullptr, 0);
  Omb_Absyn_as<Omb_Absyn_Fallthru_s>(s->r)->target = target;
  return s;
}

fndecl_t fn(stmt_t body) {
  auto *fd = Omb_new<Omb_Absyn_Fndecl>();
  fd->body = body;
  return fd;
}
decl_t fn_decl(fndecl_t fd) { return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(fd), 0); }

// The three tables of one analysed function.
struct Tables {
  Omb_JumpAnalysis_pop_table_t pop;
  Omb_JumpAnalysis_succ_table_t succ;
  Omb_JumpAnalysis_pop_table_t patpop;
  bool has(stmt_t s) const { return Omb_Hashtable_lookup_opt(pop, s) != nullptr; }
  int pops(stmt_t s) const { return Omb_Hashtable_lookup(pop, s); }
  int patpops(stmt_t s) const { return Omb_Hashtable_lookup(patpop, s); }
  stmt_t *target(stmt_t s) const { return Omb_Hashtable_lookup_opt(succ, s); }
};
Tables tables_of(jump_tables_t t, fndecl_t fd) {
  return {Omb_Hashtable_lookup(t->pop_tables, fd), Omb_Hashtable_lookup(t->succ_tables, fd),
          Omb_Hashtable_lookup(t->pat_pop_tables, fd)};
}
Tables analyse(stmt_t body) {
  fndecl_t fd = fn(body);
  return tables_of(Omb_JumpAnalysis_jump_analysis(L({fn_decl(fd)})), fd);
}

int size(Omb_JumpAnalysis_pop_table_t t) {
  int n = 0;
  Omb_Hashtable_iter([&](stmt_t, int) { ++n; }, t);
  return n;
}

// The diagnostics of analysing the body, as "F:1: text" lines.
std::string errors_of(stmt_t body) {
  return diagnostics([&] {
    Omb_JumpAnalysis_jump_analysis(L({fn_decl(fn(body))}));
    return true;
  });
}
// The first error of a run comes after an empty line.
std::string errs(std::initializer_list<std::string> lines) {
  std::string s = "\n";
  for (const std::string &l : lines) s += "F:1: " + l + "\n";
  return s;
}

TEST(JumpAnalysis, EveryFunctionGetsTablesButThoseInExternCBlocks) {
  fndecl_t plain = fn(skip()), in_ns = fn(skip()), in_c = fn(ret()), inner = fn(ret());
  fndecl_t outer = fn(Omb_Absyn_decl_stmt(fn_decl(inner), skip(), 0));
  list_t<decl_t> ds =
      L({fn_decl(plain), Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Namespace_d>(V("n"), L({fn_decl(in_ns)})), 0),
         Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_ExternC_d>(L({fn_decl(in_c)})), 0), fn_decl(outer)});
  jump_tables_t t = Omb_JumpAnalysis_jump_analysis(ds);
  for (fndecl_t fd : {plain, in_ns, outer}) {
    Tables ts = tables_of(t, fd);
    EXPECT_EQ(size(ts.pop) + size(ts.patpop), 0);
  }
  EXPECT_EQ(Omb_Hashtable_lookup_opt(t->pop_tables, in_c), nullptr) << "extern \"C\" functions get no tables";
  EXPECT_EQ(size(tables_of(t, inner).pop), 1) << "a nested function is analysed with its own tables";
}

TEST(JumpAnalysis, ManyJumpsAroundANestedFunctionAllResolve) {
  // The outer function's jumps before and after a nested function with jumps
  // of its own: the nested analysis must leave the outer working state whole.
  constexpr int n = 100;
  std::vector<stmt_t> outer_breaks, inner_breaks;
  std::vector<stmt_t> afters;
  stmt_t inner_body = ret();
  for (int i = 0; i < n; ++i) {
    inner_breaks.push_back(brk());
    inner_body = seq(loop(inner_breaks.back()), inner_body);
  }
  fndecl_t inner = fn(inner_body);
  stmt_t body = Omb_Absyn_decl_stmt(fn_decl(inner), ret(), 0);
  for (int i = 0; i < n; ++i) {
    outer_breaks.push_back(brk());
    afters.push_back(nop());
    body = seq(seq(loop(try_(outer_breaks.back(), {clause(skip())})), afters.back()), body);
  }
  fndecl_t outer = fn(body);
  jump_tables_t t = Omb_JumpAnalysis_jump_analysis(L({fn_decl(outer)}));
  Tables to = tables_of(t, outer), ti = tables_of(t, inner);
  EXPECT_EQ(size(to.pop), n + 1);
  EXPECT_EQ(size(ti.pop), n + 1);
  for (int i = 0; i < n; ++i) {
    ASSERT_NE(to.target(outer_breaks[i]), nullptr) << i;
    EXPECT_EQ(*to.target(outer_breaks[i]), afters[i]) << i;
    EXPECT_EQ(to.pops(outer_breaks[i]), 1) << "break " << i << " leaves its try body";
    ASSERT_NE(ti.target(inner_breaks[i]), nullptr) << i;
    EXPECT_FALSE(to.has(inner_breaks[i])) << "the nested function's break " << i << " is in its own tables";
  }
}

TEST(JumpAnalysis, ReturnsCountTheHandlersTheyLeaveAndHaveNoSuccessor) {
  stmt_t r = ret();
  Tables t = analyse(try_(seq(skip(), try_(r, {clause(skip())})), {clause(skip())}));
  EXPECT_EQ(t.pops(r), 2);
  EXPECT_EQ(t.patpops(r), 0);
  EXPECT_EQ(t.target(r), nullptr);

  stmt_t r2 = ret();
  Tables t2 = analyse(let(region(nullptr, region(one(), r2))));
  EXPECT_EQ(t2.pops(r2), 1) << "a region without open is a handler";
  EXPECT_EQ(t2.patpops(r2), 2) << "a let and an open region are pattern scopes";

  Omb_Flags_no_regions = 1;
  stmt_t r3 = ret();
  Tables t3 = analyse(region(nullptr, r3));
  Omb_Flags_no_regions = 0;
  EXPECT_EQ(t3.pops(r3), 0) << "without regions a region declaration is no handler";
}

TEST(JumpAnalysis, StatementExpressionsAreWalkedWithTheirContext) {
  // A return inside a statement expression in a try body leaves the handler;
  // a goto into a statement expression enters its scope.
  stmt_t r = ret();
  Tables t = analyse(try_(Omb_Absyn_exp_stmt(Omb_Absyn_stmt_exp(r, 0), 0), {clause(skip())}));
  EXPECT_EQ(t.pops(r), 1);
  EXPECT_EQ(errors_of(seq(go("L"), Omb_Absyn_exp_stmt(Omb_Absyn_stmt_exp(label("L", skip()), 0), 0))),
            errs({"goto enters local scope or exception handler"}));
}

TEST(JumpAnalysis, BreaksAndContinuesOfLoops) {
  // break in a loop that ends the body: the end of the function.
  stmt_t b1 = brk();
  Tables t1 = analyse(loop(b1));
  ASSERT_NE(t1.target(b1), nullptr);
  EXPECT_EQ(*t1.target(b1), nullptr);

  // break in a loop followed by a statement: that statement; continue: the test.
  stmt_t b2 = brk(), c2 = cont(), after = nop();
  stmt_t w = loop(seq(c2, b2));
  Tables t2 = analyse(seq(w, after));
  EXPECT_EQ(*t2.target(b2), after);
  EXPECT_EQ(*t2.target(c2), Omb_Absyn_as<Omb_Absyn_While_s>(w->r)->cond_stmt);

  // continue of a for loop goes to its step, of a do loop to its test.
  stmt_t c3 = cont(), c4 = cont();
  stmt_t f = Omb_Absyn_for_stmt(one(), one(), one(), c3, 0);
  stmt_t d = Omb_Absyn_do_stmt(c4, one(), 0);
  Tables t3 = analyse(seq(f, d));
  EXPECT_EQ(*t3.target(c3), Omb_Absyn_as<Omb_Absyn_For_s>(f->r)->incr_stmt);
  EXPECT_EQ(*t3.target(c4), Omb_Absyn_as<Omb_Absyn_Do_s>(d->r)->cond_stmt);

  // break out of a try body inside a loop leaves its handler.
  stmt_t b5 = brk(), after5 = nop();
  Tables t5 = analyse(seq(loop(try_(b5, {clause(skip())})), after5));
  EXPECT_EQ(*t5.target(b5), after5);
  EXPECT_EQ(t5.pops(b5), 1);
}

TEST(JumpAnalysis, BreaksOfSwitchesAndCatchClauses) {
  stmt_t b1 = brk(), after = nop();
  Tables t1 = analyse(seq(sw({clause(b1, true)}), after));
  EXPECT_EQ(*t1.target(b1), after);
  EXPECT_EQ(t1.patpops(b1), 1) << "the break leaves the clause's pattern scope";

  // In a catch clause, also inside a loop, a break goes past the try statement.
  stmt_t b2 = brk(), after2 = nop();
  Tables t2 = analyse(loop(seq(try_(skip(), {clause(b2)}), after2)));
  EXPECT_EQ(*t2.target(b2), after2);
  EXPECT_EQ(t2.pops(b2), 0) << "a catch clause is outside the handler";
}

TEST(JumpAnalysis, MisplacedBreaksAndContinues) {
  struct Case {
    const char *what;
    stmt_t body;
    const char *err;
  };
  const Case cases[] = {
      {"break outside loops", seq(brk(), skip()), "jump has no target"},
      {"continue in a switch in no loop", sw({clause(cont())}), "jump has no target"},
      {"break of a switch ending an outer clause", sw({clause(sw({clause(brk())}))}),
       "break causes outer switch to implicitly fallthru"},
      {"break of a loop ending a clause", sw({clause(loop(brk()))}),
       "break causes outer switch to implicitly fallthru"},
  };
  for (const Case &c : cases) EXPECT_EQ(errors_of(c.body), errs({c.err})) << c.what;
  // An erroneous jump gets no entry (the errors are reported in a run apart).
  diagnostics([] { return size(analyse(brk()).pop) == 0; });
}

TEST(JumpAnalysis, Gotos) {
  // Into a block that declares a variable, into a try body: errors without entries.
  for (stmt_t into :
       {seq(go("L"), block_with_var(label("L", skip()))), seq(go("L"), try_(label("L", skip()), {clause(skip())}))})
    EXPECT_EQ(errors_of(into), errs({"goto enters local scope or exception handler"}));

  // Out of a try body: accepted, counting the handler; in the same block: accepted.
  stmt_t g1 = go("L"), l1 = label("L", nop());
  Tables t1 = analyse(seq(try_(g1, {clause(skip())}), l1));
  EXPECT_EQ(*t1.target(g1), l1);
  EXPECT_EQ(t1.pops(g1), 1);
  stmt_t g2 = go("M"), l2 = label("M", skip());
  Tables t2 = analyse(block_with_var(seq(l2, seq(nop(), g2))));
  EXPECT_EQ(*t2.target(g2), l2);
  EXPECT_EQ(t2.pops(g2), 0);
  EXPECT_EQ(errors_of(block_with_var(seq(label("M", skip()), go("M")))), "");
}

TEST(JumpAnalysis, RepeatedAndUndefinedLabels) {
  stmt_t g = go("L"), first = label("L", skip()), second = label("L", skip());
  stmt_t body = seq(first, seq(second, g));
  EXPECT_EQ(errors_of(body), errs({"repated label"}));
  diagnostics([&] { return *analyse(body).target(g) == second; });  // the later definition wins

  // The jumps before an undefined goto in the walk are neither reported nor entered;
  // those after it come first and are.
  stmt_t before = brk(), after = brk(), r = ret();
  stmt_t body2 = seq(loop(before), seq(go("nowhere"), seq(cont(), seq(r, loop(after)))));
  EXPECT_EQ(errors_of(body2), errs({"jump has no target", "label nowhere undefined"}));
  diagnostics([&] {
    Tables t = analyse(body2);
    return t.has(after) && t.has(r) && !t.has(before);
  });
}

TEST(JumpAnalysis, FallthruLeavesThePatternScopesItLeaves) {
  struct Case {
    bool from_binds, to_binds;
    int patpops;
  };
  const Case cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 0}, {false, false, 0}};
  for (const Case &c : cases) {
    switch_clause_t target = clause(skip(), c.to_binds);
    stmt_t f = fallthru(target);
    Tables t = analyse(sw({clause(f, c.from_binds), target}));
    EXPECT_EQ(*t.target(f), target->body);
    EXPECT_EQ(t.patpops(f), c.patpops) << c.from_binds << c.to_binds;
    EXPECT_EQ(t.pops(f), 0);
  }
}

TEST(JumpAnalysis, AJumpLeavesOnlyTheScopesItsTargetIsOutside) {
  // Jumps whose targets sit inside scopes of their own: what a jump leaves is
  // the difference between the two, not the jump's own depth.
  stmt_t g = go("L"), l = label("L", skip());
  stmt_t b = brk(), after = nop();
  stmt_t c = cont();
  stmt_t w = loop(let(c));
  switch_clause_t target = clause(skip(), true);
  stmt_t f = fallthru(target);
  struct Case {
    const char *what;
    stmt_t body, jump, to;
    int pops, patpops;
  };
  const Case cases[] = {
      {"goto out of an inner try to a label in the outer one", try_(let(seq(try_(g, {clause(skip())}), l)), {}), g, l,
       1, 0},
      {"break out of a try in a loop to a statement in an outer try", try_(seq(loop(try_(b, {})), after), {}), b, after,
       1, 0},
      {"continue out of a let in a loop inside a let", let(w), c, Omb_Absyn_as<Omb_Absyn_While_s>(w->r)->cond_stmt, 0,
       1},
      {"fallthru inside a try and a let into a clause that binds", try_(let(sw({clause(f, true), target})), {}), f,
       target->body, 0, 1},
  };
  for (const Case &k : cases) {
    Tables t = analyse(k.body);
    ASSERT_NE(t.target(k.jump), nullptr) << k.what;
    EXPECT_EQ(*t.target(k.jump), k.to) << k.what;
    EXPECT_EQ(t.pops(k.jump), k.pops) << k.what;
    EXPECT_EQ(t.patpops(k.jump), k.patpops) << k.what;
  }
}

}  // namespace
