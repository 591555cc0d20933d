// Entry points of type checking: unbound type variables, the kinds and type parameters a top-level type's free variables become, evar defaults and scopes, the current region, and function declarations.
#include <gtest/gtest.h>

#include "absynpp.h"
#include "check_support.h"
#include "currgn.h"
#include "tctyp.h"

using namespace check_test;

namespace {

std::string str(type_t t) { return S(Omb_Absynpp_typ2string(t)); }

aggrfield_t field(const char *n, type_t t) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, static_cast<exp_opt_t>(nullptr),
                                      static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr));
}
// A struct lets one call to the checker meet several type variables, one per field, which the
// tests on repeated and multiple unbound variables rely on.
type_t anon_struct(list_t<aggrfield_t> fs) {
  return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, false, fs);
}
// A null name makes an unnamed parameter, whose name slot in the triple stays null.
Omb_Absyn_funarg_t arg(const char *n, type_t t) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(n ? V(n) : nullptr, noq(), t);
}
// Returned as FnType so that tests can read f->i after a check, which writes the type parameters
// and qualifier bounds it works out into this same object. A null tvs means that no type
// parameters were written.
Omb_Absyn_FnType *fn(list_t<tvar_t> tvs, type_t ret, list_t<Omb_Absyn_funarg_t> args) {
  return Omb_Absyn_as<Omb_Absyn_FnType>(Omb_Absyn_function_type(tvs, nullptr, noq(), ret, args, false, nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}
kindbound_t kb(tvar_t tv) { return Omb_Kinds_compress_kb(tv->kind); }
// Gives null unless the kind bound has been fixed to one kind. A variable that still has only an
// upper bound therefore fails a comparison with any real kind, which is how the tests see that the
// check settled it.
kind_t exact_kind(tvar_t tv) {
  auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(kb(tv));
  return eq ? eq->k : nullptr;
}
// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int count(const std::string &s, const std::string &part) {
  int n = 0;
  for (std::size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(TctypEntry, UnboundTypeVariables) {
  // One report per variable, however often it is written.
  std::string got = diagnostics([] {
    // The two fields hold separate objects with the same name and no kind, so the second can be
    // recognised as a repeat only through its name.
    type_t t = anon_struct(L({field("x", vt(tvar("a", nullptr))), field("y", vt(tvar("a", nullptr)))}));
    Omb_Tctyp_check_type(0, Omb_Tcenv_tc_init(), nullptr, Omb_Kinds_mk, false, true, t);
  });
  EXPECT_EQ(count(got, "unbound type variable a in type "), 1) << got;
  tvar_t b = tvar("b", Omb_Kinds_bk, 40);
  EXPECT_EQ(diagnostics([&] {
              // The list holds the same b that the field uses, so b counts as bound and is not
              // reported.
              Omb_Tctyp_check_type(0, Omb_Tcenv_tc_init(), L({b}), Omb_Kinds_mk, false, true,
                                   anon_struct(L({field("x", vt(b))})));
            }),
            "")
      << "a bound variable";
  // A top-level variable's type reports only its first unbound variable.
  got = diagnostics([] {
    // Two different names this time, so a count of one shows that reporting ends after the first
    // variable and not that repeats were merged.
    type_t t = anon_struct(L({field("x", vt(tvar("a", nullptr))), field("y", vt(tvar("c", nullptr)))}));
    Omb_Tctyp_check_valid_toplevel_type(0, Omb_Tcenv_tc_init(), t);
  });
  EXPECT_EQ(count(got, "unbound type variable "), 1) << got;
  EXPECT_EQ(count(got, " when checking "), 1) << got;
}

TEST(TctypEntry, FreeVariablesOfAPrototypeBecomeItsTypeParameters) {
  // The three differ in what is known beforehand: nothing for a, an upper bound M for b and an
  // upper bound E for r. The check must turn each into an exact kind before it can become a type
  // parameter.
  tvar_t a = tvar("a", nullptr), b = less_tvar("b", Omb_Kinds_mk), r = less_tvar("r", Omb_Kinds_ek);
  Omb_Absyn_FnType *f = fn(nullptr, vt(a),
                           L({arg("x", vt(b)), arg("h", Omb_Absyn_rgn_handle_type(vt(r))),
                              arg("c", Omb_Absyn_rgn_handle_type(Omb_CurRgn_curr_rgn_type()))}));
  EXPECT_EQ(diagnostics([&] { Omb_Tctyp_check_valid_toplevel_type(0, Omb_Tcenv_tc_init(), f); }), "");
  // The assertions that follow read what the check wrote into f, its type parameters and bounds,
  // and the kinds it settled in a, b and r.
  Omb_Tctyp_check_valid_toplevel_type(0, Omb_Tcenv_tc_init(), f);
  EXPECT_EQ(Omb_List_length(f->i.tvars), 3) << "a, b and r; never the current region";
  EXPECT_FALSE(Omb_List_exists(Omb_CurRgn_is_curr_rgn, f->i.tvars));
  EXPECT_EQ(exact_kind(a), Omb_Kinds_bk);
  EXPECT_EQ(exact_kind(b), Omb_Kinds_bk) << "bounded by M: boxed";
  EXPECT_EQ(exact_kind(r), Omb_Kinds_ek);
  // Their qualifiers get bounds: aliasable on a top-level function type.
  std::string bounds;
  // The entries are joined into one string and searched, so the test does not depend on their
  // order in the list.
  for (auto *l = f->i.qual_bnd; l; l = l->tl) bounds += str(l->hd->f0) + "=" + str(l->hd->f1) + " ";
  EXPECT_NE(bounds.find("aquals(a)=ALIASABLE"), std::string::npos) << bounds;
  EXPECT_NE(bounds.find("aquals(b)=ALIASABLE"), std::string::npos) << bounds;
  EXPECT_EQ(bounds.find("aquals(r)"), std::string::npos) << "a region has no qualifier: " << bounds;

  EXPECT_EQ(diagnostics([] {
              // Here M is the exact kind and not an upper bound as for b above, so it cannot be
              // lowered to B and the variable is refused as a type parameter.
              tvar_t m = tvar("m", Omb_Kinds_mk);
              Omb_Absyn_FnType *g = fn(nullptr, Omb_Absyn_sint_type, L({arg("x", vt(m))}));
              Omb_Tctyp_check_valid_toplevel_type(0, Omb_Tcenv_tc_init(), g);
            }),
            errs({"type variable m cannot have kind M"}));
  std::string got = diagnostics([] {
    tvar_t p = tvar("p", Omb_Kinds_bk);
    // The p in the return type is a new object without a kind and is matched to the written
    // parameter by name. Because a parameter list was written, q is not added to it and is
    // reported as unbound.
    Omb_Absyn_FnType *g = fn(L({p}), vt(tvar("p", nullptr)), L({arg("x", vt(tvar("q", nullptr)))}));
    Omb_Tctyp_check_valid_toplevel_type(0, Omb_Tcenv_tc_init(), g);
  });
  EXPECT_EQ(got.find("F:1: unbound type variable q when checking "), 0u) << "written parameters stay: " << got;
  got = diagnostics([] {
    // The current region's own variable may not be written as a type parameter either; the check
    // refuses it instead of dropping it.
    Omb_Absyn_FnType *g = fn(L({Omb_CurRgn_curr_rgn_tvar()}), Omb_Absyn_sint_type, nullptr);
    Omb_Tctyp_check_valid_toplevel_type(0, Omb_Tcenv_tc_init(), g);
  });
  EXPECT_EQ(got.find("F:1: cannot abstract current region `C in "), 0u) << got;
}

TEST(TctypEntry, UnsolvedEvars) {
  // A variable's type: a region evar becomes the heap.
  type_t e = evar(nullptr);
  type_t h = Omb_Absyn_rgn_handle_type(e);
  Omb_Tctyp_check_valid_toplevel_type(0, Omb_Tcenv_tc_init(), h);
  // The default is stored by solving the evar, so e has to be compressed to reach it; the type h
  // around it is not rebuilt.
  EXPECT_EQ(Omb_Absyn_compress(e), Omb_Absyn_heap_rgn_type);

  // A function type: in a parameter it becomes a type parameter, in the
  // return type the heap; in Sarquel mode both wait for the second check.
  auto run = [](Tenv *te) {
    // Two evars, since the place decides the outcome: pe is met in a parameter and re in the
    // return type. Both are compressed after the check, so the caller sees what they were solved
    // to, or the evar itself if still open.
    type_t pe = evar(nullptr), re = evar(nullptr);
    Omb_Absyn_FnType *f = fn(nullptr, Omb_Absyn_rgn_handle_type(re), L({arg("x", Omb_Absyn_rgn_handle_type(pe))}));
    Omb_Tctyp_check_valid_toplevel_type(0, te, f);
    return std::make_pair(Omb_Absyn_compress(pe), Omb_Absyn_compress(re));
  };
  auto [param, ret] = run(Omb_Tcenv_tc_init());
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_VarType>(param)) << str(param);
  EXPECT_EQ(ret, Omb_Absyn_heap_rgn_type);
  auto [sparam, sret] = run(Omb_Tcenv_enter_sarquel(Omb_Tcenv_tc_init()));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Evar>(sparam)) << str(sparam);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Evar>(sret)) << str(sret);

  // An evar's scope becomes the variables known before the check.
  tvar_t x = tvar("x", Omb_Kinds_bk, 50), y = tvar("y", Omb_Kinds_bk, 51);
  TctypEnv env{0, Omb_Tcenv_tc_init(), L({x}), false, false, false, false, false, nullptr, nullptr, nullptr};
  type_t open = evar(nullptr), scoped = Omb_Absyn_new_evar(nullptr, Omb_new<Omb_Core_Opt<list_t<tvar_t>>>(L({y, x})));
  // Cleared so that this evar surely starts without a scope, whatever the helper gave it.
  Omb_Absyn_as<Omb_Absyn_Evar>(open)->tvars = nullptr;
  Omb_Tctyp_check_valid_type(env, Omb_Kinds_mk, true, anon_struct(L({field("a", open), field("b", scoped)})));
  ASSERT_NE(Omb_Absyn_as<Omb_Absyn_Evar>(open)->tvars, nullptr);
  // A missing scope becomes the kind environment itself, the same list and not a copy. An existing
  // scope is cut down to the variables in that environment: {y, x} becomes {x}.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(open)->tvars->v, env.kind_env);
  list_t<tvar_t> kept = Omb_Absyn_as<Omb_Absyn_Evar>(scoped)->tvars->v;
  ASSERT_EQ(Omb_List_length(kept), 1);
  EXPECT_EQ(kept->hd, x);
}

