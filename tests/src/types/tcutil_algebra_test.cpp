// Tests of the type algebra: copies that share inference variables, effects and their constraints, and the type order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "absynpp.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// The identity is passed in rather than generated, so each test decides which variable records
// count as the same one: effect membership goes by this number, while a copied function type is
// tied together by name.
tvar_t tvar(const char *n, kindbound_t kb, int id) { return Omb_new<Omb_Absyn_Tvar>(V(n), id, kb, nullptr); }
tvar_t tvar(const char *n, kind_t k, int id) { return tvar(n, Omb_Kinds_kind_to_bound(k), id); }
type_t vt(tvar_t tv) { return Omb_Absyn_var_type(tv); }
// The cast is unchecked, so the argument must be the Evar node itself. Tests use it to read or set
// ref directly, without going through unification.
Omb_Absyn_Evar *EV(type_t t) { return static_cast<Omb_Absyn_Evar *>(t); }
type_t I() { return Omb_Absyn_sint_type; }
type_t C() { return Omb_Absyn_char_type; }

type_t ptr_in(type_t elt, type_t rgn, type_t bounds = Omb_Absyn_bounds_one(), type_t aqual = Omb_Absyn_al_qual_type) {
  return Omb_Absyn_pointer_type(elt, noq(), rgn, Omb_Absyn_true_type, bounds, Omb_Absyn_false_type, nullptr,
                                Omb_Absyn_false_type, aqual);
}
type_t ptr(type_t elt) { return ptr_in(elt, Omb_Absyn_heap_rgn_type); }

type_t fn(list_t<tvar_t> tvs, type_opt_t eff, type_t ret, std::initializer_list<type_t> params) {
  // The list is built from the last parameter back because cons prepends: for {x, y}, y is consed
  // first and x second, which leaves x at the head.
  list_t<Omb_Absyn_funarg_t> args = nullptr;
  for (auto it = params.end(); it != params.begin();) args = Omb_List_cons<Omb_Absyn_funarg_t>(arg(*--it), args);
  // Value initialisation leaves the fields not set below at zero or null, so a function built here
  // has no further clauses beyond its variables, effect, result and parameters.
  fn_info_t i{};
  i.tvars = tvs;
  i.effect = eff;
  i.ret_tqual = noq();
  i.ret_type = ret;
  i.args = args;
  return Omb_Absyn_mk<Omb_Absyn_FnType>(i);
}

type_t join(std::initializer_list<type_t> ts) { return Omb_Absyn_join_eff(L(ts)); }
// Compressing first follows a solved Evar to its solution, so the helper also reads joins that
// inference has just produced. The cast is unchecked: the result must be an application, and an
// empty join gives a null list.
types_t join_args(type_t t) { return static_cast<Omb_Absyn_AppType *>(Omb_Absyn_compress(t))->args; }
std::string text(type_t t) { return std::string(Omb_Absynpp_typ2string(t).curr); }

effconstr_t subset(type_t a, type_t b) { return Omb_Absyn_mk<Omb_Absyn_Subset_ec>(a, b); }
effconstr_t disjoint(type_t a, type_t b) { return Omb_Absyn_mk<Omb_Absyn_Disjoint_ec>(a, b); }
effconstr_t single(type_t a) { return Omb_Absyn_mk<Omb_Absyn_Single_ec>(a); }

// ---------------------------------------------------------------------------
// Copying

TEST(TcutilCopy, ConstantsAndInferenceVariablesAreShared) {
  EXPECT_EQ(Omb_Tcutil_copy_type(I()), I());
  type_t e = evar(Omb_Kinds_mko);
  EXPECT_EQ(Omb_Tcutil_copy_type(e), e);
  type_t p = ptr(e);
  // The pointer node is rebuilt, but its element Evar and its qualifier stay the same objects. If
  // the Evar were duplicated, the copy would stay unsolved when the source is inferred.
  type_t q = Omb_Tcutil_copy_type(p);
  ASSERT_NE(q, p);
  EXPECT_EQ(static_cast<Omb_Absyn_PointerType *>(q)->elt_type, e);
  EXPECT_EQ(static_cast<Omb_Absyn_PointerType *>(q)->aqual, static_cast<Omb_Absyn_PointerType *>(p)->aqual);
  EV(e)->ref = C();  // solving the source solves the copy
  EXPECT_EQ(Omb_Absyn_compress(static_cast<Omb_Absyn_PointerType *>(q)->elt_type), C());
  // Even with a solution already in place, the copy is the Evar and not the int it points to, so a
  // caller that needs the solution still has to compress.
  type_t solved = evar(Omb_Kinds_mko);
  EV(solved)->ref = I();
  EXPECT_EQ(Omb_Tcutil_copy_type(solved), solved) << "the argument itself, as passed";
}

