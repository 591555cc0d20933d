// Tests of the type utilities: predicates, kinds of types, fresh type variables and substitution.
#include <gtest/gtest.h>

#include <string>

#include "atts.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "tcutil.h"

namespace {

// An inference variable with an empty scope, as unification expects.

exp_t var(const char *s) { return Omb_Absyn_var_exp(local(s), 0); }
// The type slot stays empty, so a predicate that reads it needs topt to be set first.
exp_t sn(int i) { return Omb_Absyn_int_exp(Omb_Absyn_Signed, i, 0); }
// With the default of -1 the variable has no number of its own, like one from new_tvar. Tests in
// which two variables must differ pass explicit ids.
tvar_t tvar(const char *n, kind_t k, int id = -1) {
  return Omb_new<Omb_Absyn_Tvar>(V(n), id, Omb_Kinds_kind_to_bound(k), nullptr);
}
// A nullable thin pointer into the heap, aliasable and not zero-terminated. The kind of these
// differs from that of the fat pointers below.
type_t ptr(type_t t) {
  return Omb_Absyn_star_type(t, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), Omb_Absyn_false_type,
                             Omb_Absyn_false_type);
}
type_t fat(type_t t) {
  return Omb_Absyn_fatptr_type(t, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), Omb_Absyn_false_type,
                               Omb_Absyn_false_type);
}
// A null n means an array without a size, which is not the same as a size that is not constant:
// their kinds differ below.
type_t arr(type_t t, exp_opt_t n, type_t zt = Omb_Absyn_false_type) { return Omb_Absyn_array_type(t, noq(), n, zt, 0); }
aggrfield_t field(const char *n, type_t t) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, nullptr, nullptr, nullptr);
}
// With abstract set the declaration has no implementation, so fs is ignored. The args instantiate
// tvs, and a null list leaves the parameters open.
type_t known_aggr(aggr_kind_t k, list_t<tvar_t> tvs, list_t<aggrfield_t> fs, list_t<type_t> args, bool mem = false,
                  bool abstract = false) {
  auto *ad = Omb_new<Omb_Absyn_Aggrdecl>(
      k, Omb_Absyn_Public, local("s"), tvs,
      abstract ? nullptr : Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fs, false), nullptr, mem);
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), args);
}
// The two nulls and noq() fill the parts that these tests do not use; the tvs are the variables
// that the function type binds itself.
type_t fn(list_t<tvar_t> tvs, type_t ret, list_t<Omb_Absyn_funarg_t> args) {
  return Omb_Absyn_function_type(tvs, nullptr, noq(), ret, args, false, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
}
Omb_Absyn_funarg_t arg(const char *n, type_t t) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(V(n), noq(), t);
}
Omb_Tcutil_inst_t inst1(tvar_t tv, type_t t) { return Omb_List_list(Omb_new<Omb_Core_pair<tvar_t, type_t>>(tv, t)); }

TEST(Tcutil, Predicates) {
  EXPECT_FALSE(Omb_Tcutil_is_signed_type(Omb_Absyn_char_type)) << "plain char has no sign";
  // The sign test is not limited to integers: float counts as signed, while plain char does not.
  EXPECT_TRUE(Omb_Tcutil_is_signed_type(Omb_Absyn_float_type));
  EXPECT_TRUE(Omb_Tcutil_is_signed_type(Omb_Absyn_sint_type));
  for (type_t c : {Omb_Absyn_schar_type, Omb_Absyn_uchar_type, Omb_Absyn_char_type})
    EXPECT_TRUE(Omb_Tcutil_is_char_type(c));
  type_t tag = Omb_Absyn_tag_type(Omb_Absyn_valueof_type(sn(3)));
  type_t en = Omb_Absyn_enum_type(local("e"), nullptr);
  EXPECT_TRUE(Omb_Tcutil_is_integral_type(tag));
  EXPECT_TRUE(Omb_Tcutil_is_integral_type(en));
  // An enum is integral but fails the strict arithmetic test, so the two predicates are not
  // interchangeable.
  EXPECT_FALSE(Omb_Tcutil_is_strict_arithmetic_type(en));
  EXPECT_TRUE(Omb_Tcutil_is_arithmetic_type(Omb_Absyn_double_type));
  EXPECT_TRUE(Omb_Tcutil_is_strict_arithmetic_type(Omb_Absyn_ulong_type));
  EXPECT_TRUE(Omb_Tcutil_is_void_type(Omb_Absyn_void_type));
  EXPECT_TRUE(Omb_Tcutil_is_pointer_type(ptr(Omb_Absyn_sint_type)));
  EXPECT_TRUE(Omb_Tcutil_is_array_type(arr(Omb_Absyn_sint_type, sn(2))));
  EXPECT_TRUE(Omb_Tcutil_is_heap_rgn_type(Omb_Absyn_heap_rgn_type));
  EXPECT_TRUE(Omb_Tcutil_is_function_type(fn(nullptr, Omb_Absyn_sint_type, nullptr)));
  EXPECT_TRUE(Omb_Tcutil_is_tag_type(tag));
  // Predicates see through solved inference variables.
  type_t ev = Omb_Absyn_new_evar(Omb_Kinds_mko, nullptr);
  static_cast<Omb_Absyn_Evar *>(ev)->ref = Omb_Absyn_float_type;
  EXPECT_TRUE(Omb_Tcutil_is_any_float_type(ev));
  // Boxed follows the size of the representation: int qualifies and char does not, in line with
  // their kinds bk and mk below.
  EXPECT_TRUE(Omb_Tcutil_is_boxed(Omb_Absyn_sint_type));
  EXPECT_FALSE(Omb_Tcutil_is_boxed(Omb_Absyn_char_type));

  // The predicates on expressions look at the type slot and not at the constant, so it has to be
  // filled by hand.
  exp_t e = sn(1);
  e->topt = Omb_Absyn_sint_type;
  EXPECT_TRUE(Omb_Tcutil_is_integral(e));
  EXPECT_TRUE(Omb_Tcutil_is_numeric(e));
  EXPECT_THROW(Omb_Tcutil_is_integral(sn(2)), Omb_Null_Exception) << "the type slot must be filled";
}

