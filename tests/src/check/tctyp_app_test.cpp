// Type applications: names of aggregates, datatypes and enums resolved to their declarations, argument counts, instantiations, anonymous enum tags, alias-qualifier variables and clauses.
#include <gtest/gtest.h>

#include <functional>

#include "absynpp.h"
#include "check_support.h"
#include "evexp.h"
#include "tctyp.h"
#include "tcutil.h"

using namespace check_test;

namespace {

// A default argument is evaluated anew at every call, so env0() runs Omb_Tcenv_tc_init itself,
// while a test that has entered declarations must pass the Tenv it entered them in. The
// declaration tests rely on this split: what stands in one environment's tables is looked up
// through that same environment.
TctypEnv env0(Tenv *te = Omb_Tcenv_tc_init()) {
  return TctypEnv{0, te, nullptr, false, false, false, false, false, nullptr, nullptr, nullptr};
}

// The outcome comes back in two ways: resolution and instantiation are written into the node t
// points to, so tests inspect t after the call, while free variables and qualifier variables are
// read from the returned environment.
TctypEnv check(TctypEnv env, kind_t k, type_t t, bool allow_abs_aggr = true) {
  return Omb_Tctyp_i_check_type(env, k, t, true, allow_abs_aggr);
}

// Enters the declaration straight into the global table under its name, without running the
// declaration checker. A null impl makes the aggregate abstract.
aggrdecl_t declare_aggr(Tenv *te, aggr_kind_t k, const char *name, aggrdecl_impl_t impl = nullptr) {
  auto *ad = Omb_new<Omb_Absyn_Aggrdecl>(k, Omb_Absyn_Public, global(name), static_cast<list_t<tvar_t>>(nullptr), impl,
                                         static_cast<attributes_t>(nullptr), false);
  // The table holds an option cell around the declaration, not the declaration itself. A resolved
  // type points to that very cell, which is what AggregatesResolveToTheirDeclarations compares.
  Omb_Tcenv_table_set(te->genv->aggrdecls, ad->name, Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad));
  return ad;
}
// Sets the tagged flag and nothing else, which is enough for tests that ask whether an
// implementation exists and whether it is tagged.
aggrdecl_impl_t impl(bool tagged) {
  auto *i = Omb_new<Omb_Absyn_AggrdeclImpl>();
  i->tagged = tagged;
  return i;
}
// Builds a use of the name that is still unresolved. A null tagged means the use says nothing
// about @tagged, and yes() means it was written with it.
type_t aggr(aggr_kind_t k, const char *name, opt_t<bool> tagged = nullptr, types_t args = nullptr) {
  return Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(k, global(name), tagged), args);
}
opt_t<bool> yes() { return Omb_new<Omb_Core_Opt<bool>>(true); }

// The field list is wrapped in an option even when it is null, so passing nullptr declares a
// datatype with an empty list of fields, not one whose fields are absent.
datatypedecl_t declare_datatype(Tenv *te, const char *name, list_t<tvar_t> tvs, list_t<datatypefield_t> fields,
                                bool extensible = false) {
  auto *tud = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, global(name), tvs,
                                              Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(fields), extensible);
  Omb_Tcenv_table_set(te->genv->datatypedecls, tud->name, Omb_new<Omb_Core_Opt<datatypedecl_t>>(tud));
  return tud;
}
datatypefield_t dfield(const char *name) {
  return Omb_new<Omb_Absyn_Datatypefield>(global(name), static_cast<list_t<Omb_Absyn_tqtype_t>>(nullptr), 0,
                                          Omb_Absyn_Public);
}
// Here extensible belongs to the use, not the declaration; the checker compares the two.
type_t datatype(const char *name, types_t args, bool extensible = false) {
  return Omb_Absyn_datatype_type(Omb_Absyn_UnknownDatatype(global(name), extensible), args);
}
// Reads the list the node holds at the moment of the call. Checking may store a longer list, so
// fetch the arguments after the check, not before.
types_t app_args(type_t t) { return Omb_Absyn_as<Omb_Absyn_AppType>(t)->args; }
tycon_t app_con(type_t t) { return Omb_Absyn_as<Omb_Absyn_AppType>(t)->con; }