// The two variables differ only in how their bounds are treated: the Unknown bound can still be
// refined, so it gets a new record, while the settled Eq bound can be shared.
TEST(TcutilCopy, FunctionTypesGetFreshTypeVariables) {
  kindbound_t unknown = Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr));
  kindbound_t eq = Omb_Kinds_kind_to_bound(Omb_Kinds_bk);
  tvar_t a = tvar("a", unknown, 5), b = tvar("b", eq, 6);
  type_t f = fn(L({a, b}), nullptr, vt(a), {vt(b)});
  auto *g = Omb_Absyn_as<Omb_Absyn_FnType>(Omb_Tcutil_copy_type(f));
  ASSERT_NE(g, f);
  tvar_t a2 = g->i.tvars->hd, b2 = g->i.tvars->tl->hd;
  EXPECT_NE(a2, a);
  // The source identity 5 is not carried over. With -1 in its place, the new binder cannot be
  // mistaken for the original by number.
  EXPECT_EQ(a2->identity, -1);
  EXPECT_EQ(std::string(a2->name->curr), "a");
  EXPECT_EQ(a2->kind->tag, Omb_Absyn_Unknown_kb::tag_value);
  EXPECT_NE(a2->kind, unknown) << "an Unknown bound is not shared";
  EXPECT_EQ(b2->kind, eq) << "an Eq bound is shared";
  // The result type refers to a third record, neither the source variable nor the new binder. Code
  // that links an occurrence to its binder in a fresh copy must therefore compare names, not
  // pointers.
  auto *ret = Omb_Absyn_as<Omb_Absyn_VarType>(g->i.ret_type);
  EXPECT_NE(ret->tv, a2) << "occurrences are new records that agree by name";
  EXPECT_EQ(Omb_strcmp(*ret->tv->name, *a2->name), 0);
}

TEST(TcutilCopy, TypedefsAndDeclarationTypes) {
  // The typedef has no definition, so the copy must cope with a null expansion. The declaration is
  // shared, since it is the identity of the typedef, and only the argument list is rebuilt.
  auto *td = Omb_new<Omb_Absyn_Typedefdecl>(local("t"), noq(), nullptr, Omb_Kinds_bko, nullptr, nullptr, false);
  type_t t = Omb_Absyn_typedef_type(local("t"), L({ptr(I())}), td, nullptr);
  auto *c = Omb_Absyn_as<Omb_Absyn_TypedefType>(Omb_Tcutil_copy_type(t));
  EXPECT_NE(c, t);
  EXPECT_EQ(c->decl, td);
  EXPECT_EQ(c->expansion, nullptr);
  EXPECT_NE(c->args->hd, static_cast<Omb_Absyn_TypedefType *>(t)->args->hd) << "arguments are copied";

  // Copying a type that carries a declaration does not copy the declaration. It turns into a
  // reference by kind and name, applied to the declared parameters, so p comes back as an argument
  // over a new variable with identity -1.
  tvar_t p = tvar("p", Omb_Kinds_bk, 9);
  type_decl_t d = Omb_Absyn_aggr_tdecl(Omb_Absyn_StructA, Omb_Absyn_Public, local("s"), L({p}), nullptr, nullptr, 0);
  type_t dt = Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(d, static_cast<opt_t<type_t>>(nullptr));
  auto *app = Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Tcutil_copy_type(dt));
  auto *con = Omb_Absyn_as<Omb_Absyn_AggrCon>(app->con);
  EXPECT_EQ(con->info.tag, Omb_Absyn_UnknownAggr_tag);
  EXPECT_EQ(con->info.UnknownAggr.kind, Omb_Absyn_StructA);
  auto *arg = Omb_Absyn_as<Omb_Absyn_VarType>(app->args->hd);
  EXPECT_NE(arg->tv, p);
  EXPECT_EQ(arg->tv->identity, -1);
}

