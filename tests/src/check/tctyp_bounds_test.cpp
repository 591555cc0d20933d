// Alias-qualifier bounds: the entries each kind of free variable adds to a bound list, explicit and default bounds, qualifier variables taking their bound, the key comparison, and pointer bounds at box kind.
#include <gtest/gtest.h>

#include <functional>

#include "absynpp.h"
#include "check_support.h"
#include "tctyp.h"

using namespace check_test;

namespace {

using qb_t = list_t<Omb_Absyn_qualbnd_t>;
using vars_t = list_t<Omb_Core_pair<type_t, bool> *>;

// The initialiser is positional, so it must follow the field order of TctypEnv. The location is
// zero, the flags are off, and the kind environment and the three lists at the end are empty. The
// result is a value, so a test can fill in fields of its own copy without touching another call's.
TctypEnv env0() {
  return TctypEnv{0, Omb_Tcenv_tc_init(), nullptr, false, false, false, false, false, nullptr, nullptr, nullptr};
}

std::string str(type_t t) { return S(Omb_Absynpp_typ2string(t)); }
// The list as "key=bound" entries, newest first.
std::string show(qb_t qb) {
  // The separator goes in front of an entry and only once something is already there, so an empty
  // list gives an empty string and the wanted texts need no trailing space.
  std::string s;
  for (; qb; qb = qb->tl) s += (s.empty() ? "" : " ") + str(qb->hd->f0) + "=" + str(qb->hd->f1);
  return s;
}
Omb_Core_pair<type_t, bool> *var(type_t t, bool flag = false) { return Omb_new<Omb_Core_pair<type_t, bool>>(t, flag); }
Omb_Absyn_qualbnd_t entry(type_t k, type_t b) { return Omb_new<Omb_Core_pair<type_t, type_t>>(k, b); }
// Makes a new variable object. Given the name and identity of an existing variable, it stands for
// the same one, yet carries a written bound that the other object lacks.
tvar_t bounded(const char *n, kind_t k, int id, type_t bound) {
  tvar_t tv = tvar(n, k, id);
  tv->aqual_bound = bound;
  return tv;
}

}  // namespace

