// Flow analysis of conditions: the flows where a test holds and where it fails, refined by the null-ness of tested pointers and by the relations of comparisons.
#include "newcontrolflow_parts.h"
#include "relations.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// Turns a condition into a pair of flows, the first for where it holds and the second for where it
// fails. anal_test follows the short-circuit structure of the expression, feeding one operand's
// outcome into the next, and passes comparisons to anal_primop_test. What is left is evaluated as
// a value, and its null-ness decides which branches can be reached. An impossible branch becomes
// BottomFL, so code under it is analysed as unreachable.
bool reachable(const FlowInfo &f) { return f.tag == Omb_CfFlowInfo_ReachableFL_tag; }

void not_initialized(seg_t loc) { Omb_CfFlowInfo_aerr(loc, Omb_lit("expression may not be initialized"), Omb_pargs()); }

// The level is judged against the dictionary of f, so the caller has to pass a flow in which v is
// meaningful, normally the one after all operands.
bool uninitialised(anal_env_t env, FlowInfo f, absRval_t v) {
  return Omb_CfFlowInfo_initlevel(env->flow_env, f.d, v) == Omb_CfFlowInfo_NoneIL;
}

// Whether an operand's type makes an ordering comparison a fact about unsigned terms.
bool unsigned_or_tag(exp_t e) {
  type_t t = Omb_Absyn_compress(e->topt);
  if (auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(t)) return ic->sign == Omb_Absyn_Unsigned;
  return Omb_Absyn_app_con<Omb_Absyn_TagCon>(t) != nullptr;
}

