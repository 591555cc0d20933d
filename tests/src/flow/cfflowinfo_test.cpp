// Tests of the flow lattice: values of types, places, escaping, assignment, joins, the order, and the debug printer's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "absynpp.h"
#include "cfflowinfo.h"
#include "flow_support.h"
#include "kinds.h"
#include "string.h"
#include "warn.h"

namespace {

// The printer's text of a value, a place, a flow.
std::string text(absRval_t v) {
  // The printers write to stderr and return nothing, so a test gets their text by capturing that
  // stream. The same wrapper serves the three overloads, and the expected strings below therefore
  // include the printers' own blanks and line ends.
  return stderr_of([&] { Omb_CfFlowInfo_print_absrval(v); });
}
std::string text(place_t p) {
  return stderr_of([&] { Omb_CfFlowInfo_print_place(p); });
}
std::string text(FlowInfo f) {
  return stderr_of([&] { Omb_CfFlowInfo_print_flow(f); });
}

// One step of a path: member i of an aggregate. Each call makes a new record, so two equal steps
// are equal by pathcon_cmp and not by address.
pathcon_t dot(int i) { return Omb_Absyn_mk<Omb_CfFlowInfo_Dot>(i); }
pathcon_t star() { return Omb_Absyn_mk<Omb_CfFlowInfo_Star>(); }
root_t root(vardecl_t vd) { return Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(vd); }
// A null path denotes the root itself. The steps in a path are applied from the head of the list
// on.
place_t place(root_t r, list_t<pathcon_t> path = nullptr) { return Omb_new<Omb_CfFlowInfo_Place>(r, path); }
absRval_t addr(place_t p) { return Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(p); }
absRval_t uniq(absRval_t v) { return Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(v); }
// A fieldnum of -1 means that no member is the known one. The values are copied into collected
// memory because the array behind an initializer_list ends with the calling expression, while the
// aggregate keeps a pointer to its members.
absRval_t aggr(bool is_union, int fieldnum, std::initializer_list<absRval_t> ms) {
  auto *p = static_cast<absRval_t *>(Omb_Runtime_gc_malloc(ms.size() * sizeof(absRval_t)));
  std::size_t i = 0;
  for (absRval_t m : ms) p[i++] = m;
  return Omb_Absyn_mk<Omb_CfFlowInfo_Aggregate>(is_union, fieldnum, Omb_bounded<absRval_t>::of(p, ms.size()));
}
// Here e is the expression that consumed the value, it the pass in which that happened, and v the
// value held before, which make_unique_unconsumed brings back.
absRval_t consumed(exp_t e, int it, absRval_t v, bool local) {
  return Omb_Absyn_mk<Omb_CfFlowInfo_Consumed>(e, it, v, local);
}
absRval_t named(vardecl_t vd, absRval_t v) { return Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(vd, v); }

// The optional req is the member's requires clause. One such clause in a union is enough for its
// members to be tracked separately, as the table in ValuesOfTypes shows.
aggrfield_t field(const char *n, type_t t, exp_opt_t req = nullptr) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, nullptr, nullptr, req);
}
// Every call creates a new declaration, always named s, so two types built here are different
// types even when their fields are the same.
type_t aggr_type(aggr_kind_t k, list_t<aggrfield_t> fs, bool tagged = false) {
  auto *ad = Omb_new<Omb_Absyn_Aggrdecl>(k, Omb_Absyn_Public, local("s"), nullptr,
                                         Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fs, tagged), nullptr,
                                         false);
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), nullptr);
}
// A pointer to a single int in the heap region. The nullable flag decides whether a known value
// may become NotZeroAll, and q says whether the pointer may be aliased. UniqueConsumption passes
// the unique qualifier, and the default is the aliasable one.
type_t int_ptr(bool nullable, aqualtype_t q = Omb_Absyn_al_qual_type) {
  return Omb_Absyn_pointer_type(Omb_Absyn_sint_type, noq(), Omb_Absyn_heap_rgn_type,
                                nullable ? Omb_Absyn_true_type : Omb_Absyn_false_type, Omb_Absyn_bounds_one(),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, q);
}

// Three variables named x, y, z in the order of their addresses, which is the
// order of their roots in a dictionary.
std::array<vardecl_t, 3> ordered_vars() {
  std::array<vardecl_t, 3> vs{local_var("x"), local_var("y"), local_var("z")};
  // std::less gives a total order on unrelated pointers, which the built-in < does not promise.
  std::sort(vs.begin(), vs.end(), std::less<vardecl_t>());
  const char *names[] = {"x", "y", "z"};
  // The names are given after the sort. With the names of the constructor calls, the printed order
  // of Root(x), Root(y) and Root(z) would depend on where the allocator happened to put the
  // variables.
  for (int i = 0; i < 3; ++i) vs[i]->name = local(names[i]);
  return vs;
}

// A flow environment, variables x, y, z and a dictionary binding each.
struct Lattice : ::testing::Test {
  // Members are initialised in the order of their declaration, so vars must stay before xv, yv and
  // zv, and those before the roots made from them.
  flow_env_t fe = Omb_CfFlowInfo_new_flow_env();
  std::array<vardecl_t, 3> vars = ordered_vars();
  vardecl_t xv = vars[0], yv = vars[1], zv = vars[2];
  root_t x = root(xv), y = root(yv), z = root(zv);