// A null tag stands for an enumerator written without a value, which the checker has to number.
enumfield_t efield(const char *name, exp_opt_t tag) { return Omb_new<Omb_Absyn_Enumfield>(global(name), tag, 0); }

}  // namespace

// ---------------------------------------------------------------------------
// Structs and unions

TEST(TctypApp, AggregatesResolveToTheirDeclarations) {
  // The declared fields describe what goes into the table and the written ones the use that is
  // checked. When has_impl is false no implementation is built and impl_tagged has no effect. The
  // field want holds the diagnostics alone, since the loop appends the resolution line.
  struct Case {
    const char *what;
    aggr_kind_t declared;
    bool has_impl, impl_tagged;
    aggr_kind_t written;
    bool written_tagged;
    std::string want;
  };
  const Case cases[] = {
      {"struct as struct", Omb_Absyn_StructA, true, false, Omb_Absyn_StructA, false, ""},
      {"struct as union", Omb_Absyn_StructA, true, false, Omb_Absyn_UnionA, false,
       errs({"expecting struct Sinstead of union S"})},
      {"union as struct", Omb_Absyn_UnionA, true, false, Omb_Absyn_StructA, false,
       errs({"expecting union Sinstead of struct S"})},
      {"@tagged use of an untagged union", Omb_Absyn_UnionA, true, false, Omb_Absyn_UnionA, true,
       errs({"@tagged qualfiers don't agree on union S"})},
      {"@tagged use of an abstract union", Omb_Absyn_UnionA, false, false, Omb_Absyn_UnionA, true,
       errs({"@tagged qualfiers don't agree on union S"})},
      {"@tagged use of a tagged union", Omb_Absyn_UnionA, true, true, Omb_Absyn_UnionA, true, ""},
  };
  for (const Case &c : cases) {
    // Every case declares the same name S with its own kind and implementation, so each needs an
    // environment of its own.
    Tenv *te = Omb_Tcenv_tc_init();
    declare_aggr(te, c.declared, "S", c.has_impl ? impl(c.impl_tagged) : nullptr);
    type_t t = aggr(c.written, "S", c.written_tagged ? yes() : nullptr);
    std::string got = diagnostics([&] {
      check(env0(te), Omb_Kinds_ak, t);
      // Resolved to the declaration's own cell, errors or not.
      auto *ac = Omb_Absyn_as<Omb_Absyn_AggrCon>(app_con(t));
      // The tag is tested first because KnownAggr is meaningful only once the constructor is
      // resolved. The comparison is by pointer: an equal copy of the declaration would not pass.
      bool known = ac->info.tag == Omb_Absyn_KnownAggr_tag &&
                   ac->info.KnownAggr == Omb_Tcenv_table_lookup(te->genv->aggrdecls, global("S"));
      // Printed inside the captured block, after the check, so one string shows both the errors
      // and the resolution. For "struct as union" that is the mismatch message followed by
      // "known".
      Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(known ? "known" : "unresolved"));
    });
    EXPECT_EQ(got, c.want + "known\n") << c.what;
  }
}