TEST(TctypBounds, EntriesByKindAndBound) {
  type_t al = Omb_Absyn_al_qual_type, un = Omb_Absyn_un_qual_type, rtd = Omb_Absyn_rtd_qual_type;
  tvar_t a = tvar("a", Omb_Kinds_bk, 1), m = tvar("m", Omb_Kinds_mk, 2), any = tvar("n", Omb_Kinds_ak, 3);
  tvar_t r = tvar("r", Omb_Kinds_ek, 4), unknown = tvar("u", nullptr, 5), q = tvar("q", Omb_Kinds_aqk, 6);
  // Shares name and identity with a, so both lead to the key aquals(a); what differs is the UNIQUE
  // written on this one.
  tvar_t ua = bounded("a", Omb_Kinds_bk, 1, un);
  struct Case {
    const char *what;
    vars_t vars;
    qb_t before;
    type_t def;
    bool use_flags;
    std::string want;
  };
  // The rows fix an order of preference for a new entry: the explicit bound, then ALIASABLE if the
  // flag is set and use_flags is on, then def. With flag true and def RESTRICTED, a gets ALIASABLE
  // when flags are used and RESTRICTED when they are not, while ua gets UNIQUE.
  const Case cases[] = {
      {"box kind, default", L({var(vt(a))}), nullptr, al, false, "aquals(a)=ALIASABLE"},
      {"explicit bound", L({var(vt(ua))}), nullptr, al, false, "aquals(a)=UNIQUE"},
      {"memory and any kinds", L({var(vt(m)), var(vt(any))}), nullptr, rtd, false,
       "aquals(n)=RESTRICTED aquals(m)=RESTRICTED"},
      {"flag used: aliasable", L({var(vt(a), true)}), nullptr, rtd, true, "aquals(a)=ALIASABLE"},
      {"flag not used", L({var(vt(a), true)}), nullptr, rtd, false, "aquals(a)=RESTRICTED"},
      {"flag used, explicit bound wins", L({var(vt(ua), true)}), nullptr, rtd, true, "aquals(a)=UNIQUE"},
      {"qualifier kind: the variable is the key", L({var(vt(q))}), nullptr, rtd, false, "q=RESTRICTED"},
      {"effects, regions and unknown kinds get none", L({var(vt(r)), var(vt(unknown))}), nullptr, al, false, ""},
      {"an entry already there stays", L({var(vt(a))}), L({entry(Omb_Absyn_aqualsof_type(vt(a)), un)}), al, false,
       "aquals(a)=UNIQUE"},
      {"one entry per variable", L({var(vt(a)), var(vt(tvar("a", Omb_Kinds_bk, 1)))}), nullptr, al, false,
       "aquals(a)=ALIASABLE"},
  };
  for (const Case &c : cases) {
    // A local head pointer, because constrain_vars puts new entries in through its address; the
    // case table itself stays const.
    qb_t qb = c.before;
    EXPECT_EQ(diagnostics([&] { Omb_Tctyp_constrain_vars(0, env0(), c.vars, &qb, c.def, c.use_flags); }), "") << c.what;
    // The list compared below is the one left by this plain call. An entry that is already present
    // stays as it is, so running the same variables over a filled list adds nothing and the wanted
    // text still holds.
    Omb_Tctyp_constrain_vars(0, env0(), c.vars, &qb, c.def, c.use_flags);
    EXPECT_EQ(show(qb), c.want) << c.what;
  }
  // An explicit bound that disagrees with the entry: the list stays, one warning.
  qb_t qb = L({entry(Omb_Absyn_aqualsof_type(vt(a)), Omb_Absyn_rc_qual_type)});
  // The entry says REFCNT and the variable says UNIQUE. The entry wins, and the disagreement is
  // only a warning, so checking goes on.
  EXPECT_EQ(diagnostics([&] { Omb_Tctyp_constrain_vars(0, env0(), L({var(vt(ua))}), &qb, al, false); }),
            warns({"Inconsistent aqual bounds on type a"}));
  EXPECT_EQ(show(qb), "aquals(a)=REFCNT");

  type_t ev = evar(Omb_Kinds_bko);
  qb_t evs = nullptr;
  Omb_Tctyp_constrain_vars(0, env0(), L({var(ev)}), &evs, al, false);
  ASSERT_EQ(Omb_List_length(evs), 1);
  // The wanted key is built from str(ev), so the test does not depend on how an unsolved evar is
  // printed.
  EXPECT_EQ(str(evs->hd->f0), "aquals(" + str(ev) + ")");
  // An evar needs a kind before its key can be chosen; without one the call ends in an internal
  // error. Only the start of the message is compared, because the rest is the printed evar.
  EXPECT_EQ(internal([] {
              qb_t none = nullptr;
              Omb_Tctyp_constrain_vars(0, env0(), L({var(evar(nullptr))}), &none, Omb_Absyn_al_qual_type, false);
            }).find("Expect only tvars, evars and aqual_vars -- got "),
            0u);
  EXPECT_EQ(internal([] {
              qb_t none = nullptr;
              Omb_Tctyp_constrain_vars(0, env0(), L({var(Omb_Absyn_sint_type)}), &none, Omb_Absyn_al_qual_type, false);
            }),
            "Expect only tvars, evars and aqual_vars -- got int");
}

