// Well-formedness of one type and of function types: kinds of variables and evars, generalization, pointer shorthands, array defaults, duplicate fields, typedef names, attributes, formats, effects and final kinds.
#include <gtest/gtest.h>

#include <functional>

#include "absynpp.h"
#include "atts.h"
#include "check_support.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"

using namespace check_test;

namespace {

// Runs the type checker over small hand-built types and compares what it leaves behind: the free
// variables and evars in the returned environment, the parts it fills in on the type, and the
// diagnostics as text. The helpers build the types, env0 starts an environment with nothing
// collected, and check runs the checker and returns the updated environment, which can be passed
// to a later check to carry variables over. Checking writes into evars, type variables and
// declarations, so reusing one shows the effect of the earlier check. Callbacks given to
// diagnostics or internal turn messages or an internal error into a string to compare.
TctypEnv env0(Tenv *te = Omb_Tcenv_tc_init()) {
  return TctypEnv{0, te, nullptr, false, false, false, false, false, nullptr, nullptr, nullptr};
}

// env is taken by value, so the caller's copy keeps its own lists and can be used again, while
// only the result holds what this check collected. put_in_effect comes back as the flag f1 beside
// a collected variable or evar.
TctypEnv check(TctypEnv env, kind_t k, type_t t, bool put_in_effect = true) {
  return Omb_Tctyp_i_check_type(env, k, t, put_in_effect, true);
}

// The bound is compressed first, so links left by earlier narrowing are followed. An exact kind
// and an upper bound give the same answer here, and null means that the bound still names no kind.
kind_t kb_kind(tvar_t tv) {
  kindbound_t kb = Omb_Kinds_compress_kb(tv->kind);
  if (auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(kb)) return eq->k;
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb)) return l->upper;
  return nullptr;
}
// Separates "exactly B" from "at most B", which kb_kind reports alike. A bound is expected to
// become exact only once its function type has been finished.
bool exact(tvar_t tv) { return Omb_Absyn_is<Omb_Absyn_Eq_kb>(Omb_Kinds_compress_kb(tv->kind)); }

Omb_Absyn_funarg_t arg(const char *n, type_t t) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(n ? V(n) : nullptr, noq(), t);
}
// No effect is given, so checking the result infers one unless the test sets i.effect first. The
// cast exposes the parts in i, which tests fill in after building for varargs, clauses and
// constraints.
Omb_Absyn_FnType *fn(list_t<tvar_t> tvs, type_t ret, list_t<Omb_Absyn_funarg_t> args, attributes_t atts = nullptr) {
  return Omb_Absyn_as<Omb_Absyn_FnType>(Omb_Absyn_function_type(tvs, nullptr, noq(), ret, args, false, nullptr, nullptr,
                                                                nullptr, atts, nullptr, nullptr, nullptr, nullptr));
}
// Both positions count parameters from 1. A first of 0 means that no arguments are checked against
// the format, while a desc of 0 names no parameter and is an error.
attribute_t format(format_type_t k, int desc, int first) { return Omb_Absyn_mk<Omb_Atts_Format_att>(k, desc, first); }

// An empty n makes an unnamed field, which the duplicate check has to skip.
aggrfield_t field(const char *n, type_t t) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, static_cast<exp_opt_t>(nullptr),
                                      static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr));
}
type_t anon_struct(list_t<aggrfield_t> fs) {
  return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, false, fs);
}

}  // namespace

// ---------------------------------------------------------------------------
// Variables, evars and the final kind check