TEST(Tcutil, PointerBoundPredicates) {
  EXPECT_EQ(Omb_Tcutil_ptrbnd_cvar_equivalent(Omb_Absyn_bounds_one()), Omb_Absyn_thinconst());
  // This bound also has the value 1, but it is a separate object from the shared one-element
  // bound, so no constant is found for it.
  EXPECT_EQ(Omb_Tcutil_ptrbnd_cvar_equivalent(Omb_Absyn_thin_bounds_int(1)), nullptr) << "identity, not structure";
  EXPECT_EQ(Omb_Tcutil_ptrbnd_cvar_equivalent(Omb_Absyn_fat_bound_type), Omb_Absyn_fatconst());
  type_t cv = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  EXPECT_EQ(Omb_Tcutil_ptrbnd_cvar_equivalent(cv), cv);
  // Unlike an unsolved inference variable, a constraint variable is not given the one-element
  // bound by this question.
  EXPECT_FALSE(Omb_Tcutil_is_bound_one(cv, 0));
  EXPECT_EQ(static_cast<Omb_Absyn_Cvar *>(cv)->ref, nullptr) << "the Cvar is not touched";
  EXPECT_TRUE(Omb_Tcutil_is_cvar_type(cv));

  type_t elt = nullptr;
  // The true in fifth place makes the pointer zero-terminated, which is the property that the next
  // calls look for.
  type_t zp = Omb_Absyn_star_type(Omb_Absyn_char_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                  Omb_Absyn_true_type, Omb_Absyn_false_type);
  EXPECT_TRUE(Omb_Tcutil_is_zero_pointer_type_elt(zp, &elt));
  EXPECT_EQ(elt, Omb_Absyn_char_type);
  type_t p = nullptr, e2 = nullptr;
  // Starts at -1 so that the later 0 proves that the call wrote to it.
  int is_fat = -1;
  EXPECT_TRUE(Omb_Tcutil_is_zero_ptr_type(zp, &p, &is_fat, &e2));
  // For a pointer the out parameter receives the very type passed in; for the array below it
  // receives a newly made pointer.
  EXPECT_EQ(p, zp);
  EXPECT_EQ(is_fat, 0);
  // A zero-terminated array counts as the thin pointer it would decay to, placed in the heap
  // region.
  type_t za = arr(Omb_Absyn_char_type, sn(4), Omb_Absyn_true_type);
  EXPECT_TRUE(Omb_Tcutil_is_zero_ptr_type(za, &p, &is_fat, &e2));
  EXPECT_EQ(is_fat, 0);
  ASSERT_TRUE(Omb_Absyn_is<Omb_Absyn_PointerType>(p));
  EXPECT_EQ(static_cast<Omb_Absyn_PointerType *>(p)->rgn, Omb_Absyn_heap_rgn_type);
  // Cleared first because the array call left a pointer here, which would hide an unwanted write.
  p = nullptr;
  EXPECT_FALSE(Omb_Tcutil_is_zero_ptr_type(ptr(Omb_Absyn_sint_type), &p, &is_fat, &e2));
  EXPECT_EQ(p, nullptr) << "untouched when false";
}