TEST(TcutilCopy, DeepCopyOfExpressions) {
  // The nodes get different locations, 7, 8 and 9, so the checks below can tell that each copy
  // took the location of its own source node.
  exp_t one = Omb_Absyn_uint_exp(1, 7);
  exp_t sum = Omb_Absyn_add_exp(one, Omb_Absyn_uint_exp(2, 8), 9);
  sum->topt = Omb_Absyn_uint_type;
  // The flag decides what happens to the type slot: 0 clears it, so the copy can be typed afresh,
  // and 1 keeps it.
  exp_t bare = Omb_Tcutil_deep_copy_exp(0, sum);
  exp_t kept = Omb_Tcutil_deep_copy_exp(1, sum);
  EXPECT_NE(bare, sum);
  EXPECT_EQ(bare->topt, nullptr);
  EXPECT_EQ(kept->topt, Omb_Absyn_uint_type);
  EXPECT_EQ(bare->loc, 9);
  auto *p = Omb_Absyn_as<Omb_Absyn_Primop_e>(bare->r);
  EXPECT_NE(p->es->hd, one);
  EXPECT_EQ(p->es->hd->loc, 7) << "every copied node keeps its location";

  malloc_info_t mi{};
  mi.num_elts = one;
  // Malloc is the exception to both rules above: even with flag 0 the type slot survives, and the
  // element count stays the same node, so changing it in the copy would change the source too.
  exp_t m = Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 3);
  m->topt = I();
  exp_t mc = Omb_Tcutil_deep_copy_exp(0, m);
  EXPECT_EQ(mc->topt, I()) << "a malloc copy keeps its type slot";
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Malloc_e>(mc->r)->mi.num_elts, one) << "the element count is shared";

  // The enum expression has a null declaration and field, which shows that copying does not look
  // inside them. With flag 1 the node itself comes back, so it must not be treated as a private
  // copy.
  exp_t en = Omb_Absyn_new_exp(
      Omb_Absyn_mk<Omb_Absyn_Enum_e>(static_cast<enumdecl_t>(nullptr), static_cast<enumfield_t>(nullptr)), 4);
  EXPECT_EQ(Omb_Tcutil_deep_copy_exp(0, Omb_Absyn_add_exp(en, one, 0))->r->tag, Omb_Absyn_Primop_e::tag_value);
  EXPECT_EQ(Omb_Tcutil_deep_copy_exp(1, en), en);

  // The statement expression sits below an addition, so the failure has to travel out of the
  // recursive copy. A try block is used instead of EXPECT_THROW because the message is checked as
  // well.
  exp_t se = Omb_Absyn_stmt_exp(Omb_Absyn_skip_stmt(0), 0);
  try {
    Omb_Tcutil_deep_copy_exp(1, Omb_Absyn_add_exp(one, se, 0));
    ADD_FAILURE() << "a statement expression must not copy";
  } catch (const Omb_Core_Failure &f) {
    EXPECT_EQ(std::string(f.msg.curr), "deep_copy: statement expressions unsupported");
  }
}

// ---------------------------------------------------------------------------
// Effects