// An abstract struct used at Omb_Kinds_mk is accepted when allow_abs_aggr is true, but its
// declaration is marked through expected_mem_kind. The mark is a side effect on the shared
// declaration, so it is read from ad and not from the type.
TEST(TctypApp, AbstractAggregatesUsedWhereTheirSizeIsNeeded) {
  struct Case {
    kind_t k;
    bool allow_abs_aggr;
    bool want_marked;
  };
  // The first row has both conditions for the mark; each of the others takes one away, the kind in
  // the second and the permission in the third.
  const Case cases[] = {
      {Omb_Kinds_mk, true, true},
      {Omb_Kinds_ak, true, false},
      {Omb_Kinds_mk, false, false},
  };
  for (const Case &c : cases) {
    Tenv *te = Omb_Tcenv_tc_init();
    aggrdecl_t ad = declare_aggr(te, Omb_Absyn_StructA, "S");
    std::string got = diagnostics([&] {
      check(env0(te), c.k, aggr(Omb_Absyn_StructA, "S"), c.allow_abs_aggr);
      Omb_fprintf(Omb_stderr, Omb_lit("marked %d\n"), Omb_Int_pa(ad->expected_mem_kind));
    });
    // Diagnostics may precede the flag, and their wording is not under test here. Searching from
    // the end cuts them off, leaving "marked 0" or "marked 1" with its newline; the whole text is
    // still shown if the comparison fails.
    std::string tail = got.substr(got.rfind("marked"));
    EXPECT_EQ(tail, c.want_marked ? "marked 1\n" : "marked 0\n")
        << Omb_Kinds_kind2string(c.k).curr << " " << c.allow_abs_aggr << ": " << got;
  }
  Tenv *te = Omb_Tcenv_tc_init();
  aggrdecl_t full = declare_aggr(te, Omb_Absyn_StructA, "S", impl(false));
  check(env0(te), Omb_Kinds_mk, aggr(Omb_Absyn_StructA, "S"));
  EXPECT_FALSE(full->expected_mem_kind) << "an aggregate with an implementation has a size";
}

TEST(TctypApp, NamesUsedBeforeTheirDeclarationAreDeclaredOnTheSpot) {
  // Each becomes an abstract external declaration, which a later full one completes.
  Tenv *te = Omb_Tcenv_tc_init();
  // S is in no table yet, so the check itself has to enter it. The lookup that follows uses the
  // same te and would find nothing otherwise.
  check(env0(te), Omb_Kinds_ak, aggr(Omb_Absyn_StructA, "S"));
  aggrdecl_t s = Omb_Tcenv_lookup_aggrdecl(te, 0, global("S"))->v;
  EXPECT_EQ(s->sc, Omb_Absyn_Extern);
  EXPECT_EQ(s->impl, nullptr);
  check(env0(te), Omb_Kinds_ak, datatype("D", nullptr));
  datatypedecl_t d = Omb_Tcenv_lookup_datatypedecl(te, 0, global("D"))->v;
  EXPECT_EQ(d->sc, Omb_Absyn_Extern);
  EXPECT_EQ(d->fields, nullptr);
  check(env0(te), Omb_Kinds_ak, Omb_Absyn_enum_type(global("E"), nullptr));
  enumdecl_t e = Omb_Tcenv_lookup_enumdecl(te, 0, global("E"))->v;
  EXPECT_EQ(e->sc, Omb_Absyn_Extern);
  EXPECT_EQ(e->fields, nullptr);
  // A datatype field of an undeclared datatype lets the lookup's failure pass on.
  type_t f = Omb_Absyn_datatype_field_type(Omb_Absyn_UnknownDatatypefield(global("D"), global("F"), false), nullptr);
  // D was entered in te above, but env0() without an argument starts from a different environment
  // where D is unknown. Unlike a plain use of a datatype, a use of its field does not declare the
  // datatype on the spot.
  EXPECT_THROW(check(env0(), Omb_Kinds_ak, f), Omb_Dict_Absent);
}

// ---------------------------------------------------------------------------
// Datatypes, their fields and instantiation

