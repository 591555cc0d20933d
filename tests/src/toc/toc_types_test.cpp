// Translation to C: run-time names, the translation state, fresh names, generated structs and the C type of every type.
#include "toc_support.h"

#include "tcutil.h"
#include "unify.h"

using namespace toc_test;

namespace {

// The globals are filled by the first init of the process, which this test
// must precede: it is the first of the file.
TEST(TocNames, GlobalsAreEmptyUntilInitThenListTheInterface) {
  EXPECT_EQ(Omb_Toc_globals.size(), 0u);
  // This test has no fixture, so it starts the state by hand and ends it with the finish at the
  // bottom; the fixtures of the later tests then start their own.
  Omb_Toc_init();
  // The indexes run from 0 to 42. The assertion ends the test on any other size, before an index
  // below can go out of range.
  ASSERT_EQ(Omb_Toc_globals.size(), 43u);
  EXPECT_EQ(S(*Omb_Toc_globals[0]), "_throw");
  EXPECT_EQ(S(*Omb_Toc_globals[4]), "_exn_thrown");
  EXPECT_EQ(S(*Omb_Toc_globals[31]), "_check_times");
  EXPECT_EQ(S(*Omb_Toc_globals[42]), "_throw_assert");
  Omb_Toc_finish();
}

// The callee expression is built once per run-time function and placed in every call to it, which
// the comparison by address shows. Rewriting the callee of one call in place would therefore
// change the others.
TEST_F(TocTest, RuntimeCallsShareOneCalleeAndPrintBare) {
  // Six letters and the terminator make seven.
  EXPECT_EQ(Omb_Toc__throw_str.size(), 7u);  // the NUL counts
  exp_t a = Omb_Toc_fncall_exp_dl(Omb_Toc__throw_e, {var("e", Omb_Absyn_sint_type)});
  exp_t b = Omb_Toc_fncall_exp_dl(Omb_Toc__throw_e, {var("f", Omb_Absyn_sint_type)});
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_FnCall_e>(a->r)->f, Omb_Absyn_as<Omb_Absyn_FnCall_e>(b->r)->f);
  EXPECT_EQ(C(a), "_throw(e)");
  EXPECT_EQ(C(Omb_Toc_fncall_exp_dl(Omb_Toc__check_known_subscript_null_e,
                                    {var("p", Omb_Absyn_sint_type), uconst(4), uconst(4), sconst(1)})),
            "_check_known_subscript_null(p,4U,4U,1)");
  EXPECT_EQ(C(Omb_Toc_get_exn_thrown_expression()), "Omb_Core_get_exn_thrown()");
  // Built once and returned again, so this node is shared among its users as well.
  EXPECT_EQ(Omb_Toc_get_exn_thrown_expression(), Omb_Toc_get_exn_thrown_expression());
}

// ---------------------------------------------------------------------------
// State, names and internal errors

TEST_F(TocTest, StateIsMissingOutsideInitAndFinish) {
  // Ends the state that the fixture began. Names and a second finish both need one, and without it
  // they raise a null exception.
  Omb_Toc_finish();
  EXPECT_THROW(Omb_Toc_fresh_label(), Omb_Null_Exception);
  EXPECT_THROW(Omb_Toc_finish(), Omb_Null_Exception);
  // A new state starts its labels from zero, and it also gives the fixture's TearDown something to
  // finish.
  Omb_Toc_init();
  EXPECT_EQ(S(Omb_Toc_fresh_label()), "_LL0");
}

TEST_F(TocTest, TemporariesCountInHexAndLabelsRestartWithTheSameNames) {
  // These take _tmp0 to _tmp9, so the next number is ten, written as a single A, and the one after
  // it is B.
  for (int i = 0; i < 10; ++i) Omb_Toc_temp_var();
  qvar_t t = Omb_Toc_temp_var();
  EXPECT_EQ(S(t->name), "_tmpA");
  // Temporaries are local names, so no namespace is put in front of them.
  EXPECT_EQ(t->ns.tag, Omb_Absyn_Loc_n_tag);
  auto te = Omb_Toc_temp_var_and_exp();
  EXPECT_EQ(C(te.f1), "_tmpB");

  // Labels have a counter of their own: a dozen temporaries have been made by now and the first
  // label is still _LL0.
  var_t l0 = Omb_Toc_fresh_label(), l1 = Omb_Toc_fresh_label();
  EXPECT_EQ(S(l0), "_LL0");
  EXPECT_EQ(S(l1), "_LL1");
  // Resetting the counter leaves the names already made in place. The first two requests return
  // the same objects as before, compared by address, and the third goes past them and makes _LL2.
  Omb_Toc_fresh_label_counter = 0;  // a new top-level declaration
  EXPECT_EQ(Omb_Toc_fresh_label(), l0);
  EXPECT_EQ(Omb_Toc_fresh_label(), l1);
  EXPECT_EQ(S(Omb_Toc_fresh_label()), "_LL2");
}