TEST(TcutilEffects, RegionsOfTypes) {
  // The kind of a variable decides its regions: r stands for itself, b is wrapped in a regions-of
  // application because its type is still open, and n contributes nothing.
  tvar_t r = tvar("r", Omb_Kinds_ek, 40), b = tvar("b", Omb_Kinds_bk, 41), n = tvar("n", Omb_Kinds_ik, 42);
  EXPECT_EQ(Omb_Tcutil_rgns_of(I()), Omb_Absyn_empty_effect);
  type_t pe = Omb_Tcutil_rgns_of(ptr_in(I(), vt(r)));
  ASSERT_EQ(Omb_List_length(join_args(pe)), 1) << "the empty effect of int is flattened away";
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(join_args(pe)->hd)->tv, r) << text(pe);
  auto *rb = Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Tcutil_rgns_of(vt(b)));
  EXPECT_EQ(rb->con->tag, Omb_Absyn_RgnsCon::tag_value);
  EXPECT_EQ(Omb_Tcutil_rgns_of(vt(n)), Omb_Absyn_empty_effect);
  type_t rv = vt(r);
  // Pointer equality matters here: the variable is already an effect, so it comes back without a
  // wrapper or a new node.
  EXPECT_EQ(Omb_Tcutil_rgns_of(rv), rv);

  // A function's own region parameter stands for the heap.
  type_t f = fn(L({r}), join({vt(r)}), I(), {});
  // Both the parameter and the effect mention r, yet the result has one member, the heap. The
  // bound variable must not escape the function type that binds it.
  type_t fe = Omb_Tcutil_rgns_of(f);
  ASSERT_EQ(Omb_List_length(join_args(fe)), 1);
  EXPECT_TRUE(Omb_Tcutil_is_heap_rgn_type(join_args(fe)->hd)) << text(fe);
}

TEST(TcutilEffects, Normalisation) {
  tvar_t a = tvar("a", Omb_Kinds_ek, 50), b = tvar("b", Omb_Kinds_ek, 51);
  // The nested join flattens to a, b, a; the second a is then dropped, which leaves a, b in order
  // of first appearance.
  type_t n = Omb_Tcutil_normalize_effect(join({vt(a), join({vt(b), vt(a)})}));
  types_t args = join_args(n);
  ASSERT_EQ(Omb_List_length(args), 2) << text(n);
  EXPECT_EQ(static_cast<Omb_Absyn_VarType *>(args->hd)->tv, a);
  EXPECT_EQ(static_cast<Omb_Absyn_VarType *>(args->tl->hd)->tv, b);
  // regions of a concrete type become the regions it names
  type_t r = Omb_Tcutil_normalize_effect(Omb_Absyn_regionsof_eff(ptr_in(I(), vt(a))));
  EXPECT_EQ(static_cast<Omb_Absyn_VarType *>(join_args(r)->hd)->tv, a);
}

