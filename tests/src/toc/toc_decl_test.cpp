// Translation to C of declaration lists, statements and decision trees on hand-built trees: the C declarations emitted, the jumps that pop frames, and the internal errors.
#include "toc_support.h"

#include "flags.h"
#include "jumpanalysis.h"
#include "list.h"

using namespace toc_test;

namespace {

decl_t D(raw_decl_t r) { return Omb_Absyn_new_decl(r, 0); }
// The namespace is absolute and empty, so the printed name gets a bare Omb_ prefix: f comes out as
// Omb_f.
qvar_t global(const char *name) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(nullptr, false), V(name)); }
decl_t aggr_d(aggrdecl_t ad) { return D(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(ad)); }
type_t sint() { return Omb_Absyn_sint_type; }

datatypefield_t dfield(const char *name, list_t<Omb_Absyn_tqtype_t> args, scope_t sc = Omb_Absyn_Public) {
  return Omb_new<Omb_Absyn_Datatypefield>(local(name), args, 0, sc);
}
Omb_Absyn_tqtype_t targ(type_t t) { return Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), t); }
// The datatype has no type parameters. extensible decides the kind of tag: a number for an
// ordinary datatype, a pointer to a character array holding the field's name for an extensible one
// such as exn.
decl_t datatype_d(const char *name, list_t<datatypefield_t> fs, bool extensible = false,
                  scope_t sc = Omb_Absyn_Public) {
  auto *dd = Omb_new<Omb_Absyn_Datatypedecl>(sc, local(name), static_cast<list_t<tvar_t>>(nullptr),
                                             Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(fs), extensible);
  return D(Omb_Absyn_mk<Omb_Absyn_Datatype_d>(dd));
}

// The C of a declaration list translated with the pop tables given.
std::string toc(list_t<decl_t> ds, hashtable_t<fndecl_t, hashtable_t<stmt_t, int>> pops = nullptr) {
  // An empty table is enough for lists that hold no function; a test that translates one passes
  // its own frame counts.
  if (pops == nullptr) pops = Omb_JumpAnalysis_make_ptr_table<fndecl_t, hashtable_t<stmt_t, int>>();
  return C(Omb_Toc_toc(pops, ds));
}

class TocDeclTest : public TocTest {};

TEST_F(TocDeclTest, TypeDeclarationsBecomeCDeclarations) {
  tvar_t a = tvar("a", Omb_Kinds_ak);
  struct Case {
    const char *what;
    std::function<list_t<decl_t>()> make;
    const char *want;
  };
  // make runs inside the loop, so a case's declarations are built only after the state of the
  // previous case has been dropped.
  const Case cases[] = {
      {"nothing", [] { return static_cast<list_t<decl_t>>(nullptr); }, ""},
      {"a struct defined twice is emitted once",
       [] {
         // Both declarations share one aggrdecl_t, so this covers the same node met twice, not two
         // equal structs.
         aggrdecl_t s = aggr(Omb_Absyn_StructA, "S", L({field("x", sint())}));
         return L({aggr_d(s), aggr_d(s)});
       },
       "struct S{\n  int x;\n};"},
      {"a member of any kind: last of a struct an aligned empty array, the same in the middle unchanged",
       [&] {
         return L({aggr_d(aggr(Omb_Absyn_StructA, "S",
                               L({field("m", Omb_Absyn_var_type(a)), field("n", Omb_Absyn_var_type(a))}), L({a})))});
       },
       "struct S{\n  void m;\n  void * n[0U] __attribute__((aligned));\n};"},
      {"a tagged union's members become tag and value structs",
       [] {
         // The nullptr stands for no type parameters, and the true after it is what makes the
         // union tagged.
         return L({aggr_d(
             aggr(Omb_Absyn_UnionA, "U", L({field("a", sint()), field("b", Omb_Absyn_char_type)}), nullptr, true))});
       },
       "struct _union_U_a{\n  int tag;\n  int val;\n};\nstruct _union_U_b{\n  int tag;\n  char val;\n};\n"
       "union U{\n  struct _union_U_a a;\n  struct _union_U_b b;\n};"},
      {"datatype fields, one without arguments",
       [] {
         // Arguments become f1, f2 and so on after the tag, so A, which has none, keeps only its
         // tag.
         return L({datatype_d("T", L({dfield("A", nullptr), dfield("B", L({targ(sint()), targ(sint())}))}))});
       },
       "struct A_T_struct{\n  int tag;\n};\nstruct B_T_struct{\n  int tag;\n  int f1;\n  int f2;\n};"},
      {"an exception declared extern and later defined: one struct, two tag arrays",
       [] {
         // Oops needs 5 characters, four letters and the terminator. The struct goes out with the
         // extern declaration, and the later definition adds only the initialized array.
         return L({datatype_d("exn", L({dfield("Oops", L({targ(sint())}), Omb_Absyn_Extern)}), true),
                   datatype_d("exn", L({dfield("Oops", L({targ(sint())}))}), true)});
       },
       "extern char Oops[5U];\nstruct Oops_exn_struct{\n  char * tag;\n  int f1;\n};\nchar Oops[5U] = \"Oops\";"},
  };
  for (const Case &c : cases) {
    // Several cases reuse the name S, and a struct already emitted is not emitted again, so
    // without this call the second S would meet the state left by the first.
    Omb_Toc_finish();
    EXPECT_EQ(toc(c.make()), c.want) << c.what;
  }
  EXPECT_NE(Omb_Toc_toc_state, nullptr) << "the pass leaves the state alive";
}

