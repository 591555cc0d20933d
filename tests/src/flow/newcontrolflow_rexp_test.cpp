// Tests of uses of values in flow analysis: the null annotations left on a
// dereferenced pointer, the diagnostics of bad dereferences, and which paths
// are rooted in a local variable.
#include <gtest/gtest.h>

#include <string>

#include "flow_support.h"
#include "newcontrolflow.h"
#include "warn.h"

namespace {

// Runs the expression side of the flow analysis on hand-built expressions and flows, one analysis
// function at a time. Each test takes an environment from bare_env, binds variables to abstract
// values by inserting their roots into the empty dictionary mt_flowdict, and wraps the result in a
// ReachableFL flow. What comes back is read from the returned pair, resulting flow or flows first,
// and from the annotation left on the expression itself. Shared values such as unknown_all and
// notzeroall are compared by pointer, so a test takes its flow and its expected values from one
// environment.
anal_env_t bare_env() {
  anal_env_t env = Omb_new<Omb_NewControlFlow_AnalEnv>();
  env->flow_env = Omb_CfFlowInfo_new_flow_env();
  env->iteration_num = 1;
  return env;
}

// Called without arguments this is an aliasable pointer to a signed int. Tests that need an
// alias-free pointer pass Omb_Absyn_un_qual_type as the qualifier.
type_t ptr(aqualtype_t q = Omb_Absyn_al_qual_type, type_t elt = Omb_Absyn_sint_type) {
  return Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_true_type, Omb_Absyn_bounds_one(),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, q);
}

enum Annot { None, IsZero, NotZero, UnknownZ };
// IsZero is one shared object and is known by its address, while the other two kinds are separate
// records that carry relations and are known by their dynamic type. A null annotation fails both
// casts and gives None, as does an annotation of another kind.
Annot annot_of(exp_t e) {
  if (e->annot == &Omb_CfFlowInfo_IsZero_val) return IsZero;
  if (dynamic_cast<const Omb_CfFlowInfo_NotZero *>(e->annot)) return NotZero;
  if (dynamic_cast<const Omb_CfFlowInfo_UnknownZ *>(e->annot)) return UnknownZ;
  return None;
}

// A null result means either an empty relation list or an annotation of another kind, so a caller
// that cares checks annot_of first.
list_t<reln_t> relns_of(exp_t e) {
  if (auto *a = dynamic_cast<const Omb_CfFlowInfo_NotZero *>(e->annot)) return a->relns;
  if (auto *a = dynamic_cast<const Omb_CfFlowInfo_UnknownZ *>(e->annot)) return a->relns;
  return nullptr;
}

TEST(NewControlFlowRexp, DereferenceAnnotatesThePointerAndReportsBadValues) {
  struct Case {
    const char *what;
    // Indexes vals below, so these numbers and the order of that array must change together.
    int value;  // 0 Zero, 1 NotZeroAll, 2 UniquePtr, 3 AddrOf x, 4 Esc none, 5 consumed, 6 Esc all
    Annot annot;
    // Whether the flow after the dereference is still reachable. Only the null value ends it; the
    // reported errors leave the flow going on.
    bool reachable;
    const char *error;  // or NULL
  };
  const Case cases[] = {
      {"null", 0, IsZero, false, nullptr},
      {"not null", 1, NotZero, true, nullptr},
      {"alias-free", 2, UnknownZ, true, nullptr},
      {"address of a variable", 3, NotZero, true, nullptr},
      {"escaped, uninitialised", 4, UnknownZ, true, "dereference of possibly uninitialized pointer"},
      {"consumed", 5, UnknownZ, true, "attempt to dereference a consumed alias-free pointer"},
      {"escaped, initialised", 6, UnknownZ, true, nullptr},
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      anal_env_t env = bare_env();
      flow_env_t fe = env->flow_env;
      vardecl_t x = local_var("x");
      // A place with a null path is the variable itself, with no step below it.
      place_t at_x = Omb_new<Omb_CfFlowInfo_Place>(static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(x)),
                                                   static_cast<list_t<pathcon_t>>(nullptr));
      absRval_t vals[] = {fe->zero,
                          fe->notzeroall,
                          Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(fe->unknown_all),
                          Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(at_x),
                          fe->esc_none,
                          Omb_Absyn_mk<Omb_CfFlowInfo_Consumed>(use(x), 1, fe->unknown_none, false),
                          fe->esc_all};
      // p gets no entry in the flow: its value is handed to the analysis directly as
      // vals[c.value]. Its type is filled in by hand.
      exp_t p = use(local_var("p", ptr()));
      p->topt = ptr();
      // x is bound to unknown_all because dereferencing its address must read that very value back
      // out of the flow. The UniquePtr case carries the same value inside itself and needs no
      // entry.
      FlowInfo f = Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(fe->mt_flowdict, at_x->root, fe->unknown_all), nullptr);
      auto out = Omb_NewControlFlow_anal_derefR(env, f, f, p, vals[c.value], nullptr);
      bool ok = annot_of(p) == c.annot && (out.f0.tag == Omb_CfFlowInfo_ReachableFL_tag) == c.reachable;
      if (c.value == 3) ok = ok && out.f1 == fe->unknown_all;  // x's own value
      if (c.value == 2) ok = ok && out.f1 == fe->unknown_all;  // the pointee
      return ok;
    });
    EXPECT_EQ(got, c.error ? errs({c.error}) : "") << c.what;
  }
}

