// Tests of assertions: smart constructors and negation, printing, substitution, widening and the simple prover.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assndef_support.h"

using namespace assndef_test;

namespace {

// Two logic variables of type int, x made before y (so x orders first).
struct Vars {
  term_t x = Omb_AssnDef_fresh_var(Omb_Absyn_new_vardecl(0, local("x"), Omb_Absyn_sint_type, nullptr, nullptr), I());
  term_t y = Omb_AssnDef_fresh_var(Omb_Absyn_new_vardecl(0, local("y"), Omb_Absyn_sint_type, nullptr, nullptr), I());
};

Omb_AssnDef_Prim *prim(assn_t a) {
  EXPECT_EQ(a->tag, Omb_AssnDef_Prim::tag_value) << P(a);
  return static_cast<Omb_AssnDef_Prim *>(a);
}

// ---------------------------------------------------------------------------

TEST(AssnDefAssn, RelationsDecideWhatTheyCan) {
  Vars v;
  term_t x = v.x, y = v.y;
  struct Case {
    assn_t got;
    assn_t want;
    const char *what;
  } cases[] = {
      {Omb_AssnDef_eq(x, x), T(), "x == x"},
      {Omb_AssnDef_eq(u(3), u(4)), F(), "3 == 4"},
      {Omb_AssnDef_eq(Omb_AssnDef_plus(x, u(1), I()), Omb_AssnDef_plus(x, u(2), I())), F(), "x+1 == x+2"},
      {Omb_AssnDef_eq(y, x), Omb_AssnDef_eq(x, y), "equality is symmetric"},
      {Omb_AssnDef_neq(x, x), F(), "x != x"},
      {Omb_AssnDef_neq(x, Omb_AssnDef_unop(Omb_Absyn_Bitnot, x, I())), T(), "x != ~x"},
      {Omb_AssnDef_neq(x, u(0)), Omb_AssnDef_ult(u(0), x), "x != 0 is 0 U< x"},
      {Omb_AssnDef_neq(u(0), x), Omb_AssnDef_ult(u(0), x), "0 != x is 0 U< x"},
      {Omb_AssnDef_neq(y, x), Omb_AssnDef_neq(x, y), "disequality is symmetric"},
      {Omb_AssnDef_slt(u(0xffffffffu), u(0)), T(), "-1 S< 0"},
      {Omb_AssnDef_ult(u(0xffffffffu), u(0)), F(), "0xffffffff U< 0"},
      {Omb_AssnDef_slt(u(0x7fffffffu), u(0x80000000u)), F(), "INT_MAX S< INT_MIN"},
      {Omb_AssnDef_ult(u(0x7fffffffu), u(0x80000000u)), T(), "0x7fffffff U< 0x80000000"},
      {Omb_AssnDef_slte(x, x), T(), "x S<= x"},
      {Omb_AssnDef_ulte(u(5), u(5)), T(), "5 U<= 5"},
      {Omb_AssnDef_slt(x, x), F(), "x S< x"},
      {Omb_AssnDef_not(Omb_AssnDef_slt(x, y)), Omb_AssnDef_slte(y, x), "not x S< y"},
      {Omb_AssnDef_not(Omb_AssnDef_ult(x, y)), Omb_AssnDef_ulte(y, x), "not x U< y"},
      {Omb_AssnDef_not(Omb_AssnDef_eq(x, y)), Omb_AssnDef_neq(x, y), "not x == y"},
      {Omb_AssnDef_not(T()), F(), "not true"},
      {Omb_AssnDef_not(F()), T(), "not false"},
  };
  for (auto &c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": got " << P(c.got) << ", want " << P(c.want);
  // Order relations keep their operands as given.
  EXPECT_EQ(prim(Omb_AssnDef_slt(y, x))->t1, y);
}

TEST(AssnDefAssn, ConnectivesAndNegation) {
  Vars v;
  assn_t a = Omb_AssnDef_slt(v.x, v.y), b = Omb_AssnDef_eq(v.y, u(0));
  EXPECT_EQ(Omb_AssnDef_and(a, a), a);
  EXPECT_EQ(Omb_AssnDef_and(T(), a), a);
  EXPECT_EQ(Omb_AssnDef_and(a, T()), a);
  EXPECT_EQ(Omb_AssnDef_and(F(), a), F());
  EXPECT_EQ(Omb_AssnDef_and(a, F()), F());
  EXPECT_EQ(Omb_AssnDef_or(T(), a), T());
  EXPECT_EQ(Omb_AssnDef_or(a, T()), T());
  EXPECT_EQ(Omb_AssnDef_or(F(), a), a);
  EXPECT_EQ(Omb_AssnDef_or(a, F()), a);
  EXPECT_EQ(Omb_AssnDef_and(a, b), Omb_AssnDef_and(a, b));
  EXPECT_NE(Omb_AssnDef_and(a, b), Omb_AssnDef_and(b, a));  // not reordered
  // A contradiction is not detected here.
  assn_t c = Omb_AssnDef_and(a, Omb_AssnDef_not(a));
  EXPECT_EQ(c->tag, Omb_AssnDef_And::tag_value);

  // Negation is an involution, also through connectives, and the negation of
  // a conjunction is the disjunction of the negations.
  for (assn_t x : {a, b, Omb_AssnDef_and(a, b), Omb_AssnDef_or(a, b), c})
    EXPECT_EQ(Omb_AssnDef_not(Omb_AssnDef_not(x)), x);
  EXPECT_EQ(Omb_AssnDef_not(Omb_AssnDef_and(a, b)), Omb_AssnDef_or(Omb_AssnDef_not(a), Omb_AssnDef_not(b)));

  // After a reset, an old assertion is re-entered on request; True stays True.
  assn_t ab = Omb_AssnDef_and(a, b);
  Omb_AssnDef_reset_hash_cons_table();
  assn_t n = Omb_AssnDef_not(ab);
  EXPECT_EQ(n->tag, Omb_AssnDef_Or::tag_value);
  EXPECT_EQ(P(n), "(" + P(Omb_AssnDef_not(a)) + " || " + P(Omb_AssnDef_not(b)) + ")");
  EXPECT_EQ(Omb_AssnDef_and(T(), ab), ab);
  EXPECT_EQ(Omb_AssnDef_not(T()), F());
  EXPECT_GE(Omb_AssnDef_sizeof_hash_cons_table(), 4);
}

TEST(AssnDefAssn, NegationsAreMadeOnDemandAndStayUnique) {
  // A negation asked for after the relation it equals was built is that
  // relation, in both directions and through connectives; a table grown
  // past many thousands of records still finds each of them.
  Vars v;
  std::vector<assn_t> lts, ands;
  for (unsigned i = 0; i < 5000; ++i) {
    lts.push_back(Omb_AssnDef_slt(v.x, Omb_AssnDef_plus(v.y, u(i + 2), I())));
    ands.push_back(Omb_AssnDef_and(lts.back(), Omb_AssnDef_eq(v.x, u(i + 2))));
  }
  for (unsigned i = 0; i < 5000; ++i) {
    term_t yi = Omb_AssnDef_plus(v.y, u(i + 2), I());
    assn_t gte = Omb_AssnDef_slte(yi, v.x);  // built before the negation is asked for
    ASSERT_EQ(Omb_AssnDef_not(lts[i]), gte) << i;
    ASSERT_EQ(Omb_AssnDef_not(gte), lts[i]) << i;
    assn_t n = Omb_AssnDef_not(ands[i]);
    ASSERT_EQ(n, Omb_AssnDef_or(gte, Omb_AssnDef_not(Omb_AssnDef_eq(v.x, u(i + 2))))) << i;
    ASSERT_EQ(Omb_AssnDef_not(n), ands[i]) << i;
    ASSERT_EQ(Omb_AssnDef_slt(v.x, yi), lts[i]) << i;
  }
}

TEST(AssnDefAssn, PrintedForms) {
  Vars v;
  std::string x = P(v.x), y = P(v.y);
  assn_t p = Omb_AssnDef_eq(v.x, u(0)), q = Omb_AssnDef_eq(v.x, u(1));
  struct Case {
    assn_t a;
    std::string want;
  } cases[] = {
      {T(), "true"},
      {F(), "false"},
      {p, "0x0==" + x},
      {Omb_AssnDef_neq(v.x, v.y), x + "!=" + y},
      {Omb_AssnDef_slt(v.x, v.y), x + " S< " + y},
      {Omb_AssnDef_slte(v.x, v.y), x + " S<= " + y},
      {Omb_AssnDef_ult(v.x, v.y), x + " U< " + y},
      {Omb_AssnDef_ulte(v.x, v.y), x + " U<= " + y},
      {Omb_AssnDef_or(p, q), "(0x0==" + x + " || 0x1==" + x + ")"},
      {Omb_AssnDef_and(p, q), "0x0==" + x + " && 0x1==" + x},
      {Omb_AssnDef_and(Omb_AssnDef_or(p, q), p), "(0x0==" + x + " || 0x1==" + x + ") && 0x0==" + x},
      {Omb_AssnDef_or(Omb_AssnDef_and(p, q), p), "(0x0==" + x + " && 0x1==" + x + " || 0x0==" + x + ")"},
  };
  for (auto &c : cases) EXPECT_EQ(P(c.a), c.want);

  // The shared-subformula listing names each distinct subformula once.
  assn_t d = Omb_AssnDef_and(p, Omb_AssnDef_or(p, q));
  std::string want =
      "A1 = 0x0==" + x + "\nA3 = 0x1==" + x + "\nA2 = A1 || A3\nA0 = A1 && A2\nin A0 (5 nodes as tree)\n";
  EXPECT_EQ(S(Omb_AssnDef_assn2dag(d)), want);
  EXPECT_EQ(S(Omb_AssnDef_assn2dag(T())), "A0 = true\nin A0 (1 nodes as tree)\n");
}

TEST(AssnDefAssn, SubstitutionRebuildsTermsButNotRelations) {
  Vars v;
  dict_t<term_t, term_t> d = Omb_Dict_insert(Omb_AssnDef_empty_term_dict(), v.x, u(3));
  assn_t a = Omb_AssnDef_subst_a(d, Omb_AssnDef_eq(v.x, u(3)));
  EXPECT_EQ(P(a), "0x3==0x3");  // not folded to true
  EXPECT_EQ(a, Omb_AssnDef_prim(u(3), Omb_AssnDef_Eq, u(3)));
  EXPECT_EQ(Omb_AssnDef_subst_t(d, Omb_AssnDef_plus(v.x, u(1), I())), u(4));
  EXPECT_EQ(Omb_AssnDef_subst_t(d, v.y), v.y);
  // Connectives are rebuilt with the simplifying constructors.
  assn_t both = Omb_AssnDef_and(Omb_AssnDef_slt(v.x, v.y), Omb_AssnDef_slt(v.y, v.x));
  dict_t<term_t, term_t> same = Omb_Dict_insert(Omb_AssnDef_empty_term_dict(), v.y, v.x);
  assn_t s = Omb_AssnDef_subst_a(same, both);
  EXPECT_EQ(s, Omb_AssnDef_prim(v.x, Omb_AssnDef_SLt, v.x));  // and(a, a) is a

  // Free logic variables of an assertion.
  varset_t fr = Omb_AssnDef_assn_fr_logicvar(both);
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(fr), 2);
  EXPECT_TRUE(Omb_AssnDef_logicvar_in_assn(v.y, both));
  EXPECT_FALSE(Omb_AssnDef_logicvar_in_assn(v.y, s));
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(Omb_AssnDef_assn_fr_logicvar(T())), 0);
}

