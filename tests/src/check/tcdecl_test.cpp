// Merging of repeated declarations: the scope table, prototypes against definitions, typedefs, enums and extensible datatypes, and the checkers that call the merges.
#include <gtest/gtest.h>

#include "absynpp.h"
#include "check_support.h"
#include "tc.h"
#include "tcdecl.h"

using namespace check_test;

namespace {

// The merges take their message prefix through a pointer, so it has to be a string object that
// outlives the calls. The scope test also passes another string, to see where a prefix lands in
// the message.
string_t empty_msg = Omb_lit("");
string_t *no_prefix = &empty_msg;

// Without arg the field has a null parameter list; with it, the list holds a single pair of
// qualifiers and type. That is enough to make two fields of one name agree or clash.
datatypefield_t field(const char *name, type_t arg = nullptr) {
  list_t<Omb_Absyn_tqtype_t> typs = arg == nullptr ? nullptr : L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), arg)});
  return Omb_new<Omb_Absyn_Datatypefield>(global(name), typs, 0, Omb_Absyn_Public);
}
// The list is wrapped in an option even when fs is null, so the result is a declaration that has a
// field list, not one that merely names the datatype. The final true makes it extensible.
datatypedecl_t xdatatype(const char *name, list_t<datatypefield_t> fs) {
  return Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, global(name), static_cast<list_t<tvar_t>>(nullptr),
                                         Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(fs), true);
}
// A space follows each name, the last one too, so expected strings such as "A B " end in a blank
// and a null list gives an empty string.
std::string names(list_t<datatypefield_t> fs) {
  std::string s;
  for (; fs; fs = fs->tl) s += S(*fs->hd->name->name) + " ";
  return s;
}
// Arguments are appended one by one, which keeps them in the order given; each becomes a triple
// with a null name, since only the types matter here.
type_t fn_type(type_t ret, list_t<type_t> args) {
  list_t<Omb_Absyn_funarg_t> as = nullptr;
  for (; args; args = args->tl)
    as = Omb_List_append(as, L({Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, noq(), args->hd)}));
  return Omb_Absyn_function_type(nullptr, Omb_Absyn_empty_effect, noq(), ret, as, false, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}
// The scope is assigned after construction because the constructor call takes none; the merges
// below depend on it.
vardecl_t var(const char *name, scope_t sc, type_t t) {
  vardecl_t vd = Omb_Absyn_new_vardecl(0, global(name), t, nullptr, nullptr);
  vd->sc = sc;
  return vd;
}
// A null defn stands for a typedef without a definition, which the checker treats differently when
// it looks for unused type parameters.
typedefdecl_t typedefd(const char *name, type_t defn, list_t<tvar_t> tvs = nullptr) {
  auto *td = Omb_new<Omb_Absyn_Typedefdecl>();
  td->name = global(name);
  td->defn = defn;
  td->tvs = tvs;
  return td;
}
// With with_fields false the option itself is null, which makes the enum abstract. That is not the
// same as an option holding an empty list, which would be a definition with no fields.
enumdecl_t enumd(const char *name, std::initializer_list<std::pair<const char *, unsigned>> fs,
                 bool with_fields = true) {
  list_t<enumfield_t> l = nullptr;
  for (auto &f : fs)
    l = Omb_List_append(l, L({Omb_new<Omb_Absyn_Enumfield>(global(f.first), Omb_Absyn_uint_exp(f.second, 0), 0)}));
  return Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, global(name),
                                     with_fields ? Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(l) : nullptr);
}

}  // namespace