TEST(TctypBounds, QualifierVariablesTakeTheBoundOfTheirEntry) {
  type_t rtd = Omb_Absyn_rtd_qual_type;
  tvar_t q = tvar("q", Omb_Kinds_aqk, 7);
  // Without an entry: one is made with the default, and the written bound gives way to it.
  type_t t1 = Omb_Absyn_aqual_var_type(vt(q), Omb_Absyn_al_qual_type);
  // A second object for the same q. The first one met creates the entry and the second finds it,
  // and both must have their written ALIASABLE replaced by RESTRICTED.
  type_t t2 = Omb_Absyn_aqual_var_type(vt(q), Omb_Absyn_al_qual_type);
  qb_t qb = nullptr;
  Omb_Tctyp_constrain_vars(0, env0(), L({var(t1), var(t2)}), &qb, rtd, false);
  EXPECT_EQ(show(qb), "q=RESTRICTED") << "met twice, entered once";
  // The arguments of a qualifier variable type are the variable and then its bound, so
  // args->tl->hd is the bound. It is overwritten in place, which means whoever shares this type
  // object sees the new bound too.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_AppType>(t1)->args->tl->hd, rtd);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_AppType>(t2)->args->tl->hd, rtd);
  // With one: its bound.
  type_t t3 = Omb_Absyn_aqual_var_type(vt(q), Omb_Absyn_al_qual_type);
  // UNIQUE differs both from the default RESTRICTED and from the ALIASABLE written in t3, so the
  // result shows that the bound came from the entry.
  qb_t given = L({entry(vt(q), Omb_Absyn_un_qual_type)});
  Omb_Tctyp_constrain_vars(0, env0(), L({var(t3)}), &given, rtd, false);
  EXPECT_EQ(show(given), "q=UNIQUE");
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_AppType>(t3)->args->tl->hd, Omb_Absyn_un_qual_type);
  // An explicit bound on the variable that disagrees is warned about; the entry's bound is taken.
  tvar_t qe = bounded("q", Omb_Kinds_aqk, 7, Omb_Absyn_rc_qual_type);
  type_t t4 = Omb_Absyn_aqual_var_type(vt(qe), Omb_Absyn_al_qual_type);
  EXPECT_EQ(diagnostics([&] {
              qb_t l = L({entry(vt(q), Omb_Absyn_un_qual_type)});
              Omb_Tctyp_constrain_vars(0, env0(), L({var(t4)}), &l, rtd, false);
            }),
            warns({"Inconsistent aqual bounds on type " + str(t4)}));
}

TEST(TctypBounds, KeyComparison) {
  // a shares its name with a2 and its identity with b, so a comparison that looked at just one of
  // the two would wrongly call one of these pairs equal.
  tvar_t a = tvar("a", Omb_Kinds_bk, 1), a2 = tvar("a", Omb_Kinds_bk, 2), b = tvar("b", Omb_Kinds_bk, 1);
  // Two evars of the same kind are still different keys; only an evar compared with itself gives
  // 0.
  type_t e = evar(Omb_Kinds_bko), e2 = evar(Omb_Kinds_bko);
  struct Case {
    type_t x, y;
    int want;
  };
  const Case cases[] = {
      {vt(a), vt(a), 0},
      {vt(a), vt(a2), 1},  // same name, other identity
      {vt(a), vt(b), 1},   // same identity, other name
      {e, e, 0},
      {e, e2, 1},
      {e, vt(a), 1},
      {vt(a), e, 1},
      {Omb_Absyn_aqualsof_type(vt(a)), Omb_Absyn_aqualsof_type(vt(a)), 0},
      {Omb_Absyn_aqualsof_type(vt(a)), Omb_Absyn_aqualsof_type(vt(b)), 1},
      {Omb_Absyn_aqualsof_type(vt(a)), vt(a), 1},
      {vt(a), Omb_Absyn_aqualsof_type(vt(a)), 1},
  };
  // The comparison is folded to 0 or 1, so the table asks only whether two keys are equal and does
  // not fix the sign for unequal ones.
  for (const Case &c : cases)
    EXPECT_EQ(Omb_Tctyp_bnd_qual_cmp(c.x, c.y) == 0 ? 0 : 1, c.want) << str(c.x) << " vs " << str(c.y);
  EXPECT_EQ(internal([&] { Omb_Tctyp_bnd_qual_cmp(Omb_Absyn_aqualsof_type(vt(a)), Omb_Absyn_sint_type); }),
            "Expect only tvars, evars or aquals in qualifier bounds: aquals(a),int");
  EXPECT_EQ(internal([&] { Omb_Tctyp_bnd_qual_cmp(Omb_Absyn_sint_type, vt(a)); }), "<no internal error>")
      << "any other application against a variable is a different key";
  // Unlike int just above, a pointer type on the left of a variable is an internal error, even
  // though it points to that very variable.
  EXPECT_NE(internal([&] { Omb_Tctyp_bnd_qual_cmp(Omb_Absyn_cstar_type(vt(a), noq()), vt(a)); }),
            "<no internal error>");

  // The result reads like a comparison: 0 means a match. Only the key aquals(a) matches a; the
  // bare variable a gives 1.
  EXPECT_EQ(Omb_Tctyp_aqualsof_var_bnd(Omb_Absyn_aqualsof_type(vt(a)), vt(a)), 0);
  EXPECT_EQ(Omb_Tctyp_aqualsof_var_bnd(vt(a), vt(a)), 1);
  EXPECT_FALSE(Omb_Tctyp_aqualvar_unconstrained(var(Omb_Absyn_al_qual_type)));
  EXPECT_TRUE(Omb_Tctyp_aqualvar_unconstrained(var(Omb_Absyn_aqual_var_type(vt(a), Omb_Absyn_al_qual_type))));
  EXPECT_EQ(internal([] { Omb_Tctyp_aqualvar_unconstrained(var(Omb_Absyn_sint_type)); }),
            "Expect only Aqual types -- got int");
}

