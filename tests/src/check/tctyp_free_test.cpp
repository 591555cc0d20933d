// Free type variables of the well-formedness check: the kind environment, the free lists keyed by identity, bound variables, defaults of unsolved evars and the types inside expressions.
#include <gtest/gtest.h>

#include "absynpp.h"
#include "check_support.h"
#include "tctyp.h"
#include "tcutil.h"

using namespace check_test;

namespace {

// The lists start empty, so whatever a test finds in the returned environment was put there by the
// check alone. The location is the first field, and a test that follows locations sets it to a
// nonzero value of its own.
TctypEnv env0() {
  return TctypEnv{0, Omb_Tcenv_tc_init(), nullptr, false, false, false, false, false, nullptr, nullptr, nullptr};
}

}  // namespace

// ---------------------------------------------------------------------------
// The kind environment

TEST(TctypFree, FirstOccurrenceGetsAFreshIdentityUnchecked) {
  tvar_t a = tvar("a", Omb_Kinds_bk, 5);
  a->aqual_bound = Omb_Absyn_un_qual_type;
  // The variable object itself goes into the list and is changed there, so the caller's a carries
  // the new identity afterwards. The last argument says whether a written alias bound is allowed
  // at this place; the next test shows a later occurrence being reported for it.
  list_t<tvar_t> ke = Omb_Tctyp_add_free_tvar(0, nullptr, a, false);
  ASSERT_EQ(Omb_List_length(ke), 1);
  EXPECT_EQ(ke->hd, a);
  EXPECT_NE(a->identity, 5) << "the old identity is replaced";
  EXPECT_NE(a->identity, -1);

  // A later occurrence adds what it knows to the first one and takes its identity.
  tvar_t a2 = tvar("a", nullptr);
  // The same list comes back because a is already in it by name. The occurrence a2 is not stored;
  // it only receives the identity of the stored one, so that later steps keyed by identity treat
  // both as one variable.
  EXPECT_EQ(Omb_Tctyp_add_free_tvar(0, ke, a2, false), ke);
  EXPECT_EQ(a2->identity, a->identity);
  tvar_t b = tvar("b", Omb_Kinds_bk), b2 = tvar("b", Omb_Kinds_bk);
  b2->aqual_bound = Omb_Absyn_rc_qual_type;
  // The inner call stores b, and the outer one then meets b2 and copies its REFCNT to b. The list
  // grows from one entry to two, not three, as b2 is merged into b.
  ke = Omb_Tctyp_add_free_tvar(0, Omb_Tctyp_add_free_tvar(0, ke, b, true), b2, true);
  EXPECT_EQ(b->aqual_bound, Omb_Absyn_rc_qual_type) << "a variable without a bound takes the occurrence's";
  EXPECT_EQ(Omb_List_length(ke), 2);
}