TEST(Tcutil, PredicatesSettleUnsolvedParts) {
  // The expression has a type that is still open, so asking whether it is integral solves it to
  // int. The order of such questions can therefore change the outcome.
  exp_t e = sn(1);
  e->topt = evar(Omb_Kinds_bko);
  EXPECT_TRUE(Omb_Tcutil_is_integral(e));
  EXPECT_EQ(Omb_Absyn_compress(e->topt), Omb_Absyn_sint_type) << "the Evar stays bound to int";

  type_t bound = evar(Omb_Kinds_ptrbko);
  type_t p = Omb_Absyn_starb_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), bound,
                                  Omb_Absyn_false_type, Omb_Absyn_false_type);
  // Asking whether the pointer is fat makes it fat when its bound is open. Compare b2 below, where
  // the opposite question settles an open bound the other way.
  EXPECT_TRUE(Omb_Tcutil_is_fat_ptr(p));
  EXPECT_EQ(Omb_Absyn_compress(bound), Omb_Absyn_fat_bound_type);
  EXPECT_FALSE(Omb_Tcutil_is_bound_one(Omb_Absyn_fat_bound_type, 0));

  type_t b2 = evar(Omb_Kinds_ptrbko);
  EXPECT_TRUE(Omb_Tcutil_is_bound_one(b2, 0)) << "an unsolved bound takes the one-element bound";
  EXPECT_EQ(Omb_Absyn_compress(b2), Omb_Absyn_bounds_one());
  // A fat bound has no size expression, so null is the normal answer even though the default
  // passed in is the one-element bound.
  EXPECT_EQ(Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), Omb_Absyn_fat_bound_type), nullptr);

  type_t zt = evar(Omb_Kinds_boolko);
  type_t zp = Omb_Absyn_star_type(Omb_Absyn_char_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), zt,
                                  Omb_Absyn_false_type);
  // An open zero-termination flag is settled as false, so a type asked too early can no longer
  // become zero-terminated.
  EXPECT_FALSE(Omb_Tcutil_is_zeroterm_pointer_type(zp));
  EXPECT_EQ(Omb_Absyn_compress(zt), Omb_Absyn_false_type);
  EXPECT_TRUE(Omb_Tcutil_is_nullable_pointer_type(ptr(Omb_Absyn_sint_type), 1));

  // The null solver refuses every constraint on a Cvar bound.
  type_t cv = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  try {
    Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), cv, 1);
    // Reached when the call returns normally. Without it a missing exception would let the test
    // pass.
    FAIL() << "no exception";
  } catch (const Omb_Core_Impossible &x) {
    std::string m(x.msg.curr);
    // The message goes on with the printed variable, so only its beginning is compared: rfind with
    // position 0 finds the text at the start or not at all.
    EXPECT_EQ(m.rfind("get_bounds_exp -- unable to constrain cvar ", 0), 0u) << m;
  }
}

TEST(Tcutil, BitsOnly) {
  struct Case {
    type_t t;
    bool want;
  };
  // The answer depends on the contents: a plain array of int passes, a zero-terminated one does
  // not, and a pointer is refused. A struct without a known body is refused because its fields
  // cannot be examined.
  const Case cases[] = {
      {Omb_Absyn_void_type, true},
      {Omb_Absyn_double_type, true},
      {arr(Omb_Absyn_char_type, sn(3), Omb_Absyn_true_type), false},
      {arr(Omb_Absyn_sint_type, sn(3)), true},
      {ptr(Omb_Absyn_sint_type), false},
      {known_aggr(Omb_Absyn_StructA, nullptr, nullptr, nullptr, false, true), false},
      {known_aggr(Omb_Absyn_StructA, nullptr, Omb_List_list(field("a", Omb_Absyn_sint_type)), nullptr), true},
      {Omb_Absyn_strctq(local("u")), false},
  };
  int i = 0;
  for (auto &c : cases) EXPECT_EQ(Omb_Tcutil_is_bits_only_type(c.t) != 0, c.want) << "case " << i++;
  // A parameter instantiated with bits makes the struct bits-only.
  tvar_t a = tvar("`a", Omb_Kinds_bk);
  type_t g = known_aggr(Omb_Absyn_StructA, Omb_List_list(a), Omb_List_list(field("x", Omb_Absyn_var_type(a))),
                        Omb_List_list(Omb_Absyn_sint_type));
  EXPECT_TRUE(Omb_Tcutil_is_bits_only_type(g));
  // The kinds differ but both identities are 4, so the comparison looks at the identity and not at
  // the kind.
  EXPECT_EQ(Omb_Tcutil_fast_tvar_cmp(tvar("x", Omb_Kinds_bk, 4), tvar("x", Omb_Kinds_mk, 4)), 0);
}

