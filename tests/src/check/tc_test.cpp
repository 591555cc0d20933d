// The top-level declaration driver: dispatch by kind, top-level let and region declarations, markers, scopes inside extern "C" blocks, export entries, and tree shaking.
#include <gtest/gtest.h>

#include <functional>

#include "absynpp.h"
#include "check_support.h"
#include "tc.h"

using namespace check_test;

namespace {

decl_t D(raw_decl_t r) { return Omb_new<Omb_Absyn_Decl>(r, 0); }
// The scope is assigned after construction because Omb_Absyn_new_vardecl takes none. There is no
// initializer, and the type is int unless the caller passes another, as the tree-shaking test does
// for a prototype.
vardecl_t var(const char *name, scope_t sc, type_t t = Omb_Absyn_sint_type) {
  vardecl_t vd = Omb_Absyn_new_vardecl(0, global(name), t, nullptr, nullptr);
  vd->sc = sc;
  return vd;
}
decl_t var_d(vardecl_t vd) { return D(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd)); }
// A function whose body is an empty statement.
fndecl_t fn(const char *name) {
  // The effect is null, and fndecl supplies Public scope and an int return type. The body set
  // below makes this a definition, which a plain extern "C" block refuses.
  fndecl_t fd = fndecl(name, nullptr, nullptr, nullptr);
  fd->body = Omb_Absyn_skip_stmt(0);
  return fd;
}
decl_t fn_d(fndecl_t fd) { return D(Omb_Absyn_mk<Omb_Absyn_Fn_d>(fd)); }
aggrdecl_t aggr(const char *name) {
  // The null implementation makes this a declaration without members, so the checker has no fields
  // to visit. The datatype and enum builders below leave their field lists null in the same way.
  return Omb_new<Omb_Absyn_Aggrdecl>(Omb_Absyn_StructA, Omb_Absyn_Public, global(name),
                                     static_cast<list_t<tvar_t>>(nullptr), static_cast<aggrdecl_impl_t>(nullptr),
                                     static_cast<attributes_t>(nullptr), false);
}
datatypedecl_t datatype(const char *name) {
  return Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, global(name), static_cast<list_t<tvar_t>>(nullptr),
                                         static_cast<opt_t<list_t<datatypefield_t>>>(nullptr), false);
}
enumdecl_t enumd(const char *name) {
  return Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, global(name), static_cast<opt_t<list_t<enumfield_t>>>(nullptr));
}
typedefdecl_t typedefd(const char *name) {
  auto *td = Omb_new<Omb_Absyn_Typedefdecl>();
  td->name = global(name);
  td->defn = Omb_Absyn_sint_type;
  return td;
}
decl_t extern_c(list_t<decl_t> ds) { return D(Omb_Absyn_mk<Omb_Absyn_ExternC_d>(ds)); }
// The third part of the triple, read as f2 in the tests, is the defined flag. Checking a
// declaration of that name sets it in place, so a test keeps the pointer to see the mark.
Omb_Absyn_export_t export_entry(const char *name, bool defined = false) {
  return Omb_new<Omb_Core_triple<seg_t, qvar_t, bool>>(0, global(name), defined);
}
// This returns the raw declaration, so callers wrap it in D themselves. The helper takes exports
// before overrides, while the constructor wants overrides first; both are lists, so take care with
// the order at call sites.
Omb_Absyn_ExternCinclude_d *cinclude(list_t<decl_t> ds, list_t<Omb_Absyn_export_t> exports,
                                     list_t<decl_t> overrides = nullptr) {
  return Omb_Absyn_mk<Omb_Absyn_ExternCinclude_d>(ds, overrides, exports, static_cast<Omb_Absyn_hides_t>(nullptr));
}
decl_t namespace_d(const char *name, list_t<decl_t> ds) { return D(Omb_Absyn_mk<Omb_Absyn_Namespace_d>(V(name), ds)); }

