// Subtyping and coercibility: pointer nullability, bounds, zero termination, regions and qualifiers, depth subtyping through structs, functions, and the warnings of implicit casts.
#include <gtest/gtest.h>

#include <string>

#include "absynpp.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "subtype.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"
#include "warning_queue.h"

namespace {

// A pointer with every component given; the defaults are a non-null thin
// pointer into the heap, aliasable, not zero-terminated.
struct P {
  type_t elt = Omb_Absyn_sint_type;
  // Null stands for the one-element bound, which make() fills in.
  type_t bounds = nullptr;
  type_t nullable = Omb_Absyn_false_type;
  type_t zt = Omb_Absyn_false_type;
  type_t rgn = Omb_Absyn_heap_rgn_type;
  type_t aqual = Omb_Absyn_al_qual_type;
  tqual_t tq = Omb_Absyn_empty_tqual(0);
  // Each call builds a new type, so one P can be changed and used again without touching the types
  // made from it before.
  type_t make() const {
    return Omb_Absyn_pointer_type(elt, tq, rgn, nullable, bounds ? bounds : Omb_Absyn_bounds_one(), zt, nullptr,
                                  Omb_Absyn_false_type, aqual);
  }
};
// The other components keep the defaults of P, so tests that compare two of these vary the count
// and the element type alone.
type_t thin(unsigned n, type_t elt = Omb_Absyn_sint_type) {
  P p;
  p.elt = elt;
  p.bounds = Omb_Absyn_thin_bounds_int(n);
  return p.make();
}
type_t fat(type_t elt = Omb_Absyn_sint_type) {
  P p;
  p.elt = elt;
  p.bounds = Omb_Absyn_fat_bound_type;
  return p.make();
}

aggrfield_t field(const char *name, type_t t, tqual_t tq = Omb_Absyn_empty_tqual(0)) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(name), tq, t, static_cast<exp_opt_t>(nullptr),
                                      static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr));
}
// Each call makes a new declaration. Two structs built here are never the same type by identity,
// so a match between them has to come from their fields.
type_t known_struct(const char *name, list_t<aggrfield_t> fields) {
  aggrdecl_impl_t impl = Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fields, false);
  aggrdecl_t ad = Omb_new<Omb_Absyn_Aggrdecl>(
      Omb_Absyn_StructA, Omb_Absyn_Public, Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V(name)),
      static_cast<list_t<tvar_t>>(nullptr), impl, static_cast<attributes_t>(nullptr), false);
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), nullptr);
}

type_t fn(type_t ret, std::initializer_list<type_t> params) {
  list_t<Omb_Absyn_funarg_t> args = nullptr;
  // Consing puts an element at the front, so the walk goes from the last parameter to the first
  // and the list ends up in the written order.
  for (auto it = params.end(); it != params.begin();) args = Omb_List_cons<Omb_Absyn_funarg_t>(arg(*--it), args);
  // The braces clear every member, which leaves the parts not set below, such as the type
  // variables, null.
  fn_info_t i{};
  // Subtyping between functions requires an effect, so even the simplest function type gets the
  // empty one.
  i.effect = Omb_Absyn_empty_effect;
  i.ret_tqual = noq();
  i.ret_type = ret;
  i.args = args;
  return Omb_Absyn_mk<Omb_Absyn_FnType>(i);
}

// No assumptions are passed. The answer is true for a subtype that needs no conversion; for the
// kind of conversion, the tests call the coercion functions instead.
bool sub(type_t a, type_t b) { return Omb_Subtype_subtype(0, nullptr, a, b); }

}  // namespace

// ---------------------------------------------------------------------------
// Pointers