  flowdict_t dict(std::initializer_list<std::pair<root_t, absRval_t>> bs) {
    flowdict_t d = fe->mt_flowdict;
    // Insertion hands back the extended dictionary, so the result has to be kept. It starts from
    // the environment's empty dictionary.
    for (auto &b : bs) d = Omb_Dict_insert(d, b.first, b.second);
    return d;
  }
  FlowInfo flow(std::initializer_list<std::pair<root_t, absRval_t>> bs, list_t<reln_t> relns = nullptr) {
    return Omb_CfFlowInfo_ReachableFL(dict(bs), relns);
  }
  // The join of two values in a flow whose dictionaries are d1 and d2, and the places it escapes.
  absRval_t join(absRval_t a, absRval_t b, flowdict_t d1, flowdict_t d2, list_t<place_t> *escaped = nullptr) {
    // The pending list is new for each call, so the caller sees only the places lost by this one
    // join, whatever its own list held before.
    list_t<place_t> pending = nullptr;
    // The last field marks a try flow. It is false here, and
    // JoinsKeepIdentityAndEscapeWhatTheyLose builds its own environment to set it.
    join_env_t env{fe, &pending, d1, d2, false};
    absRval_t r = Omb_CfFlowInfo_join_absRval(&env, nullptr, a, b);
    if (escaped) *escaped = pending;
    return r;
  }
  absRval_t join(absRval_t a, absRval_t b) { return join(a, b, fe->mt_flowdict, fe->mt_flowdict); }
  // Returns the stored pointer, so a test can check that a record was kept and not merely rebuilt
  // with equal contents.
  absRval_t value(flowdict_t d, root_t r) { return Omb_Dict_lookup(d, r); }
};

TEST_F(Lattice, ValuesOfTypes) {
  exp_t req = Omb_Absyn_signed_int_exp(1, 0);
  list_t<aggrfield_t> fs = L({field("a", Omb_Absyn_sint_type), field("b", int_ptr(true))});
  // Same as fs but for the requires clause on the first member, so the two union cases that use
  // them differ in nothing else.
  list_t<aggrfield_t> fs_req = L({field("a", Omb_Absyn_sint_type, req), field("b", int_ptr(true))});
  // The leaf is the value given to the parts that the type itself says nothing about. With
  // no_init_bits_only set, types that need no initialisation, such as int and char arrays, take
  // the leaf too.
  struct Case {
    type_t t;
    int no_init_bits_only;
    absRval_t leaf;
    const char *want;
  };
  // For struct { int a; int *b; } with leaf unknown_none, a reads as initialised because it is an
  // integer, while b takes the leaf. In a tracked union even the int member takes the leaf. A
  // union with neither tag nor requires clause is not split and gives a single initialised value.
  // A non-null pointer turns unknown_all into NotZeroAll but leaves unknown_none as it is, since
  // uninitialised memory proves nothing about null.
  const Case cases[] = {
      {Omb_Absyn_sint_type, 0, fe->unknown_none, "Unknown(all-initialized)"},  // integers count as initialised
      {Omb_Absyn_sint_type, 1, fe->unknown_none, "Unknown(uninitialized)"},
      {int_ptr(false), 0, fe->unknown_all, "NotZeroAll"},
      {int_ptr(false), 0, fe->unknown_none, "Unknown(uninitialized)"},
      {int_ptr(true), 0, fe->unknown_all, "Unknown(all-initialized)"},
      {aggr_type(Omb_Absyn_StructA, fs), 0, fe->unknown_none,
       "AggrStruct{Unknown(all-initialized),Unknown(uninitialized)}"},
      {aggr_type(Omb_Absyn_UnionA, fs, true), 0, fe->unknown_none,
       "AggrUnion{Unknown(uninitialized),Unknown(uninitialized)}"},
      {aggr_type(Omb_Absyn_UnionA, fs_req), 0, fe->unknown_none,
       "AggrUnion{Unknown(uninitialized),Unknown(uninitialized)}"},
      {aggr_type(Omb_Absyn_UnionA, fs), 0, fe->unknown_none, "Unknown(all-initialized)"},
      {aggr_type(Omb_Absyn_StructA, L({field("", int_ptr(true)), field("c", int_ptr(true))})), 0, fe->zero,
       "AggrStruct{Unknown(all-initialized),Zero}"},  // an unnamed member stays unknown
      {Omb_Absyn_array_type(Omb_Absyn_char_type, noq(), nullptr, Omb_Absyn_true_type, 0), 0, fe->zero,
       "Unknown(all-initialized)"},
      {Omb_Absyn_array_type(Omb_Absyn_char_type, noq(), nullptr, Omb_Absyn_true_type, 0), 1, fe->zero, "Zero"},
      {Omb_Absyn_tag_type(Omb_Absyn_valueof_type(req)), 0, fe->zero, "Zero"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text(Omb_CfFlowInfo_typ_to_absrval(fe, c.t, c.no_init_bits_only, c.leaf)), c.want)
        << S(Omb_Absynpp_typ2string(c.t));

  // A datatype field of two argument types: its tag slot, then the two.
  auto *tuf = Omb_new<Omb_Absyn_Datatypefield>(local("F"), nullptr, 0, Omb_Absyn_Public);
  // The list has two types but the expected aggregate has three values. The tag slot in front
  // takes the leaf, the int counts as initialised, and the nullable pointer takes the leaf again.
  tuf->typs = L({Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), Omb_Absyn_sint_type),
                 Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), int_ptr(true))});
  auto *tud = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, local("D"), nullptr, nullptr, false);
  type_t dt = Omb_Absyn_datatype_field_type(Omb_Absyn_KnownDatatypefield(tud, tuf), nullptr);
  EXPECT_EQ(text(Omb_CfFlowInfo_typ_to_absrval(fe, dt, 0, fe->unknown_none)),
            "AggrStruct{Unknown(uninitialized),Unknown(all-initialized),Unknown(uninitialized)}");
}

TEST_F(Lattice, ValuesOfInstantiatedAggregates) {
  // struct S<`a> { `a f; } at a non-null pointer: the member is known non-null.
  tvar_t a = Omb_new<Omb_Absyn_Tvar>(V("`a"), 41, Omb_Kinds_kind_to_bound(Omb_Kinds_bk), nullptr);
  auto *ad = Omb_new<Omb_Absyn_Aggrdecl>(
      Omb_Absyn_StructA, Omb_Absyn_Public, local("S"), L({a}),
      Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, L({field("f", Omb_Absyn_var_type(a))}), false), nullptr,
      false);
  // Both instantiations share this declaration. If the conversion wrote the substituted type into
  // the field, the second expectation would see the first one's non-null pointer.
  aggr_info_t info = Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad));
  EXPECT_EQ(text(Omb_CfFlowInfo_typ_to_absrval(fe, Omb_Absyn_aggr_type(info, L({int_ptr(false)})), 0, fe->unknown_all)),
            "AggrStruct{NotZeroAll}");
  EXPECT_EQ(text(Omb_CfFlowInfo_typ_to_absrval(fe, Omb_Absyn_aggr_type(info, L({int_ptr(true)})), 0, fe->unknown_all)),
            "AggrStruct{Unknown(all-initialized)}");
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_VarType>(ad->impl->fields->hd->type)) << "the declaration keeps its member types";
}

