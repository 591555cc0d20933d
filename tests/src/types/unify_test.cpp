// Tests of unification: successes, failures with their recorded reasons, bindings that stay, and the explanation text.
#include <gtest/gtest.h>

#include <string>

#include "absynpp.h"
#include "child.h"
#include "file.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

// Gives the const qualifier that the qualifier mismatch tests put on one side only.
tqual_t cq() { return Omb_Absyn_const_tqual(0); }

// The id is chosen by the caller. Variables that must count as different get different ids, and
// the kind is wrapped as an exact bound rather than an upper limit.
tvar_t tvar(const char *n, kind_t k, int id) {
  return Omb_new<Omb_Absyn_Tvar>(V(n), id, Omb_Kinds_kind_to_bound(k), nullptr);
}
type_t vt(tvar_t tv) { return Omb_Absyn_var_type(tv); }
// The cast is unchecked, so the argument must really be an Evar. Tests use it to read ref, kind
// and tvars directly, where Omb_Absyn_compress would follow a solved variable to its binding.
Omb_Absyn_Evar *EV(type_t t) { return static_cast<Omb_Absyn_Evar *>(t); }

// Only the element and the bounds must be given; nullability, qualifier and region have defaults,
// so two pointers from here differ just where a test says so. The sixth constructor argument, zero
// termination, is fixed to false, so a zero-terminated pointer has to be built with
// Omb_Absyn_pointer_type directly.
type_t ptr_b(type_t elt, type_t bounds, type_t nullable = Omb_Absyn_true_type, tqual_t tq = Omb_Absyn_empty_tqual(0),
             type_t rgn = Omb_Absyn_heap_rgn_type) {
  return Omb_Absyn_pointer_type(elt, tq, rgn, nullable, bounds, Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type,
                                Omb_Absyn_al_qual_type);
}
// Thin means a bound of exactly one element, while fat below uses the fat bound constant. Both
// leave the qualifier and the region at the defaults of ptr_b.
type_t thin(type_t elt, type_t nullable = Omb_Absyn_true_type) { return ptr_b(elt, Omb_Absyn_bounds_one(), nullable); }
type_t fat(type_t elt, type_t nullable = Omb_Absyn_true_type) { return ptr_b(elt, Omb_Absyn_fat_bound_type, nullable); }

type_t fn(list_t<tvar_t> tvs, type_t ret, std::initializer_list<type_t> params) {
  list_t<Omb_Absyn_funarg_t> args = nullptr;
  // Walking from the last parameter to the first makes each cons land in front, so the list keeps
  // the written order: for {m, I()} the int is consed first and m ends up as the head.
  for (auto it = params.end(); it != params.begin();) args = Omb_List_cons<Omb_Absyn_funarg_t>(arg(*--it), args);
  // Value initialisation leaves every field not set below null or false, including the effect and
  // c_varargs. Tests that need one of those patch the finished type.
  fn_info_t i{};
  i.tvars = tvs;
  i.ret_tqual = noq();
  i.ret_type = ret;
  i.args = args;
  return Omb_Absyn_mk<Omb_Absyn_FnType>(i);
}

std::string reason() {
  string_t r = Omb_Unify_failure_reason;
  return r == nullptr ? "<none>" : std::string(r.curr, Omb_strlen(r));
}

type_t I() { return Omb_Absyn_sint_type; }
type_t C() { return Omb_Absyn_char_type; }

// ---------------------------------------------------------------------------

