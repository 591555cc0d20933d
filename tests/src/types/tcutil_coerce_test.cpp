// Coercions: precision loss, the usual arithmetic conversions, casts inserted in place, pointer components, zero and null, automatic aliases.
#include <gtest/gtest.h>

#include <string>

#include "absynpp.h"
#include "child.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"
#include "warning_queue.h"

namespace {

// The helper takes bounds before nullable, while Omb_Absyn_pointer_type takes nullable before
// bounds. Both are plain type_t values, so the compiler accepts a swapped pair and a test would
// then build a different pointer from the one it names. Without the last two arguments the pointer
// is aliasable and lives in the heap region.
type_t ptr(type_t elt, type_t bounds, type_t nullable, type_t aqual = Omb_Absyn_al_qual_type,
           type_t rgn = Omb_Absyn_heap_rgn_type) {
  return Omb_Absyn_pointer_type(elt, noq(), rgn, nullable, bounds, Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type,
                                aqual);
}
// The tag's argument is left as an unsolved variable, since the cases that use this depend on the
// type being a tag and not on its number.
type_t tag_t() { return Omb_Absyn_tag_type(evar(Omb_Kinds_iko)); }

// Fills the type slot by hand, because no type checker has run over these expressions. Coercions
// read that slot, and an empty one makes unchecked_cast throw, as the end of its test shows. The
// node passed in is changed and returned, not copied.
exp_t typed(exp_t e, type_t t) {
  e->topt = t;
  return e;
}
// The number and the type are independent: the constant is always built as a signed int, and t may
// be a long long, a tag or an unsolved variable.
exp_t int_of(int i, type_t t) { return typed(Omb_Absyn_int_exp(Omb_Absyn_Signed, i, 0), t); }

// The parts of an alias declaration: a let of an alias pattern.
struct alias_parts {
  tvar_t tv;
  vardecl_t vd;
  exp_t e;
};
// A declaration of another shape gives parts that are all null rather than a failure here, so a
// test has to assert that vd is not null before it looks inside.
alias_parts alias_of(decl_t d) {
  auto *ld = Omb_Absyn_dyn<Omb_Absyn_Let_d>(d->r);
  if (ld == nullptr) return {};
  auto *ap = Omb_Absyn_dyn<Omb_Absyn_AliasVar_p>(ld->p->r);
  if (ap == nullptr) return {};
  return {ap->tv, ap->vd, ld->e};
}

// Null means that the expression is not a cast, which is how the tests show that a coercion
// inserted nothing. Assert on the result before reading its fields.
Omb_Absyn_Cast_e *cast_of(exp_t e) { return Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r); }

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic types

TEST(TcutilCoerce, WillLosePrecision) {
  struct Case {
    type_t from, to;
    int want;
    const char *what;
  };
  // A loss means that some value of the first type has no exact form in the second. A float holds
  // 24 significant bits, so the int 16777217 would become 16777216, while a double holds 53 and
  // takes each 32-bit int but not each long long. A change of sign at equal width does not count,
  // and neither does a target that is a pointer.
  const Case cases[] = {
      {Omb_Absyn_sint_type, Omb_Absyn_float_type, 1, "int to float"},
      {Omb_Absyn_sint_type, Omb_Absyn_double_type, 0, "int to double"},
      {Omb_Absyn_slong_type, Omb_Absyn_sshort_type, 1, "long to short"},
      {Omb_Absyn_sint_type, Omb_Absyn_slonglong_type, 0, "int to long long"},
      {Omb_Absyn_slonglong_type, Omb_Absyn_double_type, 1, "long long to double"},
      {Omb_Absyn_slonglong_type, tag_t(), 1, "long long to tag"},
      {Omb_Absyn_slonglong_type, Omb_Absyn_ulonglong_type, 0, "long long to unsigned long long"},
      {Omb_Absyn_char_type, Omb_Absyn_float_type, 0, "char to anything"},
      {Omb_Absyn_sshort_type, Omb_Absyn_char_type, 1, "short to char"},
      {Omb_Absyn_sshort_type, Omb_Absyn_float_type, 0, "short to float"},
      {Omb_Absyn_double_type, Omb_Absyn_float_type, 1, "double to float"},
      {Omb_Absyn_float_type, Omb_Absyn_double_type, 0, "float to double"},
      {Omb_Absyn_float_type, Omb_Absyn_sint_type, 1, "float to int"},
      {Omb_Absyn_double_type, tag_t(), 1, "double to tag"},
      {tag_t(), Omb_Absyn_sshort_type, 1, "tag to short"},
      {tag_t(), Omb_Absyn_sint_type, 0, "tag to int"},
      {Omb_Absyn_sint_type, tag_t(), 0, "int to tag"},
      {Omb_Absyn_sint_type, ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type), 0, "to a pointer"},
  };
  // The result is compared with exactly 0 or 1, so a different nonzero value for true would fail
  // here.
  for (const Case &c : cases) EXPECT_EQ(Omb_Tcutil_will_lose_precision(c.from, c.to), c.want) << c.what;
}