TEST(Tcdecl, ScopeMergeTable) {
  // Every pair of scopes, with and without the merge of extern "C" ones:
  // the result, or -1 for a clash.
  struct Case {
    // s0 is the scope of the earlier declaration and s1 that of the later one, so a pair and its
    // reverse are separate rows.
    scope_t s0, s1;
    int plain, c_merge;
  };
  // Extern gives way to the other scope on either side, except that it clashes with ExternC unless
  // the C merge is on. With the C merge, Public and ExternC yield the later of the two: Public
  // then ExternC gives ExternC, the reverse gives Public.
  const Case cases[] = {
      {Omb_Absyn_Static, Omb_Absyn_Static, Omb_Absyn_Static, Omb_Absyn_Static},
      {Omb_Absyn_Static, Omb_Absyn_Extern, Omb_Absyn_Static, Omb_Absyn_Static},
      {Omb_Absyn_Static, Omb_Absyn_Public, -1, -1},
      {Omb_Absyn_Static, Omb_Absyn_ExternC, -1, -1},
      {Omb_Absyn_Abstract, Omb_Absyn_Abstract, Omb_Absyn_Abstract, Omb_Absyn_Abstract},
      {Omb_Absyn_Abstract, Omb_Absyn_Extern, Omb_Absyn_Abstract, Omb_Absyn_Abstract},
      {Omb_Absyn_Abstract, Omb_Absyn_Static, -1, -1},
      {Omb_Absyn_Public, Omb_Absyn_Public, Omb_Absyn_Public, Omb_Absyn_Public},
      {Omb_Absyn_Public, Omb_Absyn_Extern, Omb_Absyn_Public, Omb_Absyn_Public},
      {Omb_Absyn_Public, Omb_Absyn_ExternC, -1, Omb_Absyn_ExternC},
      {Omb_Absyn_Public, Omb_Absyn_Register, -1, -1},
      {Omb_Absyn_Extern, Omb_Absyn_Static, Omb_Absyn_Static, Omb_Absyn_Static},
      {Omb_Absyn_Extern, Omb_Absyn_Abstract, Omb_Absyn_Abstract, Omb_Absyn_Abstract},
      {Omb_Absyn_Extern, Omb_Absyn_Public, Omb_Absyn_Public, Omb_Absyn_Public},
      {Omb_Absyn_Extern, Omb_Absyn_Extern, Omb_Absyn_Extern, Omb_Absyn_Extern},
      {Omb_Absyn_Extern, Omb_Absyn_ExternC, -1, Omb_Absyn_ExternC},
      {Omb_Absyn_Extern, Omb_Absyn_Register, Omb_Absyn_Register, Omb_Absyn_Register},
      {Omb_Absyn_ExternC, Omb_Absyn_ExternC, Omb_Absyn_ExternC, Omb_Absyn_ExternC},
      {Omb_Absyn_ExternC, Omb_Absyn_Public, -1, Omb_Absyn_Public},
      // A later extern declaration keeps the C scope, as it keeps every other.
      {Omb_Absyn_ExternC, Omb_Absyn_Extern, -1, Omb_Absyn_ExternC},
      {Omb_Absyn_ExternC, Omb_Absyn_Static, -1, -1},
      {Omb_Absyn_Register, Omb_Absyn_Register, Omb_Absyn_Register, Omb_Absyn_Register},
      {Omb_Absyn_Register, Omb_Absyn_Extern, Omb_Absyn_Register, Omb_Absyn_Register},
      {Omb_Absyn_Register, Omb_Absyn_Public, -1, -1},
  };
  for (const Case &c : cases) {
    for (bool cm : {false, true}) {
      int want = cm ? c.c_merge : c.plain;
      std::string got = diagnostics([&] {
        // The result is printed to the stream that also carries the messages, so one captured
        // string shows both. r.f0 is the merged scope and r.f1 tells whether the merge succeeded.
        auto r = Omb_Tcdecl_merge_scope(c.s0, c.s1, Omb_lit("variable"), Omb_lit("x"), 0, no_prefix, cm);
        Omb_fprintf(Omb_stderr, Omb_lit("%d %d\n"), Omb_Int_pa(static_cast<int>(r.f0)), Omb_Int_pa(r.f1 ? 1 : 0));
      });
      // On a clash the later scope comes back with a 0: Static against Public expects the number
      // of Public, then 0. On success the line is the wanted scope and 1.
      std::string ok = want < 0 ? std::to_string(c.s1) + " 0\n" : std::to_string(want) + " 1\n";
      // Only the last line is compared. The search starts at size - 2 to step over the final
      // newline; if there is no earlier one, npos + 1 wraps to 0 and the whole string is taken.
      EXPECT_EQ(got.substr(got.rfind('\n', got.size() - 2) + 1), ok)
          << c.s0 << "," << c.s1 << " cm " << cm << ": " << got;
      // The check works both ways: a clash must be reported, and a successful merge must not print
      // this message.
      EXPECT_EQ(got.find(" but expected scope is ") != std::string::npos, want < 0) << "a clash is reported: " << got;
    }
  }
  // The words of the message: "public " for Public, the printer's for the rest.
  EXPECT_EQ(diagnostics([] {
              // The later scope is named first and the earlier one is the expected one. Each scope
              // word brings its own trailing space, hence the blank at the end of the expected
              // text.
              Omb_Tcdecl_merge_scope(Omb_Absyn_Static, Omb_Absyn_Public, Omb_lit("variable"), Omb_lit("a"), 0,
                                     no_prefix, false);
            }),
            errs({"variable a is public but expected scope is static "}));
  // The prefix has no trailing space; the merge puts one between it and the kind of declaration.
  // The C merge is on here, yet Static still clashes with ExternC.
  string_t pre = Omb_lit("Typedef redeclaration");
  EXPECT_EQ(diagnostics([&] {
              Omb_Tcdecl_merge_scope(Omb_Absyn_ExternC, Omb_Absyn_Static, Omb_lit("enum"), Omb_lit("e"), 0, &pre, true);
            }),
            errs({"Typedef redeclaration enum e is static but expected scope is extern \"C\" "}));
}