// The message is put together from its pieces, "bad " and 3, behind the prefix "Toc: ". The call
// for unimplemented features passes its text on unchanged.
TEST_F(TocTest, InternalErrorsCarryThePrefixExceptUnimplemented) {
  EXPECT_EQ(internal([] { Omb_Toc_toc_impos("bad ", 3); }), "Toc: bad 3");
  EXPECT_EQ(internal([] { Omb_Toc_unimp(Omb_lit("not yet")); }), "not yet");
}

// The fixture's init does not set up the table this lookup reads, so asking for a statement's
// count at this point raises a null exception even for a plain skip.
TEST_F(TocTest, PopCountsNeedTheFunctionsTable) {
  stmt_t s = Omb_Absyn_skip_stmt(0);
  EXPECT_THROW(Omb_Toc_get_npop(s), Omb_Null_Exception);
}

// The name joins the field, the namespace of the datatype, the datatype and "struct" with
// underscores. Two datatypes called D in different namespaces thus get different structs; for A, B
// and D with field F it is F_A_B_D_struct.
TEST_F(TocTest, DatatypeFieldStructNames) {
  auto *path = L<var_t>({V("A"), V("B")});
  qvar_t d = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(path, false), V("D"));
  qvar_t f = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(path, false), V("F"));
  EXPECT_EQ(S(Omb_Toc_collapse_qvar(V("F"), local("D"))), "F_D_struct");
  EXPECT_EQ(S(Omb_Toc_collapse_qvar(V("F"), d)), "F_A_B_D_struct");
  // The field lies in the same namespace as its datatype, yet A_B appears once, because the path
  // is taken from the datatype alone. The result stays a global name.
  qvar_t q = Omb_Toc_collapse_qvars(f, d);
  EXPECT_EQ(S(q->name), "F_A_B_D_struct");
  EXPECT_EQ(q->ns.tag, Omb_Absyn_Abs_n_tag);
  // A second request finds the registered name, also for an equal key.
  qvar_t f2 = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(path, false), V("F"));
  EXPECT_EQ(Omb_Toc_collapse_qvars(f2, d), q);
}

// ---------------------------------------------------------------------------
// Type translation

struct TypeCase {
  const char *what;
  std::function<type_t()> in;
  const char *want;
};