TEST(TcutilCoerce, MaxArithmeticType) {
  // The variable has to be seen through to be recognised as float, yet the row for f expects f
  // itself back and not the float type it stands for.
  type_t f = evar(Omb_Kinds_mko);
  static_cast<Omb_Absyn_Evar *>(f)->ref = Omb_Absyn_float_type;  // a solved variable standing for float
  type_t p = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type);
  struct Case {
    type_t a, b, want;
    const char *what;
  };
  // The order tried is floating kinds, unsigned long long, long long, unsigned int, then long. So
  // unsigned int with long gives unsigned int, and the small types fall through to int. Arguments
  // that are not arithmetic, such as a pointer or an unsolved variable, also end at int instead of
  // raising an error.
  const Case cases[] = {
      {Omb_Absyn_uchar_type, Omb_Absyn_schar_type, Omb_Absyn_sint_type, "unsigned char promotes to int"},
      {Omb_Absyn_uint_type, Omb_Absyn_slong_type, Omb_Absyn_uint_type, "unsigned int before long"},
      {tag_t(), Omb_Absyn_schar_type, Omb_Absyn_uint_type, "a tag counts as unsigned int"},
      {Omb_Absyn_slonglong_type, Omb_Absyn_ulong_type, Omb_Absyn_slonglong_type, "long long before unsigned long"},
      {Omb_Absyn_ulonglong_type, Omb_Absyn_slonglong_type, Omb_Absyn_ulonglong_type, "unsigned long long first"},
      {Omb_Absyn_nlong_type, Omb_Absyn_sint_type, Omb_Absyn_slong_type, "long without sign is long"},
      {f, Omb_Absyn_slonglong_type, f, "the floating argument as passed"},
      {Omb_Absyn_double_type, Omb_Absyn_float_type, Omb_Absyn_double_type, "the larger floating kind"},
      {Omb_Absyn_float_type, Omb_Absyn_float_type, Omb_Absyn_float_type, "t1 on a tie"},
      {p, Omb_Absyn_slong_type, Omb_Absyn_sint_type, "a pointer gives int"},
      {evar(Omb_Kinds_mko), Omb_Absyn_slong_type, Omb_Absyn_sint_type, "an unsolved variable gives int"},
  };
  // Types are compared by address. This works because the basic types are shared objects, and it
  // is what lets the row for f tell the variable from its solution.
  for (const Case &c : cases) EXPECT_EQ(Omb_Tcutil_max_arithmetic_type(c.a, c.b), c.want) << c.what;
}

// ---------------------------------------------------------------------------
// Casts