TEST(Tctyp, EvarKindsNarrowToTheExpectedKind) {
  // has is the kind the evar starts with, expected the kind its place asks for, and want the kind
  // it must hold afterwards, which is the narrower of the two.
  struct Case {
    opt_t<kind_t> has;
    kind_t expected;
    kind_t want;
  };
  const Case cases[] = {
      {nullptr, Omb_Kinds_mk, Omb_Kinds_mk},        // no kind takes the expected one
      {Omb_Kinds_ako, Omb_Kinds_bk, Omb_Kinds_bk},  // A narrows to B
      {Omb_Kinds_bko, Omb_Kinds_ak, Omb_Kinds_bk},  // B stays B where A is expected
      {Omb_Kinds_mko, Omb_Kinds_bk, Omb_Kinds_bk},
      {nullptr, Omb_Kinds_boolk, Omb_Kinds_boolk},  // a boolean, not the box kind
      {nullptr, Omb_Kinds_ptrbk, Omb_Kinds_ptrbk},
  };
  for (const Case &c : cases) {
    // The check writes the narrowed kind into the evar, so each row needs a new one.
    type_t e = evar(c.has);
    TctypEnv out = check(env0(), c.expected, e);
    EXPECT_EQ(EV(e)->kind->v->kind, c.want->kind) << Omb_Kinds_kind2string(c.expected).curr;
    // Narrowing does not solve the evar, so it must still be listed as free. The assertion stops
    // the test before the next line reads the head of an empty list.
    ASSERT_EQ(Omb_List_length(out.free_evars), 1);
    EXPECT_EQ(out.free_evars->hd->f0, e);
  }
  EXPECT_EQ(diagnostics([] { check(env0(), Omb_Kinds_boolk, evar(nullptr), false); }), "");
  // B and E have no common narrower kind, so this is an error. The start and the end of the
  // message are matched separately, which leaves the evar's printed name between them open.
  EXPECT_EQ(diagnostics([] { check(env0(), Omb_Kinds_bk, evar(Omb_Kinds_eko)); }).find("F:1: type `E"), 0u);
  std::string got = diagnostics([] { check(env0(), Omb_Kinds_bk, evar(Omb_Kinds_eko)); });
  EXPECT_NE(got.find(" has kind E but as used here needs kind B\n"), std::string::npos) << got;

  // A named Cvar without a kind takes the expected one, as an evar does. An unnamed one is
  // reported below even though its kind already fits.
  type_t named = Omb_Absyn_cvar_type_name(nullptr, "c");
  check(env0(), Omb_Kinds_ptrbk, named);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Cvar>(named)->kind, Omb_Kinds_ptrbko);
  got = diagnostics([] { check(env0(), Omb_Kinds_ptrbk, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko)); });
  EXPECT_EQ(got.find("F:1: Unnamed Cvar "), 0u) << got;
}

// With generalize_free_evars set, an unsolved evar can end in three ways: solved to a default,
// left in free_evars, or replaced by a new type variable. Its kind, its place and the Tenv's own
// flag decide which.
TEST(Tctyp, EvarsOfAGeneralizedFunctionType) {
  Tenv *plain = Omb_Tcenv_tc_init();
  Tenv *again = Omb_Tcenv_tc_init();
  // This flag turns the defaults off. A region evar in a return type is solved to the heap under
  // plain, but under again it becomes a variable of kind E.
  again->generalize_evars = true;
  // Generalizing is on in each environment made here; the two parameters only say where the evar
  // stands. Environments made from the same te share it by pointer.
  auto mode = [](Tenv *te, bool ret, bool aqual_evars) {
    TctypEnv env = env0(te);
    env.generalize_free_evars = true;
    env.in_return_type = ret;
    env.aliasable_aqual_evars = aqual_evars;
    return env;
  };
  struct Case {
    const char *what;
    TctypEnv env;
    kind_t expected;
    type_t want;  // the solution, or null when the evar is generalized or stays free
  };
  // The third row is not in a return type: aliasable_aqual_evars alone is enough to give a
  // qualifier evar the aliasable default.
  const Case solved[] = {
      {"region of a return type", mode(plain, true, false), Omb_Kinds_ek, Omb_Absyn_heap_rgn_type},
      {"qualifier of a return type", mode(plain, true, false), Omb_Kinds_aqk, Omb_Absyn_al_qual_type},
      {"qualifier of an instantiation", mode(plain, false, true), Omb_Kinds_aqk, Omb_Absyn_al_qual_type},
  };
  for (const Case &c : solved) {
    type_t e = evar(nullptr);
    TctypEnv out = check(c.env, c.expected, e);
    // The default is one shared type object, so comparing pointers is enough. A solved evar leaves
    // nothing to collect, hence the two empty lists below.
    EXPECT_EQ(EV(e)->ref, c.want) << c.what;
    EXPECT_EQ(out.free_evars, nullptr) << c.what;
    EXPECT_EQ(out.free_vars, nullptr) << c.what;
  }
  // A boolean stays free; so does everything when not generalizing.
  for (kind_t k : {Omb_Kinds_boolk, Omb_Kinds_ptrbk}) {
    type_t e = evar(nullptr);
    // Passing false for put_in_effect is what makes f1 false in the entry checked below.
    TctypEnv out = check(mode(plain, true, false), k, e, false);
    EXPECT_EQ(EV(e)->ref, nullptr);
    ASSERT_EQ(Omb_List_length(out.free_evars), 1);
    EXPECT_FALSE(out.free_evars->hd->f1);
  }
  // Otherwise, and always in the second check of a Sarquel function, the
  // evar becomes a fresh type variable bounded by the expected kind.
  struct Gen {
    TctypEnv env;
    kind_t k;
  };
  for (Gen g : {Gen{mode(plain, false, false), Omb_Kinds_mk}, Gen{mode(again, true, false), Omb_Kinds_ek},
                Gen{mode(again, false, true), Omb_Kinds_aqk}}) {
    type_t e = evar(nullptr);
    TctypEnv out = check(g.env, g.k, e);
    // The cast requires that the evar was solved to a type variable and not to a default such as
    // the heap.
    auto *v = Omb_Absyn_as<Omb_Absyn_VarType>(EV(e)->ref);
    // The rest of the name is generated, so only its first character is compared.
    EXPECT_EQ(S(*v->tv->name).substr(0, 1), "#");
    EXPECT_EQ(kb_kind(v->tv), g.k);
    ASSERT_EQ(Omb_List_length(out.free_vars), 1);
    EXPECT_EQ(out.free_vars->hd->f0, v->tv);
    EXPECT_TRUE(out.free_vars->hd->f1);
    // The new variable goes into kind_env as well as free_vars, and at the head of both.
    EXPECT_EQ(out.kind_env->hd, v->tv);
  }
}