TEST_F(TocDeclTest, TypedefsAndExternC) {
  // A null defn makes an abstract typedef; k then gives its kind, as for b, which prints as void
  // *.
  auto typedef_d = [](const char *name, type_t defn, opt_t<kind_t> k = nullptr) {
    auto *td = Omb_new<Omb_Absyn_Typedefdecl>();
    td->name = global(name);
    td->defn = defn;
    td->kind = k;
    return D(Omb_Absyn_mk<Omb_Absyn_Typedef_d>(td));
  };
  auto *ed = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, local("E"),
                                         Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(L({Omb_new<Omb_Absyn_Enumfield>(
                                             local("Red"), static_cast<exp_opt_t>(nullptr), 0)})));
  // The type carries the enum's own declaration, as when a typedef names an enum written in place,
  // so expanding the typedef must not lose it.
  type_t enum_in_type = Omb_new<Omb_Absyn_TypeDeclType>(
      Omb_Absyn_TypeDeclType{{Omb_Absyn_TypeDeclType::tag_value},
                             Omb_new<Omb_Absyn_TypeDecl>(Omb_Absyn_mk<Omb_Absyn_Enum_td>(ed), 0),
                             nullptr});
  EXPECT_EQ(toc(L({typedef_d("t", sint()), typedef_d("e", enum_in_type)})), "enum E{\n  Red\n};")
      << "typedefs are expanded; an enum declared in one is still declared";
  Omb_Toc_finish();
  // The flag is global. While it is 1 typedefs are printed and not expanded, and it goes back to 0
  // below so that later translations expand them again.
  Omb_Flags_noexpand_r = 1;
  EXPECT_EQ(toc(L({typedef_d("t", sint()), typedef_d("b", nullptr, Omb_new<Omb_Core_Opt<kind_t>>(Omb_Kinds_bk))})),
            "typedef int Omb_t;\ntypedef void * Omb_b;");
  Omb_Flags_noexpand_r = 0;
  Omb_Toc_finish();
  vardecl_t with = Omb_Absyn_new_vardecl(0, global("w"), sint(), sconst(3), nullptr);
  vardecl_t without = Omb_Absyn_new_vardecl(0, global("wo"), sint(), nullptr, nullptr);
  // Under ExternC both names stay without the Omb_ prefix. The initializer makes w a definition,
  // while wo, without one, is printed as extern.
  with->sc = without->sc = Omb_Absyn_ExternC;
  EXPECT_EQ(toc(L({D(Omb_Absyn_mk<Omb_Absyn_Var_d>(with)), D(Omb_Absyn_mk<Omb_Absyn_Var_d>(without))})),
            "int w = 3;\nextern int wo;");
}