TEST(Tcutil, KindsOfTypes) {
  // The bound is open, and the table expects the kind mk of a fat pointer rather than the bk of a
  // thin one.
  type_t unsolved_bound = Omb_Absyn_starb_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type,
                                               noq(), Omb_Absyn_new_evar(Omb_Kinds_ptrbko, nullptr),
                                               Omb_Absyn_false_type, Omb_Absyn_false_type);
  struct Case {
    type_t t;
    kind_t want;
  };
  // In these rows int, long, thin pointers and tags have kind bk, and other types with a known
  // layout have mk. A variable-size array, a function or a struct without a body has ak. Two rows
  // stand out: an array with no size at all is still mk, and so is the abstract struct whose
  // declaration sets its last flag.
  const Case cases[] = {
      {Omb_Absyn_sint_type, Omb_Kinds_bk},
      {Omb_Absyn_slong_type, Omb_Kinds_bk},
      {Omb_Absyn_ulong_type, Omb_Kinds_bk},
      {ptr(Omb_Absyn_char_type), Omb_Kinds_bk},
      {Omb_Absyn_char_type, Omb_Kinds_mk},
      {Omb_Absyn_sshort_type, Omb_Kinds_mk},
      {Omb_Absyn_slonglong_type, Omb_Kinds_mk},
      {Omb_Absyn_float_type, Omb_Kinds_mk},
      {Omb_Absyn_void_type, Omb_Kinds_mk},
      {fat(Omb_Absyn_char_type), Omb_Kinds_mk},
      {unsolved_bound, Omb_Kinds_mk},
      {arr(Omb_Absyn_sint_type, nullptr), Omb_Kinds_mk},
      {arr(Omb_Absyn_sint_type, sn(4)), Omb_Kinds_mk},
      {arr(Omb_Absyn_sint_type, var("n")), Omb_Kinds_ak},
      {known_aggr(Omb_Absyn_StructA, nullptr, nullptr, nullptr, false, true), Omb_Kinds_ak},
      {known_aggr(Omb_Absyn_StructA, nullptr, nullptr, nullptr, true, true), Omb_Kinds_mk},
      {Omb_Absyn_strctq(local("u")), Omb_Kinds_ak},
      {Omb_Absyn_valueof_type(sn(1)), Omb_Kinds_ik},
      {Omb_Absyn_true_type, Omb_Kinds_boolk},
      {Omb_Absyn_fat_bound_type, Omb_Kinds_ptrbk},
      {Omb_Absyn_regionsof_eff(Omb_Absyn_sint_type), Omb_Kinds_ek},
      {Omb_Absyn_empty_effect, Omb_Kinds_ek},
      {Omb_Absyn_un_qual_type, Omb_Kinds_aqk},
      {fn(nullptr, Omb_Absyn_sint_type, nullptr), Omb_Kinds_ak},
      {Omb_Absyn_tag_type(Omb_Absyn_valueof_type(sn(1))), Omb_Kinds_bk},
  };
  int i = 0;
  for (auto &c : cases) EXPECT_EQ(Omb_Tcutil_type_kind(c.t), c.want) << "case " << i++;

  tvar_t a = tvar("`a", Omb_Kinds_ak);
  // The last field has type `a of kind ak, so the struct's size is open until `a is instantiated.
  // With int in its place the struct becomes mk.
  list_t<aggrfield_t> fs = Omb_List_list(field("n", Omb_Absyn_sint_type), field("v", Omb_Absyn_var_type(a)));
  EXPECT_EQ(Omb_Tcutil_type_kind(known_aggr(Omb_Absyn_StructA, Omb_List_list(a), fs, nullptr)), Omb_Kinds_ak);
  EXPECT_EQ(
      Omb_Tcutil_type_kind(known_aggr(Omb_Absyn_StructA, Omb_List_list(a), fs, Omb_List_list(Omb_Absyn_sint_type))),
      Omb_Kinds_mk);
  // The same fields in the other order: the open one now comes first. A union has to consider it
  // wherever it stands, while a struct ending in an int does not.
  list_t<aggrfield_t> us = Omb_List_list(field("v", Omb_Absyn_var_type(a)), field("n", Omb_Absyn_sint_type));
  EXPECT_EQ(Omb_Tcutil_type_kind(known_aggr(Omb_Absyn_UnionA, Omb_List_list(a), us, nullptr)), Omb_Kinds_ak);
  EXPECT_EQ(Omb_Tcutil_type_kind(known_aggr(Omb_Absyn_StructA, Omb_List_list(a), us, nullptr)), Omb_Kinds_mk)
      << "a struct looks at its last field only";
  // A list that gains a field at its end after its kind was asked (a list's
  // last cell is remembered between questions), with another list between.
  list_t<aggrfield_t> grows = Omb_List_list(field("n", Omb_Absyn_sint_type));
  type_t grown = known_aggr(Omb_Absyn_StructA, Omb_List_list(a), grows, nullptr);
  EXPECT_EQ(Omb_Tcutil_type_kind(grown), Omb_Kinds_mk);
  Omb_List_imp_append(grows, Omb_List_list(field("v", Omb_Absyn_var_type(a))));
  EXPECT_EQ(Omb_Tcutil_type_kind(grown), Omb_Kinds_ak);
  // Asks about another list in between, so an answer remembered for grows cannot be mistaken for
  // this one.
  EXPECT_EQ(Omb_Tcutil_type_kind(known_aggr(Omb_Absyn_StructA, Omb_List_list(a), us, nullptr)), Omb_Kinds_mk);
  Omb_List_imp_append(grows, Omb_List_list(field("m", Omb_Absyn_sint_type)));
  EXPECT_EQ(Omb_Tcutil_type_kind(grown), Omb_Kinds_mk);

  // Asking for the kind of a variable whose kind is not known settles it as at most bk, and the
  // variable keeps that bound.
  tvar_t open = Omb_new<Omb_Absyn_Tvar>(V("`b"), -1, Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(nullptr), nullptr);
  EXPECT_EQ(Omb_Tcutil_type_kind(Omb_Absyn_var_type(open)), Omb_Kinds_bk);
  auto *less = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(Omb_Kinds_compress_kb(open->kind));
  ASSERT_NE(less, nullptr) << "an unknown bound becomes Less(B)";
  EXPECT_EQ(less->upper, Omb_Kinds_bk);
  // An inference variable with no kind has nothing to return or settle, and the null is reported
  // as an exception.
  EXPECT_THROW(Omb_Tcutil_type_kind(Omb_Absyn_new_evar(nullptr, nullptr)), Omb_Null_Exception);
}

