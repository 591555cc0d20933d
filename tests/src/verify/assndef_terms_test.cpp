// Tests of assertion terms: hash-consing, the order, sizes and free variables, the normal form of arithmetic, and printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assndef_support.h"

using namespace assndef_test;

namespace {

type_t U() { return Omb_Absyn_uint_type; }

term_t add(term_t a, term_t b) { return Omb_AssnDef_plus(a, b, I()); }
term_t sub(term_t a, term_t b) { return Omb_AssnDef_minus(a, b, I()); }

// ---------------------------------------------------------------------------

TEST(AssnDefTerms, EqualTermsAreTheSameRecord) {
  vardecl_t x = var("x");
  EXPECT_EQ(u(0), Omb_AssnDef_zero());
  EXPECT_EQ(u(1), Omb_AssnDef_one());
  EXPECT_EQ(u(0xdeadbeef), u(0xdeadbeef));
  // The type of a logic variable is not compared: the first record built stays.
  term_t v3 = Omb_AssnDef_logicvar(x, 3, I());
  EXPECT_EQ(Omb_AssnDef_logicvar(x, 3, U()), v3);
  EXPECT_EQ(as<Omb_AssnDef_LogicVar>(v3)->type, I());
  EXPECT_NE(Omb_AssnDef_logicvar(nullptr, 3, I()), v3);
  term_t f1 = Omb_AssnDef_fresh_var(x, I()), f2 = Omb_AssnDef_fresh_var(x, I());
  EXPECT_NE(f1, f2);
  EXPECT_EQ(as<Omb_AssnDef_LogicVar>(f2)->id, as<Omb_AssnDef_LogicVar>(f1)->id + 1);

  // Structure built twice from canonical parts is one record.
  term_t m = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
  term_t ax = Omb_AssnDef_addr(x, m);
  EXPECT_EQ(Omb_AssnDef_addr(x, m), ax);
  EXPECT_EQ(Omb_AssnDef_cast(U(), f1), Omb_AssnDef_cast(U(), f1));
  EXPECT_EQ(Omb_AssnDef_struct_aggr(L({f1, f2}), nullptr), Omb_AssnDef_struct_aggr(L({f1, f2}), nullptr));
  EXPECT_NE(Omb_AssnDef_struct_aggr(L({f1, f2}), nullptr), Omb_AssnDef_union_aggr(-1, L({f1, f2}), nullptr));
  exp_t site = Omb_Absyn_uint_exp(9, 0);
  term_t a1 = Omb_AssnDef_alloc(site, u(4), m, nullptr), a2 = Omb_AssnDef_alloc(site, u(4), m, nullptr);
  EXPECT_NE(a1, a2);
  EXPECT_EQ(Omb_AssnDef_raw_alloc(site, as<Omb_AssnDef_Alloc>(a1)->id, u(4), m, nullptr), a1);

  // Constants: a known expression is a Uint, an unknown one a Const.
  EXPECT_EQ(Omb_AssnDef_cnst(Omb_Absyn_uint_exp(5, 0)), u(5));
  exp_t unknown = Omb_Absyn_var_exp(local("N"), 0);
  term_t c = Omb_AssnDef_cnst(unknown);
  EXPECT_EQ(c->tag, Omb_AssnDef_Const::tag_value);
  EXPECT_EQ(Omb_AssnDef_cnst(unknown), c);
}

TEST(AssnDefTerms, ConstantsKeepTheirIdentityAfterAReset) {
  term_t x = Omb_AssnDef_fresh_var(var("x"), I());
  term_t s = add(x, u(1));
  Omb_AssnDef_reset_hash_cons_table();
  EXPECT_EQ(Omb_AssnDef_sizeof_hash_cons_table(), 0);
  EXPECT_EQ(u(0), &Omb_AssnDef_zero_value);
  EXPECT_EQ(u(1), &Omb_AssnDef_one_value);
  // The two seeds: the assertion table does not exist yet.
  EXPECT_EQ(Omb_AssnDef_sizeof_hash_cons_table(), 2);
  term_t s2 = add(x, u(1));
  EXPECT_NE(s2, s);  // a new table, a new record
  EXPECT_EQ(Omb_AssnDef_termcmp(s, s2), 0);
  EXPECT_EQ(Omb_AssnDef_term_size(s), 3u);  // an old record is entered on request
}

TEST(AssnDefTerms, RecordsStayFoundAsTheTableGrowsAndAcrossResets) {
  // Enough records to grow the table many times, and to outgrow the array a
  // reset keeps; every one is found again, before and after a reset.
  term_t x = Omb_AssnDef_fresh_var(var("x"), I());
  for (unsigned n : {100u, 20000u}) {
    std::vector<term_t> first;
    for (unsigned i = 0; i < n; ++i) first.push_back(add(x, u(i + 2)));
    for (unsigned i = 0; i < n; ++i) ASSERT_EQ(add(x, u(i + 2)), first[i]) << i;
    Omb_AssnDef_reset_hash_cons_table();
    EXPECT_EQ(Omb_AssnDef_sizeof_hash_cons_table(), 0);
    std::vector<term_t> second;
    for (unsigned i = 0; i < n; ++i) second.push_back(add(x, u(i + 2)));
    for (unsigned i = 0; i < n; ++i) {
      ASSERT_NE(second[i], first[i]) << i;
      ASSERT_EQ(Omb_AssnDef_termcmp(second[i], first[i]), 0) << i;
      ASSERT_EQ(add(x, u(i + 2)), second[i]) << i;
    }
    // An old record asks the new table, which finds the new one's facts.
    EXPECT_EQ(Omb_AssnDef_term_size(first[n - 1]), 3u);
    EXPECT_TRUE(Omb_AssnDef_logicvar_in_term(x, first[n - 1]));
    Omb_AssnDef_reset_hash_cons_table();
  }
}

TEST(AssnDefTerms, OrderIsTotalAtTheEdgesOfTheWord) {
  // Values whose difference wraps still compare by their order, so a sorted
  // set of them answers membership correctly.
  term_t lo = u(0), hi = u(0x80000000u), top = u(0xffffffffu);
  EXPECT_LT(Omb_AssnDef_termcmp(lo, hi), 0);
  EXPECT_GT(Omb_AssnDef_termcmp(hi, lo), 0);
  EXPECT_LT(Omb_AssnDef_termcmp(hi, top), 0);
  set_t<term_t> s = Omb_Set_empty<term_t>(Omb_AssnDef_termcmp);
  for (term_t t : {hi, lo, top, u(1)}) s = Omb_Set_insert(s, t);
  for (term_t t : {hi, lo, top, u(1)}) EXPECT_TRUE(Omb_Set_member(s, t)) << P(t);
  EXPECT_EQ(Omb_Set_cardinality(s), 4);

  // Variants order by number; within LogicVar by id.
  term_t v1 = Omb_AssnDef_logicvar(nullptr, 1, I()), v2 = Omb_AssnDef_logicvar(nullptr, 2, I());
  EXPECT_LT(Omb_AssnDef_termcmp(top, v1), 0);
  EXPECT_LT(Omb_AssnDef_termcmp(v1, v2), 0);
  EXPECT_EQ(Omb_AssnDef_termcmp(v2, v2), 0);
}

TEST(AssnDefTerms, SizeAndFreeLogicVariables) {
  vardecl_t x = var("x");
  term_t a = Omb_AssnDef_fresh_var(x, I()), b = Omb_AssnDef_fresh_var(nullptr, I());
  term_t m = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
  term_t sum = add(a, b);
  term_t agg = Omb_AssnDef_struct_aggr(L({sum, u(7), a}), nullptr);
  EXPECT_EQ(Omb_AssnDef_term_size(u(7)), 1u);
  EXPECT_EQ(Omb_AssnDef_term_size(sum), 3u);
  EXPECT_EQ(Omb_AssnDef_term_size(agg), 6u);
  EXPECT_EQ(Omb_AssnDef_term_size(Omb_AssnDef_addr(x, m)), 2u);

  varset_t fr = Omb_AssnDef_term_fr_logicvar(agg);
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(fr), 2);
  EXPECT_TRUE(Omb_AssnDef_logicvar_in_term(a, agg));
  EXPECT_TRUE(Omb_AssnDef_logicvar_in_term(b, agg));
  EXPECT_FALSE(Omb_AssnDef_logicvar_in_term(m, agg));
  EXPECT_TRUE(Omb_AssnDef_logicvar_in_term(m, Omb_AssnDef_addr(x, m)));
  EXPECT_EQ(Omb_AssnDef_term_fr_logicvar(agg), fr);  // cached
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(Omb_AssnDef_term_fr_logicvar(u(3))), 0);
  EXPECT_EQ(
      Omb_AssnDef_varset_cardinality(Omb_AssnDef_term_fr_logicvar(Omb_AssnDef_cnst(Omb_Absyn_var_exp(local("N"), 0)))),
      0);
}