// The environment is passed from one check to the next, so the bound of one variable is seen going
// from none to M, then to B, and staying there when A is asked for. Kinds only narrow: B lies
// below M and M below A.
TEST(Tctyp, TypeVariableBoundsTighten) {
  tvar_t a = tvar("a", nullptr);
  TctypEnv env = check(env0(), Omb_Kinds_mk, vt(a));
  EXPECT_EQ(kb_kind(a), Omb_Kinds_mk);
  EXPECT_FALSE(exact(a));
  // A second object with the same name stands for another occurrence in the source. Its name is
  // found in the kind_env carried by env, so the check gives it a's identity and narrows a's own
  // bound instead of adding a second entry.
  tvar_t a2 = tvar("a", nullptr);
  env = check(env, Omb_Kinds_bk, vt(a2));
  EXPECT_EQ(kb_kind(a), Omb_Kinds_bk) << "met again where B is expected";
  env = check(env, Omb_Kinds_ak, vt(a));
  EXPECT_EQ(kb_kind(a), Omb_Kinds_bk) << "A does not loosen it";
  EXPECT_EQ(Omb_List_length(env.kind_env), 1);
  EXPECT_EQ(Omb_List_length(env.free_vars), 1);
  EXPECT_EQ(a2->identity, a->identity);

  EXPECT_EQ(diagnostics([] { check(env0(), Omb_Kinds_bk, vt(tvar("r", Omb_Kinds_ek))); }),
            errs({"type r has kind E but as used here needs kind B"}));
  // An exact M is accepted where A is expected because M lies below A. The case before it fails
  // because E does not lie below B.
  EXPECT_EQ(diagnostics([] { check(env0(), Omb_Kinds_ak, vt(tvar("m", Omb_Kinds_mk))); }), "");
}

// ---------------------------------------------------------------------------
// Aggregates, typedefs, pointers and arrays

TEST(Tctyp, DuplicateFieldsOfAnonymousAggregates) {
  EXPECT_EQ(diagnostics([] {
              tvar_t a = tvar("a", Omb_Kinds_bk);
              check(env0(), Omb_Kinds_mk, anon_struct(L({field("x", vt(a)), field("y", vt(a)), field("x", vt(a))})));
            }),
            errs({"duplicate field x"}));
  EXPECT_EQ(diagnostics([] {
              tvar_t a = tvar("a", Omb_Kinds_bk);
              check(env0(), Omb_Kinds_mk, anon_struct(L({field("", vt(a)), field("", vt(a))})));
            }),
            "")
      << "unnamed fields are never duplicates";
  // The first x is kept and each later one is reported, so three fields of that name give two
  // messages.
  EXPECT_EQ(diagnostics([] {
              tvar_t a = tvar("a", Omb_Kinds_bk);
              check(env0(), Omb_Kinds_mk, anon_struct(L({field("x", vt(a)), field("x", vt(a)), field("x", vt(a))})));
            }),
            errs({"duplicate field x", "duplicate field x"}));
  EXPECT_EQ(diagnostics([] { check(env0(), Omb_Kinds_mk, anon_struct(L({field("r", vt(tvar("r", Omb_Kinds_ek)))}))); }),
            errs({"type r has kind E but as used here needs kind M"}));
  // A field's type is checked where abstract aggregates are not allowed and at kind M.
  tvar_t t = tvar("t", nullptr);
  TctypEnv out = check(env0(), Omb_Kinds_mk, anon_struct(L({field("x", vt(t))})));
  EXPECT_EQ(kb_kind(t), Omb_Kinds_mk);
  EXPECT_TRUE(out.free_vars->hd->f1);
}