TEST(TctypFree, InconsistentOccurrencesAreReported) {
  EXPECT_EQ(diagnostics([] {
              tvar_t a = tvar("a", Omb_Kinds_bk);
              list_t<tvar_t> ke = Omb_Tctyp_add_free_tvar(0, nullptr, a, false);
              Omb_Tctyp_add_free_tvar(0, ke, tvar("a", Omb_Kinds_ek), false);
              // The same conflict again: it is reported a second time, and the message still names
              // B first, so the stored variable keeps its first kind after a mismatch.
              Omb_Tctyp_add_free_tvar(0, ke, tvar("a", Omb_Kinds_ek), false);
            }),
            errs({"type variable a used with inconsistent kinds B and E",
                  "type variable a used with inconsistent kinds B and E"}));
  EXPECT_EQ(diagnostics([] {
              tvar_t a = tvar("a", Omb_Kinds_bk), a2 = tvar("a", Omb_Kinds_bk);
              a2->aqual_bound = Omb_Absyn_un_qual_type;
              list_t<tvar_t> ke = Omb_Tctyp_add_free_tvar(0, nullptr, a, false);
              // The bound is not allowed here, which gives the first error, but a had none and
              // takes UNIQUE all the same. That is why the later mismatch is reported against
              // UNIQUE.
              Omb_Tctyp_add_free_tvar(0, ke, a2, false);
              tvar_t a3 = tvar("a", Omb_Kinds_bk);
              a3->aqual_bound = vt(tvar("q", Omb_Kinds_aqk, 40));
              // Bounds are allowed in this call, so only the mismatch between q and UNIQUE is
              // reported.
              Omb_Tctyp_add_free_tvar(0, ke, a3, true);
              // Prints only if the mismatch replaced the stored bound; the extra line would then
              // break the comparison with the two wanted errors.
              if (a->aqual_bound != Omb_Absyn_un_qual_type) Omb_fprintf(Omb_stderr, Omb_lit("bound changed\n"));
            }),
            errs({"alias bound appears on type variable a\n which is not in a function declaration or aggregate field",
                  "type variable a used with inconsistent alias qualifier bounds q and UNIQUE"}));
  EXPECT_EQ(internal([] {
              tvar_t a = tvar("a", Omb_Kinds_bk);
              list_t<tvar_t> ke = Omb_Tctyp_add_free_tvar(0, nullptr, a, false);
              // The fresh identity is not known in advance, so adding one to it gives a value that
              // is certain to differ. Two identities under one name are an internal error, not a
              // message about the user's program.
              Omb_Tctyp_add_free_tvar(0, ke, tvar("a", Omb_Kinds_bk, a->identity + 1), false);
            }),
            "same type variable has different identity!");
}

// ---------------------------------------------------------------------------
// The free lists

TEST(TctypFree, FreeVariablesAreKeyedByIdentity) {
  // Names and identities are crossed: a_other repeats the name with identity 2, a_same repeats
  // identity 1 under the name z. This is the reverse of the kind environment, where the name finds
  // the variable.
  tvar_t a = tvar("a", Omb_Kinds_bk, 1), a_other = tvar("a", Omb_Kinds_bk, 2), a_same = tvar("z", Omb_Kinds_bk, 1);
  list_t<tvar_t> l = Omb_Tctyp_fast_add_free_tvar(Omb_Tctyp_fast_add_free_tvar(nullptr, a), a_other);
  EXPECT_EQ(Omb_List_length(l), 2) << "same name, different identity";
  EXPECT_EQ(Omb_Tctyp_fast_add_free_tvar(l, a_same), l) << "same identity, different name";

  struct Case {
    bool first, second;
  };
  // The flags are joined with or: false then true gives true, and true then false stays true. The
  // pair is updated in place, so the list pointer does not change and other holders of the list
  // see the new flag.
  for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    auto pairs = Omb_Tctyp_fast_add_free_tvar_bool(nullptr, a, c.first);
    auto again = Omb_Tctyp_fast_add_free_tvar_bool(pairs, a_same, c.second);
    EXPECT_EQ(again, pairs);
    EXPECT_EQ(Omb_List_length(again), 1);
    EXPECT_EQ(again->hd->f0, a);
    EXPECT_EQ(again->hd->f1, c.first || c.second) << c.first << " then " << c.second;
  }

  // Has no identity yet. The free lists cannot compare such a variable, so it is refused both as
  // the one being added and as one already in the list, with a message that tells the two cases
  // apart.
  tvar_t none = tvar("n", Omb_Kinds_bk);
  EXPECT_EQ(internal([&] { Omb_Tctyp_fast_add_free_tvar(nullptr, none); }), "fast_add_free_tvar: bad identity in tv");
  EXPECT_EQ(internal([&] { Omb_Tctyp_fast_add_free_tvar(L({none}), a); }), "fast_add_free_tvar: bad identity in tvs2");
  EXPECT_EQ(internal([&] { Omb_Tctyp_fast_add_free_tvar_bool(nullptr, none, true); }),
            "fast_add_free_tvar_bool: bad identity in tv");
  auto bad = L({Omb_new<Omb_Core_pair<tvar_t, bool>>(none, false)});
  EXPECT_EQ(internal([&] { Omb_Tctyp_fast_add_free_tvar_bool(bad, a, true); }),
            "fast_add_free_tvar_bool: bad identity in tvs2");
  EXPECT_EQ(internal([&] { Omb_Tctyp_add_bound_tvar(nullptr, none); }), "bound tvar id for n is NULL");
  // The same variable is added twice on purpose; the caller must not rely on this list having one
  // entry per variable.
  list_t<tvar_t> bound = Omb_Tctyp_add_bound_tvar(Omb_Tctyp_add_bound_tvar(nullptr, a), a);
  EXPECT_EQ(Omb_List_length(bound), 2) << "bound variables are not deduplicated";
}