TEST(TcutilCoerce, UncheckedCastRewritesInPlaceOrUnifies) {
  exp_t e = int_of(3, Omb_Absyn_sint_type);
  e->loc = 42;
  // Kept to check the operand afterwards, because the cast overwrites e->r.
  raw_exp_t before = e->r;
  // The node e itself becomes the cast, so whoever already holds e sees the conversion. The old
  // content has to move to a new node first, or the cast would have itself as its operand.
  Omb_Tcutil_unchecked_cast(e, Omb_Absyn_sshort_type, Omb_Absyn_Coerce_none);
  auto *c = cast_of(e);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->t, Omb_Absyn_sshort_type);
  EXPECT_EQ(c->coercion, Omb_Absyn_Coerce_none);
  // An inserted conversion stays distinguishable from one written in the source.
  EXPECT_FALSE(c->user_cast);
  EXPECT_EQ(c->e->r, before) << "the operand is a copy of the old node";
  EXPECT_EQ(c->e->topt, Omb_Absyn_sint_type);
  // The outer node takes the target type while its operand keeps int, so both sides of the
  // conversion can still be read.
  EXPECT_EQ(e->topt, Omb_Absyn_sshort_type);
  EXPECT_EQ(e->loc, 42);

  // An unsolved type is unified with the target before a cast is considered. The types then agree,
  // and the expression keeps its form.
  type_t v = evar(Omb_Kinds_mko);
  exp_t u = int_of(1, v);
  Omb_Tcutil_unchecked_cast(u, Omb_Absyn_sint_type, Omb_Absyn_Coerce_none);
  EXPECT_EQ(cast_of(u), nullptr);
  EXPECT_EQ(Omb_Absyn_compress(v), Omb_Absyn_sint_type) << "the unification stays";

  // This expression comes straight from its constructor with an empty type slot, hence the null
  // exception.
  EXPECT_THROW(Omb_Tcutil_unchecked_cast(Omb_Absyn_signed_int_exp(1, 0), Omb_Absyn_sint_type, Omb_Absyn_Coerce_none),
               Omb_Null_Exception);
}

TEST(TcutilCoerce, IntegerCoercions) {
  // The warning queue outlives a single test, so it is emptied before the messages are checked.
  clear_warnings();
  type_t v = evar(Omb_Kinds_mko);
  exp_t e = int_of(1, v);
  // Succeeds by solving the variable to int, so there is nothing to convert.
  EXPECT_TRUE(Omb_Tcutil_coerce_sint_type(e));
  EXPECT_EQ(cast_of(e), nullptr);
  EXPECT_EQ(Omb_Absyn_compress(v), Omb_Absyn_sint_type);

  exp_t l = int_of(1, Omb_Absyn_slonglong_type);
  // Narrowing from long long is accepted, but it costs a cast and a warning.
  EXPECT_TRUE(Omb_Tcutil_coerce_uint_type(l));
  ASSERT_NE(cast_of(l), nullptr);
  EXPECT_EQ(take_warning(), "integral size mismatch; conversion supplied");

  // A double is refused outright, although it is arithmetic: the integer coercions convert between
  // integral types and do not truncate floating values.
  exp_t d = typed(Omb_Absyn_float_exp(Omb_lit("1.0"), 1, 0), Omb_Absyn_double_type);
  EXPECT_FALSE(Omb_Tcutil_coerce_sint_type(d));
  EXPECT_EQ(cast_of(d), nullptr);
  // Also shows that take_warning removed the earlier message, which would otherwise turn up here.
  EXPECT_EQ(take_warning(), "");
}

TEST(TcutilCoerce, CoerceToBool) {
  // A pointer has to become an integer before it can be tested, so this case gets a real
  // conversion to unsigned int, marked as Coerce_convert.
  exp_t p = typed(Omb_Absyn_null_exp(0), ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type));
  EXPECT_TRUE(Omb_Tcutil_coerce_to_bool(p));
  ASSERT_NE(cast_of(p), nullptr);
  EXPECT_EQ(cast_of(p)->coercion, Omb_Absyn_Coerce_convert);
  EXPECT_EQ(p->topt, Omb_Absyn_uint_type);

  // A long long is tested as it is: no cast that would keep only its low
  // 32 bits, and no warning.
  clear_warnings();
  for (type_t wide : {Omb_Absyn_slonglong_type, Omb_Absyn_ulonglong_type}) {
    exp_t l = int_of(1, wide);
    EXPECT_TRUE(Omb_Tcutil_coerce_to_bool(l));
    EXPECT_EQ(cast_of(l), nullptr);
    EXPECT_EQ(l->topt, wide);
  }
  // Checked once after the loop, so it covers both wide types.
  EXPECT_EQ(take_warning(), "");

  // The constant 0 is given a struct type on purpose: the type slot decides the answer, not the
  // form of the expression.
  type_t s = Omb_Absyn_strct(V("S"));
  exp_t x = typed(Omb_Absyn_signed_int_exp(0, 0), s);
  // A refused coercion must leave both the content and the type as they were, so that the caller
  // can still report the original expression.
  raw_exp_t before = x->r;
  EXPECT_FALSE(Omb_Tcutil_coerce_to_bool(x));
  EXPECT_EQ(x->r, before);
  EXPECT_EQ(x->topt, s);
}