TEST(TctypBounds, UpdateAddsParametersThenFreeVariablesThenEvarsThenQualifierVariables) {
  tvar_t p = tvar("p", Omb_Kinds_bk, 1), f = tvar("f", Omb_Kinds_bk, 2), q = tvar("q", Omb_Kinds_aqk, 3);
  // Both start as open evars; setting ref on the first makes it stand for int, so it is no longer
  // free when the bounds are made.
  type_t solved = evar(Omb_Kinds_bko), open = evar(Omb_Kinds_bko);
  Omb_Absyn_as<Omb_Absyn_Evar>(solved)->ref = Omb_Absyn_sint_type;
  type_t qv = Omb_Absyn_aqual_var_type(vt(q), Omb_Absyn_al_qual_type);
  TctypEnv env = env0();
  env.free_vars = L({Omb_new<Omb_Core_pair<tvar_t, bool>>(f, true)});
  env.free_evars = L({var(solved), var(open)});
  env.free_qualvars = L({var(qv), var(Omb_Absyn_un_qual_type)});
  qb_t qb = nullptr;
  // New entries go to the front, so the wanted text reads backwards: p was added first and q last.
  // The flags of p and f are both true, but f comes from the environment, where they are ignored,
  // so it gets the default RESTRICTED and p gets ALIASABLE.
  Omb_Tctyp_update_qualifier_bounds(0, env, L({Omb_new<Omb_Core_pair<tvar_t, bool>>(p, true)}), &qb,
                                    Omb_Absyn_rtd_qual_type);
  EXPECT_EQ(show(qb), "q=RESTRICTED aquals(" + str(open) + ")=RESTRICTED aquals(f)=RESTRICTED aquals(p)=ALIASABLE")
      << "only the parameters' flags count; a solved evar and a constant qualifier add nothing";
}

TEST(TctypBounds, PointerBoundsAtBoxKind) {
  auto ptr = [](type_t bounds) {
    return Omb_Absyn_pointer_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_true_type, bounds,
                                  Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
  };
  // The bounds are an unsolved constraint variable, so box kind can be met only by constraining
  // it. That fails here and is reported as a kind error. Only the two ends of the message are
  // checked, since the type is printed between them.
  std::string got = diagnostics(
      [&] { Omb_Tctyp_check_constrain_ptrbnd(0, ptr(Omb_Absyn_cvar_type(Omb_Kinds_ptrbko)), Omb_Kinds_bk); });
  EXPECT_EQ(got.find("F:1: type "), 0u) << got;
  EXPECT_NE(got.find(" but as used here needs kind B\n"), std::string::npos)
      << "the solver accepts no constraint: " << got;
  // The same pointer wanted at any kind needs no constraint, so nothing is reported.
  EXPECT_EQ(diagnostics(
                [&] { Omb_Tctyp_check_constrain_ptrbnd(0, ptr(Omb_Absyn_cvar_type(Omb_Kinds_ptrbko)), Omb_Kinds_ak); }),
            "");
  // With bounds already known there is nothing left to constrain, and a type that is no pointer,
  // as in the next check, passes straight through.
  EXPECT_EQ(diagnostics([&] { Omb_Tctyp_check_constrain_ptrbnd(0, ptr(Omb_Absyn_bounds_one()), Omb_Kinds_bk); }), "");
  EXPECT_EQ(diagnostics([&] { Omb_Tctyp_check_constrain_ptrbnd(0, Omb_Absyn_sint_type, Omb_Kinds_bk); }), "");
}