TEST(TcutilEffects, NormalisationOfFlatJoinsOfVariablesAndTheHeap) {
  // Members are equal by identity alone, whatever the name; the first of
  // equal members stays and the order is kept.
  tvar_t a = tvar("a", Omb_Kinds_ek, 55), same_a = tvar("x", Omb_Kinds_ek, 55), other_a = tvar("a", Omb_Kinds_ek, 56);
  type_t h = Omb_Absyn_heap_rgn_type;
  // In the first case the members read 55, heap, 55, 56, heap; dropping the repeats leaves 55, -1,
  // 56. The variable with identity 56 stays although it is also named a.
  struct Case {
    std::vector<type_t> in;
    std::vector<int> want;  // the identities kept, -1 for the heap
  } cases[] = {
      {{vt(a), h, vt(a), vt(other_a), h}, {55, -1, 56}},
      {{vt(a), vt(same_a)}, {55}},
      {{h, h, h}, {-1}},
      {{vt(other_a), vt(a), vt(same_a), vt(other_a)}, {56, 55}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    list_t<type_t> members = nullptr;
    for (auto it = c.in.rbegin(); it != c.in.rend(); ++it) members = Omb_List_cons(*it, members);
    type_t j = Omb_Absyn_join_eff(members);
    type_t n = Omb_Tcutil_normalize_effect(j);
    std::vector<int> got;
    for (types_t l = join_args(n); l; l = l->tl)
      got.push_back(Omb_Tcutil_is_heap_rgn_type(l->hd) ? -1 : Omb_Absyn_as<Omb_Absyn_VarType>(l->hd)->tv->identity);
    EXPECT_EQ(got, c.want) << text(j);
    // The probe is the record named x, so a hit depends on identity 55 alone. The count is 1 or 0
    // because the expected lists hold no duplicates, and it doubles as the expected result of the
    // membership test.
    EXPECT_EQ(Omb_Tcutil_type_in_effect(0, vt(same_a), n), std::count(c.want.begin(), c.want.end(), 55)) << text(n);
  }
}

TEST(TcutilEffects, InclusionSolvesWhenConstrained) {
  tvar_t r = tvar("r", Omb_Kinds_ek, 60);
  type_t e = join({vt(r)});
  // With flag 0 the question is answered without solving anything. The later calls with flag 1 may
  // bind an Evar to make the inclusion true.
  EXPECT_TRUE(Omb_Tcutil_subset_effect(0, e, e));

  // The list given to the Evar is its scope. Since r is in it, the Evar can be solved to the
  // target, and it is bound to that very node rather than to a copy.
  type_t ev = evar(Omb_Kinds_eko, L({r}));
  type_t target = join({vt(r)});
  EXPECT_TRUE(Omb_Tcutil_subset_effect(1, ev, target));
  EXPECT_EQ(Omb_Absyn_compress(ev), target);

  // Binding the Evar to a join that contains it would make a cyclic type, so the solving call
  // refuses. The plain call succeeds since the Evar is itself a member. The refusal must come
  // first and leave the Evar unbound for the second answer to mean anything.
  type_t inside = evar(Omb_Kinds_eko, L({r}));
  type_t with_it = join({vt(r), inside});
  EXPECT_FALSE(Omb_Tcutil_subset_effect(1, inside, with_it));
  EXPECT_TRUE(Omb_Tcutil_subset_effect(0, inside, with_it));

  // Making r a member does not close the effect: the Evar is solved to a join of a new Evar and
  // the regions of r, so later constraints can still add members.
  type_t open = evar(Omb_Kinds_eko, L({r}));
  EXPECT_TRUE(Omb_Tcutil_type_in_effect(1, vt(r), open));
  types_t parts = join_args(open);
  ASSERT_EQ(Omb_List_length(parts), 2);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Evar>(Omb_Absyn_compress(parts->hd)));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_AppType>(parts->tl->hd)->con->tag, Omb_Absyn_RgnsCon::tag_value);

  // The same question with flag 0 is answered no and leaves ref null, so a plain query has no
  // effect on inference.
  type_t closed = evar(Omb_Kinds_eko, L({r}));
  EXPECT_FALSE(Omb_Tcutil_type_in_effect(0, vt(r), closed));
  EXPECT_EQ(EV(closed)->ref, nullptr);
  EXPECT_THROW(Omb_Tcutil_type_in_effect(1, vt(r), evar(Omb_Kinds_bko)), Omb_Core_Impossible)
      << "an effect variable of the wrong kind";

  EXPECT_TRUE(Omb_Tcutil_variable_in_effect(0, r, join({Omb_Absyn_heap_rgn_type, vt(r)})));
  // Scope limits what solving may add: r is in the list and can be put into the effect, while q
  // with identity 61 is not, so the call fails even though it is allowed to bind.
  type_t vopen = evar(Omb_Kinds_eko, L({r}));
  EXPECT_TRUE(Omb_Tcutil_variable_in_effect(1, r, vopen));
  EXPECT_FALSE(Omb_Tcutil_variable_in_effect(1, tvar("q", Omb_Kinds_ek, 61), evar(Omb_Kinds_eko, L({r}))))
      << "a variable outside the Evar's scope";
}

TEST(TcutilEffects, AtomicOrder) {
  tvar_t a = tvar("a", Omb_Kinds_ek, 70), b = tvar("b", Omb_Kinds_bk, 71);
  type_t heap = Omb_Absyn_heap_rgn_type, var = vt(a), rgns = Omb_Absyn_regionsof_eff(vt(b)), ev = evar(Omb_Kinds_eko);
  // The array lists the ranks from lowest to highest. The loops compare each of the six pairs in
  // both directions, so a comparison that is not antisymmetric shows up.
  type_t order[] = {heap, var, rgns, ev};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      EXPECT_LT(Omb_Tcutil_cmp_atomic_effect(order[i], order[j]), 0) << i << " before " << j;
      EXPECT_GT(Omb_Tcutil_cmp_atomic_effect(order[j], order[i]), 0) << j << " after " << i;
    }
  // The join is given out of order and read again after the call: the sort changes the join
  // itself, which puts the heap first. An int is not an atomic effect, so such a join is rejected,
  // while comparing it directly throws.
  type_t j = join({ev, rgns, heap, var});
  EXPECT_TRUE(Omb_Tcutil_canonical_join_effect(j));
  EXPECT_EQ(join_args(j)->hd, heap);
  EXPECT_FALSE(Omb_Tcutil_canonical_join_effect(join({I()})));
  EXPECT_THROW(Omb_Tcutil_cmp_atomic_effect(I(), var), Omb_Core_Impossible);
}