// The first declaration of a global gives its type to the later ones that
// differ as int and long. Enough globals that the names' table grows many
// times, and names of one string in two namespaces (the same hash, two
// globals) that must not be taken for each other.
TEST_F(TocDeclTest, LaterDeclarationsOfManyGlobalsTakeTheFirstsType) {
  auto var_d = [](qvar_t name, type_t t) {
    vardecl_t vd = Omb_Absyn_new_vardecl(0, name, t, nullptr, nullptr);
    vd->sc = Omb_Absyn_Extern;
    return D(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd));
  };
  auto in_n = [](const char *name) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(L({V("N")}), false), V(name)); };
  constexpr int n = 3000;
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("g" + std::to_string(i));
  // Each name declared with one type, then each again with the other; the
  // list is built from its end.
  auto nth = [&](int k) {
    // k runs from 0 to 2n + 1, in two rounds of n + 1 declarations. With n at 3000, k 3000 is the
    // variable in namespace N, k 3001 starts the second round with i 0, and k 6001 is the one in N
    // again.
    bool again = k > n;
    int i = again ? k - n - 1 : k;
    bool odd = i % 2 == 1;
    // Even names are first long and then int, odd ones the other way round, so both directions of
    // the difference are covered.
    type_t first = odd ? sint() : Omb_Absyn_slong_type, other = odd ? Omb_Absyn_slong_type : sint();
    // g0 in N starts as int while the plain g0 starts as long, so mixing up the two would show in
    // the printed types.
    if (i == n) return var_d(in_n("g0"), again ? Omb_Absyn_slong_type : sint());
    return var_d(global(names[i].c_str()), again ? other : first);
  };
  list_t<decl_t> ds = nullptr;
  for (int k = 2 * n + 1; k >= 0; --k) ds = Omb_List_cons(nth(k), ds);
  std::string want;
  for (int pass = 0; pass < 2; ++pass) {
    // Both rounds expect the first round's type: g0 is long twice and g1 is int twice, though the
    // second declarations say otherwise.
    for (int i = 0; i < n; ++i) want += std::string("extern ") + (i % 2 ? "int" : "long") + " Omb_" + names[i] + ";\n";
    want += "extern int Omb_N_g0;\n";
  }
  // The printer puts no newline after the last declaration.
  want.pop_back();
  EXPECT_EQ(toc(ds), want);
}

TEST_F(TocDeclTest, InternalErrors) {
  pat_t p = Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, 0);
  // Let and region declarations belong in function bodies, so the translation of a top-level list
  // refuses them.
  EXPECT_EQ(internal([&] { toc(L({Omb_Absyn_let_decl(p, sconst(1), 0)})); }), "Toc: letdecl at toplevel");
  vardecl_t r = Omb_Absyn_new_vardecl(0, local("r"), sint(), nullptr, nullptr);
  EXPECT_EQ(internal([&] { toc(L({Omb_Absyn_region_decl(tvar("`r", Omb_Kinds_bk), r, nullptr, 0)})); }),
            "Toc: region decl at toplevel");
  // A test for null has no constant to stand in a case label; AdmitsSwitch below shows such a test
  // ruling out a switch.
  EXPECT_EQ(internal([] { Omb_Toc_compile_pat_test_as_case(&Omb_Tcpat_EqNull_val); }),
            "Toc: compile_pat_test_as_case!");

  Omb_Region_scope rgn;
  // env is no longer at top level, which decls_to_c requires, and it is made from rgn, so rgn has
  // to outlive it.
  Omb_Toc_env_t env = Omb_Toc_clear_toplevel(rgn, Omb_Toc_empty_env(rgn));
  EXPECT_EQ(internal([&] { Omb_Toc_decls_to_c(env, L({aggr_d(aggr(Omb_Absyn_StructA, "S", nullptr))}), false); }),
            "Toc: decls_to_c: not at toplevel!");
  // Statements are compared and hashed by address, so a count is found only through the very node
  // that was inserted.
  auto pops = Omb_Hashtable_create<stmt_t, int>(
      7, [](stmt_t a, stmt_t b) { return Omb_Core_ptrcmp(a, b); },
      [](stmt_t s) { return Omb_JumpAnalysis_hash_ptr(s); });
  // stmt_to_c is called here without a function around it, so the table of the current function
  // has to be put in place by hand.
  Omb_Toc_fn_pop_table = Omb_new<Omb_Core_Opt<hashtable_t<stmt_t, int>>>(pops);
  stmt_t ft = Omb_Absyn_fallthru_stmt(nullptr, 0);
  // With a count on record for ft, the failure comes from the fallthru itself and not from a
  // missing entry.
  Omb_Hashtable_insert(pops, ft, 0);
  EXPECT_EQ(internal([&] { Omb_Toc_stmt_to_c(env, ft); }), "Toc: fallthru in unexpected place");
  stmt_t letv = Omb_Absyn_decl_stmt(Omb_Absyn_letv_decl(nullptr, 0), Omb_Absyn_skip_stmt(0), 0);
  EXPECT_EQ(internal([&] { Omb_Toc_stmt_to_c(env, letv); }), "Toc: empty Letv_d");
  stmt_t local_struct = Omb_Absyn_decl_stmt(aggr_d(aggr(Omb_Absyn_StructA, "S", nullptr)), Omb_Absyn_skip_stmt(0), 0);
  EXPECT_EQ(internal([&] { Omb_Toc_stmt_to_c(env, local_struct); }), "bad nested declaration within function");
}