TEST(AssnDefAssn, SubstitutionsOneAfterAnotherShareNothing) {
  // Each substitution starts from an empty memo although the memos of the
  // ones before are handed on: the same chain substituted with x taken to a
  // different value each time gives that value everywhere, whether the chain
  // is small or far larger than a memo kept for reuse.
  Vars v;
  for (unsigned n : {3u, 20000u}) {
    assn_t chain = T();
    for (unsigned i = 0; i < n; ++i)
      chain = Omb_AssnDef_and(chain, Omb_AssnDef_slt(Omb_AssnDef_plus(v.x, u(i), I()), v.y));
    for (unsigned k = 0; k < 3; ++k) {
      dict_t<term_t, term_t> d = Omb_Dict_insert(Omb_AssnDef_empty_term_dict(), v.x, u(100 * k));
      assn_t want = T();
      for (unsigned i = 0; i < n; ++i) want = Omb_AssnDef_and(want, Omb_AssnDef_slt(u(100 * k + i), v.y));
      ASSERT_EQ(Omb_AssnDef_subst_a(d, chain), want) << n << " " << k;
      ASSERT_EQ(Omb_AssnDef_subst_t(d, Omb_AssnDef_plus(v.x, u(n), I())), u(100 * k + n)) << n << " " << k;
    }
  }
}