TEST(TctypEntry, AggregateImplementationsDefaultToRestricted) {
  tvar_t a = tvar("a", Omb_Kinds_bk, 60);
  list_t<Omb_Absyn_qualbnd_t> qb = nullptr;
  // The flag of a is false, the bound list starts empty and a has no bound of its own, so the
  // RESTRICTED that comes back through qb is the default for this entry point.
  Omb_Tctyp_check_type_with_bounds(0, Omb_Tcenv_tc_init(), L({Omb_new<Omb_Core_pair<tvar_t, bool>>(a, false)}), &qb,
                                   Omb_Kinds_mk, false, false, anon_struct(L({field("x", vt(a))})));
  ASSERT_EQ(Omb_List_length(qb), 1);
  EXPECT_EQ(str(qb->hd->f0) + "=" + str(qb->hd->f1), "aquals(a)=RESTRICTED");
  EXPECT_EQ(diagnostics([] {
              list_t<Omb_Absyn_qualbnd_t> none = nullptr;
              // The type parameters passed are the full set here: with a null list, z is reported
              // as unbound and is not added as a parameter.
              Omb_Tctyp_check_type_with_bounds(0, Omb_Tcenv_tc_init(), nullptr, &none, Omb_Kinds_mk, false, false,
                                               anon_struct(L({field("x", vt(tvar("z", nullptr)))})));
            }).find("F:1: unbound type variable z in type "),
            0u);
}