// Which nodes of a decision tree can be a C switch.
TEST_F(TocDeclTest, AdmitsSwitch) {
  auto eq = [](int i) -> pat_test_t {
    return Omb_new<Omb_Tcpat_EqConst>(Omb_Tcpat_EqConst{{Omb_Tcpat_EqConst::tag_value}, i, false});
  };
  auto tag = [](int i) -> pat_test_t {
    return Omb_new<Omb_Tcpat_EqDatatypeTag>(
        Omb_Tcpat_EqDatatypeTag{{Omb_Tcpat_EqDatatypeTag::tag_value}, i, nullptr, nullptr});
  };
  auto tu = [](const char *n, int i) -> pat_test_t {
    return Omb_new<Omb_Tcpat_EqTaggedUnion>(Omb_Tcpat_EqTaggedUnion{{Omb_Tcpat_EqTaggedUnion::tag_value}, V(n), i});
  };
  // Walking from the end keeps the given order in the list. The decisions stay null, as only the
  // tests matter here.
  auto cases = [](std::initializer_list<pat_test_t> ts) {
    list_t<dec_case_t> l = nullptr;
    for (auto it = ts.end(); it != ts.begin();)
      l = Omb_List_cons<dec_case_t>(Omb_new<Omb_Core_pair<pat_test_t, decision_t>>(*--it, nullptr), l);
    return l;
  };
  struct Case {
    const char *what;
    list_t<dec_case_t> tests;
    int count;
    int kind;
  };
  // A count of 0 means no switch. The constant ahead of the null test does not count as 1: the
  // whole node is turned down.
  const Case table[] = {
      {"constants", cases({eq(1), eq(2), eq(3)}), 3, Omb_Toc_OtherTest::tag_value},
      {"a null test stops the count", cases({eq(1), &Omb_Tcpat_EqNull_val, eq(2)}), 0, Omb_Toc_OtherTest::tag_value},
      {"datatype tags", cases({tag(0), tag(2)}), 2, Omb_Toc_DatatypeTagTest::tag_value},
      {"tagged-union members", cases({tu("a", 1), tu("b", 2)}), 2, Omb_Toc_TaggedUnionTest::tag_value},
  };
  for (const Case &c : table) {
    auto [count, kind] = Omb_Toc_admits_switch(c.tests);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(kind->tag, c.kind) << c.what;
  }
  auto [count, kind] = Omb_Toc_admits_switch(cases({tu("a", 1), tu("b", 2)}));
  EXPECT_EQ(S(Omb_Absyn_as<Omb_Toc_TaggedUnionTest>(kind)->name), "a") << "the first member names the union";
}