TEST(Subtype, PointerNullabilityBoundsAndZeroTermination) {
  P nonnull, nullable;
  nullable.nullable = Omb_Absyn_true_type;
  P zt;
  zt.zt = Omb_Absyn_true_type;
  // These copies must follow the assignment to zt.zt, because they are meant to inherit it.
  P zt4 = zt, zt_fat = zt, zt_const = nonnull;
  zt4.bounds = Omb_Absyn_thin_bounds_int(4);
  zt_fat.bounds = Omb_Absyn_fat_bound_type;
  zt_const.tq = Omb_Absyn_const_tqual(0);
  struct Case {
    type_t a, b;
    bool want;
    const char *what;
  };
  // A zero-terminated pointer counts its terminator among its elements, and a writable plain view
  // must not reach it. Of four elements the last is the terminator, so three plain ones are
  // allowed and four are not; with one element nothing is left, unless the view is const. Plain
  // pointers may lose elements, 10 to 5, but not gain them. Long and int pointees are
  // interchangeable here, and short and int are not.
  const Case cases[] = {
      {nonnull.make(), nullable.make(), true, "non-null to nullable"},
      {nullable.make(), nonnull.make(), false, "nullable to non-null"},
      {thin(10), thin(5), true, "ten elements to five"},
      {thin(5), thin(10), false, "five elements to ten"},
      {fat(), thin(1), false, "fat to thin"},
      {thin(1), fat(), false, "thin to fat"},
      {zt.make(), nonnull.make(), false, "zero-terminated to plain: the one element is the terminator"},
      {zt.make(), zt_const.make(), true, "zero-terminated to plain const"},
      {zt4.make(), thin(3), true, "four zero-terminated elements to three plain ones"},
      {zt4.make(), thin(4), false, "four zero-terminated elements to four plain ones"},
      {zt_fat.make(), fat(), false, "zero-terminated fat to plain fat"},
      {nonnull.make(), zt.make(), false, "plain to zero-terminated"},
      {thin(1, Omb_Absyn_slong_type), thin(1, Omb_Absyn_sint_type), true, "long and int pointees"},
      {thin(1, Omb_Absyn_sshort_type), thin(1, Omb_Absyn_sint_type), false, "short and int pointees"},
  };
  for (const Case &c : cases) EXPECT_EQ(sub(c.a, c.b), c.want) << c.what;

  // Const may be added through a pointer but not removed, since the second would allow writes to a
  // constant object.
  P cst;
  cst.tq = Omb_Absyn_const_tqual(0);
  EXPECT_TRUE(sub(nonnull.make(), cst.make())) << "adding const";
  EXPECT_FALSE(sub(cst.make(), nonnull.make())) << "dropping const";
}

TEST(Subtype, DepthSubtypingThroughStructs) {
  // S is laid out as an int followed by a char, and the cases below view a pointer to it as a
  // pointer to a prefix of that sequence.
  type_t s = known_struct("S", L<aggrfield_t>({field("x", Omb_Absyn_sint_type), field("y", Omb_Absyn_char_type)}));
  EXPECT_TRUE(sub(thin(1, s), thin(1, Omb_Absyn_sint_type))) << "a struct is its first field, then the rest";
  // The reverse fails because the target asks for a char after the int that the source does not
  // have.
  EXPECT_FALSE(sub(thin(1, Omb_Absyn_sint_type), thin(1, s))) << "an int is not a whole struct";
  EXPECT_FALSE(sub(fat(s), fat(Omb_Absyn_sint_type))) << "depth subtyping needs a thin target";
  P ztint;
  ztint.zt = Omb_Absyn_true_type;
  // Copied from ztint, so source and target agree on zero termination and the refusal comes from
  // the depth step.
  P zts = ztint;
  zts.elt = s;
  EXPECT_FALSE(sub(zts.make(), ztint.make())) << "depth subtyping needs a target that is not zero-terminated";
  EXPECT_TRUE(sub(thin(1, s), thin(1, Omb_Absyn_void_type))) << "anything to void";
  EXPECT_TRUE(sub(thin(3, Omb_Absyn_double_type), thin(1, Omb_Absyn_void_type)));

  // N unfolds to int, char, double and Q to int, char. Every entry of Q is matched in order, and
  // the trailing double is left over on the source side, which is allowed.
  type_t nested = known_struct("N", L<aggrfield_t>({field("s", s), field("z", Omb_Absyn_double_type)}));
  type_t prefix = known_struct("Q", L<aggrfield_t>({field("a", Omb_Absyn_sint_type), field("b", Omb_Absyn_char_type)}));
  EXPECT_TRUE(sub(thin(1, nested), thin(1, prefix))) << "a first field that is a struct unfolds";

  // The const sits on the field and not on the pointer. It must still count, or the int pointer
  // would allow writing the field.
  type_t flat_view = known_struct("F", L<aggrfield_t>({field("c", Omb_Absyn_sint_type, Omb_Absyn_const_tqual(0))}));
  EXPECT_FALSE(sub(thin(1, flat_view), thin(1, Omb_Absyn_sint_type))) << "a const field is not a plain int";
}