TEST(TctypFree, FreeEvarsKeepTheFirstTypeMet) {
  type_t e = evar(Omb_Kinds_bko);
  type_t link = evar(nullptr);
  EV(link)->ref = e;  // solved to e: compresses to the same evar
  // The flag starts as false and the second call brings true, so the pair ends with true, as for
  // type variables. The type kept is e, the one met first, although link is what the second call
  // was given.
  auto pairs = Omb_Tctyp_add_free_evar(nullptr, e, false);
  auto again = Omb_Tctyp_add_free_evar(pairs, link, true);
  EXPECT_EQ(again, pairs);
  EXPECT_EQ(Omb_List_length(again), 1);
  EXPECT_EQ(again->hd->f0, e);
  EXPECT_TRUE(again->hd->f1);
  // An evar solved to int is no longer free. Like int itself in the last check, it leaves the list
  // as it was.
  type_t solved = evar(nullptr);
  EV(solved)->ref = Omb_Absyn_sint_type;
  EXPECT_EQ(Omb_Tctyp_add_free_evar(pairs, solved, true), pairs);
  EXPECT_EQ(Omb_Tctyp_add_free_evar(pairs, Omb_Absyn_sint_type, true), pairs);
  // link is reused here for a new open evar, which is a different key from e, so a pair is put in
  // front of the old ones.
  auto two = Omb_Tctyp_add_free_evar(pairs, link = evar(nullptr), false);
  EXPECT_EQ(Omb_List_length(two), 2);
  EXPECT_EQ(two->hd->f0, link) << "stored as given";
}

TEST(TctypFree, RemovingBoundVariablesComparesIdentities) {
  tvar_t a = tvar("a", Omb_Kinds_bk, 1), a2 = tvar("a", Omb_Kinds_bk, 2), b = tvar("b", Omb_Kinds_bk, 3);
  // The last argument takes a list element to its type variable. Here the elements are the
  // variables themselves, so it returns them unchanged; the pair list below passes the function
  // that takes the first component.
  list_t<tvar_t> kept = Omb_Tctyp_remove_bound_tvars(L({a, a2, b}), L({a}), [](tvar_t tv) { return tv; });
  // Only the entry with identity 1 goes. a2 has the same name but identity 2 and stays, and the
  // order of the rest is kept.
  ASSERT_EQ(Omb_List_length(kept), 2);
  EXPECT_EQ(kept->hd, a2);
  EXPECT_EQ(kept->tl->hd, b);
  auto pairs = L({Omb_new<Omb_Core_pair<tvar_t, bool>>(b, true), Omb_new<Omb_Core_pair<tvar_t, bool>>(a2, false)});
  auto left = Omb_Tctyp_remove_bound_tvars(pairs, L({b}), Omb_Core_fst<tvar_t, bool>);
  ASSERT_EQ(Omb_List_length(left), 1);
  EXPECT_EQ(left->hd->f0, a2);
  EXPECT_EQ(Omb_List_length(pairs), 2) << "the list given is not changed";
}