TEST(TcutilEffects, ClosureUnderSubsetConstraints) {
  tvar_t a = tvar("a", Omb_Kinds_ek, 80), b = tvar("b", Omb_Kinds_ek, 81), c = tvar("c", Omb_Kinds_ek, 82);
  // The constraint says a is within c, so closing {a, b} replaces a by c and keeps b. The order of
  // the two results is left open, hence the search with flags.
  list_t<effconstr_t> cs = L({subset(vt(a), vt(c))});
  type_t closed = Omb_Tcutil_close_effect(join({vt(a), vt(b)}), cs);
  types_t args = join_args(closed);
  ASSERT_EQ(Omb_List_length(args), 2) << text(closed);
  bool has_b = false, has_c = false;
  for (auto l = args; l; l = l->tl) {
    tvar_t tv = Omb_Absyn_as<Omb_Absyn_VarType>(l->hd)->tv;
    has_b = has_b || tv == b;
    has_c = has_c || tv == c;
  }
  EXPECT_TRUE(has_b) << "no member is lost by the sorting";
  EXPECT_TRUE(has_c);
  // A variable without a constraint evaluates to itself; one with a constraint evaluates to its
  // upper bound.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(Omb_Tcutil_evaluate_effect(cs, vt(b)))->tv, b);
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(Omb_Tcutil_evaluate_effect(cs, vt(a)))->tv, c);

  // Constraints that lead back to themselves still close.
  list_t<effconstr_t> loop = L({subset(vt(a), vt(b)), subset(vt(b), vt(a))});
  type_t back = Omb_Tcutil_close_effect(vt(a), loop);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_VarType>(back));
  type_t self = Omb_Tcutil_close_effect(vt(c), L({subset(vt(c), vt(c))}));
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(self)->tv, c);

  // The effect is evaluated before it is compared with the capability: a becomes c, which is held,
  // while b stays b, which is not.
  EXPECT_TRUE(Omb_Tcutil_check_eff_in_cap(0, 0, vt(a), cs, join({vt(c)})));
  EXPECT_FALSE(Omb_Tcutil_check_eff_in_cap(0, 0, vt(b), cs, join({vt(c)})));
}

TEST(TcutilEffects, ConstraintChecks) {
  tvar_t a = tvar("a", Omb_Kinds_ek, 90), b = tvar("b", Omb_Kinds_ek, 91), c = tvar("c", Omb_Kinds_ek, 92),
         d = tvar("d", Omb_Kinds_ek, 93);
  // One constraint separates every pair across {a, b} and {c, d}, and the other covers a alone.
  // The checks below must be derivable from these two.
  list_t<effconstr_t> cs = L({disjoint(join({vt(a), vt(b)}), join({vt(c), vt(d)})), single(vt(a))});
  struct Case {
    type_t x, y;
    int want;
  };
  // Disjointness works in both directions, as d against b shows. For a join every member must be
  // separated: {a, b} against d holds, but {a, c} against d fails because c and d are on the same
  // side.
  const Case cases[] = {
      {vt(a), vt(c), 1},
      {vt(d), vt(b), 1},
      {vt(a), vt(b), 0},
      {vt(c), vt(d), 0},
      {join({vt(a), vt(b)}), vt(d), 1},
      {join({vt(a), vt(c)}), vt(d), 0},
  };
  for (auto &k : cases)
    EXPECT_EQ(Omb_Tcutil_check_disjoint_constraint(k.x, k.y, cs), k.want) << text(k.x) << " | " << text(k.y);

  // Each member needs its own support: adding b, which has no single constraint, makes the check
  // fail.
  EXPECT_TRUE(Omb_Tcutil_check_single_constraint(join({vt(a)}), cs));
  EXPECT_FALSE(Omb_Tcutil_check_single_constraint(join({vt(a), vt(b)}), cs));
  // Wanted constraints may be weaker than the assumed ones: b against c follows from the wider
  // split. The subset of a in {a, b} needs no assumptions at all, so a null list is enough.
  EXPECT_TRUE(Omb_Tcutil_satisfies_effect_constraints(0, L({single(vt(a)), disjoint(vt(b), vt(c))}), cs));
  EXPECT_FALSE(Omb_Tcutil_satisfies_effect_constraints(0, L({single(vt(b))}), cs));
  EXPECT_TRUE(Omb_Tcutil_satisfies_effect_constraints(0, L({subset(vt(a), join({vt(a), vt(b)}))}), nullptr));

  list_t<effconstr_t> one = L({single(vt(a))});
  // Constraint lists built separately compare equal by content. A shorter left list and a
  // different form of constraint both give 1, so the value does not tell which difference was
  // found.
  EXPECT_EQ(Omb_Tcutil_cmp_effect_constraints(one, L({single(vt(a))})), 0);
  EXPECT_EQ(Omb_Tcutil_cmp_effect_constraints(one, L({single(vt(a)), single(vt(b))})), 1) << "a proper prefix";
  EXPECT_EQ(Omb_Tcutil_cmp_effect_constraints(one, L({disjoint(vt(a), vt(a))})), 1);
}