TEST(Tcutil, FreshTypeVariables) {
  // The two calls must stay next to each other: a variable created between them would use up a
  // number and break the check below.
  tvar_t a = Omb_Tcutil_new_tvar(Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(nullptr));
  tvar_t b = Omb_Tcutil_new_tvar(Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(nullptr));
  std::string na(a->name->curr), nb(b->name->curr);
  ASSERT_EQ(na[0], '#');
  // Names are a # followed by a counter, so "#7" is followed by "#8".
  EXPECT_EQ(std::stoi(nb.substr(1)), std::stoi(na.substr(1)) + 1);
  EXPECT_EQ(a->identity, -1);
  EXPECT_TRUE(Omb_Tcutil_is_temp_tvar(a));
  // This variable also has the identity -1, so that alone does not make it temporary.
  EXPECT_FALSE(Omb_Tcutil_is_temp_tvar(tvar("`a", Omb_Kinds_bk)));
  int id = Omb_Tcutil_new_tvar_id();
  EXPECT_EQ(Omb_Tcutil_new_tvar_id(), id + 1);
  // The result pairs the variable with a fresh inference variable of the same kind, here m. A null
  // scope argument still produces a variable with a scope.
  auto *iv = Omb_Tcutil_make_inst_var(nullptr, tvar("`m", Omb_Kinds_mk));
  auto *ev = Omb_Absyn_as<Omb_Absyn_Evar>(iv->f1);
  EXPECT_EQ(ev->kind, Omb_Kinds_mko);
  ASSERT_NE(ev->tvars, nullptr);
}

TEST(Tcutil, SubstitutionSharesWhatDoesNotChange) {
  tvar_t a = tvar("`a", Omb_Kinds_bk, 1);
  // Its identity, 9, occurs in none of the types below, so the substitution has nothing to
  // replace.
  tvar_t other = tvar("`z", Omb_Kinds_bk, 9);
  type_t fnt = fn(nullptr, Omb_Absyn_sint_type, Omb_List_list(arg("x", Omb_Absyn_sint_type)));
  // With no entries even a function type comes back as the same object, unlike with the unrelated
  // entry further down.
  EXPECT_EQ(Omb_Tcutil_substitute(nullptr, fnt), fnt) << "an empty instantiation changes nothing";
  Omb_Tcutil_inst_t inst = inst1(other, Omb_Absyn_char_type);
  for (type_t t : {ptr(Omb_Absyn_sint_type), arr(Omb_Absyn_sint_type, sn(3)), Omb_Absyn_var_type(a),
                   Omb_Absyn_valueof_type(sn(2)), Omb_Absyn_join_eff(Omb_List_list(Omb_Absyn_heap_rgn_type))})
    EXPECT_EQ(Omb_Tcutil_substitute(inst, t), t);
  type_t f2 = Omb_Tcutil_substitute(inst, fnt);
  EXPECT_NE(f2, fnt) << "function types are rebuilt";
  // The rebuilt function type still shares its argument list, because no argument changed.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_FnType>(f2)->i.args, static_cast<Omb_Absyn_FnType *>(fnt)->i.args);
  EXPECT_EQ(Omb_Tcutil_substitute_nofun(inst, fnt), fnt);
  // This global has to be 0 once substitute_nofun has returned, so that skipping function types
  // does not carry over into later substitutions.
  EXPECT_EQ(Omb_Tcutil_skip_fntypes, 0);
}

