// Flow analysis of uses of values: the null annotations of dereferenced
// pointers, non-null refinement of a pointer's place, r-value dereference,
// subscript bounds relations and local-variable-rooted paths.
#include "newcontrolflow_parts.h"
#include "relations.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// v wrapped in the names, name by name in list order (the last outermost).
absRval_t rename(list_t<vardecl_t> names, absRval_t v) {
  for (; names; names = names->tl) v = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(names->hd, v);
  return v;
}

// Nonzero while refined_lval evaluates an l-value.
int finding_refined_place = 0;

// The l-value of a pointer being refined, looked up again in the flow in which
// it was just evaluated: what that lookup finds wrong was already reported.
absLval_t refined_lval(anal_env_t env, FlowInfo inflow, exp_t e) {
  struct Quiet {
    Quiet() { ++Omb_CfFlowInfo_quiet_errors, ++finding_refined_place; }
    ~Quiet() { --Omb_CfFlowInfo_quiet_errors, --finding_refined_place; }
  } quiet;
  return Omb_NewControlFlow_anal_Lexp(env, inflow, 0, 0, e).f1;
}

// The value of a fresh object of type t. An aggregate's value holds one value
// per member, and values are never changed in place, so the last one made is
// given again for the same type in the same flow environment while the same
// value region is current: n reads through a pointer to an n-member struct
// made n*n member values. The value lives in that region, which ends with its
// body, so a memo of another region's epoch is never given. (The memo lives in
// static storage, which the collector scans, so its keys stay allocated.)
absRval_t fresh(anal_env_t env, type_t t) {
  static flow_env_t last_env = nullptr;
  static type_t last_type = nullptr;
  static unsigned last_epoch = 0;
  static absRval_t last_value = nullptr;
  if (last_value != nullptr && env->flow_env == last_env && t == last_type &&
      Omb_CfFlowInfo_value_region_epoch == last_epoch)
    return last_value;
  absRval_t v = Omb_CfFlowInfo_typ_to_absrval(env->flow_env, t, 0, env->flow_env->unknown_all);
  last_env = env->flow_env, last_type = t, last_epoch = Omb_CfFlowInfo_value_region_epoch, last_value = v;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Non-null refinement

absRval_t Omb_NewControlFlow_consume_zero_rval(anal_env_t env, flowdict_t d, place_t p, exp_t e, absRval_t v) {
  absRval_t old = Omb_CfFlowInfo_lookup_place(d, p);
  int needs_unconsume = 0;
  if (Omb_CfFlowInfo_is_unique_consumed(e, env->iteration_num, old, &needs_unconsume))
    Omb_Warn_impos(Omb_lit("consume_zero_rval"));
  if (needs_unconsume)
    return Omb_CfFlowInfo_make_unique_consumed(env->flow_env, env->aquals_bounds, e->topt, e, env->iteration_num, v, 0);
  return v;
}

FlowInfo Omb_NewControlFlow_notzero(anal_env_t env, FlowInfo inflow, FlowInfo outflow, exp_t e, InitLevel il,
                                    list_t<vardecl_t> names) {
  if (outflow.tag == Omb_CfFlowInfo_BottomFL_tag) return outflow;
  // Looking up a refined pointer's place evaluates the pointer again, and so
  // would refine every pointer dereferenced inside it, each by evaluating it
  // again: twice the work for each level of a chain such as ***p. The flow of
  // that lookup is dropped, and a refinement only ever stores a non-null
  // value where an unknown one was, never an address, so it cannot change the
  // place found: inside the lookup, refining is left out.
  if (finding_refined_place > 0) return outflow;
  absLval_t lv = refined_lval(env, inflow, e);
  if (lv.tag == Omb_CfFlowInfo_UnknownL_tag) return outflow;
  flow_env_t fe = env->flow_env;
  absRval_t nv = rename(names, il == Omb_CfFlowInfo_AllIL ? fe->notzeroall : fe->unknown_none);
  nv = Omb_NewControlFlow_consume_zero_rval(env, outflow.d, lv.place, e, nv);
  return Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fe, e->loc, outflow.d, lv.place, nv), outflow.relns);
}

Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_splitzero(anal_env_t env, FlowInfo inflow, FlowInfo outflow, exp_t e,
                                                            InitLevel il, list_t<vardecl_t> names) {
  if (outflow.tag == Omb_CfFlowInfo_BottomFL_tag) return {outflow, outflow};
  absLval_t lv = refined_lval(env, inflow, e);
  if (lv.tag == Omb_CfFlowInfo_UnknownL_tag) return {outflow, outflow};
  flow_env_t fe = env->flow_env;
  absRval_t nz = rename(names, il == Omb_CfFlowInfo_AllIL ? fe->notzeroall : fe->unknown_none);
  absRval_t z = rename(names, fe->zero);
  nz = Omb_NewControlFlow_consume_zero_rval(env, outflow.d, lv.place, e, nz);
  z = Omb_NewControlFlow_consume_zero_rval(env, outflow.d, lv.place, e, z);
  return {Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fe, e->loc, outflow.d, lv.place, nz), outflow.relns),
          Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fe, e->loc, outflow.d, lv.place, z), outflow.relns)};
}