TEST(Subtype, FlattenedViewKeepsFieldQualifiers) {
  type_t s = known_struct("S", L<aggrfield_t>({field("x", Omb_Absyn_sint_type, Omb_Absyn_const_tqual(0)),
                                               field("y", Omb_Absyn_char_type)}));
  // The flag asks for unfolding: with true the struct becomes one entry for each field, and with
  // false, as checked at the end, it stays a single entry.
  Omb_Subtype_flat_t l = Omb_Subtype_flatten_type(Omb_Core_heap_region, true, s);
  // The entries are dereferenced below, so a list of another length has to end the test here.
  ASSERT_EQ(Omb_List_length(l), 2);
  // The first half of an entry holds the qualifiers and the second the type. The const of x must
  // stay with x and not spread to y.
  EXPECT_TRUE(l->hd->f0.real_const);
  EXPECT_EQ(l->hd->f1, Omb_Absyn_sint_type);
  EXPECT_FALSE(l->tl->hd->f0.real_const);
  // Void unfolds to no entries at all, so as a target it asks nothing of the source.
  EXPECT_EQ(Omb_List_length(Omb_Subtype_flatten_type(Omb_Core_heap_region, true, Omb_Absyn_void_type)), 0);
  EXPECT_EQ(Omb_List_length(Omb_Subtype_flatten_type(Omb_Core_heap_region, false, s)), 1);
}