TEST(TctypFree, UnsolvedEvarsDefaultByKind) {
  struct Case {
    opt_t<kind_t> k;
    type_t want;
  };
  // These kinds have a default, and the evar is solved to it without anyone having written a type:
  // a region to the heap, a boolean to false, pointer bounds to one and an alias qualifier to
  // ALIASABLE.
  const Case cases[] = {
      {Omb_Kinds_eko, Omb_Absyn_heap_rgn_type},
      {Omb_Kinds_boolko, Omb_Absyn_false_type},
      {Omb_Kinds_ptrbko, Omb_Absyn_bounds_one()},
      {Omb_Kinds_aqko, Omb_Absyn_al_qual_type},
  };
  for (const Case &c : cases) {
    type_t e = evar(c.k);
    Omb_Tctyp_check_free_evars(L({Omb_new<Omb_Core_pair<type_t, bool>>(e, false)}), Omb_Absyn_void_type, 0);
    // Compared with typecmp and not by pointer, since an equal type may be a separate object.
    EXPECT_EQ(Omb_Tcutil_typecmp(Omb_Absyn_compress(e), c.want), 0) << Omb_Absynpp_typ2string(c.want).curr;
  }
  // An evar of box kind has no default: it is reported and the rest is left alone.
  std::string got = diagnostics([] {
    // The order matters: e1 comes before the failing e2 and gets its default, while e3 comes after
    // it and stays an open evar, although its kind has a default too.
    type_t e1 = evar(Omb_Kinds_eko), e2 = evar(Omb_Kinds_bko), e3 = evar(Omb_Kinds_aqko);
    auto pair = [](type_t t) { return Omb_new<Omb_Core_pair<type_t, bool>>(t, true); };
    Omb_Tctyp_check_free_evars(L({pair(e1), pair(e2), pair(e3)}), Omb_Absyn_sint_type, 0);
    Omb_fprintf(Omb_stderr, Omb_lit("%d %d\n"), Omb_Int_pa(Omb_Absyn_compress(e1) == Omb_Absyn_heap_rgn_type),
                Omb_Int_pa(Omb_Absyn_is<Omb_Absyn_Evar>(Omb_Absyn_compress(e3))));
  });
  // 27 is the length of the wanted prefix up to and including the backquote; the printed evar that
  // follows is not compared.
  EXPECT_EQ(got.substr(0, 27), "F:1: hidden type variable `");
  // The state line must follow the message directly, so this also shows that nothing was reported
  // for e3.
  EXPECT_NE(got.find(" isn't abstracted in type int\n1 1\n"), std::string::npos) << got;
  // An evar without a kind counts as box kind: reported, not a crash.
  got = diagnostics([] {
    Omb_Tctyp_check_free_evars(L({Omb_new<Omb_Core_pair<type_t, bool>>(evar(nullptr), false)}), Omb_Absyn_sint_type, 0);
  });
  EXPECT_EQ(got.find("F:1: hidden type variable "), 0u) << got;

  // Returns true for equal entries, unlike the comparisons that give 0, and ignores the flag:
  // false and true with the same qualifier still match.
  EXPECT_TRUE(Omb_Tctyp_cmp_fqv(Omb_new<Omb_Core_pair<type_t, bool>>(Omb_Absyn_al_qual_type, false),
                                Omb_new<Omb_Core_pair<type_t, bool>>(Omb_Absyn_al_qual_type, true)));
  type_t qv = Omb_Absyn_aqual_var_type(vt(tvar("q", Omb_Kinds_aqk, 41)), Omb_Absyn_al_qual_type);
  EXPECT_FALSE(Omb_Tctyp_cmp_fqv(Omb_new<Omb_Core_pair<type_t, bool>>(Omb_Absyn_al_qual_type, false),
                                 Omb_new<Omb_Core_pair<type_t, bool>>(qv, false)));
}

// ---------------------------------------------------------------------------
// Types inside expressions

