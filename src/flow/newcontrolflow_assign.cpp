// Flow analysis of assignment and of the initialisation of variables and pattern variables.
#include "absynpp.h"
#include "flags.h"
#include "list.h"
#include "newcontrolflow_parts.h"
#include "relations.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// Applies assignments and variable bindings to a reachable flow: it stores the abstract value at
// the target's place, carries the relations forward through the relations module, and offers the
// result to the enclosing try through update_tryflow. Ordinary assignments go through do_assign.
// Pattern variables go through initialize_pat_vars, which declares them, evaluates the access
// expressions and hands each bound value to do_initialize_var. An unreachable flow passes through
// unchanged.
place_t var_place(vardecl_t vd) {
  return Omb_new<Omb_CfFlowInfo_Place>(static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(vd)),
                                       static_cast<list_t<pathcon_t>>(nullptr));
}

}  // namespace

Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_do_assign(flow_env_t fenv, anal_env_t env, FlowInfo flow, exp_t l,
                                                            absLval_t lv, exp_t r, absRval_t v, seg_t loc) {
  if (flow.tag == Omb_CfFlowInfo_BottomFL_tag) return {flow, v};
  // A target without a tracked place has nowhere to record the value, so the value counts as used
  // here and the flow goes on with no place updated.
  if (lv.tag != Omb_CfFlowInfo_PlaceL_tag) return {Omb_NewControlFlow_use_Rval(env, r->loc, flow, v), v};
  place_t p = lv.place;
  flowdict_t d = Omb_CfFlowInfo_assign_place(fenv, loc, flow.d, p, v);
  list_t<reln_t> relns = Omb_Relations_reln_assign_exp(Omb_Core_heap_region, flow.relns, l, r);
  if (Omb_Flags_warn_lose_unique && l->topt && Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, l->topt)) {
    // The old value is read from flow.d, the dictionary before the assignment, because d already
    // holds the new one. Zero, consumed and uninitialised values own nothing that could be lost,
    // so they give no warning.
    absRval_t old = Omb_CfFlowInfo_unname_rval(Omb_CfFlowInfo_lookup_place(flow.d, p)).f0;
    auto *u = Omb_Absyn_dyn<Omb_CfFlowInfo_Unknown>(old);
    if (!Omb_Absyn_is<Omb_CfFlowInfo_Zero>(old) && !Omb_Absyn_is<Omb_CfFlowInfo_Consumed>(old) &&
        !(u && u->il == Omb_CfFlowInfo_NoneIL))
      Omb_Warn_warn(l->loc, Omb_lit("assignment may overwrite alias-free pointer(s)"));
  }
  FlowInfo out = Omb_CfFlowInfo_ReachableFL(d, relns);
  // An exception may leave a try body right after this store, so the flow kept for the handlers
  // must take in the new state.
  Omb_NewControlFlow_update_tryflow(env, out);
  return {out, v};
}

FlowInfo Omb_NewControlFlow_do_initialize_var(flow_env_t fenv, anal_env_t env, FlowInfo flow, vardecl_t vd, exp_t e,
                                              absRval_t v, seg_t loc) {
  if (flow.tag == Omb_CfFlowInfo_BottomFL_tag) return flow;
  flowdict_t d = Omb_CfFlowInfo_assign_place(fenv, loc, flow.d, var_place(vd), v);
  list_t<reln_t> relns = Omb_Relations_reln_assign_var(Omb_Core_heap_region, flow.relns, vd, e);
  FlowInfo out = Omb_CfFlowInfo_ReachableFL(d, relns);
  Omb_NewControlFlow_update_tryflow(env, out);
  return out;
}

FlowInfo Omb_NewControlFlow_initialize_pat_vars(flow_env_t fenv, anal_env_t env, FlowInfo flow,
                                                list_t<Omb_Absyn_patvar_t> pvs, int nameit, seg_t loc, seg_t ploc,
                                                int local_alias) {
  if (pvs == nullptr) return flow;
  list_t<vardecl_t> vds = nullptr;
  list_t<exp_t> unbound = nullptr;  // in the reverse of the list's order
  for (list_t<Omb_Absyn_patvar_t> l = pvs; l; l = l->tl) {
    if (l->hd->f0)
      vds = Omb_List_cons(l->hd->f0->v, vds);
    else if (l->hd->f1)
      unbound = Omb_List_cons(l->hd->f1, unbound);
  }
  vds = Omb_List_rev(vds);
  // Variables enter the flow as unknown_all before an access expression is evaluated, so their
  // places exist when the second loop assigns them.
  flow = Omb_NewControlFlow_add_vars(fenv, flow, vds, fenv->unknown_all, loc, nameit);
  flow = Omb_NewControlFlow_expand_unique_places(env, flow, unbound);
  for (list_t<exp_t> l = unbound; l; l = l->tl) {
    // Expressions with no variable are still evaluated in a copying context and used, so
    // consumption and uninitialised reads show up even though nothing is bound.
    Omb_NewControlFlow_flow_rval_t fv = Omb_NewControlFlow_anal_Rexp(env, 1, flow, l->hd, 0);
    flow = Omb_NewControlFlow_use_Rval(env, ploc, fv.f0, fv.f1);
  }
  // The entries with both a variable and an access expression, last first.
  for (list_t<Omb_Absyn_patvar_t> l = Omb_List_rev(pvs); l; l = l->tl) {
    if (l->hd->f0 == nullptr || l->hd->f1 == nullptr) continue;
    vardecl_t x = l->hd->f0->v;
    exp_t e = l->hd->f1;
    if (e->topt == nullptr)
      Omb_Warn_impos(Omb_lit("oops! pattern init expr %s has no type!\n"), Omb_String_pa(Omb_Absynpp_exp2string(e)));
    FlowInfo f1 =
        Omb_NewControlFlow_expand_unique_places(env, flow, Omb_List_cons(e, static_cast<list_t<exp_t>>(nullptr)));
    // Only the l-value is kept here. The flow that goes on comes from the evaluation on the next
    // line, which starts from the same expanded flow f1.
    absLval_t lv = Omb_NewControlFlow_anal_Lexp(env, f1, 0, 0, e).f1;
    Omb_NewControlFlow_flow_rval_t fv = Omb_NewControlFlow_anal_Rexp(env, 1, f1, e, local_alias);
    FlowInfo f = fv.f0;
    // When evaluation ends unreachable, flow is not replaced: x keeps the unknown_all value it got
    // from add_vars, and the remaining entries are still processed.
    if (f.tag == Omb_CfFlowInfo_BottomFL_tag) continue;
    absRval_t bound = fv.f1;
    if (nameit && lv.tag == Omb_CfFlowInfo_PlaceL_tag) {
      // Both the bound value and the value at the source place are wrapped with the name x, which
      // ties the variable to the location it aliases. The place is looked up in f.d, after
      // evaluation, so what evaluation did to it is kept under the name.
      bound = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(x, bound);
      absRval_t named = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(x, Omb_CfFlowInfo_lookup_place(f.d, lv.place));
      f = Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fenv, ploc, f.d, lv.place, named), f.relns);
    } else if (nameit && Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, e->topt) &&
               !Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, x->type)) {
      Omb_Warn_detail::pargs_holder<parg_t> h(Omb_String_pa(Omb_Absynpp_exp2string(e)));
      Omb_CfFlowInfo_aerr(ploc, Omb_lit("aliased pattern expression not an l-value: %s"), h.view());
    }
    flow = Omb_NewControlFlow_do_initialize_var(fenv, env, f, x, e, bound, loc);
  }
  return flow;
}