TEST(TcutilCoerce, CoerceArgArithmeticZeroAndRefusal) {
  clear_warnings();
  exp_t e = int_of(7, Omb_Absyn_sint_type);
  // Passing int to a short parameter is allowed with a cast. The message names both types, unlike
  // the shorter one from the integer coercions.
  EXPECT_TRUE(Omb_Tcutil_coerce_arg(nullptr, e, Omb_Absyn_sshort_type, nullptr));
  ASSERT_NE(cast_of(e), nullptr);
  EXPECT_EQ(cast_of(e)->coercion, Omb_Absyn_Coerce_none);
  EXPECT_EQ(take_warning(), "integral size mismatch; int -> short conversion supplied");

  // A tag target is not an arithmetic conversion; coercibility refuses int.
  exp_t t = int_of(7, Omb_Absyn_sint_type);
  raw_exp_t before = t->r;
  EXPECT_FALSE(Omb_Tcutil_coerce_assign(nullptr, t, tag_t()));
  EXPECT_EQ(t->r, before);

  type_t np = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type);
  // A literal 0 meeting a nullable pointer is rewritten into the null constant with the pointer's
  // type. No cast is wrapped around it, so the test looks for Const_e and not for Cast_e.
  exp_t z = int_of(0, Omb_Absyn_sint_type);
  // Starts at 0 and has to remain 0, since turning a zero into null does not set it.
  int ac = 0;
  EXPECT_TRUE(Omb_Tcutil_coerce_arg(nullptr, z, np, &ac));
  auto *k = Omb_Absyn_dyn<Omb_Absyn_Const_e>(z->r);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->c.tag, Omb_Absyn_Null_c_tag);
  EXPECT_EQ(z->topt, np);
  EXPECT_EQ(ac, 0);
}

TEST(TcutilCoerce, CoerceArgPointerConversionCarriesItsKind) {
  clear_warnings();
  // A nullable thin pointer passed for a non-null one needs a null check.
  type_t from = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type);
  type_t to = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  exp_t e = typed(Omb_Absyn_var_exp(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("p")), 0), from);
  int ac = 0;
  EXPECT_TRUE(Omb_Tcutil_coerce_arg(nullptr, e, to, &ac));
  ASSERT_NE(cast_of(e), nullptr);
  // The coercion kind is what keeps the check: with Coerce_none the cast would look like a plain
  // change of type.
  EXPECT_EQ(cast_of(e)->coercion, Omb_Absyn_Coerce_null_check);
  EXPECT_EQ(e->topt, to);
}

TEST(TcutilCoerce, CoerceListWidensToTheLargestArithmeticType) {
  // With an unsolved target the list itself decides the type. The widest of int, long long and
  // char is long long, so t is solved to it, a and c are cast, and b already fits.
  type_t t = evar(Omb_Kinds_mko);
  exp_t a = int_of(1, Omb_Absyn_sint_type);
  exp_t b = int_of(2, Omb_Absyn_slonglong_type);
  exp_t c = typed(Omb_Absyn_char_exp('c', 0), Omb_Absyn_char_type);
  // The list holds the same nodes as a, b and c, so casts made in place through the list are
  // visible through these variables.
  list_t<exp_t> es = Omb_List_list<exp_t>(a, b, c);
  EXPECT_TRUE(Omb_Tcutil_coerce_list(nullptr, t, es));
  EXPECT_EQ(Omb_Absyn_compress(t), Omb_Absyn_slonglong_type);
  EXPECT_NE(cast_of(a), nullptr);
  EXPECT_EQ(cast_of(b), nullptr);
  EXPECT_NE(cast_of(c), nullptr);

  // A target that cannot take the widest type is refused silently.
  exp_t d = int_of(1, Omb_Absyn_slonglong_type);
  // The same narrowing is accepted with a warning by coerce_uint_type. Here the widest type, long
  // long, has to fit the fixed target int without loss, and it does not.
  EXPECT_FALSE(Omb_Tcutil_coerce_list(nullptr, Omb_Absyn_sint_type, Omb_List_list<exp_t>(d)));
}