// Dictionaries are keyed by roots, so root_cmp has to be a consistent order that goes by content:
// variables come first, then allocation points, then initial parameters.
TEST_F(Lattice, OrdersOfRootsPathsAndPlaces) {
  exp_t e = Omb_Absyn_signed_int_exp(0, 0);
  root_t m = Omb_Absyn_mk<Omb_CfFlowInfo_MallocPt>(e, Omb_Absyn_sint_type);
  root_t ip = Omb_Absyn_mk<Omb_CfFlowInfo_InitParam>(0, Omb_Absyn_sint_type);
  EXPECT_LT(Omb_CfFlowInfo_root_cmp(x, m), 0);
  EXPECT_LT(Omb_CfFlowInfo_root_cmp(m, ip), 0);
  EXPECT_EQ(Omb_CfFlowInfo_root_cmp(x, root(xv)), 0) << "same variable, another record";
  // The allocation expression e alone identifies the root. Two records for the same expression
  // must meet in one binding even if their types differ.
  EXPECT_EQ(Omb_CfFlowInfo_root_cmp(m, Omb_Absyn_mk<Omb_CfFlowInfo_MallocPt>(e, Omb_Absyn_void_type)), 0)
      << "types are not compared";
  EXPECT_LT(Omb_CfFlowInfo_pathcon_cmp(star(), dot(0)), 0);
  EXPECT_EQ(Omb_CfFlowInfo_pathcon_cmp(star(), star()), 0);
  EXPECT_LT(Omb_CfFlowInfo_pathcon_cmp(dot(-1), dot(0)), 0);
  EXPECT_LT(Omb_CfFlowInfo_path_cmp(L({dot(1)}), L({dot(1), star()})), 0) << "a proper prefix first";
  EXPECT_EQ(Omb_CfFlowInfo_place_cmp(place(x, L({dot(2)})), place(root(xv), L({dot(2)}))), 0);
  // Only the roots differ here, and that is enough to tell the places apart.
  EXPECT_NE(Omb_CfFlowInfo_place_cmp(place(x, L({dot(2)})), place(y, L({dot(2)}))), 0);
}

TEST_F(Lattice, PlaceNamesAndMemberPositions) {
  EXPECT_EQ(S(Omb_CfFlowInfo_place_err_string(place(x))), "x");
  // Whatever the member position, a non-empty path is reported only as something reachable from
  // the variable, so the text does not name the member.
  EXPECT_EQ(S(Omb_CfFlowInfo_place_err_string(place(x, L({dot(1)})))), "reachable from x");
  // The dummy place has no name to give, so the request raises Impossible instead of returning
  // some text.
  EXPECT_THROW(Omb_CfFlowInfo_place_err_string(fe->dummy_place), Omb_Core_Impossible);
  type_t s = aggr_type(Omb_Absyn_StructA, L({field("a", Omb_Absyn_sint_type), field("b", Omb_Absyn_sint_type),
                                             field("c", Omb_Absyn_sint_type)}));
  // Positions count from 0, so a, b, c give 0, 1, 2. A missing member and a type that is no
  // aggregate raise the same exception, so a caller must know beforehand that the member exists.
  EXPECT_EQ(Omb_CfFlowInfo_get_field_index(s, V("c")), 2);
  EXPECT_THROW(Omb_CfFlowInfo_get_field_index(s, V("d")), Omb_Core_Impossible);
  EXPECT_THROW(Omb_CfFlowInfo_get_field_index(Omb_Absyn_sint_type, V("a")), Omb_Core_Impossible);
}

TEST_F(Lattice, InitialisationLevels) {
  // x and y point at each other, so a walk that did not remember the places it had visited would
  // not end. z gives a target that is uninitialised.
  flowdict_t d = dict({{x, addr(place(y))}, {y, addr(place(x))}, {z, fe->unknown_none}});
  struct Case {
    absRval_t v;
    InitLevel want;
  };
  // A struct is as initialised as its least initialised member. A union without a known member
  // needs just one initialised member, but with known member 0 that member alone decides: {none,
  // zero} gives AllIL at -1 and NoneIL at 0. A consumed value counts as uninitialised whatever it
  // held.
  const Case cases[] = {
      {addr(place(x)), Omb_CfFlowInfo_AllIL},  // the cycle x -> y -> x stops
      {addr(place(z)), Omb_CfFlowInfo_NoneIL},
      {uniq(fe->unknown_none), Omb_CfFlowInfo_NoneIL},
      {aggr(false, -1, {fe->zero, fe->unknown_none}), Omb_CfFlowInfo_NoneIL},
      {aggr(false, -1, {fe->zero, fe->esc_all}), Omb_CfFlowInfo_AllIL},
      {aggr(true, -1, {fe->unknown_none, fe->zero}), Omb_CfFlowInfo_AllIL},
      {aggr(true, 0, {fe->unknown_none, fe->zero}), Omb_CfFlowInfo_NoneIL},
      {named(xv, fe->notzeroall), Omb_CfFlowInfo_AllIL},
      {consumed(nullptr, 0, fe->zero, false), Omb_CfFlowInfo_NoneIL},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_CfFlowInfo_initlevel(fe, d, c.v), c.want) << text(c.v);
  // The approximate version takes no dictionary, so it cannot look up what an address points to
  // and refuses such a value.
  EXPECT_THROW(Omb_CfFlowInfo_initlevel_approx(addr(place(x))), Omb_Core_Impossible);
}