// ---------------------------------------------------------------------------
// Dereferences

void Omb_NewControlFlow_update_relns(exp_t e, int possibly_null, list_t<reln_t> relns) {
  // Most dereferences carry no relations: those share one annotation of each
  // kind, which nothing changes or tells apart from a new one.
  static const Omb_CfFlowInfo_UnknownZ unknown_without(nullptr);
  static const Omb_CfFlowInfo_NotZero notzero_without(nullptr);
  // A later pass mostly finds the annotation it left, and a first one the
  // empty annotation: neither needs the dynamic cast.
  const Omb_Exn *annot = e->annot;
  bool untouched = annot == &Omb_Absyn_EmptyAnnot_val;
  if (possibly_null) {
    if (annot == &unknown_without && relns == nullptr) return;
    auto *a = untouched ? nullptr : dynamic_cast<const Omb_CfFlowInfo_UnknownZ *>(annot);
    if (a && Omb_Relations_same_relns(a->relns, relns)) return;
    e->annot = relns ? new (Omb_Runtime_gc_malloc(sizeof(Omb_CfFlowInfo_UnknownZ))) Omb_CfFlowInfo_UnknownZ(relns)
                     : &unknown_without;
  } else {
    if (annot == &notzero_without && relns == nullptr) return;
    auto *a = untouched ? nullptr : dynamic_cast<const Omb_CfFlowInfo_NotZero *>(annot);
    if (a && Omb_Relations_same_relns(a->relns, relns)) return;
    e->annot = relns ? new (Omb_Runtime_gc_malloc(sizeof(Omb_CfFlowInfo_NotZero))) Omb_CfFlowInfo_NotZero(relns)
                     : &notzero_without;
  }
}

Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_derefR(anal_env_t env, FlowInfo inflow, FlowInfo f, exp_t e,
                                                              absRval_t v, exp_t index) {
  type_t t = Omb_Absyn_compress(e->topt);
  auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  if (!pt) Omb_Warn_impos(Omb_lit("right deref of non-pointer-type"));
  type_t elt = pt->elt_type;
  type_t b = pt->bounds;
  if (f.tag == Omb_CfFlowInfo_BottomFL_tag) return {f, fresh(env, elt)};
  auto unnamed = Omb_CfFlowInfo_unname_rval(v);
  absRval_t w = unnamed.f0;
  list_t<vardecl_t> names = unnamed.f1;
  flowdict_t d_before = f.d;
  list_t<reln_t> relns = f.relns;
  switch (w->tag) {
    case Omb_CfFlowInfo_Zero::tag_value:
      e->annot = &Omb_CfFlowInfo_IsZero_val;
      return {Omb_CfFlowInfo_BottomFL(), fresh(env, elt)};
    case Omb_CfFlowInfo_NotZeroAll::tag_value: Omb_NewControlFlow_update_relns(e, 0, relns); break;
    case Omb_CfFlowInfo_Unknown::tag_value:
      Omb_NewControlFlow_update_relns(e, 1, relns);
      f = Omb_NewControlFlow_notzero(env, inflow, f, e, static_cast<Omb_CfFlowInfo_Unknown *>(w)->il, names);
      break;
    case Omb_CfFlowInfo_AddrOf::tag_value:
      Omb_NewControlFlow_update_relns(e, 0, relns);
      if (!index && Omb_Tcutil_is_bound_one(b, 0))
        return {f, Omb_CfFlowInfo_lookup_place(f.d, static_cast<Omb_CfFlowInfo_AddrOf *>(w)->place)};
      break;
    case Omb_CfFlowInfo_UniquePtr::tag_value:
      Omb_NewControlFlow_update_relns(e, 1, relns);
      if (!index && Omb_Tcutil_is_bound_one(b, 0)) return {f, static_cast<Omb_CfFlowInfo_UniquePtr *>(w)->pointee};
      break;
    case Omb_CfFlowInfo_Esc::tag_value:
    case Omb_CfFlowInfo_Aggregate::tag_value:
    case Omb_CfFlowInfo_Consumed::tag_value: Omb_NewControlFlow_update_relns(e, 1, relns); break;
    default: Omb_Warn_impos(Omb_lit("named location in anal_derefR"));
  }
  if (Omb_CfFlowInfo_initlevel(env->flow_env, d_before, w) == Omb_CfFlowInfo_NoneIL) {
    if (Omb_Absyn_is<Omb_CfFlowInfo_Consumed>(w))
      Omb_CfFlowInfo_aerr(e->loc, Omb_lit("attempt to dereference a consumed alias-free pointer"), Omb_pargs());
    else
      Omb_CfFlowInfo_aerr(e->loc, Omb_lit("dereference of possibly uninitialized pointer"), Omb_pargs());
  }
  return {f, fresh(env, elt)};
}