TEST(TcutilCoerce, CoerceListReportsTheFirstMisfit) {
  // The body returns the negated result, so true stands for the expected refusal.
  EXPECT_EQ(diagnostics([] {
              type_t s = Omb_Absyn_strct(V("S"));
              exp_t a = typed(Omb_Absyn_signed_int_exp(0, 0), Omb_Absyn_strct(V("T")));
              // U does not fit S either, yet the expected text mentions T alone: checking stops at
              // the first element that fails.
              exp_t b = typed(Omb_Absyn_signed_int_exp(0, 0), Omb_Absyn_strct(V("U")));
              list_t<exp_t> es = Omb_List_list<exp_t>(a, b);
              return !Omb_Tcutil_coerce_list(nullptr, s, es);
            }),
            "\nF:1: type mismatch: expecting struct S but found struct T\n");
}

// ---------------------------------------------------------------------------
// Pointer components

TEST(TcutilCoerce, PointerComponents) {
  // An unsolved region gives the accessors something recognisable to hand back: they return the
  // stored component itself.
  type_t r = evar(Omb_Kinds_eko);
  type_t p = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type, Omb_Absyn_un_qual_type, r);
  EXPECT_EQ(Omb_Tcutil_pointer_elt_type(p), Omb_Absyn_sint_type);
  EXPECT_EQ(Omb_Tcutil_pointer_region(p), r);
  EXPECT_EQ(Omb_Tcutil_pointer_aqual(p), Omb_Absyn_un_qual_type);
  type_t got = nullptr;
  EXPECT_TRUE(Omb_Tcutil_rgn_of_pointer(p, &got));
  EXPECT_EQ(got, r);
  // A type that is not a pointer gives false here, while the direct accessor below throws. Code
  // that is not sure of its type has to use this form.
  EXPECT_FALSE(Omb_Tcutil_rgn_of_pointer(Omb_Absyn_sint_type, &got));
  EXPECT_THROW(Omb_Tcutil_pointer_region(Omb_Absyn_sint_type), Omb_Core_Impossible);
  EXPECT_THROW(Omb_Tcutil_get_ptr_bounds_exp(Omb_Absyn_bounds_one(), Omb_Absyn_sint_type), Omb_Core_Impossible);
  // A fat bound has no static size, so there is no expression to return. Null therefore means "not
  // known", which differs from the exception for a type that is not a pointer.
  EXPECT_EQ(Omb_Tcutil_get_ptr_bounds_exp(Omb_Absyn_bounds_one(),
                                          ptr(Omb_Absyn_sint_type, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type)),
            nullptr);

  // Bounds are read from the node itself: a typedef standing for a pointer has none.
  EXPECT_EQ(Omb_Tcutil_get_pointer_bounds(p), Omb_Absyn_bounds_one());
  type_t td = Omb_Absyn_typedef_type(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("P")), nullptr, nullptr, p);
  EXPECT_EQ(Omb_Tcutil_get_pointer_bounds(td), nullptr);

  // A fresh bound is unsolved, and forcing it to one solves it. Both sides are compared after
  // following links, because b remains a variable node that now points to the bound.
  type_t b = Omb_Tcutil_any_bounds(nullptr);
  EXPECT_EQ(Omb_Tcutil_force_bounds_one(b), Omb_Absyn_compress(Omb_Absyn_bounds_one()));
  // Even with a null argument the variable gets a scope, as the last check shows.
  type_t ab = Omb_Tcutil_any_bool(nullptr);
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(ab);
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->kind, Omb_Kinds_boolko);
  EXPECT_NE(ev->tvars, nullptr);
}

// ---------------------------------------------------------------------------
// Zero and null