// Sets of logic variables against a sorted reference, built by unions and
// deletions in a scrambled order: the elements come out in the term order,
// and a union with a subset or with itself is the very set, shared.
TEST(AssnDefTerms, VariableSetsAreSortedAndShared) {
  std::vector<term_t> vars;
  for (int i = 0; i < 300; ++i) vars.push_back(Omb_AssnDef_fresh_var(i % 3 ? nullptr : var("v"), I()));
  auto elements = [](varset_t s) {
    std::vector<term_t> out;
    for (list_t<term_t> l = Omb_AssnDef_varset_elements(s); l; l = l->tl) out.push_back(l->hd);
    return out;
  };
  auto sorted = [](std::vector<term_t> v) {
    std::sort(v.begin(), v.end(), [](term_t a, term_t b) { return Omb_AssnDef_termcmp(a, b) < 0; });
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  varset_t all = nullptr, evens = nullptr;
  std::vector<term_t> ref_all, ref_evens;
  for (int k = 0; k < 300; ++k) {
    int i = (k * 97) % 300;  // every index once, out of order
    all = Omb_AssnDef_varset_union(all, Omb_AssnDef_varset_singleton(vars[i]));
    ref_all.push_back(vars[i]);
    if (i % 2 == 0) {
      evens = Omb_AssnDef_varset_union(Omb_AssnDef_varset_singleton(vars[i]), evens);
      ref_evens.push_back(vars[i]);
    }
  }
  EXPECT_EQ(elements(all), sorted(ref_all));
  EXPECT_EQ(elements(evens), sorted(ref_evens));
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(all), 300);
  EXPECT_EQ(Omb_AssnDef_varset_union(all, evens), all);
  EXPECT_EQ(Omb_AssnDef_varset_union(evens, all), all);
  EXPECT_EQ(Omb_AssnDef_varset_union(all, all), all);

  // Deleting the odd ones leaves the evens; deleting a missing one changes nothing.
  varset_t odd_gone = all;
  for (int i = 1; i < 300; i += 2) odd_gone = Omb_AssnDef_varset_delete(odd_gone, vars[i]);
  EXPECT_EQ(elements(odd_gone), elements(evens));
  EXPECT_EQ(Omb_AssnDef_varset_delete(odd_gone, vars[1]), odd_gone);
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(Omb_AssnDef_varset_member(all, vars[i])) << i;
    EXPECT_EQ(Omb_AssnDef_varset_member(odd_gone, vars[i]), i % 2 == 0) << i;
  }
  EXPECT_EQ(Omb_AssnDef_varset_cardinality(nullptr), 0);
  EXPECT_EQ(Omb_AssnDef_varset_elements(nullptr), nullptr);
}