TEST_F(Lattice, LookupFollowsPaths) {
  absRval_t inner = aggr(false, -1, {fe->zero, fe->notzeroall});
  flowdict_t d = dict({{x, aggr(false, -1, {fe->unknown_all, named(yv, uniq(inner))})}});
  // The path is traced step by step: dot(1) picks the named value, whose name is looked through,
  // star enters the unique pointer, and dot(1) picks the second member of inner.
  EXPECT_EQ(Omb_CfFlowInfo_lookup_place(d, place(x, L({dot(1), star(), dot(1)}))), fe->notzeroall);
  // dot(0) reaches unknown_all, which has no members, so the second dot cannot be followed. A bad
  // path raises Impossible, while an unbound root on the next line raises the dictionary's Absent.
  EXPECT_THROW(Omb_CfFlowInfo_lookup_place(d, place(x, L({dot(0), dot(0)}))), Omb_Core_Impossible);
  EXPECT_THROW(Omb_CfFlowInfo_lookup_place(d, place(y)), Omb_Dict_Absent);
  EXPECT_TRUE(Omb_CfFlowInfo_is_unescaped(d, place(x)));
  EXPECT_FALSE(Omb_CfFlowInfo_is_rval_unescaped(aggr(false, -1, {fe->zero, fe->esc_all})));
  EXPECT_TRUE(Omb_CfFlowInfo_is_rval_unescaped(aggr(true, 0, {fe->zero, fe->esc_all}))) << "only the written member";
  EXPECT_TRUE(Omb_CfFlowInfo_is_init_pointer(named(xv, uniq(fe->zero))));
  // Being known non-null is not enough: the predicate accepts the unique pointer above, even under
  // a name, but not NotZeroAll.
  EXPECT_FALSE(Omb_CfFlowInfo_is_init_pointer(fe->notzeroall));
}

TEST_F(Lattice, EscapingFollowsPointers) {
  flowdict_t d = dict({{x, addr(place(y))}, {y, fe->unknown_none}, {z, fe->zero}});
  // Only x is put on the list. That y ends up escaped shows that the value of x was followed
  // before it was overwritten.
  list_t<place_t> work = L({place(x)});
  flowdict_t e = Omb_CfFlowInfo_escape_these(fe, &work, d);
  // The list is passed by address and used up, so the caller finds it empty afterwards.
  EXPECT_EQ(work, nullptr);
  EXPECT_EQ(value(e, x), fe->esc_none) << "x points to uninitialised memory";
  EXPECT_EQ(value(e, y), fe->esc_none);
  EXPECT_EQ(value(e, z), fe->zero);
  vardecl_t w = local_var("w");
  list_t<place_t> absent = L({place(root(w))});
  EXPECT_EQ(Omb_CfFlowInfo_escape_these(fe, &absent, d).tree, d.tree) << "an unbound root is skipped";
  // Here a value, not a place, is the start: the struct's first member points to y.1, so only that
  // member escapes. It goes from unknown_all to esc_all, and member 0 of y stays Zero.
  flowdict_t f = Omb_CfFlowInfo_escape_deref(fe,
                                             dict({{x, fe->zero}, {y, aggr(false, -1, {fe->zero, fe->unknown_all})}}),
                                             aggr(false, -1, {addr(place(y, L({dot(1)}))), fe->zero}));
  EXPECT_EQ(text(value(f, y)), "AggrStruct{Zero,Esc(all-initialized)}");
}

TEST_F(Lattice, UniqueConsumption) {
  exp_t e = Omb_Absyn_signed_int_exp(0, 0), other = Omb_Absyn_signed_int_exp(1, 0);
  // Consumed by e in pass 3. The checks below vary the expression, the pass and the wrapping
  // around this value.
  absRval_t c = consumed(e, 3, fe->zero, false);
  int flag = 0;
  // The same expression in the same pass is its own consumption, so the value is not reported as
  // already consumed, and the flag tells the caller so. In pass 4 the same expression meets a
  // value used up by an earlier pass, which is reported.
  EXPECT_FALSE(Omb_CfFlowInfo_is_unique_consumed(e, 3, c, &flag));
  EXPECT_EQ(flag, 1) << "consumed here, in this pass";
  // The reset matters for the last check of this group, which shows that the calls in between
  // leave the flag alone.
  flag = 0;
  EXPECT_TRUE(Omb_CfFlowInfo_is_unique_consumed(e, 4, c, &flag));
  EXPECT_TRUE(Omb_CfFlowInfo_is_unique_consumed(other, 3, named(xv, c), &flag));
  // A struct is consumed if a member is. In the union below, member 0 is the known one, so the
  // consumed member 1 is ignored.
  EXPECT_TRUE(Omb_CfFlowInfo_is_unique_consumed(other, 3, aggr(false, -1, {fe->zero, c}), &flag));
  EXPECT_FALSE(Omb_CfFlowInfo_is_unique_consumed(other, 3, aggr(true, 0, {fe->zero, c}), &flag));
  EXPECT_EQ(flag, 0);

  absRval_t plain = aggr(false, -1, {fe->zero, uniq(fe->zero)});
  // With nothing consumed inside, the very same record comes back, so callers can compare pointers
  // to see whether anything changed.
  EXPECT_EQ(Omb_CfFlowInfo_make_unique_unconsumed(fe, plain), plain);
  absRval_t with = aggr(false, -1, {fe->zero, c});
  // The consumed member is replaced by the value stored in it, here Zero.
  EXPECT_EQ(text(Omb_CfFlowInfo_make_unique_unconsumed(fe, with)), "AggrStruct{Zero,Zero}");

  type_t up = int_ptr(true, Omb_Absyn_un_qual_type);
  type_t s = aggr_type(Omb_Absyn_StructA, L({field("a", Omb_Absyn_sint_type), field("p", up)}));
  // Only p has a unique pointer type, so only its value is wrapped. The wrapper records expression
  // 0 and pass 2, and the final argument 1 appears as local.
  absRval_t v = aggr(false, -1, {fe->unknown_all, fe->notzeroall});
  EXPECT_EQ(text(Omb_CfFlowInfo_make_unique_consumed(fe, nullptr, s, e, 2, v, 1)),
            "AggrStruct{Unknown(all-initialized),[Consumed(0,2,NotZeroAll,local)]}");
  EXPECT_EQ(Omb_CfFlowInfo_make_unique_consumed(fe, nullptr, int_ptr(true), e, 2, fe->zero, 0), fe->zero)
      << "an aliasable pointer";
}