TEST(Unify, ConstantsAndTheirReasons) {
  struct Case {
    type_t a, b;
    int want;
    const char *why;
  };
  const Case cases[] = {
      {I(), I(), 1, "<none>"},
      {I(), Omb_Absyn_slong_type, 1, "<none>"},  // int and long share their constructor number
      {I(), Omb_Absyn_uint_type, 0, "different type constructors"},
      {C(), Omb_Absyn_schar_type, 0, "different type constructors"},
      {I(), thin(I()), 0, "<none>"},  // an application against another form has no reason
      {Omb_Absyn_al_qual_type, Omb_Absyn_un_qual_type, 0, "(different alias qualifiers)"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(Omb_Unify_unify(c.a, c.b), c.want) << Omb_Absynpp_typ2string(c.a).curr;
    EXPECT_EQ(reason(), c.why) << Omb_Absynpp_typ2string(c.a).curr;
  }
}

// Boolean constants and pointer bounds are answered without walking the
// types; the failure is recorded as the walk records it.
TEST(Unify, BooleansAndBoundsFailWithTheWalksRecord) {
  // The last two rows share this variable and depend on their order: the first binds it to false,
  // and the second then compares false with true. Swapped, the variable would be bound to true
  // first and the expected results would no longer hold.
  type_t evb = evar(Omb_Kinds_boolko);
  struct Case {
    type_t a, b;
    int want;
    const char *why;
  };
  const Case cases[] = {
      {Omb_Absyn_true_type, Omb_Absyn_true_type, 1, "<none>"},
      {Omb_Absyn_true_type, Omb_Absyn_false_type, 0, "different type constructors"},
      {Omb_Absyn_fat_bound_type, Omb_Absyn_bounds_one(), 0, "different type constructors"},
      {Omb_Absyn_bounds_one(), Omb_Absyn_fat_bound_type, 0, "different type constructors"},
      {Omb_Absyn_false_type, Omb_Absyn_fat_bound_type, 0, "different type constructors"},
      {evb, Omb_Absyn_false_type, 1, "<none>"},
      {evb, Omb_Absyn_true_type, 0, "different type constructors"},  // the variable is false now
  };
  for (auto &c : cases) {
    // Clearing the reason first means that the text checked below was recorded by this row.
    Omb_Unify_failure_reason = nullptr;
    EXPECT_EQ(Omb_Unify_unify(c.a, c.b), c.want) << Omb_Absynpp_typ2string(c.a).curr;
    EXPECT_EQ(reason(), c.why) << Omb_Absynpp_typ2string(c.a).curr;
    // The recorded pair is checked only for failures, by address and in argument order. In the
    // last row the first member must be the variable itself, not the false type it is bound to.
    if (!c.want) {
      EXPECT_EQ(Omb_Unify_ts_failure.f0, c.a);
      EXPECT_EQ(Omb_Unify_ts_failure.f1, c.b);
    }
  }
}

TEST(Unify, EvarOfBoxKindTakesOnlyBoxedTypes) {
  type_t e = evar(Omb_Kinds_bko);
  EXPECT_FALSE(Omb_Unify_unify(e, C()));
  EXPECT_EQ(reason(), "kinds are incompatible");
  EXPECT_EQ(Omb_Unify_ts_failure.f0, e);
  EXPECT_EQ(Omb_Unify_ts_failure.f1, C());
  // The refused binding must leave the variable unsolved; otherwise the next call would compare
  // char with int instead of binding int.
  EXPECT_EQ(EV(e)->ref, nullptr);
  EXPECT_TRUE(Omb_Unify_unify(I(), e)) << "the Evar goes first whichever side it is on";
  EXPECT_EQ(Omb_Absyn_compress(e), I());
}

// Solving the bound is a side effect: the call only names e and p, yet binding a variable of boxed
// kind to p settles the bound inside p as one element.
TEST(Unify, BoxedEvarMakesAPointerOfUnknownBoundThin) {
  type_t bound = evar(Omb_Kinds_ptrbko);
  type_t p = ptr_b(I(), bound);
  type_t e = evar(Omb_Kinds_bko);
  EXPECT_TRUE(Omb_Unify_unify(e, p));
  EXPECT_EQ(Omb_Absyn_compress(e), p);
  // Both sides are compressed because the comparison is by address, and the solved variable has to
  // be followed to its binding first.
  EXPECT_EQ(Omb_Absyn_compress(bound), Omb_Absyn_compress(Omb_Absyn_bounds_one()));
}

TEST(Unify, OccursAndScopeChecks) {
  type_t e = evar(Omb_Kinds_bko);
  // Binding e to a pointer to e would make a type that contains itself.
  EXPECT_FALSE(Omb_Unify_unify(e, thin(e)));
  EXPECT_EQ(reason(), "occurs check");

  tvar_t a = tvar("a", Omb_Kinds_bk, 1), b = tvar("b", Omb_Kinds_bk, 2);
  // The list holds the type variables this Evar may mention. The refusal of b leaves it unsolved,
  // so the same Evar can still take a afterwards.
  type_t scoped = evar(Omb_Kinds_bko, L({a}));
  EXPECT_FALSE(Omb_Unify_unify(scoped, vt(b)));
  EXPECT_EQ(reason(), "type variable would escape scope");
  EXPECT_TRUE(Omb_Unify_unify(scoped, vt(a)));

  // An Evar inside the bound type loses the variables the outer one cannot see.
  type_t outer = evar(Omb_Kinds_bko, L({a}));
  type_t inner = evar(Omb_Kinds_mko, L({a, b}));
  EXPECT_TRUE(Omb_Unify_unify(outer, thin(inner)));
  list_t<tvar_t> s = EV(inner)->tvars->v;
  // An assertion that stops the test, because the next line reads the head of the list and needs
  // it to be non-empty.
  ASSERT_EQ(Omb_List_length(s), 1);
  EXPECT_EQ(s->hd, a);
}

TEST(Unify, TwoEvarsBecomeOneWithTheSmallerKindAndCommonScope) {
  tvar_t a = tvar("a", Omb_Kinds_bk, 11), b = tvar("b", Omb_Kinds_bk, 12), c = tvar("c", Omb_Kinds_bk, 13);
  // The first Evar has the wider kind and the wider scope, and the second has the narrower of
  // both. After the call e2 points to e1, so the narrower kind and scope must have been moved into
  // e1.
  type_t e1 = evar(Omb_Kinds_mko, L({a, b, c}));
  type_t e2 = evar(Omb_Kinds_bko, L({c, b}));
  EXPECT_TRUE(Omb_Unify_unify(e1, e2));
  EXPECT_EQ(Omb_Absyn_compress(e2), e1);
  EXPECT_EQ(EV(e1)->kind->v, Omb_Kinds_bk);
  // The lists are compared by address, so a copy with the same members would not pass.
  EXPECT_EQ(EV(e1)->tvars->v, EV(e2)->tvars->v) << "a subset scope is taken over";

  // Neither scope contains the other here: {a, b, c} and {c, b, d} share only b and c, so a new
  // list is expected. Walking a, b, c and putting each shared variable in front gives c, then b.
  type_t x = evar(Omb_Kinds_mko, L({a, b, c}));
  type_t y = evar(Omb_Kinds_mko, L({c, b, tvar("d", Omb_Kinds_bk, 14)}));
  EXPECT_TRUE(Omb_Unify_unify(x, y));
  list_t<tvar_t> s = EV(x)->tvars->v;
  ASSERT_EQ(Omb_List_length(s), 2);
  EXPECT_EQ(s->hd, c) << "the intersection comes in reverse order of the first scope";
  EXPECT_EQ(s->tl->hd, b);

  // An effect kind and a boxed kind have no smaller one between them, so the two variables cannot
  // be merged.
  type_t eff = evar(Omb_Kinds_eko), box = evar(Omb_Kinds_bko);
  EXPECT_FALSE(Omb_Unify_unify(eff, box));
  EXPECT_EQ(reason(), "kinds are incompatible");
}

// The failures answered without raising the walk's exception leave the
// walk's own record: the pair where it stopped (the bounds' arguments, second
// type's first, for two thin bounds; the element types for pointers whose
// elements differ) and its reason.
TEST(Unify, DirectAnswersLeaveTheWalksRecord) {
  // The two bounds of 8 are separate objects, so the row that unifies them passes only if the
  // sizes are compared by value.
  type_t b1 = Omb_Absyn_thin_bounds_int(1), b8 = Omb_Absyn_thin_bounds_int(8), b8b = Omb_Absyn_thin_bounds_int(8);
  // Takes the first argument of a bound's type application. The cast is unchecked, so it suits
  // only bounds that compress to an application; the name hides the helper used by fn for the rest
  // of this test.
  auto arg = [](type_t bound) { return static_cast<Omb_Absyn_AppType *>(Omb_Absyn_compress(bound))->args->hd; };
  tvar_t a = tvar("a", Omb_Kinds_bk, 901), b = tvar("b", Omb_Kinds_bk, 902);
  type_t va = vt(a), vb = vt(b), va2 = vt(a);
  type_t u = Omb_Absyn_uint_type;
  type_t p2 = ptr_b(I(), Omb_Absyn_thin_bounds_int(2)), p3 = ptr_b(I(), Omb_Absyn_thin_bounds_int(3));
  type_t ti = thin(I()), tu = thin(u);
  // The pair is given for successful rows too, since the walk also leaves its last compared types
  // behind when it succeeds.
  struct Case {
    type_t a, b;
    int want;
    const char *why;
    type_t f0, f1;  // the recorded pair
  };
  // For b1 against b8 the recorded pair is swapped: the argument of b8 comes first. For p2 against
  // p3, whose bounds are 2 and 3, the record holds the two pointers instead of the arguments of
  // their bounds.
  const Case cases[] = {
      {b1, b8, 0, "cannot prove expressions are the same", arg(b8), arg(b1)},
      {b8, b8b, 1, "<none>", arg(b8b), arg(b8)},
      {va, vb, 0, "variable types are not the same", va, vb},
      {va, va2, 1, "<none>", va, va2},
      {ti, tu, 0, "different type constructors", I(), u},
      {p2, p3, 0, "different pointer bounds", p2, p3},
  };
  for (auto &c : cases) {
    Omb_Unify_failure_reason = Omb_lit("stale");
    EXPECT_EQ(Omb_Unify_unify(c.a, c.b), c.want) << Omb_Absynpp_typ2string(c.a).curr;
    EXPECT_EQ(reason(), c.why) << Omb_Absynpp_typ2string(c.a).curr;
    EXPECT_EQ(Omb_Unify_ts_failure.f0, c.f0) << Omb_Absynpp_typ2string(c.a).curr;
    EXPECT_EQ(Omb_Unify_ts_failure.f1, c.f1) << Omb_Absynpp_typ2string(c.a).curr;
  }
}

TEST(Unify, PointerFailures) {
  type_t f = fat(I()), t = thin(I());
  EXPECT_FALSE(Omb_Unify_unify(f, t));
  EXPECT_EQ(reason(), "different pointer bounds");
  EXPECT_EQ(Omb_Unify_ts_failure.f0, f);
  EXPECT_EQ(Omb_Unify_ts_failure.f1, t);

  EXPECT_TRUE(Omb_Unify_unify(fat(I(), Omb_Absyn_true_type), fat(I(), Omb_Absyn_false_type)))
      << "nullability is not unified for fat pointers";
  // The same nullability difference that fat pointers ignore makes thin pointers fail.
  EXPECT_FALSE(Omb_Unify_unify(thin(I(), Omb_Absyn_true_type), thin(I(), Omb_Absyn_false_type)));
  EXPECT_EQ(reason(), "incompatible pointer types");

  // Apart from the sixth argument, zero termination, this has the same parts as t, so that flag
  // alone must cause the failure.
  type_t zt = Omb_Absyn_pointer_type(I(), noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_true_type, Omb_Absyn_bounds_one(),
                                     Omb_Absyn_true_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
  EXPECT_FALSE(Omb_Unify_unify(zt, t));
  EXPECT_EQ(reason(), "not both zero terminated");
  EXPECT_EQ(Omb_Unify_ts_failure.f0, zt);

  // Differs from t only in the const qualifier on the element.
  type_t cp = ptr_b(I(), Omb_Absyn_bounds_one(), Omb_Absyn_true_type, cq());
  EXPECT_FALSE(Omb_Unify_unify(cp, t));
  EXPECT_EQ(reason(), "qualifiers don't match");
}

TEST(Unify, BindingsMadeBeforeAFailureStay) {
  // Element first, then the region: the element's Evar stays solved.
  type_t e = evar(Omb_Kinds_mko);
  // The element is an open variable and the bounds are thin against fat. The element is unified
  // first and binds to char; the bounds then fail, and nothing undoes the binding. Callers must
  // expect types to have changed even after a failed call.
  type_t p1 = ptr_b(e, Omb_Absyn_bounds_one());
  type_t p2 = ptr_b(C(), Omb_Absyn_fat_bound_type);
  EXPECT_FALSE(Omb_Unify_unify(p1, p2));
  EXPECT_EQ(Omb_Absyn_compress(e), C());

  // The first parameter binds, the second fails.
  type_t m = evar(Omb_Kinds_mko);
  EXPECT_FALSE(Omb_Unify_unify(fn(nullptr, I(), {m, I()}), fn(nullptr, I(), {C(), C()})));
  EXPECT_EQ(reason(), "different type constructors");
  EXPECT_EQ(Omb_Absyn_compress(m), C());
}

TEST(Unify, FunctionTypes) {
  tvar_t a = tvar("a", Omb_Kinds_bk, 21), b = tvar("b", Omb_Kinds_bk, 22);
  // The variables have different ids, 21 and 22, so this passes only because the bound variables
  // of one function are matched with those of the other before the bodies are compared.
  EXPECT_TRUE(Omb_Unify_unify(fn(L({a}), vt(a), {vt(a)}), fn(L({b}), vt(b), {vt(b)})))
      << "type variables that differ only in their names";
  // A bound variable matches its counterpart, not a concrete type: the result sets a against int,
  // and the parameter sets int against b.
  EXPECT_FALSE(Omb_Unify_unify(fn(L({a}), vt(a), {I()}), fn(L({b}), I(), {vt(b)})));

  // The variable lists have equal length and neither function uses its variable, so only the
  // kinds, B against M, can cause the failure.
  tvar_t m = tvar("m", Omb_Kinds_mk, 23);
  EXPECT_FALSE(Omb_Unify_unify(fn(L({a}), I(), {}), fn(L({m}), I(), {})));
  EXPECT_EQ(reason(), "type var a has different kinds B and M");

  struct Case {
    type_t f1, f2;
    const char *why;
  };
  // The first two rows swap the same pair of lengths, and the wording always describes the second
  // type: 2 against 1 is too few, 1 against 2 is too many.
  const Case cases[] = {
      {fn(L({a, b}), I(), {}), fn(L({a}), I(), {}), "second function type has too few type variables"},
      {fn(L({a}), I(), {}), fn(L({a, b}), I(), {}), "second function type has too many type variables"},
      {fn(nullptr, I(), {I()}), fn(nullptr, I(), {I(), I()}), "function types have different number of arguments"},
      {fn(nullptr, I(), {}), fn(nullptr, C(), {}), "different type constructors"},
  };
  for (auto &c : cases) {
    EXPECT_FALSE(Omb_Unify_unify(c.f1, c.f2)) << c.why;
    EXPECT_EQ(reason(), c.why);
  }

  type_t v1 = fn(nullptr, I(), {}), v2 = fn(nullptr, I(), {});
  // Set after construction because fn has no parameter for it. The types are otherwise alike.
  static_cast<Omb_Absyn_FnType *>(v1)->i.c_varargs = true;
  EXPECT_FALSE(Omb_Unify_unify(v1, v2));
  EXPECT_EQ(reason(), "only one function type takes C varargs");

  type_t e1 = fn(nullptr, I(), {}), e2 = fn(nullptr, I(), {});
  // Only the first function gets an effect. The other stays null, which appears as "-" in the
  // expected reason.
  static_cast<Omb_Absyn_FnType *>(e1)->i.effect = Omb_Absyn_heap_rgn_type;
  EXPECT_FALSE(Omb_Unify_unify(e1, e2));
  EXPECT_EQ(reason(), "function effects (`H,-) do not match");
  EXPECT_EQ(Omb_Unify_ts_failure.f0, e1);
}

TEST(Unify, FunctionTypesWithoutClausesHaveEquivalentClauses) {
  // No prover is asked: every assertion slot is empty on both sides.
  EXPECT_TRUE(Omb_Unify_unify(fn(nullptr, I(), {C()}), fn(nullptr, I(), {C()})));
}

TEST(Unify, ConstraintVariables) {
  type_t c1 = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), c2 = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  EXPECT_FALSE(Omb_Unify_unify(c1, c2));
  EXPECT_EQ(reason(), "constraint variables could not be unified");
  // The same variable on both sides succeeds without any constraint.
  EXPECT_TRUE(Omb_Unify_unify(c1, c1));

  list_t<constraint_t> cs = nullptr;
  // With a callback, the pair that failed above is accepted for now: Omb_Unify_unify_cvar stores
  // it as a constraint in cs, so success here means only that the decision has been put off.
  EXPECT_TRUE(Omb_Unify_unify_c(c1, c2, Omb_Unify_unify_cvar, &cs));
  EXPECT_EQ(Omb_List_length(cs), 1);
  // The null solver refuses the collected constraint.
  EXPECT_FALSE(Omb_Unify_unify_and_constrain(0, c1, c2));
  // Two equal constants need no constraint, so the result does not depend on the solver.
  EXPECT_TRUE(Omb_Unify_unify_and_constrain(0, I(), I()));
  // Called directly with two types that are not constraint variables, the callback reports
  // failure.
  EXPECT_EQ(Omb_Unify_unify_cvar(&cs, I(), I()), 0);
}

TEST(Unify, EffectsUnifyByMutualInclusion) {
  tvar_t r = tvar("r", Omb_Kinds_ek, 31), s = tvar("s", Omb_Kinds_ek, 32);
  // The two joins list the same effects in opposite order. Each contains the other, so order does
  // not matter.
  type_t j1 = Omb_Absyn_join_eff(L({vt(r), vt(s)}));
  type_t j2 = Omb_Absyn_join_eff(L({vt(s), vt(r)}));
  EXPECT_TRUE(Omb_Unify_unify(j1, j2));
  EXPECT_FALSE(Omb_Unify_unify(Omb_Absyn_join_eff(L({vt(r)})), Omb_Absyn_join_eff(L({vt(s)}))));
  EXPECT_EQ(reason(), "effects don't unify");

  // Both region variables must be in the scope, because solving e makes it stand for effects that
  // mention r and s.
  type_t e = evar(Omb_Kinds_eko, L({r, s}));
  EXPECT_TRUE(Omb_Unify_unify(Omb_Absyn_join_eff(L({e})), Omb_Absyn_join_eff(L({vt(r), vt(s)}))));
  // Checks only that e was bound, not which effect it was bound to.
  EXPECT_NE(EV(e)->ref, nullptr) << "the effect variable was solved";
}

TEST(Unify, ArraysAggregatesAndTypedefs) {
  // Each call builds a new size expression, so equal sizes match by value, not by being the same
  // object.
  auto arr = [](type_t elt, unsigned n) {
    return Omb_Absyn_array_type(elt, noq(), Omb_Absyn_uint_exp(n, 0), Omb_Absyn_false_type, 0);
  };
  EXPECT_TRUE(Omb_Unify_unify(arr(I(), 3), arr(I(), 3)));
  EXPECT_FALSE(Omb_Unify_unify(arr(I(), 3), arr(I(), 4)));
  EXPECT_EQ(reason(), "different array sizes");

  auto field = [](const char *n, type_t t) {
    return Omb_new<Omb_Absyn_Aggrfield>(V(n), Omb_Absyn_empty_tqual(0), t, nullptr, nullptr, nullptr);
  };
  // Anonymous aggregates have no declaration to compare, so they unify by their kind and their
  // members in order. The success below uses two separately built structs.
  auto anon = [](aggr_kind_t k, list_t<aggrfield_t> fs) { return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(k, false, fs); };
  EXPECT_TRUE(
      Omb_Unify_unify(anon(Omb_Absyn_StructA, L({field("x", I())})), anon(Omb_Absyn_StructA, L({field("x", I())}))));
  struct Case {
    type_t a, b;
    const char *why;
  };
  // Each row changes one thing: struct against union, member x against y, or one member against
  // none.
  const Case cases[] = {
      {anon(Omb_Absyn_StructA, nullptr), anon(Omb_Absyn_UnionA, nullptr), "struct and union type"},
      {anon(Omb_Absyn_StructA, L({field("x", I())})), anon(Omb_Absyn_StructA, L({field("y", I())})),
       "different member names"},
      {anon(Omb_Absyn_StructA, L({field("x", I())})), anon(Omb_Absyn_StructA, nullptr), "different number of members"},
  };
  for (auto &c : cases) {
    EXPECT_FALSE(Omb_Unify_unify(c.a, c.b)) << c.why;
    EXPECT_EQ(reason(), c.why);
  }

  // The two declarations have equal contents and no definition, so nothing but their identity
  // tells them apart.
  auto *td1 = Omb_new<Omb_Absyn_Typedefdecl>(local("t"), noq(), nullptr, Omb_Kinds_bko, nullptr, nullptr, false);
  auto *td2 = Omb_new<Omb_Absyn_Typedefdecl>(local("t"), noq(), nullptr, Omb_Kinds_bko, nullptr, nullptr, false);
  auto tdt = [](typedefdecl_t d, types_t args) { return Omb_Absyn_typedef_type(d->name, args, d, nullptr); };
  EXPECT_FALSE(Omb_Unify_unify(tdt(td1, nullptr), tdt(td2, nullptr)));
  EXPECT_EQ(reason(), "different abstract typedefs");
  // With one shared declaration the arguments decide: int against char fails, while int against
  // int passes below.
  EXPECT_FALSE(Omb_Unify_unify(tdt(td1, L({I()})), tdt(td1, L({C()}))));
  EXPECT_EQ(reason(), "type parameters to typedef differ");
  EXPECT_TRUE(Omb_Unify_unify(tdt(td1, L({I()})), tdt(td1, L({I()}))));
}

TEST(Unify, AliasQualifiers) {
  auto qv = [](type_t head) { return Omb_Absyn_aqual_var_type(head, Omb_Absyn_al_qual_type); };
  type_t x = evar(Omb_Kinds_aqko);
  // A constant qualifier meets a qualifier variable whose head is still open, and the head takes
  // the constant.
  EXPECT_TRUE(Omb_Unify_unify(Omb_Absyn_al_qual_type, qv(x)));
  EXPECT_EQ(Omb_Absyn_compress(x), Omb_Absyn_al_qual_type);
  type_t y = evar(Omb_Kinds_aqko);
  EXPECT_TRUE(Omb_Unify_unify(qv(y), Omb_Absyn_un_qual_type)) << "the variable may stand on either side";
  EXPECT_EQ(Omb_Absyn_compress(y), Omb_Absyn_un_qual_type);

  tvar_t q = tvar("q", Omb_Kinds_aqk, 41), r = tvar("r", Omb_Kinds_aqk, 42);
  struct Case {
    type_t a, b;
    const char *why;
  };
  // The first two rows are mirror images and must give the same reason. In the last row the head
  // is open but has a boxed kind, so it cannot take a qualifier.
  const Case cases[] = {
      {qv(vt(q)), Omb_Absyn_al_qual_type, "(abstracted type variable doesn't unify with constant)"},
      {Omb_Absyn_al_qual_type, qv(vt(q)), "(abstracted type variable doesn't unify with constant)"},
      {qv(vt(q)), qv(vt(r)), "(variable types are not the same)"},
      {Omb_Absyn_al_qual_type, qv(evar(Omb_Kinds_bko)), "(incompatible kind)"},
  };
  for (auto &c : cases) {
    EXPECT_FALSE(Omb_Unify_unify(c.a, c.b)) << c.why;
    EXPECT_EQ(reason(), c.why);
  }
  // The two wrappers are separate objects over the same type variable, so they must be compared by
  // what they contain.
  EXPECT_TRUE(Omb_Unify_unify(qv(vt(q)), qv(vt(q))));

  // A qualifier variable over a type variable binds an Evar that may see it, not one that may not.
  type_t seeing = evar(Omb_Kinds_aqko, L({q}));
  EXPECT_TRUE(Omb_Unify_unify(qv(vt(q)), qv(seeing)));
  EXPECT_FALSE(Omb_Unify_unify(qv(vt(q)), qv(evar(Omb_Kinds_aqko, L({r})))));
  EXPECT_EQ(reason(), "type variable would escape scope");
}

TEST(Unify, KindBounds) {
  auto eq = [](kind_t k) { return Omb_Kinds_kind_to_bound(k); };
  // An upper limit: the kind may still turn out to be k or a smaller one. The null option means
  // that it has not been solved yet.
  auto less = [](kind_t k) -> kindbound_t {
    return Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), k);
  };
  auto unknown = []() -> kindbound_t {
    return Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr));
  };
  // Unifying can solve a bound for good, so the open bounds are built anew for every row instead
  // of being shared.
  struct Case {
    kindbound_t a, b;
    int want;
    kind_t forced_b;  // what the second bound reads afterwards, or nullptr
  };
  // An exact kind must fit under the limit: B fits under M, but M does not fit under B. Two limits
  // keep the smaller one in either order, so A with B reads as B afterwards. Limits of effect and
  // boxed kind have nothing in common and fail.
  const Case cases[] = {
      {eq(Omb_Kinds_bk), eq(Omb_Kinds_bk), 1, Omb_Kinds_bk},
      {eq(Omb_Kinds_bk), eq(Omb_Kinds_mk), 0, nullptr},
      {eq(Omb_Kinds_bk), less(Omb_Kinds_mk), 1, Omb_Kinds_bk},
      {eq(Omb_Kinds_mk), less(Omb_Kinds_bk), 0, nullptr},
      {eq(Omb_Kinds_ek), unknown(), 1, Omb_Kinds_ek},
      {unknown(), eq(Omb_Kinds_ik), 1, Omb_Kinds_ik},
      {less(Omb_Kinds_mk), eq(Omb_Kinds_bk), 1, Omb_Kinds_bk},
      {less(Omb_Kinds_ak), less(Omb_Kinds_bk), 1, Omb_Kinds_bk},
      {less(Omb_Kinds_bk), less(Omb_Kinds_ak), 1, Omb_Kinds_bk},
      {less(Omb_Kinds_ek), less(Omb_Kinds_bk), 0, nullptr},
  };
  // The index serves only the failure messages, to tell which row went wrong.
  int n = 0;
  for (auto &c : cases) {
    EXPECT_EQ(Omb_Unify_unify_kindbound(c.a, c.b), c.want) << "case " << n;
    // Rows that fail carry a null here, since no resulting kind is defined for them.
    if (c.forced_b != nullptr) {
      EXPECT_EQ(Omb_Kinds_force_kb(c.b), c.forced_b) << "case " << n;
    }
    ++n;
  }
}