TEST(TctypApp, DatatypeArgumentsAreCountedAgainstItsParameters) {
  Tenv *te = Omb_Tcenv_tc_init();
  // The two parameters have different kinds, so the tests below can tell whether an argument was
  // matched with the parameter at its own position.
  tvar_t a = tvar("a", Omb_Kinds_bk, 1), b = tvar("b", Omb_Kinds_ek, 2);
  declare_datatype(te, "D", L({a, b}), nullptr);

  type_t fewer = datatype("D", L({Omb_Absyn_sint_type}));
  EXPECT_EQ(diagnostics([&] { check(env0(te), Omb_Kinds_ak, fewer); }), "");
  // Checks the same node a second time, now that the first check has resolved it. The length of
  // two below therefore also shows that a repeated check adds no further evars.
  check(env0(te), Omb_Kinds_ak, fewer);
  types_t args = app_args(fewer);
  ASSERT_EQ(Omb_List_length(args), 2) << "one fresh evar for the missing argument";
  // The written argument keeps its place at the front and the evar is added behind it.
  EXPECT_EQ(args->hd, Omb_Absyn_sint_type);
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(args->tl->hd);
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->kind->v, Omb_Kinds_ek) << "the evar takes the parameter's kind";
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_DatatypeCon>(app_con(fewer))->info.tag, Omb_Absyn_KnownDatatype_tag);

  // The first two arguments fit the kinds of a and b, so the surplus third is the sole cause of an
  // error.
  type_t more = datatype("D", L({Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_sint_type}));
  EXPECT_EQ(diagnostics([&] { check(env0(te), Omb_Kinds_ak, more); }), errs({"too many type arguments for D"}));
  EXPECT_EQ(Omb_List_length(app_args(more)), 3) << "the extra argument stays";

  EXPECT_EQ(diagnostics([&] { check(env0(te), Omb_Kinds_ak, datatype("D", nullptr, true)); }),
            errs({"datatype D was not declared @extensible"}));
  // Both arguments are the heap region, of kind E. The second suits b, so the one error comes from
  // the first, where a needs kind B.
  EXPECT_EQ(diagnostics([&] {
              check(env0(te), Omb_Kinds_ak, datatype("D", L({Omb_Absyn_heap_rgn_type, Omb_Absyn_heap_rgn_type})));
            }),
            errs({"type `H has kind E but as used here needs kind B"}))
      << "each argument is checked at its parameter's kind";
}

TEST(TctypApp, DatatypeFieldsResolveToTheirField) {
  Tenv *te = Omb_Tcenv_tc_init();
  datatypefield_t f = dfield("F"), g = dfield("G");
  datatypedecl_t tud = declare_datatype(te, "D", L({tvar("a", Omb_Kinds_bk, 3)}), L({f, g}));
  // Asks for the second of the two fields, so a search that stopped at the first would be noticed.
  // No arguments are written although D has one parameter, which leaves the instantiation to
  // supply it.
  type_t t = Omb_Absyn_datatype_field_type(Omb_Absyn_UnknownDatatypefield(global("D"), global("G"), false), nullptr);
  check(env0(te), Omb_Kinds_ak, t);
  auto *fc = Omb_Absyn_as<Omb_Absyn_DatatypeFieldCon>(app_con(t));
  ASSERT_EQ(fc->info.tag, Omb_Absyn_KnownDatatypefield_tag);
  EXPECT_EQ(fc->info.KnownDatatypefield.tud, tud);
  EXPECT_EQ(fc->info.KnownDatatypefield.tuf, g);
  EXPECT_EQ(Omb_List_length(app_args(t)), 1) << "instantiated with the datatype's parameters";
  EXPECT_EQ(
      internal([&] {
        check(env0(te), Omb_Kinds_ak,
              Omb_Absyn_datatype_field_type(Omb_Absyn_UnknownDatatypefield(global("D"), global("H"), false), nullptr));
      }),
      "Tcutil found a bad datatypefield");
  datatypedecl_t bare = declare_datatype(te, "B", nullptr, nullptr);
  // Clears the option that declare_datatype put around the empty list, giving the state of a
  // datatype that is declared but not defined. The field search has to cope with that null before
  // it can walk a list.
  bare->fields = nullptr;
  EXPECT_EQ(
      internal([&] {
        check(env0(te), Omb_Kinds_ak,
              Omb_Absyn_datatype_field_type(Omb_Absyn_UnknownDatatypefield(global("B"), global("F"), false), nullptr));
      }),
      "Tcutil found a bad datatypefield")
      << "a datatype declared without fields has none to find";
}