// What C cannot express is erased. A variable of kind A has no known size and becomes void, while
// kinds B and M fit in a pointer and become void *. Bounds of thin pointers vanish, and a fat
// pointer is one struct whatever it points to. Regions and booleans have no values at run time and
// still translate, to void *.
TEST_F(TocTest, EveryTypeFormToItsCType) {
  const TypeCase cases[] = {
      {"int", [] { return Omb_Absyn_sint_type; }, "int"},
      {"unsigned char", [] { return Omb_Absyn_uchar_type; }, "unsigned char"},
      {"long double", [] { return Omb_Absyn_long_double_type; }, "long double"},
      {"tag", [] { return Omb_Absyn_tag_type(Omb_Absyn_sint_type); }, "unsigned int"},
      {"region handle", [] { return Omb_Absyn_rgn_handle_type(Omb_Absyn_heap_rgn_type); }, "struct _RegionHandle *"},
      {"alias-qualifier handle", [] { return Omb_Absyn_aqual_handle_type(Omb_Absyn_al_qual_type); }, "unsigned int"},
      {"datatype", [] { return Omb_Absyn_datatype_type(Omb_Absyn_UnknownDatatype(local("D"), false), nullptr); },
       "void"},
      {"exception (a pointer to a datatype)", [] { return Omb_Absyn_exn_type(); }, "void *"},
      {"heap region", [] { return Omb_Absyn_heap_rgn_type; }, "void *"},
      {"boolean", [] { return Omb_Absyn_true_type; }, "void *"},
      {"thin pointer", [] { return thin(Omb_Absyn_sint_type); }, "int *"},
      {"thin pointer of bound 4", [] { return ptr(Omb_Absyn_sint_type, Omb_Absyn_thin_bounds_int(4)); }, "int *"},
      {"fat pointer", [] { return fat(Omb_Absyn_char_type, true); }, "struct _fat_ptr"},
      {"pointer to fat pointer", [] { return thin(fat(Omb_Absyn_sint_type)); }, "struct _fat_ptr *"},
      {"zero-terminated array",
       [] {
         // The length is carried over as written: 5 stays 5, with no room added for the terminator
         // at this point.
         return Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(5, 0), Omb_Absyn_true_type, 0);
       },
       "int [5U]"},
      {"array of fat pointers",
       [] {
         // The element type is translated as well, not just the array around it.
         return Omb_Absyn_array_type(fat(Omb_Absyn_sint_type), noq(), Omb_Absyn_uint_exp(2, 0), Omb_Absyn_false_type,
                                     0);
       },
       "struct _fat_ptr [2U]"},
      {"type variable of kind A", [] { return Omb_Absyn_var_type(tvar("a", Omb_Kinds_ak)); }, "void"},
      {"type variable of kind B", [] { return Omb_Absyn_var_type(tvar("b", Omb_Kinds_bk)); }, "void *"},
      {"type variable of kind M", [] { return Omb_Absyn_var_type(tvar("m", Omb_Kinds_mk)); }, "void *"},
      {"constraint variable", [] { return Omb_Absyn_cvar_type(Omb_Kinds_ptrbko); }, "void *"},
      {"unknown struct", [] { return Omb_Absyn_strct(V("S")); }, "struct S"},
      {"known union", [] { return aggr_type(aggr(Omb_Absyn_UnionA, "U", L({field("a", Omb_Absyn_sint_type)}))); },
       "union U"},
      {"known struct",
       [] { return aggr_type(aggr(Omb_Absyn_StructA, "P", L({field("x", thin(Omb_Absyn_sint_type))}))); }, "struct P"},
      {"enum with enumerators",
       [] {
         // One enumerator is enough for the declaration to have a body, and then the enum keeps
         // its name in C. The next row has a null body, and its uses become unsigned int.
         auto *f = Omb_new<Omb_Absyn_Enumfield>(local("Red"), uconst(0), 0);
         return Omb_Absyn_enum_type(local("E"),
                                    Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, local("E"),
                                                                Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(L({f}))));
       },
       "enum E"},
      {"enum known only by its use",
       [] {
         return Omb_Absyn_enum_type(local("F"), Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Extern, local("F"), nullptr));
       },
       "unsigned int"},
      {"function with varargs",
       [] {
         // However many arguments the caller passes, the callee gets them as a single fat pointer,
         // so the int declared here shows up as struct _fat_ptr.
         auto *vai = Omb_new<Omb_Absyn_VarargInfo>(V("rest"), noq(), Omb_Absyn_sint_type, false);
         auto *a = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(V("x"), noq(), fat(Omb_Absyn_char_type));
         return Omb_Absyn_function_type(nullptr, nullptr, noq(), Omb_Absyn_sint_type, L({a}), false, vai, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       "int (struct _fat_ptr,struct _fat_ptr rest)"},  // the varargs parameter keeps its name
  };
  for (auto &c : cases) EXPECT_EQ(C(Omb_Toc_typ_to_c(c.in())), c.want) << c.what;
}

// Translation writes to the type it is given. A bound or type still open at this stage gets a
// default, and the choice is recorded so that later readers of the same node agree with the C
// already produced.
TEST_F(TocTest, UnresolvedBoundsAndEvarsAreSettled) {
  type_t bound = evar(Omb_Kinds_ptrbko);
  type_t p = ptr(Omb_Absyn_sint_type, bound);
  EXPECT_EQ(C(Omb_Toc_typ_to_c(p)), "int *");
  EXPECT_TRUE(Omb_Tcutil_is_bound_one(bound, 0)) << "the bound is settled to one";

  type_t ev = evar(Omb_Kinds_ako);
  type_t first = Omb_Toc_typ_to_c(ev);
  EXPECT_EQ(C(first), "void *");
  // The open type now refers to its translation, so translating it again follows that reference
  // and gives the same answer.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Evar>(ev)->ref, first);
  EXPECT_EQ(C(Omb_Toc_typ_to_c(ev)), "void *");
}