TEST(Tctyp, TypedefNames) {
  EXPECT_EQ(
      diagnostics([] { check(env0(), Omb_Kinds_ik, Omb_Absyn_typedef_type(global("T"), nullptr, nullptr, nullptr)); }),
      errs({"unbound typedef name T"}))
      << "reported once, and no kind error";
  Tenv *te = Omb_Tcenv_tc_init();
  auto *td = Omb_new<Omb_Absyn_Typedefdecl>();
  td->name = global("T");
  td->defn = Omb_Absyn_sint_type;
  // The typedef is put straight into the global table, without checking a declaration, and te is
  // kept for the later cases that look up T and P.
  Omb_Tcenv_table_set(te->genv->typedefs, td->name, td);
  type_t t = Omb_Absyn_typedef_type(global("T"), nullptr, nullptr, nullptr);
  EXPECT_EQ(diagnostics([&] { check(env0(te), Omb_Kinds_mk, t); }), "");
  // The assertions below read what this call leaves on t: the declaration that was found and the
  // expansion taken from its definition.
  check(env0(te), Omb_Kinds_mk, t);
  auto *tt = Omb_Absyn_as<Omb_Absyn_TypedefType>(t);
  EXPECT_EQ(tt->decl, td);
  ASSERT_NE(tt->expansion, nullptr);
  EXPECT_EQ(S(Omb_Absynpp_typ2string(tt->expansion)), "int");
  // A parameter without an argument gets a fresh evar; an argument too many is reported.
  tvar_t a = tvar("a", Omb_Kinds_bk);
  auto *pd = Omb_new<Omb_Absyn_Typedefdecl>();
  pd->name = global("P");
  pd->tvs = L({a});
  // P expands to its own parameter, so the expansion shows directly which argument was put in for
  // a.
  pd->defn = vt(a);
  Omb_Tcenv_table_set(te->genv->typedefs, pd->name, pd);
  type_t p = Omb_Absyn_typedef_type(global("P"), nullptr, nullptr, nullptr);
  check(env0(te), Omb_Kinds_mk, p);
  auto *pt = Omb_Absyn_as<Omb_Absyn_TypedefType>(p);
  ASSERT_EQ(Omb_List_length(pt->args), 1);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Evar>(Omb_Absyn_compress(pt->args->hd)));
  EXPECT_EQ(Omb_Absyn_compress(pt->expansion), Omb_Absyn_compress(pt->args->hd))
      << "the expansion uses the fresh argument";
  EXPECT_EQ(diagnostics([&] {
              check(env0(te), Omb_Kinds_mk,
                    Omb_Absyn_typedef_type(global("T"), L({Omb_Absyn_sint_type}), nullptr, nullptr));
            }),
            errs({"too many type arguments for T"}));
}

TEST(Tctyp, PointerRegionShorthands) {
  // The parts other than the region and the qualifier are new evars or null, so that a case varies
  // only these two.
  auto ptr = [](type_t rgn, type_t aqual) {
    return Omb_Absyn_pointer_type(vt(tvar("a", Omb_Kinds_bk)), noq(), rgn, evar(nullptr), evar(nullptr), evar(nullptr),
                                  nullptr, evar(nullptr), aqual);
  };
  struct Case {
    // rgn is one of the two region shorthands, and explicit_aqual says whether the pointer also
    // carries a qualifier of its own, which the shorthand then overrides with a warning.
    type_t rgn;
    bool explicit_aqual;
    type_t want_aqual;
    std::string warnings;
  };
  const Case cases[] = {
      {Omb_Absyn_unique_rgn_shorthand_type, false, Omb_Absyn_un_qual_type, ""},
      {Omb_Absyn_refcnt_rgn_shorthand_type, false, Omb_Absyn_rc_qual_type, ""},
      {Omb_Absyn_unique_rgn_shorthand_type, true, Omb_Absyn_un_qual_type,
       warns({"`U and `RC shorthands override explicit aqual"})},
      {Omb_Absyn_refcnt_rgn_shorthand_type, true, Omb_Absyn_rc_qual_type,
       warns({"`U and `RC shorthands override explicit aqual"})},
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      // This qualifier wraps an unsolved evar, so it counts as not written and is replaced
      // silently. The plain aliasable qualifier used in the other rows counts as written, and
      // replacing it gives the warning.
      type_t inferred = Omb_Absyn_aqual_var_type(evar(Omb_Kinds_aqko), Omb_Absyn_al_qual_type);
      type_t p = ptr(c.rgn, c.explicit_aqual ? Omb_Absyn_al_qual_type : inferred);
      std::string s = internal([&] { check(env0(), Omb_Kinds_bk, p); });
      auto *pt = Omb_Absyn_as<Omb_Absyn_PointerType>(p);
      // The shorthand is not a region that stays in the type: the region becomes the heap, and
      // being unique or reference counted moves into the qualifier.
      bool ok = pt->rgn == Omb_Absyn_heap_rgn_type && pt->aqual == c.want_aqual && s == "<no internal error>";
      // The verdict is printed into the captured stream so that it comes back together with the
      // warnings.
      Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(ok ? "resolved" : "wrong"));
    });
    std::size_t at = got.find("resolved\n");
    EXPECT_NE(at, std::string::npos) << got;
    // The 9 skips "resolved" and its newline. Warnings are queued and come out after the verdict,
    // so the remaining text must be exactly the expected warnings.
    EXPECT_EQ(got.substr(at + 9), c.warnings) << got;
  }
}