// The default argument is evaluated at each call, so a run without te starts from a fresh initial
// environment. Tests that inspect tables or flags afterwards pass their own te.
void run(list_t<decl_t> ds, Tenv *te = Omb_Tcenv_tc_init()) { Omb_Tc_tc(te, true, ds); }

}  // namespace

TEST(Tc, EachKindGoesToItsChecker) {
  // Each checker enters the declaration into its own dictionary.
  enum Dict { Ordinaries, Typedefs, Aggrs, Datatypes, Enums };
  struct Case {
    decl_t d;
    Dict dict;
    const char *name;
    const char *want;
  };
  // This is the text internal yields when its body finishes without an internal error, so a case
  // that stops partway fails on this comparison before its dictionary is considered.
  const char *none = "<no internal error>";
  const Case cases[] = {
      {var_d(var("x", Omb_Absyn_Public)), Ordinaries, "x", none},
      {fn_d(fn("f")), Ordinaries, "f", none},
      {D(Omb_Absyn_mk<Omb_Absyn_Typedef_d>(typedefd("T"))), Typedefs, "T", none},
      {D(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(aggr("S"))), Aggrs, "S", none},
      {D(Omb_Absyn_mk<Omb_Absyn_Datatype_d>(datatype("U"))), Datatypes, "U", none},
      {D(Omb_Absyn_mk<Omb_Absyn_Enum_d>(enumd("E"))), Enums, "E", none},
      // Blocks are walked into.
      {namespace_d("N", L({var_d(var("y", Omb_Absyn_Public))})), Ordinaries, "y", none},
      {D(Omb_Absyn_mk<Omb_Absyn_Using_d>(global("N"), L({fn_d(fn("g"))}))), Ordinaries, "g", none},
      {extern_c(L({D(Omb_Absyn_mk<Omb_Absyn_Enum_d>(enumd("F")))})), Enums, "F", none},
      {D(cinclude(L({D(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(aggr("C")))}), nullptr)), Aggrs, "C", none},
  };
  for (const Case &c : cases) {
    // A fresh environment for each case keeps an entry made by an earlier one from satisfying a
    // later check.
    Tenv *te = Omb_Tcenv_tc_init();
    EXPECT_EQ(internal([&] { run(L({c.d}), te); }), c.want) << c.name;
    Genv *ge = te->genv;
    // The builders give absolute names, so y declared inside namespace N is still looked up as the
    // global y, with no N in front.
    qvar_t q = global(c.name);
    // The order must follow the Dict enumerators, because c.dict is the index: the case for S has
    // Aggrs, which is 2, and so reads the aggrdecls result. Only that one result is asserted.
    bool in[] = {Omb_Tcenv_table_member(ge->ordinaries, q), Omb_Tcenv_table_member(ge->typedefs, q),
                 Omb_Tcenv_table_member(ge->aggrdecls, q), Omb_Tcenv_table_member(ge->datatypedecls, q),
                 Omb_Tcenv_table_member(ge->enumdecls, q)};
    EXPECT_TRUE(in[c.dict]) << c.name << " is entered into its own dictionary";
  }
  // The declaration sits in the overrides list here, with no ordinary members. Only completion
  // without an internal error is checked, not where o is entered.
  EXPECT_EQ(internal([] { run(L({D(cinclude(nullptr, nullptr, L({var_d(var("o", Omb_Absyn_Public))})))})); }),
            "<no internal error>");
}