// A C typedef takes no type arguments, so they are dropped, and the expansion behind the name is
// translated in their place.
TEST_F(TocTest, TypedefsLoseTheirArgumentsAndTranslateTheirExpansion) {
  type_t bare = Omb_Absyn_typedef_type(local("T"), nullptr, nullptr, nullptr);
  // With neither arguments nor an expansion there is nothing to change, and the same node comes
  // back.
  EXPECT_EQ(Omb_Toc_typ_to_c(bare), bare);
  type_t with_args = Omb_Absyn_typedef_type(local("T"), L({Omb_Absyn_sint_type}), nullptr, nullptr);
  auto *r = Omb_Absyn_as<Omb_Absyn_TypedefType>(Omb_Toc_typ_to_c(with_args));
  EXPECT_EQ(r->args, nullptr);
  type_t expanded = Omb_Absyn_typedef_type(local("T"), L({Omb_Absyn_sint_type}), nullptr, fat(Omb_Absyn_sint_type));
  auto *e = Omb_Absyn_as<Omb_Absyn_TypedefType>(Omb_Toc_typ_to_c(expanded));
  EXPECT_EQ(e->args, nullptr);
  EXPECT_EQ(C(e->expansion), "struct _fat_ptr");
}

TEST_F(TocTest, AnonymousAggregatesAndTuplesShareGeneratedStructs) {
  // Builds a new type at each call, so the reuse checked below has to come from comparing the
  // fields and not the address.
  auto anon = [] {
    return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(
        Omb_Absyn_StructA, false, L({field("x", Omb_Absyn_sint_type), field("p", fat(Omb_Absyn_sint_type))}));
  };
  type_t a = Omb_Toc_typ_to_c(anon());
  EXPECT_EQ(C(a), "struct _tuple0");
  EXPECT_EQ(Omb_Toc_typ_to_c(anon()), a) << "an equal anonymous struct reuses its struct";
  // Two translations, one declaration: the second request must find the first struct and emit
  // nothing, or C would see two incompatible types for one.
  ASSERT_EQ(Omb_List_length(Omb_Toc_result_decls), 1);
  EXPECT_EQ(C(Omb_Toc_result_decls), "struct _tuple0{\n  int x;\n  struct _fat_ptr p;\n};");

  auto tq = [](type_t t) { return Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), t); };
  // An open type as the first component. Looking for an existing tuple unifies the components, so
  // this one is settled to int by the lookup itself, and t2 is the struct made for t1.
  type_t ev = evar(Omb_Kinds_mko);
  type_t t1 = Omb_Toc_add_tuple_type(L({tq(Omb_Absyn_sint_type), tq(Omb_Absyn_char_type)}));
  type_t t2 = Omb_Toc_add_tuple_type(L({tq(ev), tq(Omb_Absyn_char_type)}));
  EXPECT_EQ(C(t1), "struct _tuple1") << "tuples and anonymous aggregates share the counter";
  EXPECT_EQ(t1, t2) << "components that unify map to one struct";
  EXPECT_EQ(Omb_Toc_add_tuple_type(L({tq(Omb_Absyn_sint_type)})), Omb_Toc_add_tuple_type(L({tq(Omb_Absyn_sint_type)})));
  // _tuple0 went to the anonymous struct, _tuple1 to int and char, and _tuple2 to the tuple of one
  // int, which was asked for twice but numbered once.
  EXPECT_EQ(Omb_Toc_tuple_type_counter, 3);
  // Newest first: _tuple2, then _tuple1.
  EXPECT_EQ(C(L({Omb_Toc_result_decls->tl->hd})), "struct _tuple1{\n  int f1;\n  char f2;\n};");
}