TEST(Tctyp, ArrayDefaultsBeforeItsSizeIsChecked) {
  struct Case {
    const char *what;
    type_t zt;
    std::string before_seam;
  };
  const Case cases[] = {
      {"no size", Omb_Absyn_false_type, warns({"array bound defaults to 1 here"})},
      {"zero-terminated, no size", evar(Omb_Kinds_boolko), ""},
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      type_t t = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), nullptr, c.zt, 0);
      auto *at = Omb_Absyn_as<Omb_Absyn_ArrayType>(t);
      at->elt_type = vt(tvar("e", Omb_Kinds_bk));
      // The zero-termination is known only through a solved evar here, so the check has to look
      // through it to see that the array is zero-terminated and give no warning about the bound.
      if (c.zt != Omb_Absyn_false_type) Omb_Unify_unify(c.zt, Omb_Absyn_true_type);
      std::string s = internal([&] { check(env0(), Omb_Kinds_mk, t); });
      // The number printed is 1 when the missing size was filled in with a constant expression,
      // which both cases expect.
      Omb_fprintf(Omb_stderr, Omb_lit("%s %d\n"), Omb_String_pa(s.c_str()),
                  Omb_Int_pa(at->num_elts != nullptr && Omb_Absyn_is<Omb_Absyn_Const_e>(at->num_elts->r)));
    });
    EXPECT_NE(got.find("<no internal error> 1\n"), std::string::npos) << c.what << ": " << got;
    // The 3 skips " 1" and its newline, leaving the queued warnings. Text printed during the check
    // itself comes before the marker and is not part of this comparison.
    std::string tail = got.substr(got.find(" 1\n") + 3);
    EXPECT_EQ(tail, c.before_seam) << c.what;
  }
  EXPECT_NE(diagnostics([] {
              type_t t = Omb_Absyn_array_type(vt(tvar("e", Omb_Kinds_bk)), noq(), nullptr, Omb_Absyn_true_type, 0);
              internal([&] { check(env0(), Omb_Kinds_mk, t); });
            }).find("F:1: cannot have a zero-terminated array of e elements\n"),
            std::string::npos);
}

TEST(Tctyp, DeclarationsInsideTypesAndPartsNotBuiltYet) {
  // Returns the outcome of the check together with the aggregate's scope afterwards, because the
  // check may write a new scope into the declaration it is given.
  auto typedecl = [](Tenv *te) {
    auto *ad = Omb_new<Omb_Absyn_Aggrdecl>();
    ad->name = global("s");
    ad->sc = Omb_Absyn_Public;
    type_decl_t d = Omb_new<Omb_Absyn_TypeDecl>(Omb_Absyn_mk<Omb_Absyn_Aggr_td>(ad), 0);
    type_t t = Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(d, static_cast<opt_t<type_t>>(nullptr));
    std::string s = internal([&] { check(env0(te), Omb_Kinds_mk, t); });
    return std::make_pair(s, ad->sc);
  };
  auto plain = typedecl(Omb_Tcenv_tc_init());
  EXPECT_EQ(plain.first, "<no internal error>") << "a declaration inside a type is checked and entered";
  EXPECT_EQ(plain.second, Omb_Absyn_Public);
  auto in_c = typedecl(Omb_Tcenv_enter_extern_c_include(Omb_Tcenv_tc_init()));
  EXPECT_EQ(in_c.second, Omb_Absyn_ExternC) << "inside an extern \"C include\" block the aggregate becomes C";
  // An enum becomes C there too; a datatype keeps its scope.
  Tenv *c_block = Omb_Tcenv_enter_extern_c_include(Omb_Tcenv_tc_init());
  auto *ed =
      Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, global("e"), static_cast<opt_t<list_t<enumfield_t>>>(nullptr));
  type_t et = Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(Omb_new<Omb_Absyn_TypeDecl>(Omb_Absyn_mk<Omb_Absyn_Enum_td>(ed), 0),
                                                   static_cast<opt_t<type_t>>(nullptr));
  EXPECT_EQ(internal([&] { check(env0(c_block), Omb_Kinds_mk, et); }), "<no internal error>");
  // The lookup goes through the same c_block the check used, and must find this very declaration,
  // not a copy.
  EXPECT_EQ(Omb_Tcenv_lookup_enumdecl(c_block, 0, global("e"))->v, ed);
  EXPECT_EQ(ed->sc, Omb_Absyn_ExternC);
  // The built-in exception datatype is used here, and its scope is saved first because the
  // comparison is with whatever it was before the check.
  datatypedecl_t tud = Omb_Absyn_exn_tud();
  scope_t before = tud->sc;
  type_t dt = Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(
      Omb_new<Omb_Absyn_TypeDecl>(Omb_Absyn_mk<Omb_Absyn_Datatype_td>(tud), 0), static_cast<opt_t<type_t>>(nullptr));
  std::string got = diagnostics([&] {
    Omb_fprintf(Omb_stderr, Omb_lit("%s\n"),
                Omb_String_pa(internal([&] { check(env0(c_block), Omb_Kinds_mk, dt); }).c_str()));
    Omb_fprintf(Omb_stderr, Omb_lit("same scope %d\n"), Omb_Int_pa(tud->sc == before));
  });
  EXPECT_NE(got.find("<no internal error>\nsame scope 1\n"), std::string::npos) << got;
  EXPECT_EQ(tud->sc, before);

  // The expressions inside types are checked.
  exp_t v = Omb_Absyn_uint_exp(1, 0), k = Omb_Absyn_uint_exp(1, 0);
  EXPECT_EQ(internal([&] { check(env0(), Omb_Kinds_ik, Omb_Absyn_valueof_type(v)); }), "<no internal error>");
  EXPECT_EQ(internal([&] { check(env0(), Omb_Kinds_ak, Omb_Absyn_typeof_type(k)); }), "<no internal error>");
  EXPECT_EQ(v->topt, Omb_Absyn_uint_type);
  EXPECT_EQ(k->topt, Omb_Absyn_uint_type);
  Omb_Absyn_FnType *f = fn(nullptr, evar(nullptr), nullptr);
  f->i.requires_clause = Omb_Absyn_uint_exp(1, 0);
  EXPECT_EQ(internal([&] { check(env0(), Omb_Kinds_ak, f); }), "<no internal error>");
  EXPECT_NE(f->i.requires_assn, nullptr) << "the clause, once typed, is compiled by the clause compiler";
}