// Uses the null value on purpose: in a reachable flow it would leave IsZero on p, so None here can
// only come from the flow being unreachable.
TEST(NewControlFlowRexp, AnUnreachableFlowLeavesNoAnnotation) {
  anal_env_t env = bare_env();
  exp_t p = use(local_var("p", ptr()));
  p->topt = ptr();
  auto out = Omb_NewControlFlow_anal_derefR(env, Omb_CfFlowInfo_BottomFL(), Omb_CfFlowInfo_BottomFL(), p,
                                            env->flow_env->zero, nullptr);
  EXPECT_EQ(out.f0.tag, Omb_CfFlowInfo_BottomFL_tag);
  EXPECT_EQ(annot_of(p), None);
}

// Compares annotation pointers, not contents. A second call with the same kind and the same
// relations must keep the record already there, and a new one appears only when something differs.
TEST(NewControlFlowRexp, EqualRelationsKeepTheAnnotationRecord) {
  exp_t p = use(local_var("p", ptr()));
  Omb_NewControlFlow_update_relns(p, 0, nullptr);
  const Omb_Exn *first = p->annot;
  Omb_NewControlFlow_update_relns(p, 0, nullptr);
  EXPECT_EQ(p->annot, first) << "same kind, same relations";
  // The second argument picks the kind: 0 leaves NotZero and 1 leaves UnknownZ. The relations are
  // null both times, so the kind alone forces the new record.
  Omb_NewControlFlow_update_relns(p, 1, nullptr);
  EXPECT_NE(p->annot, first);
  EXPECT_EQ(annot_of(p), UnknownZ) << "the kind changed";
}

TEST(NewControlFlowRexp, AnnotationsWithAndWithoutRelationsStayApart) {
  // Pointers annotated without relations may share their annotation; giving
  // one of them relations changes only that one.
  vardecl_t i = local_var("i", Omb_Absyn_sint_type);
  // A list of one relation, which puts i below the constant 3.
  list_t<reln_t> relns = Omb_Relations_add_relation(Omb_Core_heap_region, Omb_Relations_RVar(i), Omb_Relations_Rlt,
                                                    Omb_Relations_RConst(3), nullptr);
  for (int possibly_null : {0, 1}) {
    exp_t p = use(local_var("p", ptr())), q = use(local_var("q", ptr()));
    Omb_NewControlFlow_update_relns(p, possibly_null, nullptr);
    // q first gets the same annotation without relations as p, so the two may point to one record.
    // The next call would then show up in p if it wrote into that record instead of giving q
    // another.
    Omb_NewControlFlow_update_relns(q, possibly_null, nullptr);
    Omb_NewControlFlow_update_relns(q, possibly_null, relns);
    EXPECT_EQ(annot_of(p), possibly_null ? UnknownZ : NotZero);
    EXPECT_EQ(annot_of(q), possibly_null ? UnknownZ : NotZero);
    EXPECT_EQ(relns_of(p), nullptr) << "p keeps no relations";
    EXPECT_TRUE(Omb_Relations_same_relns(relns_of(q), relns)) << "q has its relations";
  }
}