TEST(TctypEntry, FunctionDeclarations) {
  vardecl_t x1 = vardecl("x", Omb_Absyn_sint_type), x2 = vardecl("x", Omb_Absyn_sint_type);
  tvar_t a = tvar("a", nullptr);
  std::string got = diagnostics([&] {
    fndecl_t fd = fndecl("f", nullptr, L({x1, x2}), nullptr);
    // The return type is replaced after construction so that the declaration mentions the free
    // variable a, which the check then makes its one type parameter.
    fd->i.ret_type = vt(a);
    Omb_Tctyp_check_fndecl_valid_type(0, Omb_Tcenv_tc_init(), fd);
    // The declaration is local to the lambda, so its state is printed into the text that is
    // compared. The line comes after the error, which shows that a repeated parameter is reported
    // without keeping the type, type parameters and effect from being filled in.
    Omb_fprintf(Omb_stderr, Omb_lit("cached %d tvars %d effect %d\n"), Omb_Int_pa(fd->cached_type != nullptr),
                Omb_Int_pa(Omb_List_length(fd->i.tvars)), Omb_Int_pa(fd->i.effect != nullptr));
  });
  EXPECT_EQ(got, errs({"function declaration has repeated parameter: x"}) + "cached 1 tvars 1 effect 1\n")
      << "what the check completed becomes the declaration's";
  got = diagnostics([] {
    fndecl_t fd = fndecl("g", nullptr, nullptr, nullptr);
    // The parameters are set directly, with null names. Two null names must not be taken for a
    // repeated one, nor be read as strings.
    fd->i.args = L({arg(nullptr, Omb_Absyn_sint_type), arg(nullptr, Omb_Absyn_sint_type)});
    Omb_Tctyp_check_fndecl_valid_type(0, Omb_Tcenv_tc_init(), fd);
  });
  EXPECT_EQ(got, "") << "unnamed parameters repeat no name";
}