TEST_F(Lattice, Assignment) {
  // Writing member 1 of a union makes it the known member and leaves the others unknown but initialised.
  flowdict_t d = dict({{x, aggr(true, -1, {fe->unknown_none, fe->unknown_none})}, {y, fe->esc_all}});
  flowdict_t a = Omb_CfFlowInfo_assign_place(fe, 0, d, place(x, L({dot(1)})), fe->zero);
  EXPECT_EQ(text(value(a, x)), "AggrUnion{tag == 1;Unknown(all-initialized),Zero}");
  // The second write finds member 1 already known and already Zero. Keeping the record matters
  // because the order of values compares some of them by address, as OrderOfValues shows.
  flowdict_t again = Omb_CfFlowInfo_assign_place(fe, 0, a, place(x, L({dot(1)})), fe->zero);
  EXPECT_EQ(value(again, x), value(a, x)) << "nothing changed, the same record";

  // A struct member, and a whole struct that changes nothing.
  absRval_t s = aggr(false, -1, {fe->zero, fe->notzeroall});
  flowdict_t b = Omb_CfFlowInfo_assign_place(fe, 0, dict({{x, s}}), place(x, L({dot(0)})), fe->notzeroall);
  EXPECT_EQ(text(value(b, x)), "AggrStruct{NotZeroAll,NotZeroAll}");
  // The assigned struct is a new record with the same member values, yet the old record s stays in
  // the dictionary.
  EXPECT_EQ(
      value(Omb_CfFlowInfo_assign_place(fe, 0, dict({{x, s}}), place(x), aggr(false, -1, {fe->zero, fe->notzeroall})),
            x),
      s);

  // Escaped values stored in followed memory become unknown.
  EXPECT_EQ(value(Omb_CfFlowInfo_assign_place(fe, 0, d, place(x), fe->esc_none), x), fe->unknown_none);

  // Storing into escaped memory: a pointer's target escapes too; uninitialised data is an error, once.
  flowdict_t c = dict({{x, fe->zero}, {y, fe->esc_all}, {z, fe->unknown_all}});
  // y stays escaped and the address of z is not remembered there. Since unknown code may now reach
  // z, its value goes from unknown_all to esc_all.
  flowdict_t c2 = Omb_CfFlowInfo_assign_place(fe, 0, c, place(y), addr(place(z)));
  EXPECT_EQ(value(c2, y), fe->esc_all);
  EXPECT_EQ(value(c2, z), fe->esc_all);
  std::string err = diagnostics([&] {
    // The counters are compared inside the lambda because it runs in a child, whose globals do not
    // come back. The error count is taken relative to its value before the call.
    int errors = Omb_Warn_num_errors;
    flowdict_t c3 = Omb_CfFlowInfo_assign_place(fe, 0, c, place(y), fe->unknown_none);
    return value(c3, y) == fe->esc_all && Omb_Warn_num_errors == errors + 1 && Omb_CfFlowInfo_anal_error == 1;
  });
  EXPECT_EQ(err, "\nF:1: assignment puts possibly-uninitialized data in an escaped location\n");
  EXPECT_EQ(Omb_CfFlowInfo_anal_error, 0) << "the error was reported in a child";

  // Named values keep their name; a name on the old value is dropped.
  flowdict_t n = dict({{x, named(yv, fe->zero)}});
  // x held a value named y and receives one named z, so the result carries z alone, and the names
  // are not stacked.
  EXPECT_EQ(text(value(Omb_CfFlowInfo_assign_place(fe, 0, n, place(x), named(zv, fe->notzeroall)), x)),
            "[NamedLocation(z,NotZeroAll)]");
  // Zero has no members to write to, so this path cannot be followed. The next case fails earlier,
  // as x has no binding at all.
  EXPECT_THROW(Omb_CfFlowInfo_assign_place(fe, 0, dict({{x, fe->zero}}), place(x, L({dot(0)})), fe->zero),
               Omb_Core_Impossible);
  EXPECT_THROW(Omb_CfFlowInfo_assign_place(fe, 0, dict({}), place(x), fe->zero), Omb_Dict_Absent);
}

TEST_F(Lattice, JoinsOfValues) {
  // The dictionary supplies the levels of the places pointed to: x is initialised, while y and z.1
  // are not.
  flowdict_t d = dict({{x, fe->unknown_all}, {y, fe->unknown_none}, {z, aggr(false, -1, {fe->zero, fe->esc_none})}});
  struct Case {
    absRval_t a, b;
    const char *want;
  };
  // Between plain values the lower level wins, and an escape on one side makes the result escaped.
  // An address is never null, so NotZeroAll with the address of x stays NotZeroAll. With the
  // address of y the uninitialised target pulls the result down to Unknown(uninitialized). Structs
  // join member by member, but a struct with a non-aggregate keeps only its level.
  const Case cases[] = {
      {fe->zero, fe->notzeroall, "Unknown(all-initialized)"},
      {fe->zero, fe->unknown_none, "Unknown(uninitialized)"},
      {fe->unknown_all, fe->esc_all, "Esc(all-initialized)"},
      {fe->esc_none, fe->zero, "Esc(uninitialized)"},
      {fe->esc_all, fe->unknown_none, "Esc(uninitialized)"},
      {fe->notzeroall, fe->notzeroall, "NotZeroAll"},
      {fe->notzeroall, addr(place(x)), "NotZeroAll"},
      {fe->notzeroall, addr(place(y)), "Unknown(uninitialized)"},
      {fe->notzeroall, uniq(fe->zero), "NotZeroAll"},
      {fe->notzeroall, uniq(fe->unknown_none), "Unknown(uninitialized)"},
      {addr(place(x)), addr(place(y)), "Unknown(uninitialized)"},
      {addr(place(x)), addr(place(z, L({dot(1)}))), "Unknown(uninitialized)"},
      {addr(place(x)), fe->zero, "Unknown(all-initialized)"},
      {uniq(fe->zero), uniq(fe->notzeroall), "UniquePtr(Unknown(all-initialized))"},
      {uniq(fe->zero), fe->zero, "Unknown(all-initialized)"},
      {aggr(false, -1, {fe->zero, fe->unknown_none}), aggr(false, -1, {fe->notzeroall, fe->unknown_none}),
       "AggrStruct{Unknown(all-initialized),Unknown(uninitialized)}"},
      {aggr(false, -1, {fe->zero}), fe->zero, "Unknown(all-initialized)"},
  };
  // These joins do not depend on the order of their operands.
  for (const Case &c : cases) {
    EXPECT_EQ(text(join(c.a, c.b, d, d)), c.want) << text(c.a) << " | " << text(c.b);
    EXPECT_EQ(text(join(c.b, c.a, d, d)), c.want) << text(c.b) << " | " << text(c.a);
  }
  // Two records of the same kind with nothing better in common fall back on the levels.
  EXPECT_EQ(text(join(Omb_Absyn_mk<Omb_CfFlowInfo_Zero>(), fe->zero)), "Unknown(all-initialized)");
}