TEST(Tc, TopLevelLetAndRegionDeclarationsAndMarkers) {
  std::string got = diagnostics([] {
    decl_t let1 =
        D(Omb_Absyn_mk<Omb_Absyn_Let_d>(static_cast<pat_t>(nullptr), static_cast<Omb_Absyn_patvars_t>(nullptr),
                                        Omb_Absyn_uint_exp(1, 0), static_cast<Omb_Tcpat_Decision *>(nullptr)));
    decl_t let2 = D(Omb_Absyn_mk<Omb_Absyn_Letv_d>(L({var("v", Omb_Absyn_Public)})));
    decl_t rgn = D(Omb_Absyn_mk<Omb_Absyn_Region_d>(tvar("r", Omb_Kinds_ek), var("r", Omb_Absyn_Public),
                                                    static_cast<exp_opt_t>(nullptr)));
    Tenv *te = Omb_Tcenv_tc_init();
    // Each refused declaration stands between an on and an off marker, so the run also shows that
    // the driver carries on after an error: all three errors are reported, not just the first.
    run(L({D(&Omb_Absyn_Porton_d_val), let1, D(&Omb_Absyn_Portoff_d_val), let2, D(&Omb_Absyn_Sarquelon_d_val), rgn,
           D(&Omb_Absyn_Sarqueloff_d_val)}),
        te);
    // The table is examined inside the child, since changes made there do not reach the parent's
    // memory. The 0 shows that neither v nor r was entered.
    Omb_fprintf(Omb_stderr, Omb_lit("entered %d\n"),
                Omb_Int_pa(Omb_Tcenv_table_is_empty(te->genv->ordinaries) ? 0 : 1));
  });
  // Errors are written as they arise, but warnings are queued and flushed after the body returns.
  // The warning therefore comes after the "entered 0" line, although its marker was met first.
  EXPECT_EQ(got,
            errs({"top level let-declarations are not implemented", "top level let-declarations are not implemented",
                  "top level region declarations are not implemented"}) +
                "entered 0\n" + warns({"spurious __ombrane_port_on__"}));
}

TEST(Tc, NamespacesAndSarquelMarkersEndWithTheirList) {
  Tenv *te = Omb_Tcenv_tc_init();
  // Starting from a path that is not empty distinguishes restoring it from merely clearing it. The
  // later comparison is of list pointers, so an equal copy would not pass.
  te->ns = L({V("A")});
  list_t<var_t> outer = te->ns;
  // The list has no closing sarquel marker, so the flag can only be down again because the
  // namespace ended. The empty namespace M is entered while the marker is on.
  run(L({namespace_d("N", L({D(&Omb_Absyn_Sarquelon_d_val), namespace_d("M", nullptr)}))}), te);
  EXPECT_EQ(te->ns, outer) << "the path is restored after the members";
  EXPECT_FALSE(te->in_sarquel) << "the marker held for the namespace's members only";
}