TEST(TcutilCoerce, AdmitsZero) {
  // Asking is not a pure question: the unsolved bound is settled as fat, and a fat pointer does
  // not admit zero. The setting stays after the call.
  type_t unsolved_bound = ptr(Omb_Absyn_sint_type, Omb_Tcutil_any_bounds(nullptr), Omb_Absyn_true_type);
  EXPECT_FALSE(Omb_Tcutil_admits_zero(unsolved_bound));
  EXPECT_EQ(Omb_Absyn_compress(static_cast<Omb_Absyn_PointerType *>(unsolved_bound)->bounds), Omb_Absyn_fat_bound_type);

  // An unsolved nullable flag is settled as false here, whereas zero_to_null settles it as true.
  // For such a type the first of the two to be called decides.
  type_t flag = Omb_Tcutil_any_bool(nullptr);
  EXPECT_FALSE(Omb_Tcutil_admits_zero(ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), flag)));
  EXPECT_EQ(Omb_Absyn_compress(flag), Omb_Absyn_false_type);

  EXPECT_TRUE(Omb_Tcutil_admits_zero(ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type)));
  EXPECT_TRUE(Omb_Tcutil_admits_zero(Omb_Absyn_sint_type));
  EXPECT_TRUE(Omb_Tcutil_admits_zero(Omb_Absyn_char_type));
  EXPECT_TRUE(Omb_Tcutil_admits_zero(Omb_Absyn_double_type));
  // A tag is integral but still does not admit zero, so integral types cannot be taken as a group
  // here.
  EXPECT_FALSE(Omb_Tcutil_admits_zero(tag_t()));
}

TEST(TcutilCoerce, IsZero) {
  // The text is the spelling inside the quotes, so "\\0" means a backslash followed by the digit
  // 0, and is_zero has to interpret the escape itself.
  auto wchar = [](const char *text) { return Omb_Absyn_wchar_exp(Omb_cstring(text), 0); };
  // The casts are marked as written by the user and their coercion kind is left unknown, as for
  // one not yet checked.
  auto cast = [](type_t t, exp_t e) { return Omb_Absyn_cast_exp(t, e, true, Omb_Absyn_Coerce_unknown, 0); };
  type_t thin_nullable = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_true_type);
  type_t fat_nullable = ptr(Omb_Absyn_sint_type, Omb_Absyn_fat_bound_type, Omb_Absyn_true_type);
  struct Case {
    exp_t e;
    int want;
    const char *what;
  };
  // The long long 1 << 32 has 32 low bits that are all zero, so a test of the low word alone would
  // wrongly accept it. In the wide characters each digit must be 0 and at least one must follow
  // \x. A cast counts when its operand is zero and its type admits zero. NULL and 0.0 do not
  // count.
  const Case cases[] = {
      {Omb_Absyn_signed_int_exp(0, 0), 1, "0"},
      {Omb_Absyn_char_exp('\0', 0), 1, "'\\0'"},
      {Omb_Absyn_const_exp(Omb_Absyn_Short_c(Omb_Absyn_Signed, 0), 0), 1, "short 0"},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 0), 0), 1, "0LL"},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 1LL << 32), 0), 0, "a long long with a high word"},
      {wchar("\\0"), 1, "\\0"},
      {wchar("\\000"), 1, "\\000"},
      {wchar("\\x0"), 1, "\\x0"},
      {wchar("\\x00"), 1, "\\x00"},
      {wchar("\\x"), 0, "\\x"},
      {wchar("\\x10"), 0, "\\x10"},
      {wchar("\\01"), 0, "\\01"},
      {Omb_Absyn_pragma_exp(Omb_lit("p"), 0), 1, "a pragma"},
      {Omb_Absyn_null_exp(0), 0, "NULL"},
      {Omb_Absyn_float_exp(Omb_lit("0.0"), 1, 0), 0, "0.0"},
      {Omb_Absyn_signed_int_exp(1, 0), 0, "1"},
      {cast(thin_nullable, Omb_Absyn_signed_int_exp(0, 0)), 1, "0 cast to a nullable thin pointer"},
      {cast(fat_nullable, Omb_Absyn_signed_int_exp(0, 0)), 0, "0 cast to a fat pointer"},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_Tcutil_is_zero(c.e), c.want) << c.what;
}