TEST(AssnDefTerms, AddressesAndTypes) {
  term_t m = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
  type_t arr = Omb_Absyn_array_type(I(), noq(), Omb_Absyn_uint_exp(4, 0), Omb_Absyn_false_type, 0);
  vardecl_t a = var("a", arr), x = var("x");
  EXPECT_EQ(Omb_AssnDef_get_term_type(Omb_AssnDef_addr(a, m)), arr);
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_AssnDef_get_term_type(Omb_AssnDef_addr(x, m)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->elt_type, I());
  EXPECT_EQ(p->rgn, Omb_Absyn_heap_rgn_type);
  EXPECT_EQ(p->nullable, Omb_Absyn_false_type);

  EXPECT_EQ(Omb_AssnDef_get_term_type(Omb_AssnDef_tagof_tm(Omb_AssnDef_fresh_var(nullptr, nullptr))),
            Omb_Absyn_uint_type);
  vardecl_t e = Omb_AssnDef_exception_vardecl();
  EXPECT_EQ(S(e->name->name), "#Exn");
  EXPECT_EQ(e->type, Omb_Absyn_exn_type());
  EXPECT_EQ(S(Omb_AssnDef_memory->name->name), "#Mem");
  EXPECT_EQ(S(Omb_AssnDef_pre_memory->name->name), "#Pre_Mem");
}