// ---------------------------------------------------------------------------
// Order

TEST(TcutilOrder, ConstructorsAndForms) {
  // Signed int and signed long share a rank and so count as equal, whereas plain char and signed
  // char stay distinct.
  EXPECT_EQ(Omb_Tcutil_typecmp(I(), Omb_Absyn_slong_type), 0);
  EXPECT_NE(Omb_Tcutil_typecmp(I(), Omb_Absyn_uint_type), 0);
  EXPECT_NE(Omb_Tcutil_typecmp(C(), Omb_Absyn_schar_type), 0);
  EXPECT_LT(Omb_Tcutil_typecmp(Omb_Absyn_void_type, I()), 0);
  tvar_t a = tvar("a", Omb_Kinds_bk, 100);
  EXPECT_LT(Omb_Tcutil_typecmp(vt(a), ptr(I())), 0);
  EXPECT_GT(Omb_Tcutil_typecmp(I(), ptr(I())), 0) << "applications come after every other form";
  EXPECT_GT(Omb_Tcutil_typecmp(I(), vt(a)), 0);

  struct Case {
    tycon_t c;
    int n;
  };
  auto con = [](type_t t) { return static_cast<Omb_Absyn_AppType *>(t)->con; };
  // Equal numbers mean equal rank: unsigned int and unsigned long both give 507. The numbers order
  // types, so changing one can change the order in which types sort.
  const Case cases[] = {
      {con(Omb_Absyn_uchar_type), 501},  {con(Omb_Absyn_schar_type), 502},       {con(C()), 503},
      {con(Omb_Absyn_ushort_type), 504}, {con(Omb_Absyn_uint_type), 507},        {con(Omb_Absyn_ulong_type), 507},
      {con(Omb_Absyn_slong_type), 508},  {con(Omb_Absyn_nlonglong_type), 515},   {con(Omb_Absyn_float_type), 516},
      {con(Omb_Absyn_double_type), 517}, {con(Omb_Absyn_long_double_type), 518}, {con(Omb_Absyn_void_type), 0},
      {con(Omb_Absyn_heap_rgn_type), 6},
  };
  for (auto &c : cases) EXPECT_EQ(Omb_Tcutil_tycon2int(c.c), c.n);
  // An application adds 1000 to its constructor number, so int gives 1000 + 508 = 1508. A pointer
  // has the small form number 4, which is why int sorts after it.
  EXPECT_EQ(Omb_Tcutil_type_case_number(I()), 1508);
  EXPECT_EQ(Omb_Tcutil_type_case_number(ptr(I())), 4);
}