TEST(TctypApp, InstantiationByParameterKind) {
  Tenv *te = Omb_Tcenv_tc_init();
  // The kinds steer the instantiation: q is known to be a qualifier, while u has no kind yet. The
  // variables v and w given for them start without a kind as well, so whatever kind they have
  // afterwards came from the check.
  tvar_t q = tvar("q", Omb_Kinds_aqk, 4), u = tvar("u", nullptr, 5);
  declare_datatype(te, "D", L({q, u}), nullptr);
  tvar_t v = tvar("v", nullptr), w = tvar("w", nullptr);
  type_t t = datatype("D", L({vt(v), vt(w)}));
  TctypEnv gen = env0(te);
  gen.generalize_free_evars = true;
  TctypEnv out = check(gen, Omb_Kinds_ak, t);
  // The flag starts out false in env0, so a value of true here would mean that a setting made for
  // the arguments had leaked into the environment handed back to the caller.
  EXPECT_FALSE(out.aliasable_aqual_evars) << "restored after the instantiation";
  types_t args = app_args(t);
  // A variable given for a qualifier parameter becomes a qualifier variable bounded by aliasable.
  auto *qa = Omb_Absyn_app_con<Omb_Absyn_AqualVarCon>(args->hd);
  // The argument list no longer holds the bare variable v: its place is taken by an application
  // with two arguments, the variable and its bound, which the next checks read in that order.
  ASSERT_NE(qa, nullptr);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(app_args(args->hd)->hd)->tv, v);
  EXPECT_EQ(app_args(args->hd)->tl->hd, Omb_Absyn_al_qual_type);
  // v was created without a kind, so it has taken this one from the parameter q.
  EXPECT_EQ(Omb_Kinds_tvar_kind_opt(v), Omb_Kinds_aqk);
  ASSERT_NE(out.free_qualvars, nullptr);
  // Compares pointers: the recorded entry is the same node that now stands in the argument list,
  // so a later change to one is seen through the other.
  EXPECT_EQ(out.free_qualvars->hd->f0, args->hd);
  // A variable given for a parameter of unknown kind is recorded but not kinded.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Unknown_kb>(Omb_Kinds_compress_kb(w->kind)));
  bool found = false;
  // Walks the whole list because v may be recorded too and the order of the entries is not part of
  // the test.
  for (auto *p = out.free_vars; p; p = p->tl) found = found || (p->hd->f0 == w && p->hd->f1);
  EXPECT_TRUE(found) << "w is free, in the effect";
}

// ---------------------------------------------------------------------------
// Enums