// ---------------------------------------------------------------------------
// Normal form

TEST(AssnDefNormalForm, SumsAndDifferences) {
  term_t x = Omb_AssnDef_fresh_var(var("x"), I()), y = Omb_AssnDef_fresh_var(var("y"), I());
  term_t hi = x, lo = y;  // y was made later, so it orders above x
  std::swap(hi, lo);
  ASSERT_GT(Omb_AssnDef_termcmp(hi, lo), 0);
  EXPECT_EQ(sub(x, x), u(0));
  EXPECT_EQ(add(x, Omb_AssnDef_unop(Omb_Absyn_Minus, x, I())), u(0));
  EXPECT_EQ(add(add(x, u(1)), u(2)), add(u(3), x));
  EXPECT_EQ(P(add(u(3), x)), "(" + P(x) + "+0x3)");
  EXPECT_EQ(add(x, y), add(y, x));
  EXPECT_EQ(as<Omb_AssnDef_Binop>(add(x, y))->left, hi);  // the larger term innermost
  term_t xx = add(x, x);
  EXPECT_EQ(as<Omb_AssnDef_Binop>(xx)->op, Omb_Absyn_Times);
  EXPECT_EQ(as<Omb_AssnDef_Binop>(xx)->right, u(2));
  // (x + y) - y is x; a difference of two sums is not cancelled, as
  // products (here by -1) are not distributed over sums.
  EXPECT_EQ(sub(add(x, y), y), x);
  EXPECT_NE(sub(add(x, u(5)), add(x, u(2))), u(3));
  EXPECT_EQ(Omb_AssnDef_unop(Omb_Absyn_Plus, x, I()), x);

  // Without an integer type nothing is normalised.
  term_t bare = Omb_AssnDef_plus(x, u(1), nullptr);
  EXPECT_EQ(as<Omb_AssnDef_Binop>(bare)->right, u(1));
  EXPECT_EQ(as<Omb_AssnDef_Binop>(Omb_AssnDef_minus(x, y, nullptr))->op, Omb_Absyn_Minus);
  // A difference under a typedef name is not normalised either: the type is read as written.
  type_t named = Omb_Absyn_typedef_type(local("myint"), nullptr, nullptr, I());
  EXPECT_EQ(as<Omb_AssnDef_Binop>(Omb_AssnDef_minus(x, y, named))->op, Omb_Absyn_Minus);
}

// The operands of a tree of sums, in any nesting, each once per occurrence.
using terms_t = std::vector<term_t, gc_allocator<term_t>>;  // scanned, so the terms stay alive