TEST_F(Lattice, JoinsKeepIdentityAndEscapeWhatTheyLose) {
  flowdict_t d = dict({{x, fe->unknown_all}, {y, fe->unknown_all}});
  absRval_t px = addr(place(x));
  list_t<place_t> esc = nullptr;
  // The second address is built from another root record, so the places are compared by content.
  // Nothing is lost, and the pending list stays empty.
  EXPECT_EQ(join(px, addr(place(root(xv))), d, d, &esc), px) << "equal places: the first value";
  EXPECT_EQ(esc, nullptr);
  // The result can no longer say which place is meant, so later writes through it could change x
  // or y unseen. Both therefore go on the list to be escaped.
  EXPECT_EQ(text(join(px, addr(place(y)), d, d, &esc)), "Unknown(all-initialized)");
  EXPECT_EQ(Omb_List_length(esc), 2) << "both places escape";
  EXPECT_EQ(text(join(fe->notzeroall, px, d, d, &esc)), "NotZeroAll");
  // The count is 1 and not 3 because the helper replaces the list on each call. Only the address
  // is forgotten, as NotZeroAll names no place.
  ASSERT_EQ(Omb_List_length(esc), 1);
  EXPECT_EQ(esc->hd->root, x);

  absRval_t s = aggr(false, -1, {fe->zero, fe->unknown_all});
  EXPECT_EQ(join(s, aggr(false, -1, {fe->zero, fe->unknown_all})), s) << "a struct that does not grow is kept";
  absRval_t u0 = aggr(true, 0, {fe->zero, fe->unknown_all});
  absRval_t u1 = aggr(true, 1, {fe->zero, fe->unknown_all});
  // The known members 0 and 1 disagree, so the result has none. This forces a new record even
  // though the member values are the same as in u0.
  absRval_t j = join(u0, u1);
  EXPECT_NE(j, u0);
  EXPECT_EQ(text(j), "AggrUnion{Zero,Unknown(all-initialized)}") << "the known member is lost";

  exp_t e = Omb_Absyn_signed_int_exp(0, 0), other = Omb_Absyn_signed_int_exp(1, 0);
  // With one consuming expression the later pass is kept, and the local mark survives only if both
  // sides have it: passes 2 and 5 give 5 without the mark, passes 2 and 1 give 2 with it.
  // Different expressions leave no single consumer to record, so the result is merely
  // uninitialised.
  EXPECT_EQ(text(join(consumed(e, 2, fe->zero, true), consumed(e, 5, fe->zero, false))), "[Consumed(0,5,Zero,)]");
  EXPECT_EQ(text(join(consumed(e, 2, fe->zero, true), consumed(e, 1, fe->zero, true))), "[Consumed(0,2,Zero,local)]");
  EXPECT_EQ(text(join(consumed(e, 2, fe->zero, true), consumed(other, 2, fe->zero, true))), "Unknown(uninitialized)");
  EXPECT_EQ(text(join(fe->zero, consumed(e, 2, fe->zero, false))), "[Consumed(0,2,Zero,)]");
  // A name survives only when both sides carry the same one, and the values under it are joined as
  // usual. With different names, or a name on one side, the bare values are joined.
  EXPECT_EQ(text(join(named(xv, fe->zero), named(xv, fe->notzeroall))), "[NamedLocation(x,Unknown(all-initialized))]");
  EXPECT_EQ(text(join(named(xv, fe->zero), named(yv, fe->zero))), "Zero");
  EXPECT_EQ(text(join(fe->zero, named(yv, fe->zero))), "Zero");

  // In a try flow, a local consumption on one side gives way to the other side.
  list_t<place_t> pending = nullptr;
  join_env_t env{fe, &pending, d, d, true};
  absRval_t lc = uniq(consumed(e, 1, fe->zero, true));
  // The consumption is found although it sits inside a unique pointer, and the other operand is
  // returned as it is, on either side.
  EXPECT_EQ(Omb_CfFlowInfo_join_absRval_tryflow(&env, nullptr, lc, fe->notzeroall), fe->notzeroall);
  EXPECT_EQ(Omb_CfFlowInfo_join_absRval_tryflow(&env, nullptr, fe->notzeroall, lc), fe->notzeroall);
}