TEST(TctypApp, AnonymousEnumFieldsTakeTheirTags) {
  // Only B has a written tag. A comes first and gets 0, B keeps 5, and C continues from its
  // predecessor with 5 + 1 = 6.
  enumfield_t a = efield("A", nullptr), b = efield("B", Omb_Absyn_uint_exp(5, 0)), c = efield("C", nullptr);
  type_t t = Omb_Absyn_anon_enum_type(L({a, b, c}));
  EXPECT_EQ(diagnostics([&] { check(env0(), Omb_Kinds_mk, t); }), "");
  // A second check of the same fields, whose tags may already be filled in. The values read below
  // are those that stand after both, so numbering must give the same result when repeated.
  check(env0(), Omb_Kinds_mk, t);
  for (auto [f, want] : {std::pair{a, 0u}, std::pair{b, 5u}, std::pair{c, 6u}}) {
    ASSERT_NE(f->tag, nullptr);
    uint_eval_t v = Omb_Evexp_eval_const_uint_exp(f->tag);
    EXPECT_TRUE(v.known);
    EXPECT_EQ(v.value, want) << S(*f->name->name);
  }
  EXPECT_EQ(diagnostics([] {
              check(env0(), Omb_Kinds_mk,
                    Omb_Absyn_anon_enum_type(L({efield("A", nullptr), efield("B", nullptr), efield("A", nullptr)})));
            }),
            errs({"duplicate enum field name A"}));
  // The tag of A is a variable, so there is no value from which to number B. The expected text has
  // one error, for A, and none for B.
  EXPECT_EQ(diagnostics([] {
              exp_t x = Omb_Absyn_var_exp(global("x"), 0);
              check(env0(), Omb_Kinds_mk, Omb_Absyn_anon_enum_type(L({efield("A", x), efield("B", nullptr)})));
            }),
            errs({"enum field A: expression is not constant"}));
  EXPECT_EQ(internal([] {
              type_t e = Omb_Absyn_anon_enum_type(L({efield("A", nullptr)}));
              // The builder for anonymous enums takes fields and no type arguments, so the
              // argument has to be planted in the finished node to reach this error.
              Omb_Absyn_as<Omb_Absyn_AppType>(e)->args = L({Omb_Absyn_sint_type});
              check(env0(), Omb_Kinds_mk, e);
            }),
            "enum applied to argument(s)");
}

TEST(TctypApp, NamedEnumsFindTheirDeclaration) {
  Tenv *te = Omb_Tcenv_tc_init();
  auto *ed = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, global("E"),
                                         Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(L({efield("A", nullptr)})));
  Omb_Tcenv_table_set(te->genv->enumdecls, ed->name, Omb_new<Omb_Core_Opt<enumdecl_t>>(ed));
  // The type carries a name and no declaration; the check must find ed by name and store it in the
  // constructor.
  type_t t = Omb_Absyn_enum_type(global("E"), nullptr);
  check(env0(te), Omb_Kinds_mk, t);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_EnumCon>(app_con(t))->decl, ed);
  // A declaration without fields gives way to the one entered since.
  auto *bare =
      Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Extern, global("E"), static_cast<opt_t<list_t<enumfield_t>>>(nullptr));
  // This type already carries a declaration, but bare was never entered in the table and has no
  // fields. The check replaces it with ed, so that users of the type reach the fields.
  type_t u = Omb_Absyn_enum_type(global("E"), bare);
  check(env0(te), Omb_Kinds_mk, u);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_EnumCon>(app_con(u))->decl, ed);
}

// ---------------------------------------------------------------------------
// Built-in constructors and alias qualifiers

TEST(TctypApp, WrongArgumentCountsAreInternalErrors) {
  struct Case {
    type_t t;
    const char *want;
  };
  type_t h = Omb_Absyn_heap_rgn_type, i = Omb_Absyn_sint_type;
  // The builders produce well-formed types, so each row takes the constructor out of one and
  // applies it again to a wrong number of arguments: two for region_t, none for tag_t, one for
  // int, which takes none.
  const Case cases[] = {
      {Omb_Absyn_app_type(Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Absyn_rgn_handle_type(h))->con, {h, h}),
       "region_t has wrong number of arguments"},
      {Omb_Absyn_app_type(Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Absyn_tag_type(i))->con, std::initializer_list<type_t>{}),
       "tag_t has wrong number of arguments"},
      {Omb_Absyn_app_type(Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Absyn_aqual_handle_type(h))->con, {h, h}),
       "aqual_t has wrong number of arguments"},
      {Omb_Absyn_app_type(Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Absyn_aqualsof_type(i))->con, {i, i}),
       "aquals expects a single argument"},
      {Omb_Absyn_app_type(Omb_Absyn_as<Omb_Absyn_AppType>(i)->con, {i}), "int applied to argument(s)"},
  };
  for (const Case &c : cases) EXPECT_EQ(internal([&] { check(env0(), Omb_Kinds_ak, c.t); }), c.want);
  // Compressing a qualifier variable with one argument fails first; the application is checked on its own.
  tycon_t var_con = app_con(Omb_Absyn_aqual_var_type(evar(Omb_Kinds_aqko), Omb_Absyn_al_qual_type));
  types_t one = L({evar(Omb_Kinds_aqko)});
  EXPECT_EQ(internal([&] { Omb_Tctyp_i_check_type_app(env0(), Omb_Kinds_aqk, var_con, &one, false, false, nullptr); }),
            "aquals expects two arguments");
}