// ---------------------------------------------------------------------------
// Widening and the simple prover

TEST(AssnDefWiden, TheSimpleProverOnSmallImplications) {
  Vars v;
  term_t x = v.x, y = v.y;
  assn_t lt = Omb_AssnDef_slt(x, y), eq = Omb_AssnDef_eq(x, y), y0 = Omb_AssnDef_eq(y, u(0));
  exp_t n1 = Omb_Absyn_var_exp(local("N"), 0), n2 = Omb_Absyn_var_exp(local("M"), 0);
  assn_t untyped = Omb_AssnDef_eq(Omb_AssnDef_cnst(n1), Omb_AssnDef_cnst(n2));
  struct Case {
    assn_t ctxt, goal;
    bool want;
    const char *what;
  } cases[] = {
      {lt, lt, true, "a goal follows from itself"},
      {F(), Omb_AssnDef_eq(x, u(7)), true, "false proves anything"},
      {T(), T(), true, "true proves true"},
      {T(), eq, false, "true proves no relation"},
      {lt, Omb_AssnDef_slte(x, y), true, "x S< y gives x S<= y"},
      {lt, Omb_AssnDef_neq(x, y), true, "x S< y gives x != y"},
      {lt, Omb_AssnDef_slt(y, x), false, "x S< y does not give y S< x"},
      {Omb_AssnDef_ult(x, y), Omb_AssnDef_ulte(x, y), true, "x U< y gives x U<= y"},
      {Omb_AssnDef_ult(x, y), Omb_AssnDef_neq(y, x), true, "x U< y gives y != x"},
      {eq, Omb_AssnDef_slte(x, y), true, "x == y gives x S<= y"},
      {eq, Omb_AssnDef_slte(y, x), true, "x == y gives y S<= x"},
      {eq, Omb_AssnDef_ulte(x, y), true, "x == y gives x U<= y"},
      {eq, Omb_AssnDef_ulte(y, x), true, "x == y gives y U<= x"},
      {untyped, Omb_AssnDef_slt(Omb_AssnDef_cnst(n1), Omb_AssnDef_cnst(n2)), false, "no strict order from =="},
      {untyped, Omb_AssnDef_slte(Omb_AssnDef_cnst(n1), Omb_AssnDef_cnst(n2)), true,
       "an order that an equality gives, by the goal rule"},
      {Omb_AssnDef_and(lt, y0), y0, true, "a conjunct"},
      {Omb_AssnDef_and(lt, y0), Omb_AssnDef_and(Omb_AssnDef_slte(x, y), lt), true, "both conjuncts' widenings"},
      {Omb_AssnDef_or(lt, eq), Omb_AssnDef_slte(x, y), true, "what both sides of a disjunction share"},
      {Omb_AssnDef_or(lt, eq), Omb_AssnDef_neq(x, y), false, "not what only one side gives"},
      {Omb_AssnDef_or(lt, F()), Omb_AssnDef_neq(x, y), true, "a false side adds no restriction"},
      {lt, Omb_AssnDef_or(y0, Omb_AssnDef_slte(x, y)), true, "a disjunctive goal needs one side"},
      {lt, Omb_AssnDef_and(y0, Omb_AssnDef_slte(x, y)), false, "a conjunctive goal needs both"},
      {lt, F(), false, "a consistent context does not prove false"},
      {Omb_AssnDef_slt(x, u(0x80000000u)), Omb_AssnDef_slte(x, u(0x80000000u)), true, "edge constants in facts"},
  };
  for (auto &c : cases) EXPECT_EQ(Omb_AssnDef_simple_prove(c.ctxt, c.goal), c.want) << c.what;
}