TEST(Tcutil, SubstitutionReplacesVariables) {
  tvar_t a = tvar("`a", Omb_Kinds_bk, 1);
  // Has no entry in the instantiation, which makes it the part that must survive unchanged.
  tvar_t n = tvar("`n", Omb_Kinds_boolk, 2);
  Omb_Tcutil_inst_t inst = Omb_List_list(Omb_new<Omb_Core_pair<tvar_t, type_t>>(a, Omb_Absyn_sint_type));
  EXPECT_EQ(Omb_Tcutil_substitute(inst, Omb_Absyn_var_type(a)), Omb_Absyn_sint_type);
  // A pointer whose nullable flag is a variable keeps it.
  type_t nv = Omb_Absyn_var_type(n);
  type_t p = Omb_Absyn_pointer_type(Omb_Absyn_var_type(a), noq(), Omb_Absyn_heap_rgn_type, nv, Omb_Absyn_bounds_one(),
                                    Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
  // The element type changes, so the pointer is rebuilt and its other parts are carried over.
  auto *q = Omb_Absyn_as<Omb_Absyn_PointerType>(Omb_Tcutil_substitute(inst, p));
  EXPECT_EQ(q->elt_type, Omb_Absyn_sint_type);
  EXPECT_EQ(q->nullable, nv);
  // A function type that binds `a keeps it in its own signature.
  type_t g = fn(Omb_List_list(a), Omb_Absyn_var_type(a), nullptr);
  auto *g2 = Omb_Absyn_as<Omb_Absyn_FnType>(Omb_Tcutil_substitute(inst, g));
  auto *rv = Omb_Absyn_dyn<Omb_Absyn_VarType>(g2->i.ret_type);
  ASSERT_NE(rv, nullptr);
  EXPECT_EQ(rv->tv, a);
  // valueof(T) with T := valueof_t(e) gives e itself.
  exp_t e = var("k");
  exp_t vo = Omb_Absyn_valueof_exp(Omb_Absyn_var_type(a), 0);
  Omb_Tcutil_inst_t vinst = inst1(a, Omb_Absyn_valueof_type(e));
  EXPECT_EQ(Omb_Tcutil_rsubsexp(Omb_Core_heap_region, vinst, vo), e);
  // The substitution turns valueof(`a) + 1 into k + 1. The sum is a new node, but its first
  // operand is the very expression e.
  exp_t sum = Omb_Absyn_add_exp(vo, sn(1), 0);
  exp_t sum2 = Omb_Tcutil_rsubsexp(Omb_Core_heap_region, vinst, sum);
  EXPECT_NE(sum2, sum);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Primop_e>(sum2->r)->es->hd, e);
  // An assignment cannot appear inside a type, so substitution raises an internal error instead of
  // copying it.
  EXPECT_THROW(Omb_Tcutil_rsubsexp(Omb_Core_heap_region, vinst, Omb_Absyn_assign_exp(var("x"), sn(1), 0)),
               Omb_Core_Impossible);
  // Fields and arrays are copied only where they change.
  type_t an = Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(
      Omb_Absyn_StructA, false, Omb_List_list(field("x", Omb_Absyn_char_type), field("y", Omb_Absyn_var_type(a))));
  // Of the fields x and y only y mentions `a. The field x is therefore the same object as before,
  // and y is a new field of type int.
  auto *an2 = Omb_Absyn_as<Omb_Absyn_AnonAggrType>(Omb_Tcutil_substitute(inst, an));
  EXPECT_EQ(an2->fields->hd, static_cast<Omb_Absyn_AnonAggrType *>(an)->fields->hd);
  EXPECT_EQ(an2->fields->tl->hd->type, Omb_Absyn_sint_type);
}

// The forms that substitution inside a type can rewrite are exactly those
// the type-level predicate accepts: for each expression the predicate names
// the part that is not type-level, and substitution stops on it with an
// internal error; where the predicate finds nothing, substitution goes
// through. The substitution maps a variable that occurs in none of them.
TEST(Tcutil, TypeLevelExpressionsAreThoseSubstitutionRewrites) {
  tvar_t a = tvar("`a", Omb_Kinds_bk);
  Omb_Tcutil_inst_t inst = Omb_List_list(Omb_new<Omb_Core_pair<tvar_t, type_t>>(a, Omb_Absyn_sint_type));
  // Each offending expression has a name because it is used twice: inside a larger expression and
  // as the part that the predicate must return, compared by address.
  exp_t inc = Omb_Absyn_increment_exp(var("x"), Omb_Absyn_PostInc, 0);
  exp_t assign = Omb_Absyn_assign_exp(var("x"), sn(2), 0);
  exp_t block = Omb_Absyn_stmt_exp(Omb_Absyn_exp_stmt(sn(1), 0), 0);
  exp_t alloc = Omb_Absyn_New_exp(nullptr, sn(3), nullptr, 0);
  // Among the cases this one sits in a branch of a conditional, so the search has to enter the
  // branches and not just the condition.
  exp_t swap = Omb_Absyn_swap_exp(var("x"), var("y"), 0);
  exp_t raise = Omb_Absyn_throw_exp(var("x"), 0);
  type_t int_t = Omb_Absyn_sint_type;
  struct Case {
    const char *what;
    exp_t e;
    exp_t bad;  // the part that is not type-level, or null
  } cases[] = {
      {"a constant", sn(1), nullptr},
      {"a sum of a variable", Omb_Absyn_add_exp(var("x"), sn(1), 0), nullptr},
      {"a call", Omb_Absyn_fncall_exp(var("f"), Omb_List_list(var("x")), 0), nullptr},
      {"a conditional", Omb_Absyn_conditional_exp(var("b"), sn(1), sn(2), 0), nullptr},
      {"sizeof an array of variable size", Omb_Absyn_sizeoftype_exp(arr(int_t, var("n")), 0), nullptr},
      {"a cast to a pointer to a type variable",
       Omb_Absyn_cast_exp(ptr(Omb_Absyn_var_type(a)), var("p"), true, Omb_Absyn_Coerce_unknown, 0), nullptr},
      {"a member of a subscript", Omb_Absyn_aggrmember_exp(Omb_Absyn_subscript_exp(var("s"), sn(0), 0), V("f"), 0),
       nullptr},
      {"valueof of valueof_t", Omb_Absyn_valueof_exp(Omb_Absyn_valueof_type(var("n")), 0), nullptr},
      {"an increment", inc, inc},
      {"an assignment under an operator", Omb_Absyn_add_exp(sn(1), assign, 0), assign},
      {"a block as a call argument", Omb_Absyn_fncall_exp(var("f"), Omb_List_list(block), 0), block},
      {"an allocation under a dereference", Omb_Absyn_deref_exp(alloc, 0), alloc},
      {"a swap in a conditional", Omb_Absyn_conditional_exp(var("b"), swap, sn(2), 0), swap},
      {"a throw in sizeof of an array", Omb_Absyn_sizeoftype_exp(arr(int_t, raise), 0), raise},
      {"an increment in the type of a cast",
       Omb_Absyn_cast_exp(arr(int_t, inc), var("p"), true, Omb_Absyn_Coerce_unknown, 0), inc},
      {"a block in the bound of valueof_t", Omb_Absyn_valueof_exp(Omb_Absyn_valueof_type(block), 0), block},
  };
  for (const Case &c : cases) {
    // Attaches the case name to failures in the body, including those of the exception checks,
    // which carry no message.
    SCOPED_TRACE(c.what);
    // The innermost offending part is expected, not the expression around it. For 1 + (x = 2) that
    // is the assignment.
    EXPECT_EQ(Omb_Tcutil_non_type_level_exp(c.e), c.bad);
    if (c.bad == nullptr)
      EXPECT_NO_THROW(Omb_Tcutil_rsubsexp(Omb_Core_heap_region, inst, c.e));
    else
      EXPECT_THROW(Omb_Tcutil_rsubsexp(Omb_Core_heap_region, inst, c.e), Omb_Core_Impossible);
  }
  // In a type, the expressions inside function types are left alone, as the
  // substitution that skips function types leaves them.
  EXPECT_EQ(Omb_Tcutil_non_type_level_in_type(ptr(arr(int_t, inc))), inc);
  EXPECT_EQ(Omb_Tcutil_non_type_level_in_type(Omb_Absyn_typeof_type(assign)), assign);
  // The same increment now sits in the array size of a parameter. The function type hides it from
  // the predicate, and substitution has to skip it too, or the last check would throw.
  type_t f = fn(nullptr, int_t, Omb_List_list(arg("a", arr(int_t, inc))));
  EXPECT_EQ(Omb_Tcutil_non_type_level_in_type(ptr(f)), nullptr);
  EXPECT_NO_THROW(Omb_Tcutil_substitute_nofun(inst, ptr(f)));
}