TEST(TcutilCoerce, ZeroToNull) {
  type_t flag = Omb_Tcutil_any_bool(nullptr);
  type_t maybe_null = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), flag);
  exp_t z = int_of(0, Omb_Absyn_sint_type);
  // The pointer type is settled by this call, and z takes that type at the same time.
  EXPECT_TRUE(Omb_Tcutil_zero_to_null(maybe_null, z));
  EXPECT_EQ(Omb_Absyn_compress(flag), Omb_Absyn_true_type) << "an unsolved nullable flag becomes true";
  EXPECT_EQ(z->topt, maybe_null);

  // When null is not allowed, the zero stays an int constant, ready for another coercion or an
  // error message.
  type_t not_null = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  exp_t y = int_of(0, Omb_Absyn_sint_type);
  raw_exp_t before = y->r;
  EXPECT_FALSE(Omb_Tcutil_zero_to_null(not_null, y));
  EXPECT_EQ(y->r, before);
  EXPECT_EQ(y->topt, Omb_Absyn_sint_type);
  // The flag is already true by now, so this refusal is due to the value 1 and not to the type.
  EXPECT_FALSE(Omb_Tcutil_zero_to_null(maybe_null, int_of(1, Omb_Absyn_sint_type)));
}

// ---------------------------------------------------------------------------
// Alias qualifiers and automatic aliases

TEST(TcutilCoerce, AliasableQualifiersAndLookup) {
  type_t var = evar(Omb_Kinds_aqko);
  EXPECT_TRUE(Omb_Tcutil_is_aliasable_qual(Omb_Absyn_al_qual_type));
  EXPECT_FALSE(Omb_Tcutil_is_aliasable_qual(Omb_Absyn_un_qual_type));
  EXPECT_FALSE(Omb_Tcutil_is_aliasable_qual(Omb_Absyn_rc_qual_type));
  EXPECT_FALSE(Omb_Tcutil_is_aliasable_qual(Omb_Absyn_rtd_qual_type));
  // For a qualifier variable with a bound the bound gives the answer, not the variable inside it.
  EXPECT_TRUE(Omb_Tcutil_is_aliasable_qual(Omb_Absyn_aqual_var_type(var, Omb_Absyn_al_qual_type)));
  EXPECT_FALSE(Omb_Tcutil_is_aliasable_qual(Omb_Absyn_aqual_var_type(var, Omb_Absyn_un_qual_type)));
  EXPECT_FALSE(Omb_Tcutil_is_aliasable_qual(var));

  // The two variables have different identities, 1 and 2, so that a lookup can tell their entries
  // apart.
  tvar_t q = Omb_new<Omb_Absyn_Tvar>(V("`q"), 1, Omb_Kinds_kind_to_bound(Omb_Kinds_aqk), nullptr);
  tvar_t a = Omb_new<Omb_Absyn_Tvar>(V("`a"), 2, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  type_t qv = Omb_Absyn_var_type(q), av = Omb_Absyn_var_type(a);
  // The first entry is keyed by a qualifier variable itself, the second by the qualifiers of a
  // boxed type variable.
  Omb_Tcutil_aqual_bnds_t bnds = Omb_List_list<Omb_Absyn_qualbnd_t>(
      Omb_new<Omb_Core_pair<type_t, type_t>>(qv, Omb_Absyn_un_qual_type),
      Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_Absyn_aqualsof_type(av), Omb_Absyn_rc_qual_type));
  EXPECT_EQ(Omb_Tcutil_lookup_aquals(bnds, qv), Omb_Absyn_un_qual_type);
  EXPECT_EQ(Omb_Tcutil_lookup_aquals(bnds, av), Omb_Absyn_rc_qual_type)
      << "a boxed variable is looked up as aquals(`a)";
  EXPECT_EQ(Omb_Tcutil_lookup_aquals_opt(bnds, Omb_Absyn_sint_type), nullptr);
  // A missing entry means aliasable in this form. Use the _opt form above where "no entry" has to
  // be told apart from that default.
  EXPECT_EQ(Omb_Tcutil_lookup_aquals(bnds, Omb_Absyn_sint_type), Omb_Absyn_al_qual_type);
}