TEST(AssnDefWiden, WideningReachesAFixedPoint) {
  Vars v;
  term_t x = v.x, y = v.y;
  assn_t lt = Omb_AssnDef_slt(x, y), gt = Omb_AssnDef_slt(y, x);
  // The members are in ascending order, folded with the member first: x S< y
  // (relation 2) is the smaller member and ends up innermost.
  assn_t w = Omb_AssnDef_widen(lt);
  EXPECT_EQ(w, Omb_AssnDef_and(Omb_AssnDef_slte(x, y), lt));
  EXPECT_EQ(Omb_AssnDef_widen(Omb_AssnDef_or(lt, gt)), T());
  EXPECT_EQ(Omb_AssnDef_widen(F()), F());
  EXPECT_EQ(Omb_AssnDef_widen(T()), T());
  auto facts = [](assn_t a) {
    factset_t w = nullptr;
    EXPECT_TRUE(Omb_AssnDef_widen_it(a, &w)) << P(a);
    return w;
  };
  factset_t none = nullptr;
  EXPECT_FALSE(Omb_AssnDef_widen_it(F(), &none));
  EXPECT_TRUE(Omb_AssnDef_widen_it(T(), &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(facts(Omb_AssnDef_or(lt, F())), facts(lt));
  EXPECT_EQ(facts(lt), facts(lt));  // cached
  // An equality adds order facts only between integers.
  assn_t untyped = Omb_AssnDef_eq(Omb_AssnDef_cnst(Omb_Absyn_var_exp(local("N"), 0)),
                                  Omb_AssnDef_cnst(Omb_Absyn_var_exp(local("M"), 0)));
  EXPECT_EQ(Omb_AssnDef_widen(untyped), untyped);
  EXPECT_EQ(Omb_AssnDef_factset_cardinality(facts(Omb_AssnDef_eq(x, y))), 5);

  // Widening again changes nothing, for every shape of assertion.
  assn_t eq = Omb_AssnDef_eq(x, u(3));
  assn_t shapes[] = {lt,
                     eq,
                     Omb_AssnDef_and(lt, eq),
                     Omb_AssnDef_or(lt, Omb_AssnDef_eq(x, y)),
                     Omb_AssnDef_or(Omb_AssnDef_and(lt, eq), Omb_AssnDef_and(eq, gt)),
                     T(),
                     F()};
  for (assn_t a : shapes) {
    assn_t w1 = Omb_AssnDef_widen(a);
    EXPECT_EQ(Omb_AssnDef_widen(w1), w1) << P(a) << " widens to " << P(w1);
    EXPECT_TRUE(Omb_AssnDef_simple_prove(a, w1)) << P(a) << " does not prove its widening " << P(w1);
  }
  // The facts common to both disjuncts survive: x == 3 with its order facts.
  assn_t common = Omb_AssnDef_widen(Omb_AssnDef_or(Omb_AssnDef_and(lt, eq), Omb_AssnDef_and(eq, gt)));
  EXPECT_TRUE(Omb_AssnDef_simple_prove(common, eq));
  EXPECT_FALSE(Omb_AssnDef_simple_prove(common, lt));
}

TEST(AssnDefWiden, AWideningsConjunctionHasTheFactsItWasMadeOf) {
  // The conjunction a widening returns is given the widened set at once; its
  // facts, its answers and its own widening must be those it would work out
  // fact by fact, which a reset of the tables makes it do.
  Vars v;
  term_t x = v.x, y = v.y;
  assn_t lt = Omb_AssnDef_slt(x, y), eq = Omb_AssnDef_eq(x, u(3)), ult = Omb_AssnDef_ult(y, x);
  // Relations of two constants, made as substitution makes them: their
  // weaker facts are true or false, which the conjunction leaves out.
  assn_t const_eq = Omb_AssnDef_prim(u(3), Omb_AssnDef_Eq, u(3)),
         const_lt = Omb_AssnDef_prim(u(3), Omb_AssnDef_SLt, u(5));
  assn_t shapes[] = {lt,
                     eq,
                     Omb_AssnDef_and(Omb_AssnDef_and(lt, eq), ult),
                     Omb_AssnDef_or(lt, Omb_AssnDef_eq(x, y)),
                     Omb_AssnDef_or(Omb_AssnDef_and(lt, eq), Omb_AssnDef_and(eq, Omb_AssnDef_slt(y, x))),
                     Omb_AssnDef_and(const_eq, lt),
                     Omb_AssnDef_and(eq, const_lt),
                     Omb_AssnDef_or(Omb_AssnDef_and(const_lt, ult), Omb_AssnDef_and(ult, lt))};
  assn_t goals[] = {lt, eq, ult, Omb_AssnDef_slte(x, y), Omb_AssnDef_ulte(x, u(3)), Omb_AssnDef_neq(x, y), const_lt};
  for (assn_t a : shapes) {
    assn_t c = Omb_AssnDef_widen(a);
    factset_t w = nullptr;
    ASSERT_TRUE(Omb_AssnDef_widen_it(c, &w)) << P(a);
    std::string widened = P(Omb_AssnDef_widen(c));
    int count = Omb_AssnDef_factset_cardinality(w);
    std::vector<bool> proves;
    for (assn_t g : goals) proves.push_back(Omb_AssnDef_simple_prove(c, g));
    Omb_AssnDef_reset_hash_cons_table();
    factset_t fresh = nullptr;
    ASSERT_TRUE(Omb_AssnDef_widen_it(c, &fresh)) << P(a);
    EXPECT_EQ(Omb_AssnDef_factset_cardinality(fresh), count) << P(a) << " widens to " << P(c);
    EXPECT_EQ(P(Omb_AssnDef_widen(c)), widened) << P(a) << " widens to " << P(c);
    for (size_t i = 0; i < std::size(goals); ++i)
      EXPECT_EQ(Omb_AssnDef_simple_prove(c, goals[i]), proves[i]) << P(c) << " proving " << P(goals[i]);
  }
}

TEST(AssnDefWiden, RecordsKeptAcrossResetsLearnTheirFactsAgain) {
  // Assertions kept past their table (as summaries are) widen, negate and
  // name their variables as before in every later table, while each reset
  // drops what the old table learnt of them; many tables in a row, each
  // learning thousands of facts, reuse the room of the ones before.
  Vars v;
  assn_t kept = T();
  for (unsigned i = 0; i < 200; ++i)
    kept = Omb_AssnDef_and(kept, Omb_AssnDef_slt(v.x, Omb_AssnDef_plus(v.y, u(i + 2), I())));
  assn_t wanted = Omb_AssnDef_widen(kept);
  std::string wanted_text = P(wanted), negation_text = P(Omb_AssnDef_not(kept));
  int vars = Omb_AssnDef_varset_cardinality(Omb_AssnDef_assn_fr_logicvar(kept));
  for (unsigned round = 0; round < 20; ++round) {
    Omb_AssnDef_reset_hash_cons_table();
    assn_t other = T();
    for (unsigned i = 0; i < 500; ++i)
      other = Omb_AssnDef_and(other, Omb_AssnDef_eq(v.y, Omb_AssnDef_plus(v.x, u(round * 1000 + i), I())));
    factset_t facts = nullptr;
    ASSERT_TRUE(Omb_AssnDef_widen_it(other, &facts));
    EXPECT_EQ(Omb_AssnDef_factset_cardinality(facts), 2500) << round;
    EXPECT_EQ(P(Omb_AssnDef_widen(kept)), wanted_text) << round;
    EXPECT_TRUE(Omb_AssnDef_simple_prove(kept, Omb_AssnDef_slte(v.x, Omb_AssnDef_plus(v.y, u(7), I())))) << round;
    EXPECT_EQ(P(Omb_AssnDef_not(kept)), negation_text) << round;
    EXPECT_EQ(Omb_AssnDef_varset_cardinality(Omb_AssnDef_assn_fr_logicvar(kept)), vars) << round;
  }
}

TEST(AssnDefWiden, ChainsWidenAlikeAskedAtEveryStepAtSomeOrOnlyAtTheEnd) {
  // A widening or a set of free variables asked of a chain whose inner
  // connectives were never asked is made from the chain's leaves at once;
  // asked at every step, each is made from the one below. Both must give the
  // same facts, the same answers and the same variables, with disjunctions
  // among the leaves.
  Vars v;
  const unsigned n = 400;
  std::vector<term_t> lv;
  for (unsigned i = 0; i < n; ++i) lv.push_back(Omb_AssnDef_logicvar(nullptr, 1000 + static_cast<int>(i), I()));
  auto leaf = [&](unsigned i) {
    assn_t eq = Omb_AssnDef_eq(lv[i], Omb_AssnDef_plus(v.x, u(i), I()));
    if (i % 5 != 0) return eq;
    return Omb_AssnDef_or(eq, Omb_AssnDef_and(Omb_AssnDef_slt(v.y, lv[i]), Omb_AssnDef_slt(v.x, lv[i])));
  };
  struct Seen {
    std::string widened;
    int facts = 0;
    std::vector<int> vars;
    bool proves = false;
  };
  auto build = [&](unsigned ask_every) {
    assn_t chain = T();
    for (unsigned i = 0; i < n; ++i) {
      chain = i % 2 ? Omb_AssnDef_and(chain, leaf(i)) : Omb_AssnDef_and(leaf(i), chain);
      if (ask_every != 0 && i % ask_every == 0) {
        factset_t w = nullptr;
        Omb_AssnDef_widen_it(chain, &w);
        Omb_AssnDef_assn_fr_logicvar(chain);
      }
    }
    Seen seen;
    factset_t w = nullptr;
    EXPECT_TRUE(Omb_AssnDef_widen_it(chain, &w));
    seen.facts = Omb_AssnDef_factset_cardinality(w);
    seen.widened = P(Omb_AssnDef_widen(chain));
    for (auto l = Omb_AssnDef_varset_elements(Omb_AssnDef_assn_fr_logicvar(chain)); l; l = l->tl)
      seen.vars.push_back(as<Omb_AssnDef_LogicVar>(l->hd)->id);
    seen.proves = Omb_AssnDef_simple_prove(chain, Omb_AssnDef_slte(lv[7], Omb_AssnDef_plus(v.x, u(7), I())));
    Omb_AssnDef_reset_hash_cons_table();
    return seen;
  };
  Seen at_end = build(0);
  EXPECT_GT(at_end.facts, 5 * static_cast<int>(n - n / 5) - 1);
  EXPECT_EQ(at_end.vars.size(), n + 2);
  EXPECT_TRUE(at_end.proves);
  for (unsigned every : {1u, 7u}) {
    Seen stepwise = build(every);
    EXPECT_EQ(stepwise.widened, at_end.widened) << every;
    EXPECT_EQ(stepwise.facts, at_end.facts) << every;
    EXPECT_EQ(stepwise.vars, at_end.vars) << every;
    EXPECT_EQ(stepwise.proves, at_end.proves) << every;
  }
}

TEST(AssnDefWiden, SharedConnectivesAreGatheredOnce) {
  // Each level conjoins the one below twice, once in each of two
  // conjunctions (in a disjunction too, for the free variables): as a tree
  // the assertion has 2^60 leaves, as records a few hundred. Its widening
  // and its variables are those of the distinct leaves.
  Vars v;
  const int n = 60;
  assn_t a = Omb_AssnDef_eq(Omb_AssnDef_logicvar(nullptr, 2000, I()), v.x), d = a;
  for (int i = 1; i <= n; ++i) {
    term_t l = Omb_AssnDef_logicvar(nullptr, 2000 + i, I());
    a = Omb_AssnDef_and(Omb_AssnDef_and(a, Omb_AssnDef_slt(l, v.x)), Omb_AssnDef_and(Omb_AssnDef_ult(v.y, l), a));
    d = Omb_AssnDef_or(Omb_AssnDef_and(d, Omb_AssnDef_slt(l, v.x)), Omb_AssnDef_and(Omb_AssnDef_eq(v.y, l), d));
  }
  factset_t w = nullptr;
  ASSERT_TRUE(Omb_AssnDef_widen_it(a, &w));
  // 5 facts of the equality, 2 of each relation.
  EXPECT_EQ(Omb_AssnDef_factset_cardinality(w), 5 + 4 * n);
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(Omb_AssnDef_assn_fr_logicvar(a)), n + 3);
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(Omb_AssnDef_assn_fr_logicvar(d)), n + 3);
  ASSERT_TRUE(Omb_AssnDef_widen_it(d, &w));
}