TEST(Tcdecl, PrototypesAndDefinitionsInEitherOrder) {
  // The prototypes and definitions share this one type, so a refused merge below cannot come from
  // a type mismatch.
  type_t ft = fn_type(Omb_Absyn_sint_type, L({Omb_Absyn_sint_type}));
  auto def = [&](const char *name) {
    fndecl_t fd = fndecl(name, nullptr, nullptr, Omb_Absyn_empty_effect);
    fd->cached_type = ft;
    return fd;
  };
  vardecl_t proto = var("f", Omb_Absyn_Extern, ft);
  fndecl_t fd = def("f");
  // The expectations compare binding addresses, so the merge must return the very binding of the
  // definition and not an equal new one.
  binding_t gb = Omb_Absyn_mk<Omb_Absyn_Global_b>(proto), fb = Omb_Absyn_mk<Omb_Absyn_Funname_b>(fd);
  EXPECT_EQ(Omb_Tcdecl_merge_binding(gb, fb, 0, no_prefix), fb) << "the definition stands for the name";
  EXPECT_TRUE(proto->is_proto) << "the prototype knows it is defined";
  // A fresh prototype is needed for the other order, as the first merge has already set is_proto
  // on the earlier one.
  vardecl_t after = var("f", Omb_Absyn_Extern, ft);
  EXPECT_EQ(Omb_Tcdecl_merge_binding(fb, Omb_Absyn_mk<Omb_Absyn_Global_b>(after), 0, no_prefix), fb);
  EXPECT_TRUE(after->is_proto);
  // Two definitions: the redefinition is refused, naming the later one.
  std::string got = diagnostics([&] {
    binding_t r = Omb_Tcdecl_merge_binding(fb, Omb_Absyn_mk<Omb_Absyn_Funname_b>(def("f")), 0, no_prefix);
    Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(r == nullptr ? "NULL" : "merged"));
  });
  EXPECT_EQ(got, errs({"redefinition of function f"}) + "NULL\n");
  // Two variables: an earlier extern one merges to the later scope in a copy of the earlier record.
  vardecl_t ext = var("v", Omb_Absyn_Extern, Omb_Absyn_sint_type),
            def_v = var("v", Omb_Absyn_Public, Omb_Absyn_sint_type);
  // Extern followed by Public gives Public, as in the scope table. The new scope goes into a third
  // record, so whoever still holds ext sees the scope it was declared with.
  binding_t m = Omb_Tcdecl_merge_binding(Omb_Absyn_mk<Omb_Absyn_Global_b>(ext), Omb_Absyn_mk<Omb_Absyn_Global_b>(def_v),
                                         0, no_prefix);
  vardecl_t mv = Omb_Absyn_as<Omb_Absyn_Global_b>(m)->vd;
  EXPECT_NE(mv, ext);
  EXPECT_NE(mv, def_v);
  EXPECT_EQ(mv->sc, Omb_Absyn_Public);
  EXPECT_EQ(ext->sc, Omb_Absyn_Extern) << "the earlier record is not changed";
  // Bindings of other kinds do not merge, silently.
  EXPECT_EQ(diagnostics([&] {
              // A parameter binding against a global one gives null, and the captured text is the
              // printed 0 alone, which proves that no message was issued.
              binding_t r = Omb_Tcdecl_merge_binding(Omb_Absyn_mk<Omb_Absyn_Param_b>(ext), gb, 0, no_prefix);
              Omb_fprintf(Omb_stderr, Omb_lit("%d\n"), Omb_Int_pa(r == nullptr ? 0 : 1));
            }),
            "0\n");
}