TEST(Tcutil, ClauseRelationsSpeakOfParameters) {
  // The result is recognised by its name, return_value, and not by a separate kind of declaration.
  vardecl_t rv = Omb_Absyn_new_vardecl(0, local("return_value"), Omb_Absyn_sint_type, nullptr, nullptr);
  vardecl_t y = Omb_Absyn_new_vardecl(0, local("y"), Omb_Absyn_sint_type, nullptr, nullptr);
  // Has the same spelling as the parameter y but an absolute namespace, so a comparison by
  // spelling alone would confuse the two.
  vardecl_t g = Omb_Absyn_new_vardecl(0, Omb_new<Omb_Absyn_Qvar>(nmspace_t{Omb_Absyn_Abs_n_tag, nullptr}, V("y")),
                                      Omb_Absyn_sint_type, nullptr, nullptr);
  // Built by hand because arg always supplies a name. It takes position 0, which puts y at
  // position 1.
  auto unnamed = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, noq(), Omb_Absyn_sint_type);
  list_t<Omb_Absyn_funarg_t> params = Omb_List_list(unnamed, arg("y", Omb_Absyn_sint_type));
  // Zero-initialised before the tag and declaration are set, so that unused fields hold no stray
  // values.
  reln_op_t a{};
  a.tag = Omb_Relations_RVar_tag;
  a.vd = rv;
  // The operand is rewritten in place: its tag changes from a variable to the return value, and
  // the caller has no result to collect.
  Omb_Tcutil_replace_rop(params, &a);
  EXPECT_EQ(a.tag, Omb_Relations_RReturn_tag);
  reln_op_t b{};
  b.tag = Omb_Relations_RVar_tag;
  b.vd = y;
  Omb_Tcutil_replace_rop(params, &b);
  EXPECT_EQ(b.tag, Omb_Relations_RParam_tag);
  EXPECT_EQ(b.i, 1) << "unnamed parameters count";
  reln_op_t c{};
  c.tag = Omb_Relations_RNumelts_tag;
  c.vd = g;
  Omb_Tcutil_replace_rop(params, &c);
  EXPECT_EQ(c.tag, Omb_Relations_RNumelts_tag) << "a global is left alone";
  // Without assertions there are no relations, and the empty list is null.
  EXPECT_EQ(Omb_Tcutil_extract_relns(params, nullptr), nullptr);
}