// A struct whose field has the type of a parameter needs a separate C layout for each known
// argument. The instance is a generated struct with the argument put in, and it draws its number
// from the same counter as the tuples.
TEST_F(TocTest, PolymorphicStructsGetAnInstancePerKnownArgument) {
  tvar_t T = tvar("T", Omb_Kinds_ak);
  aggrdecl_t s =
      aggr(Omb_Absyn_StructA, "S", L({field("n", Omb_Absyn_sint_type), field("x", Omb_Absyn_var_type(T))}), L({T}));
  type_t inst = Omb_Toc_typ_to_c(aggr_type(s, L({Omb_Absyn_sint_type})));
  EXPECT_EQ(C(inst), "struct _tuple0");
  // The field n was declared as int and stays plain. The field x had the parameter's type and gets
  // the aligned attribute along with int.
  EXPECT_EQ(C(Omb_Toc_result_decls), "struct _tuple0{\n  int n;\n  int x __attribute__((aligned));\n};");
  EXPECT_EQ(Omb_Toc_typ_to_c(aggr_type(s, L({Omb_Absyn_sint_type}))), inst) << "one instance per argument";
  // The argument is itself a type variable, so no layout can be worked out. The use refers to the
  // generic struct S, and no number is taken: the next instance is _tuple1.
  tvar_t U = tvar("U", Omb_Kinds_ak);
  EXPECT_EQ(C(Omb_Toc_typ_to_c(aggr_type(s, L({Omb_Absyn_var_type(U)})))), "struct S") << "still abstract";

  // A field that mentions the instance being built finds it.
  tvar_t R = tvar("R", Omb_Kinds_ak);
  // Created without fields because the type of next needs the declaration to exist first; the
  // fields are filled in two lines below.
  aggrdecl_t rec = aggr(Omb_Absyn_StructA, "Rec", nullptr, L({R}));
  type_t self = aggr_type(rec, L({Omb_Absyn_sint_type}));
  rec->impl->fields = L({field("next", thin(self)), field("v", Omb_Absyn_var_type(R))});
  // The instance has to be on record before its fields are translated. Otherwise next would ask
  // for the same instance again, without end. The expected text shows next pointing to _tuple1
  // itself.
  type_t ri = Omb_Toc_typ_to_c(aggr_type(rec, L({Omb_Absyn_sint_type})));
  EXPECT_EQ(C(ri), "struct _tuple1");
  EXPECT_EQ(C(L({Omb_Toc_result_decls->hd})),
            "struct _tuple1{\n  struct _tuple1 * next;\n  int v __attribute__((aligned));\n};");
}

// C limits a struct name first seen inside another struct or a parameter list to that scope, so a
// name has to be declared before its first use. The translation remembers which names it has
// emitted.
TEST_F(TocTest, AggregatesMetAheadOfTheirDeclarationAreDeclaredAheadOnce) {
  aggrdecl_t p = aggr(Omb_Absyn_StructA, "P", L({field("x", Omb_Absyn_sint_type)}));
  aggrdecl_t u = aggr(Omb_Absyn_UnionA, "U", L({field("i", Omb_Absyn_sint_type)}));
  aggrdecl_t q = aggr(Omb_Absyn_StructA, "Q", L({field("p", thin(aggr_type(p)))}));
  // Known by its name alone, with no body. A pointer to it still needs the name declared.
  aggrdecl_t by_use =
      Omb_new<Omb_Absyn_Aggrdecl>(Omb_Absyn_StructA, Omb_Absyn_Extern, local("S"), nullptr, nullptr, nullptr, false);
  // Translating Q meets P in a field, so the line for P comes out first. The result list holds the
  // newest entry at its head and is reversed for printing.
  Omb_Toc_aggrdecl_to_c(q);
  EXPECT_EQ(C(Omb_List_rev(Omb_Toc_result_decls)), "struct P;\nstruct Q{\n  struct P * p;\n};")
      << "a member's struct is declared ahead of the struct holding it";
  // Empties the output but not the record of names already met, which is why the uses of P and Q
  // that follow add nothing.
  Omb_Toc_result_decls = nullptr;
  EXPECT_EQ(C(Omb_Toc_typ_to_c(thin(aggr_type(p)))), "struct P *");
  EXPECT_EQ(C(Omb_Toc_typ_to_c(aggr_type(q))), "struct Q");
  EXPECT_EQ(Omb_Toc_result_decls, nullptr) << "a struct the translation has met is not declared again";
  EXPECT_EQ(C(Omb_Toc_typ_to_c(aggr_type(u))), "union U");
  EXPECT_EQ(C(Omb_Toc_typ_to_c(thin(aggr_type(by_use)))), "struct S *");
  // The second use of U, after the first has put its name in the list. The expected text below has
  // a single "union U;" ahead of the definition.
  EXPECT_EQ(C(Omb_Toc_typ_to_c(aggr_type(u))), "union U");
  // The full declaration is still emitted although the name is out already, since a use brings out
  // just the name.
  Omb_Toc_aggrdecl_to_c(u);
  EXPECT_EQ(C(Omb_List_rev(Omb_Toc_result_decls)), "union U;\nstruct S;\nunion U{\n  int i;\n};")
      << "only the name is declared ahead; the definition comes with the declaration";
}