TEST_F(Lattice, OrderOfValues) {
  exp_t e = Omb_Absyn_signed_int_exp(0, 0);
  struct Case {
    absRval_t a, b;
    bool below;
  };
  // Below means knowing at least as much: zero is below unknown_all, not the reverse. A consumed
  // value has the uninitialised level, so it is below unknown_none but not unknown_all. Names must
  // match, and unions must have the same known member. A struct is not ordered against a plain
  // value in either direction, even where their levels would allow it.
  const Case cases[] = {
      {fe->unknown_all, fe->unknown_none, true},
      {fe->unknown_none, fe->unknown_all, false},
      {fe->esc_all, fe->unknown_none, false},
      {fe->unknown_none, fe->esc_none, true},
      {fe->unknown_none, fe->esc_all, false},
      {fe->zero, fe->unknown_all, true},
      {fe->zero, fe->zero, true},
      {fe->zero, Omb_Absyn_mk<Omb_CfFlowInfo_Zero>(), false},  // different records
      {fe->notzeroall, fe->zero, false},
      {consumed(e, 1, fe->zero, false), fe->unknown_none, true},
      {consumed(e, 1, fe->zero, false), fe->unknown_all, false},
      {addr(place(x)), addr(place(root(xv))), true},
      {addr(place(x)), fe->unknown_all, false},
      {fe->unknown_all, addr(place(x)), false},
      {uniq(fe->zero), uniq(fe->unknown_all), true},
      {uniq(fe->unknown_none), uniq(fe->unknown_all), false},
      {named(xv, fe->zero), named(xv, fe->unknown_all), true},
      {named(xv, fe->zero), named(yv, fe->unknown_all), false},
      {fe->zero, named(xv, fe->zero), false},
      {aggr(false, -1, {fe->zero}), aggr(false, -1, {fe->unknown_all}), true},
      {aggr(false, -1, {fe->unknown_none}), aggr(false, -1, {fe->unknown_all}), false},
      {aggr(true, 0, {fe->zero}), aggr(true, 1, {fe->zero}), false},
      {aggr(false, -1, {fe->zero}), fe->unknown_none, false},
      {fe->unknown_all, aggr(false, -1, {fe->unknown_none}), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Omb_CfFlowInfo_absRval_lessthan_approx(nullptr, c.a, c.b) != 0, c.below)
        << text(c.a) << " <= " << text(c.b);
}

TEST_F(Lattice, JoinsAndOrderOfFlows) {
  FlowInfo bot = Omb_CfFlowInfo_BottomFL();
  FlowInfo f = flow({{x, fe->zero}, {y, fe->unknown_all}});
  EXPECT_TRUE(Omb_CfFlowInfo_flow_lessthan_approx(bot, bot));
  EXPECT_TRUE(Omb_CfFlowInfo_flow_lessthan_approx(bot, f));
  EXPECT_FALSE(Omb_CfFlowInfo_flow_lessthan_approx(f, bot));
  // Bottom is the unit of the join, on either side.
  EXPECT_EQ(Omb_CfFlowInfo_join_flow(fe, bot, f).d.tree, f.d.tree);
  EXPECT_EQ(Omb_CfFlowInfo_join_flow(fe, f, bot).d.tree, f.d.tree);
  EXPECT_EQ(Omb_CfFlowInfo_join_flow(fe, bot, bot).tag, Omb_CfFlowInfo_BottomFL_tag);

  // A flow below another joins into the other.
  FlowInfo g = flow({{x, fe->unknown_all}, {y, fe->unknown_all}, {z, fe->zero}});
  EXPECT_TRUE(Omb_CfFlowInfo_flow_lessthan_approx(f, g));
  EXPECT_EQ(Omb_CfFlowInfo_join_flow(fe, f, g).d.tree, g.d.tree);
  EXPECT_EQ(Omb_CfFlowInfo_join_flow(fe, g, f).d.tree, g.d.tree);

  // Neither below the other: roots of one side only are dropped, the values joined,
  // the relations intersected, and the places lost by the join escaped.
  vardecl_t i = local_var("i");
  reln_t r1 = Omb_new<Omb_Relations_Reln>(Omb_Relations_RVar(i), Omb_Relations_Rlt, Omb_Relations_RConst(4));
  reln_t r2 = Omb_new<Omb_Relations_Reln>(Omb_Relations_RVar(i), Omb_Relations_Rlt, Omb_Relations_RConst(9));
  // Both flows hold i < 9 and only h1 holds i < 4. The values of x differ just in the place they
  // point to, which makes the flows incomparable and forces a real join.
  FlowInfo h1 = flow({{x, addr(place(y))}, {y, fe->unknown_all}, {z, fe->zero}}, L({r1, r2}));
  FlowInfo h2 = flow({{x, addr(place(z))}, {y, fe->unknown_all}, {z, fe->zero}}, L({r2}));
  FlowInfo h3 = flow({{x, fe->zero}, {y, fe->unknown_all}});
  // Run in both orders. Joining the addresses of y and z forgets both places, so x becomes unknown
  // but initialised, and y and z then change from their joined values to Esc(all-initialized). Of
  // the relations only i < 9 is on both sides.
  for (auto [a, b] : {std::pair{h1, h2}, std::pair{h2, h1}}) {
    FlowInfo j = Omb_CfFlowInfo_join_flow(fe, a, b);
    EXPECT_EQ(text(j),
              "  ReachableFL:\n"
              "    Root(x) --> Unknown(all-initialized)\n"
              "    Root(y) --> Esc(all-initialized)\n"
              "    Root(z) --> Esc(all-initialized)\n"
              "\n  Relations: i < 9\n");
  }
  // z is bound on the left only and y on the right only, so x alone remains. With no relations the
  // printer still writes its heading.
  FlowInfo j =
      Omb_CfFlowInfo_join_flow(fe, flow({{x, fe->zero}, {z, fe->zero}}), flow({{x, fe->notzeroall}, {y, fe->zero}}));
  EXPECT_EQ(text(j), "  ReachableFL:\n    Root(x) --> Unknown(all-initialized)\n\n  Relations: \n");
  EXPECT_FALSE(Omb_CfFlowInfo_flow_lessthan_approx(h1, h3));
  EXPECT_TRUE(Omb_CfFlowInfo_flow_lessthan_approx(h1, flow({{x, addr(place(y))}}, L({r2})))) << "h1 knows more";
  // The right side claims i < 4, which h2 does not know, so h2 cannot be below it although their
  // values of x agree.
  EXPECT_FALSE(Omb_CfFlowInfo_flow_lessthan_approx(h2, flow({{x, addr(place(z))}}, L({r1}))));

  // A flow joined with a value.
  auto [jf, jv] = Omb_CfFlowInfo_join_flow_and_rval(fe, {h1, addr(place(y))}, {h2, fe->notzeroall});
  EXPECT_EQ(text(jv), "NotZeroAll");
  EXPECT_EQ(text(value(jf.d, y)), "Esc(all-initialized)");
  // A bottom flow is unreachable, so the value paired with it is ignored: the zero on the left
  // does not weaken NotZeroAll.
  auto [bf, bv] = Omb_CfFlowInfo_join_flow_and_rval(fe, {bot, fe->zero}, {f, fe->notzeroall});
  EXPECT_EQ(bv, fe->notzeroall);
  EXPECT_EQ(bf.d.tree, f.d.tree);
  // With equal flows and zero below unknown_all, the larger value is returned as the same record.
  auto [lf, lv] = Omb_CfFlowInfo_join_flow_and_rval(fe, {f, fe->zero}, {f, fe->unknown_all});
  EXPECT_EQ(lv, fe->unknown_all);
  EXPECT_EQ(Omb_CfFlowInfo_join_tryflow(fe, f, f).d.tree, f.d.tree);
}

TEST_F(Lattice, NamesArePeeledInnermostFirst) {
  // x is the outer name and y the inner. Peeling from the outside and putting each name in front
  // of the list leaves y at the head.
  auto [v, names] = Omb_CfFlowInfo_unname_rval(named(xv, named(yv, fe->zero)));
  EXPECT_EQ(v, fe->zero);
  ASSERT_EQ(Omb_List_length(names), 2);
  EXPECT_EQ(names->hd, yv);
  EXPECT_EQ(names->tl->hd, xv);
  int n = 2;
  // The count is handed to the predicate by address through the filter's context argument, and the
  // first two of the three places are kept.
  EXPECT_EQ(Omb_List_length(Omb_List_filter_c(Omb_CfFlowInfo_nprefix<place_t>, &n, L({place(x), place(y), place(z)}))),
            2);
}

TEST_F(Lattice, DebugPrinting) {
  struct Case {
    absRval_t v;
    const char *want;
  };
  exp_t e = Omb_Absyn_signed_int_exp(7, 0);
  // A star followed by a member prints as an arrow, and any other star as an asterisk: star, 2,
  // star gives ->2*, and 0, star, star gives .0**. The known member is printed for a union but not
  // for a struct, even when it is set.
  const Case cases[] = {
      {fe->zero, "Zero"},
      {fe->notzeroall, "NotZeroAll"},
      {fe->unknown_none, "Unknown(uninitialized)"},
      {fe->esc_all, "Esc(all-initialized)"},
      {addr(place(x, L({dot(1)}))), "AddrOf(Root(x).1 )"},
      {addr(place(x, L({star(), dot(2), star()}))), "AddrOf(Root(x)->2* )"},
      {addr(place(x, L({dot(0), star(), star()}))), "AddrOf(Root(x).0** )"},
      {uniq(fe->zero), "UniquePtr(Zero)"},
      {aggr(true, -1, {fe->zero, fe->zero}), "AggrUnion{Zero,Zero}"},
      {aggr(true, 1, {fe->zero, fe->zero}), "AggrUnion{tag == 1;Zero,Zero}"},
      {aggr(false, 1, {fe->zero, fe->notzeroall}), "AggrStruct{Zero,NotZeroAll}"},
      {aggr(false, -1, {}), "AggrStruct{}"},
      {consumed(e, 3, fe->zero, true), "[Consumed(7,3,Zero,local)]"},
      {consumed(e, 0, fe->esc_none, false), "[Consumed(7,0,Esc(uninitialized),)]"},
      {named(xv, fe->zero), "[NamedLocation(x,Zero)]"},
  };
  for (const Case &c : cases) EXPECT_EQ(text(c.v), c.want);

  EXPECT_EQ(text(place(x)), "Root(x) ") << "an empty path prints one blank";
  root_t m = Omb_Absyn_mk<Omb_CfFlowInfo_MallocPt>(e, Omb_Absyn_sint_type);
  EXPECT_EQ(text(place(m)), "MallocPt(7,int) ");
  // The printer writes blanks for an initial parameter, so neither its position 1 nor its type
  // shows up in the text.
  EXPECT_EQ(text(place(Omb_Absyn_mk<Omb_CfFlowInfo_InitParam>(1, Omb_Absyn_sint_type))), "InitParam(_,_) ");
  EXPECT_EQ(stderr_of([] { Omb_CfFlowInfo_print_initlevel(Omb_CfFlowInfo_AllIL); }), "all-initialized");
  EXPECT_EQ(stderr_of([] { Omb_CfFlowInfo_print_list(Omb_CfFlowInfo_print_place, list_t<place_t>(nullptr)); }), "\n");
  EXPECT_EQ(stderr_of([&] {
              // Each place ends in its own blank and the separator follows it, which gives the
              // odd-looking space before the comma.
              Omb_CfFlowInfo_print_list(Omb_CfFlowInfo_print_place, L({place(x), place(y)}));
            }),
            "Root(x) , Root(y) \n");
  EXPECT_EQ(stderr_of([&] { Omb_CfFlowInfo_print_flow_mapping(x, addr(place(x, L({dot(1)})))); }),
            "    Root(x) --> AddrOf(Root(x).1 )\n");
  EXPECT_EQ(text(Omb_CfFlowInfo_BottomFL()), "  BottomFL\n");
  reln_t r = Omb_new<Omb_Relations_Reln>(Omb_Relations_RVar(xv), Omb_Relations_Rlt, Omb_Relations_RConst(3));
  reln_t r2 = Omb_new<Omb_Relations_Reln>(Omb_Relations_RVar(yv), Omb_Relations_Req, Omb_Relations_RVar(zv));
  // Bindings in ascending root order, whatever the order of insertion.
  flowdict_t d = dict({{z, fe->zero}, {x, fe->notzeroall}});
  d = Omb_Dict_insert(d, m, fe->unknown_all);
  EXPECT_EQ(text(Omb_CfFlowInfo_ReachableFL(d, L({r, r2}))),
            "  ReachableFL:\n"
            "    Root(x) --> NotZeroAll\n"
            "    Root(z) --> Zero\n"
            "    MallocPt(7,int) --> Unknown(all-initialized)\n"
            "\n  Relations: x < 3,y == z\n");
}

}  // namespace