TEST(Tcutil, SubstitutedFunctionTypesCopyTheirParameterDeclarations) {
  tvar_t a = tvar("`a", Omb_Kinds_bk, 1);
  // Mentions `a in its own type, separately from the argument list, so both places have to be
  // substituted.
  vardecl_t n = Omb_Absyn_new_vardecl(0, local("n"), Omb_Absyn_var_type(a), nullptr, nullptr);
  type_t f = fn(nullptr, Omb_Absyn_var_type(a), Omb_List_list(arg("n", Omb_Absyn_var_type(a))));
  auto *fi = static_cast<Omb_Absyn_FnType *>(f);
  // The second entry is null, which substitution has to step over without dropping it, since the
  // length is checked below.
  fi->i.arg_vardecls = Omb_List_list<vardecl_t>(n, nullptr);
  auto *g = Omb_Absyn_as<Omb_Absyn_FnType>(Omb_Tcutil_substitute(inst1(a, Omb_Absyn_char_type), f));
  EXPECT_EQ(g->i.ret_type, Omb_Absyn_char_type);
  EXPECT_EQ(g->i.args->hd->f2, Omb_Absyn_char_type);
  ASSERT_EQ(Omb_List_length(g->i.arg_vardecls), 2);
  EXPECT_NE(g->i.arg_vardecls->hd, n) << "parameter declarations are copied";
  EXPECT_EQ(g->i.arg_vardecls->hd->type, Omb_Absyn_char_type);
  EXPECT_EQ(g->i.arg_vardecls->tl->hd, nullptr) << "absent entries stay absent";
  // The declaration is shared with the original function type, so changing it in place would also
  // alter that type.
  EXPECT_EQ(n->type->tag, Omb_Absyn_VarType::tag_value) << "the original is unchanged";
  EXPECT_EQ(g->i.requires_assn, nullptr);
}

TEST(Tcutil, ConstantExpressionsAndFunctionTypes) {
  vardecl_t lv = Omb_Absyn_new_vardecl(0, local("x"), Omb_Absyn_sint_type, nullptr, nullptr);
  vardecl_t ga = Omb_Absyn_new_vardecl(0, local("g"), arr(Omb_Absyn_sint_type, sn(2)), nullptr, nullptr);
  exp_t loc_x = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(lv), 0);
  exp_t glob = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Global_b>(ga), 0);
  // Taking the address of a local is allowed although reading its value is not, so the predicate
  // treats the operand of & by different rules.
  EXPECT_TRUE(Omb_Tcutil_is_const_exp(Omb_Absyn_address_exp(loc_x, 0)));
  EXPECT_FALSE(Omb_Tcutil_is_const_exp(loc_x));
  // The global is an array, which stands for its address here and needs no read from memory.
  EXPECT_TRUE(Omb_Tcutil_is_const_exp(glob));
  // sizeof does not evaluate its operand, so the local inside it does no harm.
  EXPECT_TRUE(Omb_Tcutil_is_const_exp(Omb_Absyn_sizeofexp_exp(loc_x, 0)));
  EXPECT_FALSE(Omb_Tcutil_is_const_exp(Omb_Absyn_fncall_exp(var("f"), nullptr, 0)));
  EXPECT_FALSE(Omb_Tcutil_is_const_exp(Omb_Absyn_valueof_exp(Omb_Absyn_sint_type, 0)));
  EXPECT_TRUE(Omb_Tcutil_is_const_exp(Omb_Absyn_add_exp(sn(1), sn(2), 0)));

  fn_info_t i{};
  i.ret_tqual = noq();
  i.ret_type = Omb_Absyn_void_type;
  auto *sec = Omb_Absyn_mk<Omb_Atts_Section_att>(Omb_lit("s"));
  // Of these three the section attribute belongs to the declaration and not to the type. It is
  // dropped, and the other two come out as Const, then Noreturn.
  i.attributes = Omb_List_list<attribute_t>(&Omb_Atts_Noreturn_att_val, sec, &Omb_Atts_Const_att_val);
  auto *fd = Omb_new<Omb_Absyn_Fndecl>(Omb_Absyn_Public, false, local("f"), Omb_Absyn_skip_stmt(0), i, nullptr, nullptr,
                                       nullptr, Omb_Absyn_Public, false);
  auto *ft = Omb_Absyn_as<Omb_Absyn_FnType>(Omb_Tcutil_fndecl2type(fd));
  ASSERT_EQ(Omb_List_length(ft->i.attributes), 2) << "only function-type attributes";
  EXPECT_EQ(ft->i.attributes->hd, &Omb_Atts_Const_att_val) << "in reverse order";
  // Computing the type does not store it, so the caller has to fill cached_type if it wants later
  // calls to reuse it.
  EXPECT_EQ(fd->cached_type, nullptr);
  // An int cannot be a function's type, so getting it back proves that a cached type is returned
  // without recomputation.
  fd->cached_type = Omb_Absyn_sint_type;
  EXPECT_EQ(Omb_Tcutil_fndecl2type(fd), Omb_Absyn_sint_type);

  // The array has no size, so no fixed bound can be given and the pointer becomes fat. It is also
  // not nullable, since an array has an address.
  type_t decayed =
      Omb_Tcutil_promote_array(arr(Omb_Absyn_sint_type, nullptr), Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, 0);
  auto *dp = Omb_Absyn_as<Omb_Absyn_PointerType>(decayed);
  EXPECT_EQ(dp->bounds, Omb_Absyn_fat_bound_type);
  EXPECT_EQ(dp->nullable, Omb_Absyn_false_type);
  EXPECT_EQ(Omb_Tcutil_promote_array(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, 0),
            Omb_Absyn_sint_type);
  // No size means no bound expression, so callers have to be ready for null.
  EXPECT_EQ(Omb_Tcutil_get_type_bound(arr(Omb_Absyn_sint_type, nullptr)), nullptr);
}

}  // namespace