// The (true, false) flows of comparing a pointer of unknown null-ness against 0.
Omb_NewControlFlow_flow_pair_t zero_split(anal_env_t env, FlowInfo inflow, FlowInfo f, primop_t op, exp_t e,
                                          absRval_t v) {
  // The cast below is unchecked: callers must have established that v, once its names are
  // stripped, is an Unknown value. The stripped names go on to splitzero so the refinement can
  // reach them too.
  auto unnamed = Omb_CfFlowInfo_unname_rval(v);
  InitLevel il = static_cast<Omb_CfFlowInfo_Unknown *>(unnamed.f0)->il;
  Omb_NewControlFlow_flow_pair_t nz_z = Omb_NewControlFlow_splitzero(env, inflow, f, e, il, unnamed.f1);
  switch (op) {
    // splitzero answers (non-zero, zero). For p == 0 the test holds where p is zero, so the pair
    // is exchanged; for p != 0 it already has the right order.
    case Omb_Absyn_Eq: return {nz_z.f1, nz_z.f0};
    case Omb_Absyn_Neq: return nz_z;
    default: Omb_Warn_impos(Omb_lit("anal_test, zero-split"));
  }
}

}  // namespace

Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_anal_primop_test(anal_env_t env, FlowInfo inflow, primop_t op,
                                                                   list_t<exp_t> es) {
  // An operator of one operand says nothing the flow can keep: its operand
  // must be initialised, and both branches see the same flow.
  if (es == nullptr || es->tl == nullptr || es->tl->tl != nullptr) {
    FlowInfo f = Omb_NewControlFlow_anal_use_ints(env, inflow, es).f0;
    return {f, f};
  }
  exp_t e1 = es->hd, e2 = es->tl->hd;
  Omb_NewControlFlow_flow_rval_t r1 = Omb_NewControlFlow_anal_Rexp(env, 0, inflow, e1, 0);
  Omb_NewControlFlow_flow_rval_t r2 = Omb_NewControlFlow_anal_Rexp(env, 0, r1.f0, e2, 0);
  FlowInfo f2 = r2.f0;
  // Operand values mean nothing once evaluation has ended unreachable, so neither the
  // initialisation checks nor the splits run.
  if (!reachable(f2)) return {f2, f2};
  absRval_t v1 = r1.f1, v2 = r2.f1;
  // Both operands are judged in f2, the flow after the second one, since evaluating e2 may have
  // changed what v1 refers to. A value that is_init_pointer accepts is exempt from the report.
  if (uninitialised(env, f2, v1) && !Omb_CfFlowInfo_is_init_pointer(v1)) not_initialized(e1->loc);
  if (uninitialised(env, f2, v2) && !Omb_CfFlowInfo_is_init_pointer(v2)) not_initialized(e2->loc);
  FlowInfo t = f2, f = f2;

  if (op == Omb_Absyn_Eq || op == Omb_Absyn_Neq) {
    absRval_t w1 = Omb_CfFlowInfo_unname_rval(v1).f0, w2 = Omb_CfFlowInfo_unname_rval(v2).f0;
    auto known_nonnull = [](absRval_t w) {
      return Omb_Absyn_is<Omb_CfFlowInfo_NotZeroAll>(w) || Omb_Absyn_is<Omb_CfFlowInfo_AddrOf>(w);
    };
    bool z1 = Omb_Absyn_is<Omb_CfFlowInfo_Zero>(w1), z2 = Omb_Absyn_is<Omb_CfFlowInfo_Zero>(w2);
    // Two known zeros make == certain, so its false branch is unreachable; for != it is the true
    // branch. The next case is the mirror image: zero against a known non-null pointer can never
    // be equal.
    if (z1 && z2) {
      (op == Omb_Absyn_Eq ? f : t) = Omb_CfFlowInfo_BottomFL();
    } else if ((z1 && known_nonnull(w2)) || (z2 && known_nonnull(w1))) {
      (op == Omb_Absyn_Eq ? t : f) = Omb_CfFlowInfo_BottomFL();
    } else if (z1 && Omb_Absyn_is<Omb_CfFlowInfo_Unknown>(w2)) {
      Omb_NewControlFlow_flow_pair_t tf = zero_split(env, inflow, f2, op, e2, v2);
      t = tf.f0;
      f = tf.f1;
    } else if (z2 && Omb_Absyn_is<Omb_CfFlowInfo_Unknown>(w1)) {
      Omb_NewControlFlow_flow_pair_t tf = zero_split(env, inflow, f2, op, e1, v1);
      t = tf.f0;
      f = tf.f1;
    }
  }

  // Equality and inequality are recorded whatever the operand types. Orderings are recorded when
  // at least one operand is unsigned or a tag, since the relations are facts about unsigned terms.
  bool relational = false;
  switch (op) {
    case Omb_Absyn_Eq:
    case Omb_Absyn_Neq: relational = true; break;
    case Omb_Absyn_Gt:
    case Omb_Absyn_Lt:
    case Omb_Absyn_Gte:
    case Omb_Absyn_Lte:
    case Omb_Absyn_UGt:
    case Omb_Absyn_ULt:
    case Omb_Absyn_UGte:
    case Omb_Absyn_ULte: relational = unsigned_or_tag(e1) || unsigned_or_tag(e2); break;
    default: break;
  }
  if (relational) {
    Omb_Core_triple<exp_t, relation_t, exp_t> lr = Omb_Relations_primop2relation(e1, op, e2);
    reln_op_t l, r;
    // Both sides must be expressible as relation operands, otherwise the comparison leaves no fact
    // behind. The sides come from lr rather than e1 and e2, because the conversion chooses their
    // order.
    if (Omb_Relations_exp2relnop(lr.f0, &l) && Omb_Relations_exp2relnop(lr.f2, &r)) {
      list_t<reln_t> tr = Omb_Relations_add_relation(Omb_Core_heap_region, l, lr.f1, r, f2.relns);
      // The false branch gets the flipped relation with its operands exchanged: where a < b fails,
      // b <= a holds.
      list_t<reln_t> fr =
          Omb_Relations_add_relation(Omb_Core_heap_region, r, Omb_Relations_flip_relation(lr.f1), l, f2.relns);
      // A branch already found impossible stays BottomFL. A reachable one keeps its own
      // dictionary, which may hold the null-ness split, and takes the new relations.
      if (reachable(t)) t = Omb_CfFlowInfo_ReachableFL(t.d, tr);
      if (reachable(f)) f = Omb_CfFlowInfo_ReachableFL(f.d, fr);
    }
  }
  return {t, f};
}

Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_anal_test(anal_env_t env, FlowInfo inflow, exp_t e) {
  flow_env_t fe = env->flow_env;
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      Omb_NewControlFlow_flow_pair_t te1 = Omb_NewControlFlow_anal_test(env, inflow, c->e1);
      // Each arm is tested only under the outcome that selects it. The whole then holds where
      // either arm holds and fails where either fails, hence the two joins.
      Omb_NewControlFlow_flow_pair_t te2 = Omb_NewControlFlow_anal_test(env, te1.f0, c->e2);
      Omb_NewControlFlow_flow_pair_t te3 = Omb_NewControlFlow_anal_test(env, te1.f1, c->e3);
      return {Omb_CfFlowInfo_join_flow(fe, te2.f0, te3.f0), Omb_CfFlowInfo_join_flow(fe, te2.f1, te3.f1)};
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      Omb_NewControlFlow_flow_pair_t te1 = Omb_NewControlFlow_anal_test(env, inflow, a->e1);
      Omb_NewControlFlow_flow_pair_t te2 = Omb_NewControlFlow_anal_test(env, te1.f0, a->e2);
      // For p && p->x with p unknown, e2 is tested in the flow where p is non-null. The
      // conjunction fails either because p was null (te1.f1) or because the second test failed
      // (te2.f1), so those two are joined.
      return {te2.f0, Omb_CfFlowInfo_join_flow(fe, te1.f1, te2.f1)};
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      Omb_NewControlFlow_flow_pair_t te1 = Omb_NewControlFlow_anal_test(env, inflow, o->e1);
      Omb_NewControlFlow_flow_pair_t te2 = Omb_NewControlFlow_anal_test(env, te1.f1, o->e2);
      // The dual of the conjunction: e2 runs only where e1 failed, so the false flow is te2.f1
      // alone and the true flow joins both ways of succeeding.
      return {Omb_CfFlowInfo_join_flow(fe, te1.f0, te2.f0), te2.f1};
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_SeqExp_e *>(r);
      // The first expression is evaluated for its effects; its value is dropped and only its flow
      // reaches the test.
      FlowInfo f1 = Omb_NewControlFlow_anal_Rexp(env, 0, inflow, s->e1, 0).f0;
      return Omb_NewControlFlow_anal_test(env, f1, s->e2);
    }
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
      if (p->op == Omb_Absyn_Not && p->es && p->es->tl == nullptr) {
        Omb_NewControlFlow_flow_pair_t te = Omb_NewControlFlow_anal_test(env, inflow, p->es->hd);
        // Negation needs no new facts, only the two branches exchanged, so refinements made inside
        // the operand survive it.
        return {te.f1, te.f0};
      }
      return Omb_NewControlFlow_anal_primop_test(env, inflow, p->op, p->es);
    }
    default: break;
  }
  Omb_NewControlFlow_flow_rval_t fv = Omb_NewControlFlow_anal_Rexp(env, 0, inflow, e, 0);
  FlowInfo f1 = fv.f0;
  if (!reachable(f1)) return {f1, f1};
  auto unnamed = Omb_CfFlowInfo_unname_rval(fv.f1);
  absRval_t w = unnamed.f0;
  switch (w->tag) {
    // A value known to be zero cannot take the true branch; the pointers in the next cases cannot
    // take the false one.
    case Omb_CfFlowInfo_Zero::tag_value: return {Omb_CfFlowInfo_BottomFL(), f1};
    case Omb_CfFlowInfo_NotZeroAll::tag_value:
    case Omb_CfFlowInfo_AddrOf::tag_value:
    case Omb_CfFlowInfo_UniquePtr::tag_value: return {f1, Omb_CfFlowInfo_BottomFL()};
    case Omb_CfFlowInfo_Unknown::tag_value: {
      InitLevel il = static_cast<Omb_CfFlowInfo_Unknown *>(w)->il;
      // A fully initialised unknown value can be split into its null and non-null cases. Any other
      // level falls out of the switch to the uninitialised report.
      if (il == Omb_CfFlowInfo_AllIL) return Omb_NewControlFlow_splitzero(env, inflow, f1, e, il, unnamed.f1);
      break;
    }
    case Omb_CfFlowInfo_Esc::tag_value:
      // An escaped value may be changed through other paths, so the test refines nothing and both
      // branches get the same flow.
      if (static_cast<Omb_CfFlowInfo_Esc *>(w)->il == Omb_CfFlowInfo_AllIL) return {f1, f1};
      break;
    case Omb_CfFlowInfo_Consumed::tag_value: break;
    // unname_rval has already stripped the names, so meeting one here means the value is
    // malformed.
    case Omb_CfFlowInfo_NamedLocation::tag_value: Omb_Warn_impos(Omb_lit("anal_test: bad namedlocation"));
    default: Omb_Warn_impos(Omb_lit("anal_test"));
  }
  // Reached for consumed values and for values not fully initialised. Both branches become
  // unreachable after the report, so the same value is not reported again further on.
  not_initialized(e->loc);
  return {Omb_CfFlowInfo_BottomFL(), Omb_CfFlowInfo_BottomFL()};
}