TEST(TctypApp, AliasQualifiers) {
  // An alias qualifier at kind B gives two messages, the first about the qualifier itself and the
  // second from the comparison of kinds. Both are expected, in this order.
  EXPECT_EQ(diagnostics([] { check(env0(), Omb_Kinds_bk, Omb_Absyn_al_qual_type); }),
            errs({"Kind Q used where kind B was expected", "type ALIASABLE has kind Q but as used here needs kind B"}));
  EXPECT_EQ(diagnostics([] { check(env0(), Omb_Kinds_aqk, Omb_Absyn_un_qual_type); }), "");

  // A qualifier variable keeps its written bound, unless a bound is in force for it.
  tvar_t q = tvar("q", Omb_Kinds_aqk, 9);
  type_t free_var = Omb_Absyn_aqual_var_type(vt(q), Omb_Absyn_rtd_qual_type);
  // No function environment is set up, so no bound is in force for q: the written one stays, and
  // the variable is reported as free.
  TctypEnv out = check(env0(), Omb_Kinds_aqk, free_var);
  EXPECT_EQ(app_args(free_var)->tl->hd, Omb_Absyn_rtd_qual_type);
  ASSERT_EQ(Omb_List_length(out.free_qualvars), 1);
  EXPECT_EQ(out.free_qualvars->hd->f0, free_var);
  EXPECT_FALSE(out.free_qualvars->hd->f1);

  auto *fe = Omb_new<Fenv>();
  // The bound is tied to q through the variable inside the type. It differs from the one written
  // in the type below, so the result shows which of the two won.
  fe->aquals_bounds = L({Omb_new<Omb_Core_pair<type_t, type_t>>(vt(q), Omb_Absyn_un_qual_type)});
  type_t bounded = Omb_Absyn_aqual_var_type(vt(q), Omb_Absyn_rtd_qual_type);
  // The bound is found through the function environment, so the type must be checked in a Tenv
  // built around fe.
  check(env0(in_function(fe)), Omb_Kinds_aqk, bounded);
  EXPECT_EQ(app_args(bounded)->tl->hd, Omb_Absyn_un_qual_type) << "the bound in force replaces the written one";
}

// ---------------------------------------------------------------------------
// Clauses

TEST(TctypApp, Clauses) {
  // A missing clause is valid input: it yields the true assertion together with an empty map.
  Omb_Core_pair<TctypEnv, assnmap_t> none = Omb_Tctyp_check_clause(env0(), Omb_lit("@requires"), nullptr);
  EXPECT_EQ(none.f1.assn, &Omb_AssnDef_true_assn);
  EXPECT_EQ(Omb_Dict_is_empty(none.f1.map), true);
  // The clause is typed by expression checking, then compiled by the clause
  // compiler: a constant 1 holds everywhere, and the memory is bound.
  Omb_Core_pair<TctypEnv, assnmap_t> one =
      Omb_Tctyp_check_clause(env0(), Omb_lit("@requires"), Omb_Absyn_uint_exp(1, 0));
  // The same shared true assertion as for the missing clause, compared by address. The two results
  // differ in their maps: this one has an entry for memory, the other has none.
  EXPECT_EQ(one.f1.assn, &Omb_AssnDef_true_assn);
  EXPECT_NE(Omb_Dict_lookup_opt(one.f1.map, Omb_AssnDef_memory), nullptr);
}