// ---------------------------------------------------------------------------
// The explanation

std::string explain_after(type_t a, type_t b) {
  // The explanation goes to the error stream, so it is captured from a child process. This also
  // keeps the print settings and the failure record out of the other tests. Unification has to run
  // first, because the explanation takes no arguments and reads the globals it leaves.
  ChildResult r = run_in_child([a, b] {
    Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
    Omb_Unify_unify(a, b);
    Omb_Unify_explain_failure();
    return 0;
  });
  return r.err;
}

TEST(UnifyExplain, ShortTypesOnOneLine) {
  EXPECT_EQ(explain_after(I(), C()), "  int and char are not compatible. (different type constructors)\n");
}

TEST(UnifyExplain, QualifierMismatchPrintsOnlyTheReason) {
  type_t cp = ptr_b(I(), Omb_Absyn_bounds_one(), Omb_Absyn_true_type, cq());
  EXPECT_EQ(explain_after(cp, thin(I())), "  (qualifiers don't match)\n");
}

TEST(UnifyExplain, NoReasonNoParenthesis) {
  // The space after the full stop stays even when there is no reason to follow it.
  EXPECT_EQ(explain_after(I(), thin(I())), "  int and int * are not compatible. \n");
}

TEST(UnifyExplain, LongTypesWrap) {
  // A struct name that makes the first type's text 75 characters long.
  std::string name(68, 'x');
  type_t s = Omb_Absyn_strct(V(name.c_str()));
  std::string text = std::string(Omb_Absynpp_typ2string(s).curr);
  // The expected line breaks depend on this width: 7 characters for "struct " plus the 68 of the
  // name. If the printed form changed, the checks below would be meaningless, so the test stops
  // here.
  ASSERT_EQ(text.size(), 75u) << text;
  // A long first type moves "and" to the next line. As the second type, the same text gets a line
  // of its own, with a break before and after it.
  EXPECT_EQ(explain_after(s, I()), "  " + text + "\n\tand int are not compatible. (different type constructors)\n");
  EXPECT_EQ(explain_after(I(), s),
            "  int and \n\t" + text + " \n\tare not compatible. (different type constructors)\n");
}

TEST(UnifyExplain, NothingAfterTheErrorLimit) {
  ChildResult r = run_in_child([] {
    // Raises the count to the limit inside the child, so the error state of the test process is
    // unchanged.
    Omb_Warn_num_errors = Omb_Warn_max_errors;
    Omb_Unify_unify(I(), C());
    Omb_Unify_explain_failure();
    return 0;
  });
  EXPECT_EQ(r.err, "");
}

TEST(UnifyExplain, NullTypesPrintAsUnknown) {
  ChildResult r = run_in_child([] {
    // The record is written by hand, with no unification, to reach the case where neither type is
    // known. Each null prints as "<?>", and the null reason leaves out the parenthesis.
    Omb_Unify_ts_failure = {nullptr, nullptr};
    Omb_Unify_failure_reason = nullptr;
    Omb_Unify_explain_failure();
    return 0;
  });
  EXPECT_EQ(r.err, "  <?> and <?> are not compatible. \n");
}

}  // namespace