void sum_operands(term_t t, terms_t *out) {
  auto *b = Omb_Absyn_dyn<Omb_AssnDef_Binop>(t);
  if (b && b->op == Omb_Absyn_Plus) {
    sum_operands(b->left, out);
    sum_operands(b->right, out);
  } else {
    out->push_back(t);
  }
}

TEST(AssnDefNormalForm, LongSumsKeepEveryOperand) {
  terms_t xs;
  for (int i = 0; i < 1000; ++i) xs.push_back(Omb_AssnDef_fresh_var(var("x"), I()));
  auto sum_of = [&](int n, bool backwards, unsigned k) {
    term_t acc = u(k);
    for (int i = 0; i < n; ++i) acc = add(acc, xs[static_cast<std::size_t>(backwards ? n - 1 - i : i)]);
    return acc;
  };
  // Up to 200 operands the sum is one normal form whatever the order.
  EXPECT_EQ(sum_of(200, false, 7), sum_of(200, true, 7));
  EXPECT_EQ(sub(sum_of(200, false, 7), xs[3]),
            add(sum_of(200, true, 7), Omb_AssnDef_unop(Omb_Absyn_Minus, xs[3], I())));
  // A longer one keeps each operand and the constant once, and grows the term
  // table by a bounded number of records per operand past the first few
  // hundred (its normal forms would make one record per operand per step).
  for (bool backwards : {false, true}) {
    int before = Omb_AssnDef_sizeof_hash_cons_table();
    term_t t = sum_of(1000, backwards, 7);
    EXPECT_LT(Omb_AssnDef_sizeof_hash_cons_table() - before, 100000);
    terms_t got;
    sum_operands(t, &got);
    terms_t want(xs.begin(), xs.end());
    want.push_back(u(7));
    auto by_address = [](term_t a, term_t b) { return a < b; };
    std::sort(got.begin(), got.end(), by_address);
    std::sort(want.begin(), want.end(), by_address);
    EXPECT_EQ(got, want);
  }
}

// The operands of a tree of op, in any nesting, each once per occurrence.
void chain_operands(primop_t op, term_t t, terms_t *out) {
  auto *b = Omb_Absyn_dyn<Omb_AssnDef_Binop>(t);
  if (b && b->op == op) {
    chain_operands(op, b->left, out);
    chain_operands(op, b->right, out);
  } else {
    out->push_back(t);
  }
}