TEST(Subtype, AliasQualifierOrder) {
  type_t al = Omb_Absyn_al_qual_type, un = Omb_Absyn_un_qual_type, rc = Omb_Absyn_rc_qual_type,
         rt = Omb_Absyn_rtd_qual_type;
  struct Case {
    type_t a, b;
    // The mode changes the answer for the same pair: rt with rt holds in mode 1 and fails in mode
    // 2, and un with al holds in mode 3 and fails in mode 1.
    int mode;
    bool want;
  };
  // In mode 3 un is below al and rt, and rc is below al. The order does not run backwards, al to
  // un, and un and rc are unrelated in both directions.
  const Case cases[] = {
      {un, al, 3, true},  {un, rt, 3, true}, {un, rc, 3, false}, {rc, un, 3, false}, {rc, al, 3, true},
      {al, un, 3, false}, {rt, rt, 1, true}, {rt, rt, 2, false}, {un, un, 2, true},  {un, al, 1, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Omb_Subtype_alias_qual_subtype(c.a, c.b, c.mode), c.want)
        << S(Omb_Absynpp_typ2string(c.a)) << " <= " << S(Omb_Absynpp_typ2string(c.b)) << " mode " << c.mode;

  tvar_t tv = Omb_new<Omb_Absyn_Tvar>(V("`q"), 7, Omb_Kinds_kind_to_bound(Omb_Kinds_aqk), nullptr);
  // The variable stands for an unknown qualifier with un as its bound, so it is compared through
  // the bound: un is below al but not below rc.
  type_t qv = Omb_Absyn_aqual_var_type(Omb_Absyn_var_type(tv), un);
  EXPECT_TRUE(Omb_Subtype_alias_qual_subtype(qv, al, 3)) << "a variable bounded by unique is below aliasable";
  EXPECT_FALSE(Omb_Subtype_alias_qual_subtype(qv, rc, 3));
  // Identity of the variable is enough here, even though the two uses carry different bounds, un
  // and al.
  EXPECT_TRUE(Omb_Subtype_alias_qual_subtype(qv, Omb_Absyn_aqual_var_type(Omb_Absyn_var_type(tv), al), 3))
      << "the same abstract variable";

  // The same order seen through whole pointer types, where the qualifier is one component and the
  // others are equal.
  P unique;
  unique.aqual = un;
  P aliasable;
  EXPECT_TRUE(sub(unique.make(), aliasable.make()));
  EXPECT_FALSE(sub(aliasable.make(), unique.make()));
}

TEST(Subtype, AssumptionsAndJoins) {
  // Two structs known by different names are unrelated, so the positive answer below can come from
  // nothing but the assumption.
  type_t a = Omb_Absyn_strct(V("A")), b = Omb_Absyn_strct(V("B"));
  EXPECT_FALSE(sub(a, b));
  // The pair is ordered: a is assumed to be below b. Assumptions of this sort let a comparison of
  // types that refer to themselves come to an end.
  auto assume = L<Omb_Core_pair<type_t, type_t> *>({Omb_new<Omb_Core_pair<type_t, type_t>>(a, b)});
  EXPECT_TRUE(Omb_Subtype_subtype(0, assume, a, b)) << "an assumed pair is answered at once";

  using K = coercion_kind_t;
  const K u = Omb_Absyn_Coerce_unknown, n = Omb_Absyn_Coerce_none, nc = Omb_Absyn_Coerce_null_check,
          cv = Omb_Absyn_Coerce_convert;
  struct Case {
    K a, b, want;
  };
  // The join keeps the stronger demand. None gives way to anything, convert gives way to a null
  // check or unknown, and a null check combined with convert stays a null check. The pairs come in
  // both orders because the operands may arrive in either.
  const Case cases[] = {{n, n, n},   {u, n, u},    {cv, u, u},   {n, cv, cv},
                        {nc, n, nc}, {nc, cv, nc}, {cv, nc, nc}, {cv, cv, cv}};
  for (const Case &c : cases) EXPECT_EQ(Omb_Subtype_join_coercion(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(Subtype, DatatypeFieldIsItsDatatypeOnlyWithAConversion) {
  qvar_t dn = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("D"));
  datatypefield_t f = Omb_new<Omb_Absyn_Datatypefield>(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("F")),
                                                       static_cast<list_t<Omb_Absyn_tqtype_t>>(nullptr), 0,
                                                       Omb_Absyn_Public);
  // The declaration lists f as its field, so the field type built below is tied to this very
  // datatype.
  datatypedecl_t d =
      Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, dn, static_cast<list_t<tvar_t>>(nullptr),
                                      Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(L<datatypefield_t>({f})), false);
  type_t ft = Omb_Absyn_datatype_field_type(Omb_Absyn_KnownDatatypefield(d, f), nullptr);
  type_t dt = Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(d)), nullptr);
  // The raw answer is a conversion and not a refusal. The next check shows that sub() turns that
  // into false, because it accepts an answer of none and nothing weaker.
  EXPECT_EQ(Omb_Subtype_subtype_impl(nullptr, ft, dt).kind, Omb_Absyn_Coerce_convert);
  EXPECT_FALSE(sub(ft, dt)) << "only a conversion-free answer is a subtype";
  EXPECT_EQ(Omb_Subtype_coercible(0, ft, dt), Omb_Absyn_Coerce_unknown) << "coercibility does not look at fields";
}