// ---------------------------------------------------------------------------
// Subscripts and paths

list_t<reln_t> Omb_NewControlFlow_add_subscript_reln(list_t<reln_t> relns, exp_t a, exp_t i) {
  reln_op_t n = Omb_Relations_RConst(0);
  int has_index = Omb_Relations_exp2relnop(i, &n);
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(a->r); v && has_index)
    if (vardecl_t vd = Omb_Tcutil_nonesc_vardecl(v->b))
      relns = Omb_Relations_add_relation(Omb_Core_heap_region, n, Omb_Relations_Rlt, Omb_Relations_RNumelts(vd), relns);
  if (Omb_Tcutil_is_cvar_type(Omb_Tcutil_get_pointer_bounds(a->topt))) return relns;
  if (exp_opt_t bound = Omb_Tcutil_get_type_bound(a->topt)) {
    reln_op_t bo;
    if (Omb_Relations_exp2relnop(bound, &bo))
      relns = Omb_Relations_add_relation(Omb_Core_heap_region, n, Omb_Relations_Rlt, bo, relns);
  }
  return relns;
}

int Omb_NewControlFlow_is_local_var_rooted_path(exp_t e, int through_casts) {
  for (;;) {
    switch (e->r->tag) {
      case Omb_Absyn_Var_e::tag_value: {
        binding_t b = static_cast<Omb_Absyn_Var_e *>(e->r)->b;
        return Omb_Absyn_is<Omb_Absyn_Param_b>(b) || Omb_Absyn_is<Omb_Absyn_Local_b>(b) ||
               Omb_Absyn_is<Omb_Absyn_Pat_b>(b);
      }
      case Omb_Absyn_Deref_e::tag_value: e = static_cast<Omb_Absyn_Deref_e *>(e->r)->e; break;
      case Omb_Absyn_AggrMember_e::tag_value: e = static_cast<Omb_Absyn_AggrMember_e *>(e->r)->e; break;
      case Omb_Absyn_AggrArrow_e::tag_value: e = static_cast<Omb_Absyn_AggrArrow_e *>(e->r)->e; break;
      case Omb_Absyn_Cast_e::tag_value:
        if (!through_casts) return 0;
        e = static_cast<Omb_Absyn_Cast_e *>(e->r)->e;
        break;
      default: return 0;
    }
  }
}
