// Tests of stored clauses as the type algebra uses them: unifying function types whose @requires clauses the provers decide.
#include <gtest/gtest.h>

#include <string>

#include "assndef_support.h"
#include "unify.h"

using namespace assndef_test;

namespace {

// int f(int x) @requires(clause over x), the clause stored over [memory, x].
type_t fn_requiring(assn_t (*clause)(term_t x)) {
  vardecl_t x = Omb_Absyn_new_vardecl(0, local("x"), I(), nullptr, nullptr);
  assnmap_t am = Omb_AssnDef_true_assnmap();
  auto mem = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, am);
  auto tx = Omb_AssnDef_lookup_var_map(x, mem.f1);
  am = Omb_AssnDef_and_assnmap_assn(tx.f1, clause(tx.f0));
  type_t t = Omb_Absyn_function_type(nullptr, nullptr, noq(), I(), L({arg(I())}), false, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, Omb_Absyn_uint_exp(1, 0), nullptr, nullptr);
  auto *f = static_cast<Omb_Absyn_FnType *>(t);
  f->i.arg_vardecls = L({x});
  f->i.requires_assn = Omb_AssnDef_assnmap2existassnfn(am, L({some(Omb_AssnDef_memory), some(x)}));
  return t;
}

assn_t below10(term_t x) { return Omb_AssnDef_slt(x, Omb_AssnDef_uint(10)); }
assn_t below10_twice(term_t x) {
  return Omb_AssnDef_and(Omb_AssnDef_slt(x, Omb_AssnDef_uint(10)), Omb_AssnDef_slte(x, Omb_AssnDef_uint(10)));
}
assn_t at_most10(term_t x) { return Omb_AssnDef_slte(x, Omb_AssnDef_uint(10)); }
assn_t at_most9(term_t x) { return Omb_AssnDef_slte(x, Omb_AssnDef_uint(9)); }
assn_t nonzero(term_t x) { return Omb_AssnDef_neq(x, Omb_AssnDef_uint(0)); }

TEST(AssnDefClauses, UnificationComparesClausesWithTheSimpleProver) {
  // Equivalent by widening both ways: no further prover is asked.
  EXPECT_TRUE(Omb_Unify_unify(fn_requiring(below10), fn_requiring(below10_twice)));
  EXPECT_TRUE(Omb_Unify_unify(fn_requiring(below10), fn_requiring(below10)));
  // What the simple prover cannot show goes on to the constraint prover:
  // x < 10 implies x <= 10 but not the reverse, so the types differ.
  EXPECT_FALSE(Omb_Unify_unify(fn_requiring(below10), fn_requiring(at_most10)));
  EXPECT_FALSE(Omb_Unify_unify(fn_requiring(nonzero), fn_requiring(below10)));
  EXPECT_FALSE(Omb_Unify_unify(fn_requiring(below10), fn_requiring(nonzero)));
  EXPECT_TRUE(Omb_Unify_unify(fn_requiring(below10), fn_requiring(at_most9)));
}

}  // namespace