// ---------------------------------------------------------------------------
// Function types

TEST(Tctyp, FunctionTypeAttributes) {
  tvar_t t = tvar("T", Omb_Kinds_bk);
  auto run = [&](attributes_t atts) {
    return diagnostics([&] { check(env0(), Omb_Kinds_ak, fn(nullptr, vt(t), L({arg("x", vt(t))}), atts)); });
  };
  attribute_t std_ = &Omb_Atts_Stdcall_att_val, cdecl = &Omb_Atts_Cdecl_att_val;
  // The convention changes twice along this list, yet the error is reported once.
  EXPECT_EQ(run(L({std_, cdecl, std_})), errs({"function can't have multiple calling conventions"}));
  EXPECT_EQ(run(L({std_, std_})), "") << "one convention twice";
  EXPECT_EQ(run(L({static_cast<attribute_t>(&Omb_Atts_Packed_att_val)})), errs({"bad function type attribute packed"}));
  EXPECT_EQ(run(L({static_cast<attribute_t>(&Omb_Atts_Noreturn_att_val)})), "");
  // The positions of the last format attribute are the ones checked.
  EXPECT_EQ(run(L({format(Omb_Atts_Printf_ft, 0, 0), format(Omb_Atts_Printf_ft, 1, 0)})),
            errs({"function can't have multiple format attributes", "format descriptor is not a string type"}));
  // In the case above, the last attribute names parameter 1, which exists but has type T, not a
  // string. Here the order is reversed, so the last position is 0 and names no parameter.
  EXPECT_EQ(run(L({format(Omb_Atts_Printf_ft, 1, 0), format(Omb_Atts_Printf_ft, 0, 0)})),
            errs({"function can't have multiple format attributes", "bad format descriptor"}));
}

TEST(Tctyp, BadFormatDescriptors) {
  struct Case {
    int desc, first;
    bool c_varargs;
  };
  // Two parameters: the descriptor must name one, and the first checked
  // argument is the one after them with varargs, 0 without.
  const Case bad[] = {{0, 0, false}, {3, 0, false}, {1, -1, false}, {1, 3, false}, {1, 2, true}, {1, 0, true}};
  // With two parameters, descriptors 0 and 3 fall outside 1 to 2. Without varargs, -1 and 3 are
  // refused as first argument; with them it must be 2 + 1 = 3, so 2 and 0 are refused.
  for (const Case &c : bad) {
    std::string got = diagnostics([&] {
      tvar_t t = tvar("T", Omb_Kinds_bk);
      Omb_Absyn_FnType *f =
          fn(nullptr, vt(t), L({arg("x", vt(t)), arg("y", vt(t))}), L({format(Omb_Atts_Printf_ft, c.desc, c.first)}));
      f->i.c_varargs = c.c_varargs;
      check(env0(), Omb_Kinds_ak, f);
    });
    EXPECT_EQ(got, errs({"bad format descriptor"})) << c.desc << " " << c.first << " " << c.c_varargs;
  }
  // Both positions are right here: 2 names y, and 3 is the first argument after the parameters.
  // The check therefore goes on to y's type T, which is not a string.
  std::string got = diagnostics([] {
    tvar_t t = tvar("T", Omb_Kinds_bk);
    Omb_Absyn_FnType *f =
        fn(nullptr, vt(t), L({arg("x", vt(t)), arg("y", vt(t))}), L({format(Omb_Atts_Printf_ft, 2, 3)}));
    f->i.c_varargs = true;
    check(env0(), Omb_Kinds_ak, f);
  });
  EXPECT_EQ(got, errs({"format descriptor is not a string type"})) << "C varargs: no vararg type to match";
  got = diagnostics([] {
    tvar_t t = tvar("T", Omb_Kinds_bk);
    // With one parameter the first checked argument is 1 + 1 = 2, so the positions pass. What
    // remains are two type errors, one for x and one for the vararg type T.
    Omb_Absyn_FnType *f = fn(nullptr, vt(t), L({arg("x", vt(t))}), L({format(Omb_Atts_Scanf_ft, 1, 2)}));
    f->i.vararg_info = Omb_new<Omb_Absyn_VarargInfo>(V("rest"), noq(), vt(t), false);
    check(env0(), Omb_Kinds_ak, f);
  });
  EXPECT_EQ(got, errs({"format descriptor is not a string type", "format attribute and vararg types don't match"}));
}