TEST(AssnDefWiden, LongChainsWidenToTheirFactsInOrder) {
  // A chain of conjunctions built in a scrambled order widens to all its
  // facts, in the order of the assertions; the disjunction of two such
  // chains keeps what they share.
  Vars v;
  const unsigned n = 3000;
  std::vector<assn_t> expected;
  assn_t chain = T(), other = T();
  for (unsigned k = 0; k < n; ++k) {
    unsigned i = (k * 7919u) % n;
    term_t yi = Omb_AssnDef_plus(v.y, u(i + 2), I());
    assn_t lt = Omb_AssnDef_slt(v.x, yi);
    chain = Omb_AssnDef_and(chain, lt);
    if (i % 2 == 0) other = Omb_AssnDef_and(lt, other);
    expected.push_back(lt);
    expected.push_back(Omb_AssnDef_slte(v.x, yi));
  }
  std::sort(expected.begin(), expected.end(), [](assn_t a, assn_t b) { return Omb_AssnDef_assncmp(a, b) < 0; });
  assn_t want = T();
  for (assn_t f : expected) want = Omb_AssnDef_and(f, want);
  EXPECT_EQ(Omb_AssnDef_widen(chain), want);
  factset_t facts = nullptr;
  ASSERT_TRUE(Omb_AssnDef_widen_it(chain, &facts));
  EXPECT_EQ(Omb_AssnDef_factset_cardinality(facts), static_cast<int>(2 * n));
  for (assn_t f : expected) ASSERT_TRUE(Omb_AssnDef_factset_member(facts, f)) << P(f);
  // Both sides hold the even facts; only one side holds the odd ones.
  assn_t either = Omb_AssnDef_or(chain, Omb_AssnDef_and(other, Omb_AssnDef_eq(v.x, u(0))));
  ASSERT_TRUE(Omb_AssnDef_widen_it(either, &facts));
  EXPECT_EQ(Omb_AssnDef_factset_cardinality(facts), static_cast<int>(n));
  EXPECT_EQ(Omb_AssnDef_widen(either), Omb_AssnDef_widen(other));
}

}  // namespace