// A known constructor maps to the struct named after field and datatype. One that is still just a
// pair of names must have been resolved before translation, so it is an internal error and not a
// guess at the name.
TEST_F(TocTest, DatatypeFieldsBecomeTheirStructs) {
  auto *fld = Omb_new<Omb_Absyn_Datatypefield>(local("F"), nullptr, 0, Omb_Absyn_Public);
  auto *dd = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, local("D"), nullptr,
                                             Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(L({fld})), false);
  type_t known = Omb_Absyn_datatype_field_type(Omb_Absyn_KnownDatatypefield(dd, fld), nullptr);
  EXPECT_EQ(C(Omb_Toc_typ_to_c(known)), "struct F_D_struct");
  type_t unknown =
      Omb_Absyn_datatype_field_type(Omb_Absyn_UnknownDatatypefield(local("D"), local("F"), false), nullptr);
  EXPECT_EQ(internal([&] { Omb_Toc_typ_to_c(unknown); }), "Toc: unresolved DatatypeFieldType");
}

// Every array level turns into a pointer, the inner one included: two rows of three ints become
// int * *. The ordinary translation keeps arrays as arrays.
TEST_F(TocTest, ArraysBecomePointersForPatterns) {
  type_t inner = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(3, 0), Omb_Absyn_false_type, 0);
  type_t outer = Omb_Absyn_array_type(inner, noq(), Omb_Absyn_uint_exp(2, 0), Omb_Absyn_false_type, 0);
  EXPECT_EQ(C(Omb_Toc_typ_to_c_array(outer)), "int * *");
}

// The answer chooses between the atomic and the ordinary allocation call, so an unknown must count
// as holding pointers. The struct without a body and the type variable are false for that reason.
// Structs are judged by their fields and arrays by their element type.
TEST_F(TocTest, AtomicTypesHoldNoPointers) {
  aggrdecl_t flat =
      aggr(Omb_Absyn_StructA, "Flat", L({field("a", Omb_Absyn_sint_type), field("b", Omb_Absyn_double_type)}));
  aggrdecl_t deep =
      aggr(Omb_Absyn_StructA, "Deep", L({field("a", Omb_Absyn_sint_type), field("p", thin(Omb_Absyn_sint_type))}));
  struct Case {
    const char *what;
    type_t t;
    bool want;
  } cases[] = {
      {"int", Omb_Absyn_sint_type, true},
      {"void", Omb_Absyn_void_type, true},
      {"pointer", thin(Omb_Absyn_sint_type), false},
      {"datatype", Omb_Absyn_exn_type(), false},
      {"struct of numbers", aggr_type(flat), true},
      {"struct with a pointer", aggr_type(deep), false},
      {"array of numbers",
       Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_uint_exp(2, 0), Omb_Absyn_false_type, 0), true},
      {"array of pointers",
       Omb_Absyn_array_type(thin(Omb_Absyn_sint_type), noq(), Omb_Absyn_uint_exp(2, 0), Omb_Absyn_false_type, 0),
       false},
      {"unknown struct", Omb_Absyn_strct(V("S")), false},
      {"type variable", Omb_Absyn_var_type(tvar("a", Omb_Kinds_bk)), false},
  };
  for (auto &c : cases) EXPECT_EQ(Omb_Toc_atomic_type(c.t), c.want) << c.what;
  // A region is no type of stored values, so asking about it is an error. Searching backwards from
  // position 0 tests for a prefix, which leaves the printed type at the end of the message open.
  EXPECT_EQ(internal([] { Omb_Toc_atomic_type(Omb_Absyn_heap_rgn_type); }).rfind("Toc: atomic_typ: bad type ", 0), 0u);
}