TEST(TcutilCoerce, CanInsertAlias) {
  // Both expressions share this declaration, so only the kind of binding separates the local from
  // the global.
  vardecl_t vd =
      Omb_Absyn_new_vardecl(0, Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("u")), Omb_Absyn_sint_type, nullptr, nullptr);
  exp_t local = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(vd), 0);
  exp_t global = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Global_b>(vd), 0);
  type_t unique = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_un_qual_type);
  tvar_t rv = Omb_new<Omb_Absyn_Tvar>(V("`r"), 3, Omb_Kinds_kind_to_bound(Omb_Kinds_ek), nullptr);
  type_t wanted = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_al_qual_type,
                      Omb_Absyn_var_type(rv));
  type_t wanted_heap = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  // The successful call comes first, and each refusal below changes one of its arguments.
  EXPECT_TRUE(Omb_Tcutil_can_insert_alias(nullptr, local, unique, wanted));
  EXPECT_FALSE(Omb_Tcutil_can_insert_alias(nullptr, global, unique, wanted)) << "a global is not a no-alias path";
  EXPECT_FALSE(Omb_Tcutil_can_insert_alias(nullptr, local, wanted, wanted)) << "an aliasable pointer needs no alias";
  EXPECT_FALSE(Omb_Tcutil_can_insert_alias(nullptr, local, unique, wanted_heap)) << "the heap region";
}

TEST(TcutilCoerce, InsertAliasNamesAndRegions) {
  type_t r = evar(Omb_Kinds_eko);
  // The argument's type once its cast to the aliasable parameter type is in place.
  type_t e_type = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_al_qual_type, r);
  exp_t e = typed(Omb_Absyn_var_exp(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("u")), 5), e_type);
  // The triple holds the declaration to put around the use, the expression to use instead of e,
  // and a success flag.
  auto first = Omb_Tcutil_insert_alias(e, e_type);
  EXPECT_EQ(first.f2, 1);
  alias_parts ad = alias_of(first.f0);
  ASSERT_NE(ad.vd, nullptr);
  // Names are numbered across calls, 0 here and 1 for the second alias below, so another
  // insert_alias call added above would shift both expectations.
  EXPECT_EQ(S(*ad.vd->name->name), "__aliasvar0");
  // The original argument moves into the declaration as the value being matched, with its type
  // slot emptied.
  EXPECT_EQ(ad.e, e);
  EXPECT_EQ(e->topt, nullptr);
  // The value arrives through the let pattern, so the variable has no initializer of its own.
  EXPECT_EQ(ad.vd->initializer, nullptr);
  EXPECT_EQ(ad.vd->type, e_type);
  auto *rv = Omb_Absyn_dyn<Omb_Absyn_VarType>(Omb_Absyn_compress(r));
  ASSERT_NE(rv, nullptr) << "the pointer's region variable is solved to the alias region";
  EXPECT_EQ(rv->tv, ad.tv);
  // The replacement is already bound to the new local variable and keeps the location of the
  // argument, 5, so messages still point to the right place.
  auto *ve = Omb_Absyn_dyn<Omb_Absyn_Var_e>(first.f1->r);
  ASSERT_NE(ve, nullptr);
  auto *lb = Omb_Absyn_dyn<Omb_Absyn_Local_b>(ve->b);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->vd, ad.vd);
  EXPECT_EQ(first.f1->loc, 5);

  // A fixed region is overwritten in the pointer itself.
  type_t fixed = ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type);
  exp_t e2 = typed(Omb_Absyn_var_exp(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("w")), 0), fixed);
  auto second = Omb_Tcutil_insert_alias(e2, fixed);
  alias_parts ad2 = alias_of(second.f0);
  ASSERT_NE(ad2.vd, nullptr);
  EXPECT_EQ(S(*ad2.vd->name->name), "__aliasvar1");
  auto *rv2 = Omb_Absyn_dyn<Omb_Absyn_VarType>(static_cast<Omb_Absyn_PointerType *>(fixed)->rgn);
  ASSERT_NE(rv2, nullptr);
  EXPECT_EQ(rv2->tv, ad2.tv);
}

TEST(TcutilCoerce, InsertAliasOfRestrictedPointerIsAnError) {
  EXPECT_EQ(diagnostics([] {
              type_t t =
                  ptr(Omb_Absyn_sint_type, Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_rtd_qual_type);
              exp_t e = typed(Omb_Absyn_var_exp(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, V("u")), 0), t);
              auto r = Omb_Tcutil_insert_alias(e, t);
              // Even on failure a declaration is returned, so a caller has to test the flag f2 and
              // not the pointer.
              return r.f2 == 0 && r.f0 != nullptr;
            }),
            "\nF:1: Automatic alias coercion of restricted pointers not supported\n");
}