TEST(Subtype, Functions) {
  P nonnull, nullable;
  nullable.nullable = Omb_Absyn_true_type;
  type_t nn = nonnull.make(), nl = nullable.make();
  // A caller that expects a possibly null result can take a non-null one; the other way round it
  // would miss the null test.
  EXPECT_TRUE(sub(fn(nn, {}), fn(nl, {}))) << "results are covariant";
  EXPECT_FALSE(sub(fn(nl, {}), fn(nn, {})));
  // For parameters the direction turns: a function that accepts null can stand in for one that is
  // never given it.
  EXPECT_TRUE(sub(fn(Omb_Absyn_void_type, {nl}), fn(Omb_Absyn_void_type, {nn}))) << "parameters are contravariant";
  EXPECT_FALSE(sub(fn(Omb_Absyn_void_type, {nn}), fn(Omb_Absyn_void_type, {nl})));
  EXPECT_FALSE(sub(fn(Omb_Absyn_void_type, {nn}), fn(Omb_Absyn_void_type, {nn, nn}))) << "parameter counts";

  type_t no_effect = fn(Omb_Absyn_void_type, {});
  static_cast<Omb_Absyn_FnType *>(no_effect)->i.effect = nullptr;
  EXPECT_FALSE(sub(no_effect, fn(nn, {}))) << "an effect is required";

  // Type variables are compared after renaming.
  tvar_t a = Omb_new<Omb_Absyn_Tvar>(V("`a"), 11, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  tvar_t b = Omb_new<Omb_Absyn_Tvar>(V("`b"), 12, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  type_t fa = fn(Omb_Absyn_var_type(a), {Omb_Absyn_var_type(a)});
  type_t fb = fn(Omb_Absyn_var_type(b), {Omb_Absyn_var_type(b)});
  // fn() does not bind type variables, so they are added to the finished type. Both functions need
  // a list of the same length for the renaming to pair them up.
  static_cast<Omb_Absyn_FnType *>(fa)->i.tvars = L<tvar_t>({a});
  static_cast<Omb_Absyn_FnType *>(fb)->i.tvars = L<tvar_t>({b});
  EXPECT_TRUE(sub(fa, fb));
}

TEST(Subtype, CheckAqualBounds) {
  tvar_t tv = Omb_new<Omb_Absyn_Tvar>(V("`a"), 21, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  type_t key = Omb_Absyn_aqualsof_type(Omb_Absyn_var_type(tv));
  // The bounds map a qualifier that is not yet known, the one of type variable `a, to the
  // qualifier it is bounded by.
  auto bnds = L<Omb_Absyn_qualbnd_t>({Omb_new<Omb_Core_pair<type_t, type_t>>(key, Omb_Absyn_un_qual_type)});
  EXPECT_TRUE(Omb_Subtype_check_aqual_bounds(nullptr, Omb_Absyn_un_qual_type, Omb_Absyn_rtd_qual_type));
  EXPECT_TRUE(Omb_Subtype_check_aqual_bounds(nullptr, Omb_Absyn_un_qual_type, Omb_Absyn_un_qual_type));
  // This check is stricter than the alias order: un is below al in mode 3 above, yet al is refused
  // as a bound for un here.
  EXPECT_FALSE(Omb_Subtype_check_aqual_bounds(nullptr, Omb_Absyn_un_qual_type, Omb_Absyn_al_qual_type));
  // The key is built anew, so the lookup has to compare by structure; by address it would miss the
  // entry.
  EXPECT_TRUE(
      Omb_Subtype_check_aqual_bounds(bnds, Omb_Absyn_aqualsof_type(Omb_Absyn_var_type(tv)), Omb_Absyn_un_qual_type));
  EXPECT_FALSE(Omb_Subtype_check_aqual_bounds(nullptr, key, Omb_Absyn_un_qual_type)) << "not in the bounds";
  EXPECT_TRUE(Omb_Subtype_check_aqual_bounds(
      nullptr, Omb_Absyn_aqual_var_type(evar(Omb_Kinds_aqko), Omb_Absyn_rc_qual_type), Omb_Absyn_rc_qual_type));
  // The required bound has to be a concrete qualifier. One that still depends on a type variable
  // is an internal error.
  EXPECT_THROW(Omb_Subtype_check_aqual_bounds(nullptr, Omb_Absyn_un_qual_type, key), Omb_Core_Impossible);
}

// ---------------------------------------------------------------------------
// Coercibility

TEST(Subtype, CoercionKindsOfPointers) {
  // The warning queue is shared by the tests of this process, and a leftover entry would be taken
  // for one raised below.
  clear_warnings();
  P nonnull, nullable;
  nullable.nullable = Omb_Absyn_true_type;
  // A missing null guarantee can be made up at run time, so the plain form answers with a check.
  // The exact form allows no such repair and answers unknown.
  EXPECT_EQ(Omb_Subtype_coercible(0, nullable.make(), nonnull.make()), Omb_Absyn_Coerce_null_check);
  EXPECT_EQ(Omb_Subtype_coercible_exact(0, nullable.make(), nonnull.make()), Omb_Absyn_Coerce_unknown);
  EXPECT_EQ(Omb_Subtype_coercible(0, nonnull.make(), nullable.make()), Omb_Absyn_Coerce_none);

  EXPECT_EQ(Omb_Subtype_coercible_warn(0, fat(), thin(4)), Omb_Absyn_Coerce_convert);
  // Taking the warning also removes it, which is what lets the later checks for an empty string
  // mean that nothing new was raised.
  std::string w = take_warning();
  EXPECT_EQ(w.rfind("implicit cast from ", 0), 0u) << w;
  EXPECT_NE(w.find(" to "), std::string::npos) << w;
  EXPECT_EQ(Omb_Subtype_coercible(0, fat(), thin(4)), Omb_Absyn_Coerce_convert);
  EXPECT_EQ(take_warning(), "") << "only the warning form warns";

  // Shortening from 10 to 5 counts as a conversion here although sub() accepts the same pair; a
  // coercion reports the change of bounds.
  EXPECT_EQ(Omb_Subtype_coercible_warn(0, thin(10), thin(5)), Omb_Absyn_Coerce_convert);
  EXPECT_EQ(take_warning(), "") << "a longer thin pointer converts silently";
  EXPECT_EQ(Omb_Subtype_coercible(0, thin(5), thin(10)), Omb_Absyn_Coerce_unknown);
  EXPECT_EQ(Omb_Subtype_coercible(0, thin(5), fat()), Omb_Absyn_Coerce_convert);

  // Two demands meet: fat to thin needs a conversion and nullable to non-null needs a check. One
  // kind is returned, so the check has to win or it would be dropped.
  P nullable_fat = nullable;
  nullable_fat.bounds = Omb_Absyn_fat_bound_type;
  EXPECT_EQ(Omb_Subtype_coercible(0, nullable_fat.make(), thin(1)), Omb_Absyn_Coerce_null_check)
      << "the join keeps the null check";

  P zt;
  zt.zt = Omb_Absyn_true_type;
  EXPECT_EQ(Omb_Subtype_coercible(0, nonnull.make(), zt.make()), Omb_Absyn_Coerce_unknown);
  // A writable view that is not zero-terminated never reaches the terminator.
  P zt_const = nonnull;
  zt_const.tq = Omb_Absyn_const_tqual(0);
  P zt4 = zt, zt_fat = zt, nonnull3 = nonnull, nonnull4 = nonnull;
  // Four elements with the terminator hold three plain ones, so the target of three is reachable
  // by a conversion and the target of four is not. The fat case differs from subtyping: sub()
  // refuses it, and a coercion can adjust the bound.
  zt4.bounds = Omb_Absyn_thin_bounds_int(4);
  nonnull3.bounds = Omb_Absyn_thin_bounds_int(3);
  nonnull4.bounds = Omb_Absyn_thin_bounds_int(4);
  zt_fat.bounds = Omb_Absyn_fat_bound_type;
  EXPECT_EQ(Omb_Subtype_coercible(0, zt.make(), nonnull.make()), Omb_Absyn_Coerce_unknown)
      << "the one element is the terminator";
  EXPECT_EQ(Omb_Subtype_coercible(0, zt.make(), zt_const.make()), Omb_Absyn_Coerce_none) << "a const view may read it";
  EXPECT_EQ(Omb_Subtype_coercible(0, zt4.make(), nonnull4.make()), Omb_Absyn_Coerce_unknown);
  EXPECT_EQ(Omb_Subtype_coercible(0, zt4.make(), nonnull3.make()), Omb_Absyn_Coerce_convert);
  EXPECT_EQ(Omb_Subtype_coercible(0, zt_fat.make(), fat()), Omb_Absyn_Coerce_convert)
      << "the cast drops the terminator";

  P cst;
  cst.tq = Omb_Absyn_const_tqual(0);
  EXPECT_EQ(Omb_Subtype_coercible(0, cst.make(), nonnull.make()), Omb_Absyn_Coerce_unknown);

  // Anything whose element only holds bits can be read as characters.
  EXPECT_EQ(Omb_Subtype_coercible(0, thin(4, Omb_Absyn_sint_type), thin(4, Omb_Absyn_char_type)),
            Omb_Absyn_Coerce_none);
  type_t s = known_struct("S", L<aggrfield_t>({field("x", Omb_Absyn_sint_type), field("y", Omb_Absyn_char_type)}));
  // Viewing a struct through its first field is reported as a conversion, while the subtype test
  // above accepts the same pair.
  EXPECT_EQ(Omb_Subtype_coercible(0, thin(1, s), thin(1, Omb_Absyn_sint_type)), Omb_Absyn_Coerce_convert);
}

TEST(Subtype, CoercionKindsOfOtherTypes) {
  clear_warnings();
  EXPECT_EQ(Omb_Subtype_coercible_warn(0, thin(1), Omb_Absyn_sint_type), Omb_Absyn_Coerce_convert);
  EXPECT_EQ(take_warning().rfind("implicit cast from ", 0), 0u);
  // Narrowing between number types needs no conversion kind of its own and raises no warning; C
  // does the cut itself.
  EXPECT_EQ(Omb_Subtype_coercible_warn(0, Omb_Absyn_slonglong_type, Omb_Absyn_sint_type), Omb_Absyn_Coerce_none);
  EXPECT_EQ(take_warning(), "");
  EXPECT_EQ(Omb_Subtype_coercible(0, Omb_Absyn_double_type, Omb_Absyn_sshort_type), Omb_Absyn_Coerce_none);
  EXPECT_EQ(Omb_Subtype_coercible(0, fat(), Omb_Absyn_void_type), Omb_Absyn_Coerce_none);
  EXPECT_EQ(Omb_Subtype_coercible(0, Omb_Absyn_strct(V("S")), Omb_Absyn_void_type), Omb_Absyn_Coerce_none);
  EXPECT_EQ(Omb_Subtype_coercible(0, Omb_Absyn_sint_type, thin(1)), Omb_Absyn_Coerce_unknown);

  // Each call builds a new bound expression, so equal arrays are recognised by the value of the
  // bound: 10 matches 10, and 10 against 11 is refused.
  auto arr = [](unsigned n) {
    return Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(n, 0), Omb_Absyn_false_type, 0);
  };
  EXPECT_EQ(Omb_Subtype_coercible(0, arr(10), arr(10)), Omb_Absyn_Coerce_none);
  EXPECT_EQ(Omb_Subtype_coercible(0, arr(10), arr(11)), Omb_Absyn_Coerce_unknown);

  // The solver of this system refuses every constraint, so a pointer whose
  // bound is a constraint variable cannot become an int.
  P cv;
  cv.bounds = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  EXPECT_EQ(Omb_Subtype_coercible(0, cv.make(), Omb_Absyn_sint_type), Omb_Absyn_Coerce_unknown);
  P cv2;
  // A second variable, distinct from the first: two unsolved bounds are not equal just because
  // both are open, and equating them would take a constraint.
  cv2.bounds = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  EXPECT_EQ(Omb_Subtype_coercible(0, cv.make(), cv2.make()), Omb_Absyn_Coerce_unknown);
}

TEST(Subtype, ConstraintGenerators) {
  type_t c1 = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  P a;
  a.bounds = c1;
  P b;  // the one-element bound
  list_t<constraint_t> cs = nullptr;
  // The number in the second argument decides whether constraints are used at all: 5 and 7 are
  // refused and 6 is accepted. The refused calls must not add to the list, which the count of 0
  // below also confirms.
  EXPECT_FALSE(Omb_Subtype_gen_default_constraint(&cs, 5, a.make(), b.make()));
  EXPECT_FALSE(Omb_Subtype_gen_equality_constraint(&cs, 7, a.make(), b.make()));
  EXPECT_TRUE(Omb_Subtype_gen_default_constraint(&cs, 6, a.make(), b.make()));
  EXPECT_EQ(Omb_List_length(cs), 0) << "a thin target needs nothing";
  // With the direction turned, the open bound is on the target side and something has to be
  // recorded about it, so the list grows by one.
  EXPECT_TRUE(Omb_Subtype_gen_default_constraint(&cs, 6, b.make(), a.make()));
  EXPECT_EQ(Omb_List_length(cs), 1);
  // Equality has no such free direction: the same pair that needed nothing as a default constraint
  // adds an entry here.
  EXPECT_TRUE(Omb_Subtype_gen_equality_constraint(&cs, 6, a.make(), b.make()));
  EXPECT_EQ(Omb_List_length(cs), 2);
  EXPECT_FALSE(Omb_Subtype_gen_default_constraint(&cs, 6, thin(2), fat())) << "no constraint variable";
  // Both sides must be pointers. The caller has to make sure of that, since anything else ends in
  // an exception and not in false.
  EXPECT_THROW(Omb_Subtype_gen_default_constraint(&cs, 6, Omb_Absyn_sint_type, a.make()), Omb_Core_Impossible);
}