TEST(Tcdecl, TypedefRedeclarations) {
  // The same definition: the new declaration is bound; another: the message
  // has the prefix, shows the earlier definition first, and the name is unbound.
  Tenv *te = Omb_Tcenv_tc_init();
  // The two declarations are equal in type but are separate records, so the address found in the
  // table tells which one is bound.
  typedefdecl_t t1 = typedefd("T", Omb_Absyn_sint_type), t2 = typedefd("T", Omb_Absyn_sint_type);
  Omb_Tc_tcTypedefdecl(te, 0, t1);
  Omb_Tc_tcTypedefdecl(te, 0, t2);
  EXPECT_EQ(Omb_Tcenv_table_lookup(te->genv->typedefs, global("T")), t2);
  std::string got = diagnostics([&] {
    // The clash is with t2, the declaration bound last. The failed redeclaration removes the name
    // instead of leaving the old entry, which the printed 0 shows.
    Omb_Tc_tcTypedefdecl(te, 0, typedefd("T", Omb_Absyn_char_type));
    Omb_fprintf(Omb_stderr, Omb_lit("bound %d\n"),
                Omb_Int_pa(Omb_Tcenv_table_member(te->genv->typedefs, global("T")) ? 1 : 0));
  });
  EXPECT_EQ(got, errs({"Typedef redeclaration typedef T does not refer to the same type: int != char"}) + "bound 0\n");
  // A type parameter not used in the definition: a warning, and kind B; without a definition, neither a warning.
  tvar_t a = tvar("`a", nullptr), b = tvar("`b", nullptr);
  got = diagnostics([&] {
    // Each typedef is checked in an environment of its own. The parameters are created with a null
    // kind, so the kind B read afterwards was set by the check.
    Omb_Tc_tcOneTypedef(Omb_Tcenv_tc_init(), 0, typedefd("U", Omb_Absyn_sint_type, L({a})));
    Omb_Tc_tcOneTypedef(Omb_Tcenv_tc_init(), 0, typedefd("W", nullptr, L({b})));
    Omb_fprintf(Omb_stderr, Omb_lit("%d %d\n"), Omb_Int_pa(Omb_Kinds_force_kb(a->kind) == Omb_Kinds_bk ? 1 : 0),
                Omb_Int_pa(Omb_Kinds_force_kb(b->kind) == Omb_Kinds_bk ? 1 : 0));
  });
  // The warning comes after the printed line although its check ran first, while the errors in
  // these tests appear before lines printed later.
  EXPECT_EQ(got, "1 1\n" + warns({"type variable `a is not used in typedef"}));
}

TEST(Tcdecl, EnumRedeclarations) {
  struct Case {
    enumdecl_t later;
    const char *want;  // the messages, or "" for an agreeing one
  };
  // Each later declaration meets an earlier one with A = 0 and B = 5. The third row has equal
  // values and differs only in a name; the last is abstract and therefore agrees with whatever
  // fields came first.
  const Case cases[] = {
      {enumd("E", {{"A", 0}, {"B", 5}}), ""},
      {enumd("E", {{"A", 0}, {"B", 6}}), "enum E, field B, value mismatch"},
      {enumd("E", {{"A", 0}, {"C", 5}}), "enum E: field name mismatch B != C"},
      {enumd("E", {{"A", 0}}), "enum E declarations: number of fields differs"},
      {enumd("E", {}, false), ""},
  };
  for (const Case &c : cases) {
    // Built anew for each case, so that no merge can affect the next and the address comparison is
    // against this record.
    enumdecl_t earlier = enumd("E", {{"A", 0}, {"B", 5}});
    std::string got = diagnostics([&] {
      enumdecl_t r = Omb_Tcdecl_merge_enumdecl(earlier, c.later, 0, no_prefix);
      Omb_fprintf(Omb_stderr, Omb_lit("%s\n"),
                  Omb_String_pa(r == nullptr   ? "NULL"
                                : r == earlier ? "earlier"
                                               : "other"));
    });
    EXPECT_EQ(got, *c.want ? errs({c.want}) + "NULL\n" : "earlier\n") << c.want;
  }
  // With the last row above this shows that the declaration with fields is the result, whichever
  // side it is on.
  enumdecl_t abs = enumd("E", {}, false), full = enumd("E", {{"A", 0}});
  EXPECT_EQ(Omb_Tcdecl_merge_enumdecl(abs, full, 0, no_prefix), full) << "an abstract enum gives way to its fields";
  // Tags that are not literals (a non-constant one has been reported by the
  // enum checker) are compared as expressions instead of stopping the merge.
  enumdecl_t e1 = enumd("E", {{"A", 0}}), e2 = enumd("E", {{"A", 0}}), e3 = enumd("E", {{"A", 0}});
  // The helper only makes literal tags, so they are replaced here. e1 and e2 get separate
  // expressions for the same name n, e3 gets m; the first two must compare equal by structure.
  e1->fields->v->hd->tag = Omb_Absyn_var_exp(global("n"), 0);
  e2->fields->v->hd->tag = Omb_Absyn_var_exp(global("n"), 0);
  e3->fields->v->hd->tag = Omb_Absyn_var_exp(global("m"), 0);
  EXPECT_EQ(Omb_Tcdecl_merge_enumdecl(e1, e2, 0, no_prefix), e1);
  EXPECT_EQ(diagnostics([&] { Omb_Tcdecl_merge_enumdecl(e1, e3, 0, no_prefix); }),
            errs({"enum E, field A, value mismatch"}));
  // Asked directly, the conversion throws on such a tag, so the merges above can only succeed if
  // they do not rely on getting a number from it.
  EXPECT_THROW(Omb_Tcdecl_get_uint_const_value(e1->fields->v->hd->tag), Omb_Core_Invalid_argument);
  EXPECT_EQ(Omb_Tcdecl_get_uint_const_value(Omb_Absyn_uint_exp(7, 0)), 7u);
}