TEST(Tc, ScopesInsideExternCBlocks) {
  struct Case {
    scope_t sc;
    bool in_include, with_overrides;
    bool want;
    const char *warning;
  };
  // The result and the warning are independent. A static is refused with a warning in a plain
  // block but silently in an include block, and a nested ExternC scope is accepted even when it
  // draws a warning.
  const Case cases[] = {
      {Omb_Absyn_Static, false, false, false, "static declaration within extern \"C\""},
      {Omb_Absyn_Static, true, false, false, nullptr},
      {Omb_Absyn_Abstract, true, true, false, "abstract declaration within extern \"C\""},
      {Omb_Absyn_Public, false, false, true, nullptr},
      {Omb_Absyn_Extern, false, false, true, nullptr},
      {Omb_Absyn_Register, false, false, true, nullptr},
      {Omb_Absyn_ExternC, true, false, true, "nested extern \"C\" declaration"},
      {Omb_Absyn_ExternC, true, true, true, nullptr},
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      bool r = Omb_Tc_okay_externC(0, c.sc, c.in_include, c.with_overrides);
      Omb_fprintf(Omb_stderr, Omb_lit("%d\n"), Omb_Int_pa(r));
    });
    // The result is printed by the body and the queue flushed afterwards, so the digit precedes
    // the warnings: the nested ExternC case without overrides gives "1" and then its warning
    // block.
    EXPECT_EQ(got, std::string(c.want ? "1\n" : "0\n") + (c.warning ? warns({c.warning}) : ""))
        << c.sc << " " << c.in_include << " " << c.with_overrides;
  }
  // Through the driver: the scope is set before the checker runs.
  vardecl_t pub = var("p", Omb_Absyn_Public), stat = var("s", Omb_Absyn_Static);
  // These runs stay in the test's own process because the driver changes the declarations in
  // place, and the assertions read the scopes from the same objects.
  internal([&] { run(L({extern_c(L({var_d(pub)}))})); });
  internal([&] { run(L({D(cinclude(L({var_d(stat)}), nullptr))})); });
  EXPECT_EQ(pub->sc, Omb_Absyn_ExternC);
  EXPECT_EQ(stat->sc, Omb_Absyn_Static);
  // This is the control case: with no block around it, a public variable keeps its scope.
  vardecl_t outside = var("o", Omb_Absyn_Public);
  internal([&] { run(L({var_d(outside)})); });
  EXPECT_EQ(outside->sc, Omb_Absyn_Public);
  // Functions of an extern "C include" block are C ones whatever they say; typedefs are marked.
  fndecl_t f = fn("f");
  // The saved scope gets a known value different from ExternC, so the later check proves that the
  // driver overwrote it along with sc.
  f->orig_scope = Omb_Absyn_Public;
  internal([&] { run(L({D(cinclude(L({fn_d(f)}), nullptr))})); });
  EXPECT_EQ(f->sc, Omb_Absyn_ExternC);
  EXPECT_EQ(f->orig_scope, Omb_Absyn_ExternC);
  // A plain extern "C" block keeps the saved scope, and its function definition is refused.
  std::string got = diagnostics([] {
    fndecl_t g = fn("g");
    g->orig_scope = Omb_Absyn_Public;
    internal([&] { run(L({extern_c(L({fn_d(g)}))})); });
    // The saved scope has to be printed from the child, where g lives. It follows the error text,
    // which shows that the refusal left orig_scope alone.
    Omb_fprintf(Omb_stderr, Omb_lit("saved scope public %d\n"), Omb_Int_pa(g->orig_scope == Omb_Absyn_Public));
  });
  EXPECT_EQ(got, errs({"extern \"C\" functions cannot be implemented in Ombrane"}) + "saved scope public 1\n");
  typedefdecl_t td = typedefd("T");
  internal([&] { run(L({D(cinclude(L({D(Omb_Absyn_mk<Omb_Absyn_Typedef_d>(td))}), nullptr))})); });
  EXPECT_TRUE(td->extern_c);
}

TEST(Tc, SetScopesReachesOnlyTheListItself) {
  vardecl_t v = var("v", Omb_Absyn_Public), nested = var("n", Omb_Absyn_Public);
  fndecl_t f = fn("f");
  aggrdecl_t a = aggr("a");
  datatypedecl_t d = datatype("d");
  enumdecl_t e = enumd("e");
  // The typedef is there to be passed over, and no assertion reads it. The extern "C" block holds
  // a variable one level down, which must stay Public because the walk does not descend.
  Omb_Tc_set_scopes(L({var_d(v), fn_d(f), D(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(a)),
                       D(Omb_Absyn_mk<Omb_Absyn_Datatype_d>(d)), D(Omb_Absyn_mk<Omb_Absyn_Enum_d>(e)),
                       D(Omb_Absyn_mk<Omb_Absyn_Typedef_d>(typedefd("t"))), extern_c(L({var_d(nested)}))}),
                    Omb_Absyn_ExternC);
  for (scope_t sc : {v->sc, f->sc, a->sc, d->sc, e->sc}) EXPECT_EQ(sc, Omb_Absyn_ExternC);
  EXPECT_EQ(nested->sc, Omb_Absyn_Public);
}

TEST(Tc, ExportEntries) {
  Omb_Absyn_export_t f1 = export_entry("f"), g = export_entry("g"), f2 = export_entry("f");
  list_t<Omb_Absyn_export_t> exports = L({f1, g, f2});
  EXPECT_TRUE(Omb_Tc_export_member(global("f"), exports));
  // Here f2 after the arrow is the triple's flag, while the variable f2 is the second entry named
  // f. The lookup both answers and marks, and it stops at the first match, leaving the duplicate
  // unmarked.
  EXPECT_TRUE(f1->f2);
  EXPECT_FALSE(f2->f2) << "only the first entry of the name";
  EXPECT_FALSE(g->f2);
  EXPECT_FALSE(Omb_Tc_export_member(global("h"), exports));

  // Each block judges its own entries, once, after its whole list.
  std::string got = diagnostics([] {
    // The entry named done already carries its mark and so gives no warning. The inner block
    // finishes before the outer one, hence the order of the two warnings.
    decl_t inner = D(cinclude(nullptr, L({export_entry("inner"), export_entry("done", true)})));
    run(L({D(cinclude(L({inner}), L({export_entry("outer")})))}));
  });
  EXPECT_EQ(got, warns({"inner is exported but not defined", "outer is exported but not defined"}));
}