TEST(Tctyp, FunctionTypeVariables) {
  // The four parameters start from different bounds: none at all, at most E, at most M, and
  // exactly E. The function check has to settle each on an exact kind.
  tvar_t a = tvar("a", nullptr, 42), b = less_tvar("b", Omb_Kinds_ek), m = less_tvar("m", Omb_Kinds_mk);
  tvar_t r = tvar("r", Omb_Kinds_ek);
  Omb_Absyn_FnType *f = fn(L({a, b, m, r}), vt(r), nullptr);
  // The return type names m through a separate object without a kind, so the check must find the
  // bound parameter by name.
  f->i.ret_type = vt(tvar("m", nullptr));
  TctypEnv env = env0();
  std::string got = diagnostics([&] {
    TctypEnv out = check(env, Omb_Kinds_ak, f);
    Omb_fprintf(Omb_stderr, Omb_lit("%d %d\n"), Omb_Int_pa(Omb_List_length(out.kind_env)),
                Omb_Int_pa(Omb_List_length(out.free_vars)));
  });
  EXPECT_EQ(got, "0 0\n" + warns({"type variable a unconstrained, assuming boxed"}))
      << "bound variables do not reach the caller";
  // The check is run again from the same starting env, and the assertions below read the
  // parameters as this call leaves them.
  check(env, Omb_Kinds_ak, f);
  EXPECT_EQ(a->identity, 42) << "an identity given before is kept";
  EXPECT_EQ(kb_kind(a), Omb_Kinds_bk);
  EXPECT_EQ(kb_kind(b), Omb_Kinds_ek);
  EXPECT_EQ(kb_kind(m), Omb_Kinds_bk) << "M-bounded and used at M: boxed in the end";
  for (tvar_t tv : {a, b, m, r}) EXPECT_TRUE(exact(tv)) << S(*tv->name);

  // An exact M cannot be lowered to boxed as the bound "at most M" was above, so abstracting over
  // it is an error, reported with two messages.
  EXPECT_EQ(diagnostics([] {
              tvar_t mem = tvar("m", Omb_Kinds_mk);
              check(env0(), Omb_Kinds_ak, fn(L({mem}), vt(tvar("T", Omb_Kinds_bk)), nullptr));
            }),
            errs({"function abstracts Mem type variable m", "functions can't abstract M types"}));
  EXPECT_EQ(diagnostics([] {
              tvar_t x = tvar("x", Omb_Kinds_bk), y = tvar("x", Omb_Kinds_bk);
              check(env0(), Omb_Kinds_ak, fn(L({x, y}), vt(tvar("x", nullptr)), nullptr));
            }),
            errs({"duplicate type variable: x"}));
}

// A function type is checked again after its body in Sarquel mode, and a
// repeated declaration reaches the check twice: its type parameters keep
// the identity their occurrences were given the first time.
TEST(Tctyp, FunctionTypeCheckedTwice) {
  tvar_t a = tvar("a", Omb_Kinds_bk);
  // Each occurrence is its own object and shares only the name with the parameter, so identities
  // match only if the check copies them over.
  tvar_t use1 = tvar("a", nullptr), use2 = tvar("a", nullptr);
  Omb_Absyn_FnType *f = fn(L({a}), vt(use1), L({arg("x", vt(use2))}));
  check(env0(), Omb_Kinds_ak, f);
  // The first check gave a this identity. A new one on the second check would no longer match the
  // occurrences that already hold the old one.
  int id = a->identity;
  EXPECT_EQ(use1->identity, id);
  f->i.effect = nullptr;  // the inferred effect is a join, whose check is not built yet
  EXPECT_EQ(internal([&] { check(env0(), Omb_Kinds_ak, f); }), "<no internal error>");
  EXPECT_EQ(a->identity, id);
  EXPECT_EQ(use2->identity, id);
}