TEST(TcutilOrder, VariablesAndQualifiers) {
  type_t e1 = evar(Omb_Kinds_mko), e2 = evar(Omb_Kinds_mko);
  // Two unsolved Evars of the same kind are still different types; only the same node compares
  // equal to itself.
  EXPECT_NE(Omb_Tcutil_typecmp(e1, e2), 0);
  EXPECT_EQ(Omb_Tcutil_typecmp(e1, e1), 0);
  EXPECT_EQ(Omb_Tcutil_typecmp(Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), Omb_Absyn_cvar_type(Omb_Kinds_ptrbko)), 0)
      << "anonymous constraint variables compare equal";
  EXPECT_LT(Omb_Tcutil_tqual_cmp(Omb_Absyn_const_tqual(0), noq()), 0);
  int x = 1;
  // The callback dereferences both arguments, so star_cmp has to settle the null cases itself:
  // null sorts before a value, and two nulls are equal.
  auto cmp = [](int *p, int *q) { return *p - *q; };
  EXPECT_EQ(Omb_Tcutil_star_cmp(cmp, static_cast<int *>(nullptr), &x), -1);
  EXPECT_EQ(Omb_Tcutil_star_cmp(cmp, &x, static_cast<int *>(nullptr)), 1);
  EXPECT_EQ(Omb_Tcutil_star_cmp(cmp, static_cast<int *>(nullptr), static_cast<int *>(nullptr)), 0);

  type_t q1 = Omb_Absyn_aqual_var_type(evar(Omb_Kinds_aqko), Omb_Absyn_al_qual_type);
  type_t q2 = Omb_Absyn_aqual_var_type(evar(Omb_Kinds_aqko), Omb_Absyn_al_qual_type);
  // The pointers differ only in the inference variable inside their qualifiers. Both orders give
  // 1, so in this case the result says that the types differ, not which comes first.
  type_t p1 = ptr_in(I(), Omb_Absyn_heap_rgn_type, Omb_Absyn_bounds_one(), q1);
  type_t p2 = ptr_in(I(), Omb_Absyn_heap_rgn_type, Omb_Absyn_bounds_one(), q2);
  EXPECT_EQ(Omb_Tcutil_typecmp(p1, p2), 1);
  EXPECT_EQ(Omb_Tcutil_typecmp(p2, p1), 1);
}

TEST(TcutilOrder, ArraysAndFunctions) {
  // A null length means the array has no size expression. Sizes are compared by value, so two
  // separate nodes holding 3 match; two missing sizes match as well, but a missing size against a
  // present one throws.
  auto arr = [](exp_opt_t n) { return Omb_Absyn_array_type(I(), noq(), n, Omb_Absyn_false_type, 0); };
  EXPECT_NE(Omb_Tcutil_typecmp(arr(Omb_Absyn_uint_exp(3, 0)), arr(Omb_Absyn_uint_exp(4, 0))), 0);
  EXPECT_EQ(Omb_Tcutil_typecmp(arr(Omb_Absyn_uint_exp(3, 0)), arr(Omb_Absyn_uint_exp(3, 0))), 0);
  EXPECT_EQ(Omb_Tcutil_typecmp(arr(nullptr), arr(nullptr)), 0);
  EXPECT_THROW(Omb_Tcutil_typecmp(arr(nullptr), arr(Omb_Absyn_uint_exp(3, 0))), Omb_Core_Impossible);

  // Comparing function types unifies their parameters, so the comparison can change its arguments:
  // e is solved to char and stays so afterwards. Callers must not assume that a comparison is
  // read-only.
  type_t e = evar(Omb_Kinds_mko);
  EXPECT_EQ(Omb_Tcutil_typecmp(fn(nullptr, nullptr, I(), {e}), fn(nullptr, nullptr, I(), {C()})), 0);
  EXPECT_EQ(Omb_Absyn_compress(e), C()) << "the unification stays";
  int r = Omb_Tcutil_typecmp(fn(nullptr, nullptr, I(), {C()}), fn(nullptr, nullptr, I(), {C(), C()}));
  EXPECT_EQ(r, 1) << "the second has a parameter left";
  EXPECT_EQ(Omb_Tcutil_type_equals(fn(nullptr, nullptr, I(), {}), fn(nullptr, nullptr, I(), {})), 1);
}

}  // namespace