// A function whose body is the statement given, with the frame counts of
// its jumps.
struct Fn {
  fndecl_t fd;
  hashtable_t<stmt_t, int> pops;
};
// fd gets its type and a parameter list that is present but empty. pops starts empty and is keyed
// by statement address, so a test must insert the same jump nodes that it puts in the body.
Fn function(const char *name, stmt_t body) {
  Fn f;
  f.fd = Omb_new<Omb_Absyn_Fndecl>();
  f.fd->sc = Omb_Absyn_Public;
  f.fd->name = global(name);
  f.fd->i.ret_type = sint();
  f.fd->body = body;
  f.fd->cached_type = Omb_Absyn_function_type(nullptr, nullptr, noq(), sint(), nullptr, false, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  f.fd->param_vardecls = Omb_new<Omb_Core_Opt<list_t<vardecl_t>>>(nullptr);
  f.pops = Omb_JumpAnalysis_make_ptr_table<stmt_t, int>();
  return f;
}

// A jump that leaves n frames, n above 0, pops them with _npop_handler(n - 1). A return first
// stores its value in a temporary, so the value is computed while the frames are still in place; a
// break has no value and needs none.
TEST_F(TocDeclTest, JumpsPopTheFramesTheyLeave) {
  stmt_t ret0 = Omb_Absyn_return_stmt(sconst(0), 0);
  stmt_t ret1 = Omb_Absyn_return_stmt(sconst(1), 0);
  stmt_t ret2 = Omb_Absyn_return_stmt(sconst(2), 0);
  stmt_t brk = Omb_Absyn_break_stmt(0);
  stmt_t loop = Omb_Absyn_new_stmt(Omb_Absyn_mk<Omb_Absyn_While_s>(sconst(1), Omb_Absyn_skip_stmt(0), brk), 0);
  // The later returns can't be reached when the C runs, but they are still translated, which lets
  // one function show all three counts.
  Fn f = function("f", Omb_Absyn_seq_stmts(L({loop, ret0, ret1, ret2}), 0));
  Omb_Hashtable_insert(f.pops, ret0, 0);
  Omb_Hashtable_insert(f.pops, ret1, 1);
  Omb_Hashtable_insert(f.pops, ret2, 2);
  Omb_Hashtable_insert(f.pops, brk, 1);
  auto tables = Omb_JumpAnalysis_make_ptr_table<fndecl_t, hashtable_t<stmt_t, int>>();
  Omb_Hashtable_insert(tables, f.fd, f.pops);
  std::string c = toc(L({D(Omb_Absyn_mk<Omb_Absyn_Fn_d>(f.fd))}), tables);
  EXPECT_EQ(c,
            "int Omb_f(){\n"
            "  while (1) {_npop_handler(0);\n"
            "    break;\n"
            "  }\n"
            "  \n"
            "  return 0;\n"
            "  {int _tmp0 = 1;\n"
            "    _npop_handler(0);\n"
            "    return _tmp0;\n"
            "  }\n"
            "  {int _tmp1 = 2;\n"
            "    _npop_handler(1);\n"
            "    return _tmp1;\n"
            "  }\n"
            "  \n"
            "}")
      << "no frame: unchanged; one frame: the pop call with 0; two: with 1";
}

// The inner return leaves no frame and the outer one leaves one. If g's table stayed current after
// g was translated, the count for outer_ret would not be found in it.
TEST_F(TocDeclTest, NestedFunctionKeepsTheEnclosingTable) {
  stmt_t inner_ret = Omb_Absyn_return_stmt(sconst(7), 0);
  Fn inner = function("g", inner_ret);
  Omb_Hashtable_insert(inner.pops, inner_ret, 0);
  stmt_t outer_ret = Omb_Absyn_return_stmt(sconst(1), 0);
  Fn outer = function("f", Omb_Absyn_decl_stmt(D(Omb_Absyn_mk<Omb_Absyn_Fn_d>(inner.fd)), outer_ret, 0));
  Omb_Hashtable_insert(outer.pops, outer_ret, 1);
  auto tables = Omb_JumpAnalysis_make_ptr_table<fndecl_t, hashtable_t<stmt_t, int>>();
  Omb_Hashtable_insert(tables, outer.fd, outer.pops);
  Omb_Hashtable_insert(tables, inner.fd, inner.pops);
  std::string c = toc(L({D(Omb_Absyn_mk<Omb_Absyn_Fn_d>(outer.fd))}), tables);
  // Only the outer return pops here, so finding this fragment is enough, and the rest of the
  // printed nested function is left open.
  EXPECT_NE(c.find("_npop_handler(0);\n  return _tmp0;"), std::string::npos)
      << "the return after the nested function pops the frame the enclosing table counts\n"
      << c;
}

}  // namespace