// A field declared with the boxed parameter is void * in C, so reading it at int * calls for a
// cast. What counts is the declared type of the field, not the type of the read: v is such a
// field, and n, declared as int, is not.
TEST_F(TocTest, PolyProjectionsReadBoxedFieldsAtAKnownType) {
  tvar_t B = tvar("B", Omb_Kinds_bk);
  aggrdecl_t box =
      aggr(Omb_Absyn_StructA, "Box", L({field("v", Omb_Absyn_var_type(B)), field("n", Omb_Absyn_sint_type)}), L({B}));
  type_t bt = aggr_type(box, L({thin(Omb_Absyn_sint_type)}));
  exp_t v = typed(Omb_Absyn_aggrmember_exp(var("b", bt), V("v"), 0), thin(Omb_Absyn_sint_type));
  exp_t n = typed(Omb_Absyn_aggrmember_exp(var("b", bt), V("n"), 0), Omb_Absyn_sint_type);
  EXPECT_TRUE(Omb_Toc_is_poly_project(v));
  EXPECT_FALSE(Omb_Toc_is_poly_project(n));
  // Access through a pointer looks up the struct behind it and gives the same answer as access
  // with a dot.
  exp_t arrow = typed(Omb_Absyn_aggrarrow_exp(var("p", thin(bt)), V("v"), 0), thin(Omb_Absyn_sint_type));
  EXPECT_TRUE(Omb_Toc_is_poly_project(arrow));
  EXPECT_EQ(internal([&] { Omb_Toc_is_poly_field(bt, V("w")); }), "Toc: is_poly_field: bad field w");
}

// An abstract variable becomes void, so a thin pointer to it is void * and has the same need for a
// cast as a boxed field. Checking just for fields whose type is itself a variable would miss this
// case.
TEST_F(TocTest, ThinPointersToAbstractTypeVariablesAreVoidStarFields) {
  tvar_t A = tvar("A", Omb_Kinds_ak);
  type_t a = Omb_Absyn_var_type(A);
  aggrdecl_t box = aggr(Omb_Absyn_StructA, "PBox",
                        L({field("thin", thin(a)), field("fat", fat(a)), field("n", Omb_Absyn_sint_type)}), L({A}));
  // The parameter is int here, so the reads below are typed int * and fat int while the
  // declarations still say A.
  type_t bt = aggr_type(box, L({Omb_Absyn_sint_type}));
  EXPECT_EQ(C(Omb_Toc_typ_to_c(thin(a))), "void *");
  exp_t read = typed(Omb_Absyn_aggrmember_exp(var("b", bt), V("thin"), 0), thin(Omb_Absyn_sint_type));
  EXPECT_TRUE(Omb_Toc_is_poly_project(read)) << "read at int *, the void * member needs a cast";
  exp_t fat_read = typed(Omb_Absyn_aggrmember_exp(var("b", bt), V("fat"), 0), fat(Omb_Absyn_sint_type));
  EXPECT_FALSE(Omb_Toc_is_poly_project(fat_read)) << "a fat pointer is the same C struct at every instance";
  exp_t n_read = typed(Omb_Absyn_aggrmember_exp(var("b", bt), V("n"), 0), Omb_Absyn_sint_type);
  EXPECT_FALSE(Omb_Toc_is_poly_project(n_read));
}

// A struct declared inside a type is emitted as a C declaration of its own.
TEST_F(TocTest, DeclarationInsideATypeIsEmitted) {
  aggrdecl_t ad = aggr(Omb_Absyn_StructA, "In", L({field("x", Omb_Absyn_sint_type)}));
  // Wraps the declaration of In as a type, the form that arises where a struct is defined in the
  // middle of another declaration.
  type_t t = Omb_new<Omb_Absyn_TypeDeclType>(
      Omb_Absyn_TypeDeclType{{Omb_Absyn_TypeDeclType::tag_value},
                             Omb_new<Omb_Absyn_TypeDecl>(Omb_Absyn_mk<Omb_Absyn_Aggr_td>(ad), 0),
                             nullptr});
  // The type shrinks to a reference by name, and the definition goes to the result list, which is
  // checked next. Both are needed: the name alone would leave the struct incomplete in C.
  EXPECT_EQ(C(Omb_Toc_typ_to_c(t)), "struct In");
  EXPECT_EQ(C(Omb_List_rev(Omb_Toc_result_decls)), "struct In{\n  int x;\n};");
}

}  // namespace