// The same declaration v stands behind the local, parameter and global cases, so the differing
// answers come from the kind of binding and not from the variable. A dereference keeps the path
// rooted in v, while a subscript ends it.
TEST(NewControlFlowRexp, LocalVariableRootedPaths) {
  vardecl_t v = local_var("v", ptr());
  exp_t local = use(v);
  exp_t param = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Param_b>(v), 0);
  exp_t global = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Global_b>(v), 0);
  exp_t cast = Omb_Absyn_cast_exp(ptr(), use(v), false, Omb_Absyn_Coerce_none, 0);
  struct Case {
    const char *what;
    exp_t e;
    // Handed on as the second argument. The same cast expression is tried with 0 and with 1 and
    // gives 0 and 1.
    int through_casts;
    int want;
  };
  const Case cases[] = {
      {"local", local, 0, 1},
      {"parameter", param, 0, 1},
      {"global", global, 0, 0},
      {"dereference of a local", Omb_Absyn_deref_exp(use(v), 0), 0, 1},
      {"cast, not looked through", cast, 0, 0},
      {"cast, looked through", cast, 1, 1},
      {"subscript", Omb_Absyn_subscript_exp(use(v), Omb_Absyn_signed_int_exp(0, 0), 0), 0, 0},
      {"constant", Omb_Absyn_signed_int_exp(0, 0), 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Omb_NewControlFlow_is_local_var_rooted_path(c.e, c.through_casts), c.want) << c.what;
}

// Callers need not keep the result: an entry inserted under the root from one call is found again
// through the place from another.
place_t var_place(vardecl_t vd) {
  return Omb_new<Omb_CfFlowInfo_Place>(static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(vd)),
                                       static_cast<list_t<pathcon_t>>(nullptr));
}

// A dereference that completes proves the pointer was not null, so the flow after it holds
// notzeroall for p instead of unknown_all. An uninitialised value is reported and left as it was.
TEST(NewControlFlowRexp, DereferencingAPointerOfUnknownNullnessRefinesItsPlace) {
  struct Case {
    const char *what;
    // Only selects the starting value below: AllIL gives unknown_all and NoneIL gives
    // unknown_none.
    InitLevel il;
    bool holds_notzero;  // afterwards, else unknown_none
    const char *error;
  };
  const Case cases[] = {
      {"initialised", Omb_CfFlowInfo_AllIL, true, nullptr},
      {"never assigned", Omb_CfFlowInfo_NoneIL, false, "dereference of possibly uninitialized pointer"}};
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      anal_env_t env = bare_env();
      flow_env_t fe = env->flow_env;
      vardecl_t pv = local_var("p", ptr());
      exp_t p = use(pv);
      p->topt = ptr();
      absRval_t v = c.il == Omb_CfFlowInfo_AllIL ? fe->unknown_all : fe->unknown_none;
      // The value bound to p here and the one passed to the analysis below must be the same, as
      // they describe one variable at one point.
      FlowInfo f = Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(fe->mt_flowdict, var_place(pv)->root, v), nullptr);
      auto out = Omb_NewControlFlow_anal_derefR(env, f, f, p, v, nullptr);
      absRval_t after = Omb_CfFlowInfo_lookup_place(out.f0.d, var_place(pv));
      // The annotation tells what was known before the dereference, hence UnknownZ even where the
      // flow after it already holds notzeroall.
      bool ok = annot_of(p) == UnknownZ && after == (c.holds_notzero ? fe->notzeroall : fe->unknown_none);
      if (c.holds_notzero) {  // a second dereference in the same flow knows it is not NULL
        // Continues from the flow and value the first dereference produced. The same expression p
        // is annotated again, so NotZero replaces the earlier UnknownZ.
        Omb_NewControlFlow_anal_derefR(env, out.f0, out.f0, p, after, nullptr);
        ok = ok && annot_of(p) == NotZero;
      }
      return ok;
    });
    EXPECT_EQ(got, c.error ? errs({c.error}) : "") << c.what;
  }
}

TEST(NewControlFlowRexp, SplittingOnNullnessGivesANonNullAndANullFlow) {
  anal_env_t env = bare_env();
  flow_env_t fe = env->flow_env;
  vardecl_t pv = local_var("p", ptr());
  exp_t p = use(pv);
  p->topt = ptr();
  FlowInfo f =
      Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(fe->mt_flowdict, var_place(pv)->root, fe->unknown_all), nullptr);
  // p starts as unknown_all, which may be null or not. The first returned flow is the one where p
  // is not null and the second the one where it is.
  auto split = Omb_NewControlFlow_splitzero(env, f, f, p, Omb_CfFlowInfo_AllIL, nullptr);
  EXPECT_EQ(Omb_CfFlowInfo_lookup_place(split.f0.d, var_place(pv)), fe->notzeroall);
  EXPECT_EQ(Omb_CfFlowInfo_lookup_place(split.f1.d, var_place(pv)), fe->zero);
  // Here the first flow argument is still reachable and only the second is not, which is enough to
  // make both results unreachable.
  auto none = Omb_NewControlFlow_splitzero(env, f, Omb_CfFlowInfo_BottomFL(), p, Omb_CfFlowInfo_AllIL, nullptr);
  EXPECT_EQ(none.f0.tag, Omb_CfFlowInfo_BottomFL_tag);
  EXPECT_EQ(none.f1.tag, Omb_CfFlowInfo_BottomFL_tag);
}