TEST(Tcdecl, ExtensibleDatatypeFieldsSortedAndMerged) {
  // The elements are dealt out in turn, a to the first list, b to the second, c to the first
  // again. A single element ends up in the first list.
  auto [odd, even] = Omb_Tcdecl_split(L({field("a"), field("b"), field("c")}));
  EXPECT_EQ(names(odd) + "| " + names(even), "a c | b ");
  EXPECT_EQ(names(Omb_Tcdecl_split(L({field("z")})).f0), "z ");

  // B, A and then C, A: a copy with A, B, C, A merged into the earlier field.
  Tenv *te = Omb_Tcenv_tc_init();
  // The fields are given out of order on purpose: checking the declaration sorts its own list, so
  // d1 itself reads A B afterwards.
  datatypedecl_t d1 = xdatatype("X", L({field("B", Omb_Absyn_sint_type), field("A", Omb_Absyn_char_type)}));
  Omb_Tc_tcDatatypedecl(te, 0, d1);
  // Taken after the check, because before sorting the head of the list was B.
  datatypefield_t a_first = d1->fields->v->hd;
  EXPECT_EQ(names(d1->fields->v), "A B ");
  // This declaration's fields are sorted to A, C and merged with A, B. A occurs in both with type
  // char and is kept once.
  Omb_Tc_tcDatatypedecl(te, 0, xdatatype("X", L({field("C", Omb_Absyn_sint_type), field("A", Omb_Absyn_char_type)})));
  datatypedecl_t now = Omb_Tcenv_lookup_datatypedecl(te, 0, global("X"))->v;
  EXPECT_EQ(names(now->fields->v), "A B C ");
  EXPECT_EQ(now->fields->v->hd, a_first) << "the merged field is the earlier one";
  EXPECT_NE(now, d1) << "a changed field list gives a copy";
  // Fields of one name within one declaration merge; when they disagree the list becomes empty.
  std::string got = diagnostics([] {
    Tenv *te2 = Omb_Tcenv_tc_init();
    // Sorting puts equal names side by side. The two P fields agree and leave a list of length 1;
    // the two Q fields differ in type and leave length 0.
    datatypedecl_t same = xdatatype("Y", L({field("P", Omb_Absyn_sint_type), field("P", Omb_Absyn_sint_type)}));
    datatypedecl_t clash = xdatatype("Z", L({field("Q", Omb_Absyn_sint_type), field("Q", Omb_Absyn_char_type)}));
    Omb_Tc_tcDatatypedecl(te2, 0, same);
    Omb_Tc_tcDatatypedecl(te2, 0, clash);
    Omb_fprintf(Omb_stderr, Omb_lit("%d %d\n"), Omb_Int_pa(Omb_List_length(same->fields->v)),
                Omb_Int_pa(Omb_List_length(clash->fields->v)));
  });
  EXPECT_EQ(got, errs({"@extensible datatype Z, field Q: parameter type mismatch int != char"}) +
                     "  int and char are not compatible. (different type constructors)\n1 0\n");
}