TEST(Tc, TreeShakingDropsUnusedExternVariables) {
  Tenv *te = Omb_Tcenv_tc_init();
  // Records a binding with its used flag directly, standing in for the checker, and returns the
  // declaration so that the call can be nested in var_d.
  auto enter = [&](vardecl_t vd, bool used) {
    Omb_Tcenv_table_set(
        te->genv->ordinaries, vd->name,
        Omb_new<Omb_Core_pair<binding_t, bool>>(static_cast<binding_t>(Omb_Absyn_mk<Omb_Absyn_Global_b>(vd)), used));
    return vd;
  };
  // A variable of function type is a prototype, so proto is dropped when unused even though its
  // scope is Public, whereas the public int named defined is kept.
  type_t proto = Omb_Absyn_function_type(nullptr, nullptr, noq(), Omb_Absyn_sint_type, nullptr, false, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  vardecl_t unique = Omb_Absyn_new_vardecl(0, Omb_Absyn_uniqueaqual_qvar(), Omb_Absyn_sint_type, nullptr, nullptr);
  unique->sc = Omb_Absyn_Extern;
  // The variables unique, defined and in_block have no table entry. They survive without the
  // Absent exception seen at the end, so tree shaking keeps them without a lookup.
  list_t<decl_t> ds = L({
      var_d(enter(var("used", Omb_Absyn_Extern), true)),
      var_d(enter(var("unused", Omb_Absyn_Extern), false)),
      var_d(enter(var("unused_c", Omb_Absyn_ExternC), false)),
      var_d(enter(var("proto", Omb_Absyn_Public, proto), false)),
      var_d(unique),
      var_d(var("defined", Omb_Absyn_Public)),
      D(cinclude(L({var_d(var("in_block", Omb_Absyn_Extern))}), nullptr)),
      namespace_d("N", L({var_d(enter(var("n_unused", Omb_Absyn_Extern), false)),
                          var_d(enter(var("n_used", Omb_Absyn_Extern), true))})),
  });
  // Of the eight declarations, unused, unused_c and proto go, leaving five. The include block is
  // kept whole, shown as {1}, while the namespace is filtered inside and loses n_unused.
  list_t<decl_t> out = Omb_Tc_treeshake(te, ds);
  std::string names;
  for (list_t<decl_t> l = out; l; l = l->tl) {
    raw_decl_t r = l->hd->r;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(r)) names += S(*v->vd->name->name) + " ";
    if (auto *b = Omb_Absyn_dyn<Omb_Absyn_ExternCinclude_d>(r))
      names += "{" + std::to_string(Omb_List_length(b->decls)) + "} ";
    if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r)) {
      names += "N{";
      for (list_t<decl_t> m = n->decls; m; m = m->tl)
        names += S(*Omb_Absyn_as<Omb_Absyn_Var_d>(m->hd->r)->vd->name->name);
      names += "} ";
    }
  }
  EXPECT_EQ(names, "used unique_qual defined {1} N{n_used} ");
  EXPECT_EQ(Omb_List_length(ds), 8) << "the given list stays as it was";
  // An extern variable must have been entered before tree shaking, because its used flag comes
  // from the table; a missing entry raises Absent rather than counting as unused.
  EXPECT_THROW(Omb_Tc_treeshake(te, L({var_d(var("never_entered", Omb_Absyn_Extern))})), Omb_Dict_Absent);
}