TEST(NewControlFlowRexp, LValuesOfVariables) {
  vardecl_t v = local_var("v");
  vardecl_t s = local_var("s");
  // The storage class alone moves s out of the tracked variables: it is bound as a local like v,
  // yet its lvalue is UnknownL.
  s->sc = Omb_Absyn_Static;
  struct Case {
    const char *what;
    exp_t e;
    int want;  // 0 a place rooted in v, 1 UnknownL, 2 unreachable
  };
  const Case cases[] = {
      {"local", use(v), 0},
      {"parameter", Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Param_b>(v), 0), 0},
      {"pattern variable", Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Pat_b>(v), 0), 0},
      {"cast of a local", Omb_Absyn_cast_exp(Omb_Absyn_sint_type, use(v), false, Omb_Absyn_Coerce_none, 0), 0},
      {"static local", use(s), 1},
      {"global", Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Global_b>(v), 0), 1},
      {"constant", Omb_Absyn_signed_int_exp(0, 0), 2},
  };
  anal_env_t env = bare_env();
  FlowInfo f = Omb_CfFlowInfo_ReachableFL(env->flow_env->mt_flowdict, nullptr);
  for (const Case &c : cases) {
    auto out = Omb_NewControlFlow_anal_Lexp(env, f, 0, 0, c.e);
    // The flow is tested before the lvalue because an unreachable flow can come with UnknownL too,
    // as the last check of this test shows, and would otherwise count as 1.
    int got = out.f0.tag == Omb_CfFlowInfo_BottomFL_tag ? 2 : out.f1.tag == Omb_CfFlowInfo_UnknownL_tag ? 1 : 0;
    EXPECT_EQ(got, c.want) << c.what;
    if (got == 0) {
      // The place is read only when the lvalue is neither unknown nor unreachable. A null path
      // means v itself, also for the cast, which adds no step.
      auto *r = Omb_Absyn_dyn<Omb_CfFlowInfo_VarRoot>(out.f1.place->root);
      EXPECT_TRUE(r && r->vd == v && out.f1.place->path == nullptr) << c.what;
    }
  }
  auto none = Omb_NewControlFlow_anal_Lexp(env, Omb_CfFlowInfo_BottomFL(), 0, 0, use(v));
  EXPECT_EQ(none.f1.tag, Omb_CfFlowInfo_UnknownL_tag) << "nothing is looked at in an unreachable flow";
}

TEST(NewControlFlowRexp, DereferencingALocalAliasFreePointerWithExpansionGivesAPlaceBelowIt) {
  anal_env_t env = bare_env();
  flow_env_t fe = env->flow_env;
  vardecl_t xv = local_var("x", ptr(Omb_Absyn_un_qual_type));
  exp_t x = use(xv);
  x->topt = xv->type;
  exp_t star = Omb_Absyn_deref_exp(x, 0);
  star->topt = Omb_Absyn_sint_type;
  // x starts as unknown_all, which says nothing of what it points to, so there is no place below x
  // until the analysis makes one.
  FlowInfo f =
      Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(fe->mt_flowdict, var_place(xv)->root, fe->unknown_all), nullptr);
  // The third argument, 1 here and 0 in the test above, asks for expansion: x's plain value is
  // replaced by a UniquePtr, and the result can then name what lies under it.
  auto out = Omb_NewControlFlow_anal_Lexp(env, f, 1, 0, star);
  ASSERT_EQ(out.f0.tag, Omb_CfFlowInfo_ReachableFL_tag);
  ASSERT_EQ(out.f1.tag, Omb_CfFlowInfo_PlaceL_tag);
  place_t p = out.f1.place;
  auto *r = Omb_Absyn_dyn<Omb_CfFlowInfo_VarRoot>(p->root);
  EXPECT_TRUE(r && r->vd == xv);
  ASSERT_NE(p->path, nullptr);
  // The path is exactly one Star step, so the place stands for what x points to and nothing
  // deeper.
  EXPECT_TRUE(Omb_Absyn_is<Omb_CfFlowInfo_Star>(p->path->hd) && p->path->tl == nullptr);
  EXPECT_TRUE(Omb_Absyn_is<Omb_CfFlowInfo_UniquePtr>(Omb_CfFlowInfo_lookup_place(out.f0.d, var_place(xv))))
      << "x now holds an alias-free pointer of its own";
}

}  // namespace