TEST(AssnDefNormalForm, LongProductsAndBitwiseChainsKeepEveryOperand) {
  terms_t xs;
  for (int i = 0; i < 1000; ++i) xs.push_back(Omb_AssnDef_fresh_var(var("x"), I()));
  for (primop_t op : {Omb_Absyn_Times, Omb_Absyn_Bitand, Omb_Absyn_Bitor, Omb_Absyn_Bitxor}) {
    auto chain_of = [&](int n, bool backwards) {
      term_t acc = xs[static_cast<std::size_t>(backwards ? n - 1 : 0)];
      for (int i = 1; i < n; ++i)
        acc = Omb_AssnDef_binop(op, acc, xs[static_cast<std::size_t>(backwards ? n - 1 - i : i)], I());
      return acc;
    };
    EXPECT_EQ(chain_of(200, false), chain_of(200, true)) << "up to 200 operands: one normal form whatever the order";
    for (bool backwards : {false, true}) {
      int before = Omb_AssnDef_sizeof_hash_cons_table();
      term_t t = chain_of(1000, backwards);
      EXPECT_LT(Omb_AssnDef_sizeof_hash_cons_table() - before, 100000)
          << "a bounded number of records per operand past the first few hundred";
      terms_t got, want(xs.begin(), xs.end());
      chain_operands(op, t, &got);
      auto by_address = [](term_t a, term_t b) { return a < b; };
      std::sort(got.begin(), got.end(), by_address);
      std::sort(want.begin(), want.end(), by_address);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(AssnDefNormalForm, ConstantsAtTheEdgesOfTheWord) {
  term_t x = Omb_AssnDef_fresh_var(var("x"), I());
  struct Case {
    term_t got;
    term_t want;
    const char *what;
  } cases[] = {
      {add(u(0xffffffffu), u(1)), u(0), "wrapping sum"},
      {sub(u(0), u(1)), u(0xffffffffu), "wrapping difference"},
      {add(add(x, u(0xffffffffu)), u(1)), x, "a sum whose constant wraps to 0 drops it"},
      {add(add(x, u(0x7fffffffu)), u(1)), add(x, u(0x80000000u)), "past the signed maximum"},
      {sub(add(x, u(0x80000000u)), x), u(0x80000000u), "the constant of a cancelled sum"},
      {add(add(x, u(0x80000000u)), add(x, u(0x80000000u))), Omb_AssnDef_binop(Omb_Absyn_Times, x, u(2), I()),
       "edge constants that add up to 0 vanish"},
      {sub(x, u(1)), add(x, u(0xffffffffu)), "x - 1 is x + 0xffffffff"},
      {Omb_AssnDef_binop(Omb_Absyn_Times, u(0x10000u), u(0x10000u), I()), u(0), "wrapping product"},
      {Omb_AssnDef_binop(Omb_Absyn_Div, u(7), u(2), I()), u(3), "signed quotient"},
      {Omb_AssnDef_binop(Omb_Absyn_Div, u(static_cast<unsigned>(-7)), u(2), I()), u(static_cast<unsigned>(-3)),
       "signed quotient truncates toward zero"},
      {Omb_AssnDef_binop(Omb_Absyn_Mod, u(static_cast<unsigned>(-7)), u(2), I()), u(static_cast<unsigned>(-1)),
       "signed remainder"},
      {Omb_AssnDef_binop(Omb_Absyn_UDiv, u(static_cast<unsigned>(-7)), u(2), U()), u(0x7ffffffcu), "unsigned quotient"},
      {Omb_AssnDef_binop(Omb_Absyn_Div, u(0x80000000u), u(0xffffffffu), I()), u(0x80000000u),
       "the one signed quotient that does not fit wraps"},
      {Omb_AssnDef_binop(Omb_Absyn_Mod, u(0x80000000u), u(0xffffffffu), I()), u(0), "and its remainder is 0"},
      {Omb_AssnDef_binop(Omb_Absyn_Bitlshift, u(1), u(33), I()), u(2), "shift counts are taken modulo 32"},
      {Omb_AssnDef_binop(Omb_Absyn_Bitlrshift, u(0x80000000u), u(31), U()), u(1), "right shift fills with zeros"},
      {Omb_AssnDef_binop(Omb_Absyn_Bitand, u(0xf0f0u), u(0xff00u), nullptr), u(0xf000u), "bitwise and"},
  };
  for (auto &c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": got " << P(c.got) << ", want " << P(c.want);

  // Division by a zero constant stays a Binop, with its operands in order.
  for (primop_t op : {Omb_Absyn_Div, Omb_Absyn_Mod, Omb_Absyn_UDiv, Omb_Absyn_UMod}) {
    auto *b = as<Omb_AssnDef_Binop>(Omb_AssnDef_binop(op, u(7), u(0), I()));
    EXPECT_EQ(b->left, u(7));
    EXPECT_EQ(b->right, u(0));
  }
}

TEST(AssnDefNormalForm, ProductsAndBitwiseChains) {
  term_t x = Omb_AssnDef_fresh_var(var("x"), I()), y = Omb_AssnDef_fresh_var(var("y"), I());
  auto mul = [](term_t a, term_t b) { return Omb_AssnDef_binop(Omb_Absyn_Times, a, b, I()); };
  // x * 0 keeps its operand: only the identity is dropped.
  auto *z = as<Omb_AssnDef_Binop>(mul(x, u(0)));
  EXPECT_EQ(z->left, x);
  EXPECT_EQ(z->right, u(0));
  EXPECT_EQ(mul(x, u(1)), x);
  // Products are not distributed over sums.
  auto *d = as<Omb_AssnDef_Binop>(mul(u(3), add(x, u(1))));
  EXPECT_EQ(d->left, add(x, u(1)));
  EXPECT_EQ(d->right, u(3));
  EXPECT_EQ(mul(mul(x, u(2)), mul(y, u(3))), mul(mul(y, x), u(6)));
  // Repeated operands stay: x & x is not x, x ^ x is not 0.
  term_t xx = Omb_AssnDef_binop(Omb_Absyn_Bitand, x, x, I());
  EXPECT_EQ(as<Omb_AssnDef_Binop>(xx)->left, x);
  EXPECT_NE(Omb_AssnDef_binop(Omb_Absyn_Bitxor, x, x, I()), u(0));
  EXPECT_EQ(Omb_AssnDef_binop(Omb_Absyn_Bitor, x, u(0), nullptr), x);
  EXPECT_EQ(Omb_AssnDef_binop(Omb_Absyn_Bitand, x, u(0xffffffffu), nullptr), x);

  // Equalities put the smaller operand first.
  term_t e = Omb_AssnDef_binop(Omb_Absyn_Eq, y, x, I());
  EXPECT_EQ(as<Omb_AssnDef_Binop>(e)->left, x);
  EXPECT_EQ(Omb_AssnDef_binop(Omb_Absyn_Eq, x, y, I()), e);

  // A constant added to a pointer sum joins its constant.
  type_t ptr = Omb_Absyn_at_type(I(), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), Omb_Absyn_false_type,
                                 Omb_Absyn_false_type);
  term_t p = Omb_AssnDef_fresh_var(nullptr, ptr);
  term_t p3 = Omb_AssnDef_plus(p, u(3), ptr);
  EXPECT_EQ(Omb_AssnDef_plus(p3, u(4), ptr), Omb_AssnDef_plus(p, u(7), ptr));
  // Such a sum added under an integer type is not in normal form: an internal error.
  term_t nested = Omb_AssnDef_plus(p, Omb_AssnDef_plus(p, u(1), nullptr), nullptr);
  EXPECT_THROW(add(x, nested), Omb_Core_Impossible);
}

// ---------------------------------------------------------------------------
// Printing

TEST(AssnDefTerms, PrintedForms) {
  vardecl_t x = var("x");
  term_t lx = Omb_AssnDef_logicvar(x, 7, I());
  term_t ln = Omb_AssnDef_logicvar(nullptr, 4, I());
  term_t m = Omb_AssnDef_logicvar(Omb_AssnDef_memory, 2, nullptr);
  term_t ax = Omb_AssnDef_addr(x, m);
  exp_t site = Omb_Absyn_uint_exp(1, 0);
  term_t al = Omb_AssnDef_raw_alloc(site, 5, u(3), m, nullptr);
  std::string site_num = std::to_string(static_cast<int>(reinterpret_cast<std::uintptr_t>(site)));
  struct Case {
    term_t t;
    std::string want;
  } cases[] = {
      {u(0xAB), "0xab"},
      {Omb_AssnDef_cnst(Omb_Absyn_var_exp(local("N"), 0)), "N"},
      {lx, "_x7"},
      {ln, "_X4"},
      {m, "_#Mem2"},
      {Omb_AssnDef_unop(Omb_Absyn_Bitnot, lx, I()), "~(_x7)"},
      {Omb_AssnDef_numelts_term(lx), "numelts(_x7)"},
      {Omb_AssnDef_plus(lx, u(1), nullptr), "(_x7+0x1)"},
      {Omb_AssnDef_cast(U(), lx), "(unsigned int)_x7"},
      {Omb_AssnDef_select(m, ax, I()), "Sel(_#Mem2,&x)"},
      {Omb_AssnDef_update(m, ax, u(1)), "Upd(_#Mem2,&x,0x1)"},
      {Omb_AssnDef_union_aggr(2, L({lx, ln}), nullptr), "uniontag(2){_x7,_X4}"},
      {Omb_AssnDef_datatype_aggr(1, L({lx}), nullptr), "tag(1){_x7}"},
      {Omb_AssnDef_struct_aggr(nullptr, nullptr), "{}"},
      {Omb_AssnDef_proj(lx, 1, nullptr), "#1(_x7)"},
      {Omb_AssnDef_aggr_update(lx, 5, ln), "Aupd(_x7,5,_X4)"},
      {ax, "&x"},
      {al, "Alloc(" + site_num + ",5,0x3,_#Mem2)"},
      {Omb_AssnDef_offsetf(ax, 1, nullptr), "Offsetf(&x,1,NULL)"},
      {Omb_AssnDef_offsetf(ax, 0, I()), "Offsetf(&x,0,int)"},
      {Omb_AssnDef_offseti(ax, ln, nullptr), "&x.+._X4"},
      {Omb_AssnDef_tagof_tm(lx), "tagof_tm(_x7)"},
  };
  for (auto &c : cases) EXPECT_EQ(P(c.t), c.want);
  EXPECT_EQ(S(Omb_AssnDef_typopt2string(nullptr)), "NULL");
}

// The order of deep records is kept once worked out; what is kept must be
// what the walk gives, in both orders of a pair, again and again, and the
// same once a reset has put the records out of the table (where nothing is
// kept for them). The chains differ at their far ends and in their depths,
// so that each comparison descends the whole of the shorter one.
TEST(AssnDefTerms, DeepTermsOrderAsTheirWalkDoes) {
  term_t m = Omb_AssnDef_fresh_var(Omb_AssnDef_memory, nullptr);
  term_t x = Omb_AssnDef_fresh_var(var("x"), I()), y = Omb_AssnDef_fresh_var(var("y"), I());
  std::vector<term_t> deep;
  for (term_t base : {x, y, add(x, u(1))}) {
    term_t t = base;
    for (int i = 1; i <= 90; ++i) {
      t = i % 3 == 0 ? Omb_AssnDef_select(m, add(t, u(4)), I()) : Omb_AssnDef_select(m, t, I());
      if (i > 40) deep.push_back(t);
    }
  }
  auto orders = [&] {
    std::vector<int> cs;
    for (term_t a : deep)
      for (term_t b : deep) cs.push_back(Omb_AssnDef_termcmp(a, b));
    return cs;
  };
  std::vector<int> first = orders(), again = orders();
  EXPECT_EQ(again, first);
  std::size_t n = deep.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      int c = first[i * n + j], d = first[j * n + i];
      ASSERT_EQ(c == 0, i == j) << i << " " << j;
      ASSERT_EQ(c<0, d> 0) << i << " " << j;
    }
  Omb_AssnDef_reset_hash_cons_table();
  EXPECT_EQ(orders(), first);
}

TEST(AssnDefTerms, DeepTermsPrintWithinTheBudget) {
  term_t t = Omb_AssnDef_logicvar(nullptr, 1, I());
  for (int i = 0; i < 150; ++i) t = Omb_AssnDef_unop(Omb_Absyn_Bitnot, t, I());
  std::string s = P(t);
  EXPECT_NE(s.find("<depth>"), std::string::npos);
  EXPECT_EQ(s.find("_X1"), std::string::npos);
  // 100 levels are printed before the budget ends.
  std::string prefix;
  for (int i = 0; i < 100; ++i) prefix += "~(";
  EXPECT_EQ(s.rfind(prefix + "<depth>", 0), 0u) << s.substr(0, 40);
}

}  // namespace