TEST(Tctyp, InferredAndWrittenEffects) {
  tvar_t t = tvar("T", nullptr), r = tvar("r", Omb_Kinds_ek), u = tvar("U", nullptr);
  tvar_t q = tvar("q", Omb_Kinds_aqk), qb = tvar("qb", Omb_Kinds_aqk);
  // The effect is inferred from these parts in order: the return type U, the argument T, then the
  // region r from the constraint, and last the heap. T and U may stand for types that hold
  // regions, so they appear as regions(...).
  Omb_Absyn_FnType *f = fn(nullptr, vt(u), L({arg("x", vt(t))}));
  f->i.effconstr = L({static_cast<effconstr_t>(Omb_Absyn_mk<Omb_Absyn_Single_ec>(vt(r)))});
  f->i.qual_bnd = L({Omb_new<Omb_Core_pair<type_t, type_t>>(vt(q), vt(qb))});
  TctypEnv out = check(env0(), Omb_Kinds_ak, f);
  ASSERT_NE(f->i.effect, nullptr);
  // Qualifier variables are met outside the effect and add nothing to it.
  EXPECT_EQ(S(Omb_Absynpp_typ2string(f->i.effect)), "regions(U)+regions(T)+r+`H");
  // The free variables go back to the caller, with the flags they were met with.
  EXPECT_EQ(Omb_List_length(out.free_vars), 5);
  EXPECT_EQ(Omb_List_length(out.kind_env), 5);
  for (auto *p = out.free_vars; p; p = p->tl)
    EXPECT_EQ(p->hd->f1, p->hd->f0 != q && p->hd->f0 != qb) << S(*p->hd->f0->name);

  Omb_Absyn_FnType *g = fn(nullptr, vt(tvar("T", Omb_Kinds_bk)), nullptr);
  // With an effect already set, nothing is inferred from the types; the written one is kept and
  // the heap is added to it.
  g->i.effect = vt(r);
  check(env0(), Omb_Kinds_ak, g);
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, Omb_Absyn_heap_rgn_type, g->i.effect))
      << "the heap joins a written effect";
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(false, vt(r), g->i.effect));

  // An unsolved evar of the return type is generalized and joins the effect.
  Omb_Absyn_FnType *h = fn(nullptr, evar(nullptr), nullptr);
  TctypEnv gen = env0();
  gen.generalize_free_evars = true;
  TctypEnv hout = check(gen, Omb_Kinds_ak, h);
  // The return type is still the evar object, so it has to be compressed to reach the variable it
  // was solved to. The generated name is then read from that variable to build the expected
  // effect.
  auto *v = Omb_Absyn_as<Omb_Absyn_VarType>(Omb_Absyn_compress(h->i.ret_type));
  EXPECT_EQ(kb_kind(v->tv), Omb_Kinds_mk);
  EXPECT_EQ(hout.free_vars->hd->f0, v->tv);
  EXPECT_EQ(S(Omb_Absynpp_typ2string(h->i.effect)), "regions(" + S(*v->tv->name) + ")+`H");
}

TEST(Tctyp, VarargParts) {
  tvar_t t = tvar("T", Omb_Kinds_bk);
  // Builds a new function type for each call, since the check fills in parts such as the effect.
  auto vararg_fn = [&](bool inject, bool c_varargs) {
    Omb_Absyn_FnType *f = fn(nullptr, vt(t), nullptr);
    f->i.vararg_info = Omb_new<Omb_Absyn_VarargInfo>(V("rest"), noq(), vt(t), inject);
    f->i.c_varargs = c_varargs;
    return f;
  };
  // Injection needs a vararg type that points to a datatype, and T is a plain variable. The same
  // function without injection passes below.
  EXPECT_EQ(diagnostics([&] { check(env0(), Omb_Kinds_ak, vararg_fn(true, false)); }),
            errs({"expecting a datatype pointer type"}));
  EXPECT_EQ(diagnostics([&] { check(env0(), Omb_Kinds_ak, vararg_fn(false, false)); }), "");
  // Having both kinds of varargs at once is an internal error, not a message to the user.
  EXPECT_EQ(internal([&] { check(env0(), Omb_Kinds_ak, vararg_fn(false, true)); }), "both c_vararg and omb_vararg");
  std::string got = diagnostics([&] {
    Omb_Absyn_FnType *f = vararg_fn(false, false);
    f->i.checks_clause = Omb_Absyn_uint_exp(1, 0);
    internal([&] { check(env0(), Omb_Kinds_ak, f); });
  });
  EXPECT_EQ(got.find("F:1: we do not yet support @checks on vararg functions\n"), 0u) << got;
}