TEST(TctypFree, TypesInsideExpressions) {
  // No kinds are given, so the upper bounds checked at the end can come only from where each
  // variable stands in the expression.
  tvar_t t = tvar("T", nullptr), s = tvar("S", nullptr), n = tvar("N", nullptr);
  exp_t x = Omb_Absyn_var_exp(local("x"), 9);
  exp_t cast = Omb_Absyn_cast_exp(vt(t), x, true, Omb_Absyn_Coerce_unknown, 7);
  exp_t sz = Omb_Absyn_sizeoftype_exp(vt(s), 11);
  exp_t vo = Omb_Absyn_valueof_exp(vt(n), 13);
  // The locations are all different, so the one in the result tells where the walk ended. The sums
  // are at 5 and 12, but their operands are visited after them, and the last operand is the one at
  // 13.
  exp_t sum = Omb_Absyn_add_exp(cast, Omb_Absyn_add_exp(sz, vo, 12), 5);
  TctypEnv env = env0();
  env.loc = 3;
  TctypEnv out = Omb_Tctyp_i_check_type_level_exp(env, sum);
  EXPECT_EQ(env.loc, 3) << "the caller's record is a copy";
  EXPECT_EQ(out.loc, 13) << "the location of the last expression visited";
  ASSERT_EQ(Omb_List_length(out.free_vars), 3);
  for (auto *p = out.free_vars; p; p = p->tl) EXPECT_TRUE(p->hd->f1) << "types in expressions belong to the effect";
  // One entry each for T, S and N; the expression variable x is no type variable and adds nothing.
  EXPECT_EQ(Omb_List_length(out.kind_env), 3);
  // Casts, sizes and offsets want any kind; valueof_t an integer kind.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Less_kb>(Omb_Kinds_compress_kb(t->kind))->upper, Omb_Kinds_ak);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Less_kb>(Omb_Kinds_compress_kb(s->kind))->upper, Omb_Kinds_ak);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Less_kb>(Omb_Kinds_compress_kb(n->kind))->upper, Omb_Kinds_ik);

  exp_t cast_only = Omb_Absyn_cast_exp(vt(t), Omb_Absyn_signed_int_exp(1, 7), true, Omb_Absyn_Coerce_unknown, 7);
  // env was passed by value and still has location 3 and empty lists, so these calls start afresh
  // and do not build on the walk above.
  EXPECT_EQ(Omb_Tctyp_i_check_type_level_exp(env, Omb_Absyn_valueof_exp(vt(n), 2)).loc, 2);
  EXPECT_EQ(Omb_Tctyp_i_check_type_level_exp(env, cast_only).loc, 7);
  // An expression the checker made has no place: the last real one stays.
  exp_t made = Omb_Absyn_add_exp(Omb_Absyn_signed_int_exp(1, 6), Omb_Absyn_uint_exp(2, 0), 0);
  EXPECT_EQ(Omb_Tctyp_i_check_type_level_exp(env, made).loc, 6) << "a made expression moved the place to none";
  EXPECT_EQ(Omb_Tctyp_i_check_type_level_exp(env, Omb_Absyn_uint_exp(2, 0)).loc, 3);

  // A statement expression inside a type is never accepted.
  std::string got = diagnostics([] {
    exp_t se = Omb_Absyn_stmt_exp(Omb_Absyn_skip_stmt(1), 1);
    // Caught inside the lambda so that the captured text holds both the message and the line
    // printed on the way out. If the checker merely reported the statement and returned, "stopped"
    // would be absent and the last check would fail.
    try {
      Omb_Tctyp_i_check_type_level_exp(env0(), se);
    } catch (const Omb_Core_Impossible &) {
      Omb_fprintf(Omb_stderr, Omb_lit("stopped\n"));
    }
  });
  EXPECT_NE(got.find("statement inside expression inside type"), std::string::npos) << got;
  EXPECT_NE(got.find("stopped\n"), std::string::npos) << got;
}
