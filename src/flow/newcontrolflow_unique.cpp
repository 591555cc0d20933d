// Flow analysis: alias-free pointers given back at the ends of pattern scopes and checked at function exits.
#include "absynpp.h"
#include "dict.h"
#include "flags.h"
#include "list.h"
#include "newcontrolflow_parts.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// A flow error with one text argument.
void aerr1(seg_t loc, const char *fmt, string_t arg) {
  Omb_Warn_detail::pargs_holder<parg_t> h(Omb_String_pa(arg));
  Omb_CfFlowInfo_aerr(loc, Omb_cstring(fmt), h.view());
}

string_t name_of(vardecl_t vd) { return Omb_Absynpp_qvar2string(vd->name); }

// Whether an unnamed value says nothing about live alias-free pointers.
bool holds_nothing(absRval_t v) {
  // The name layers come off first, because the tests below look at the tag of the bare value.
  v = Omb_CfFlowInfo_unname_rval(v).f0;
  if (Omb_Absyn_is<Omb_CfFlowInfo_Zero>(v) || Omb_Absyn_is<Omb_CfFlowInfo_Consumed>(v)) return true;
  auto *u = Omb_Absyn_dyn<Omb_CfFlowInfo_Unknown>(v);
  // An unknown value counts as empty only at level NoneIL. An aggregate gives false here, even one
  // whose members were consumed, so both callers go on to warn about it.
  return u && u->il == Omb_CfFlowInfo_NoneIL;
}

root_t var_root(vardecl_t vd) { return Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(vd); }

}  // namespace

// Builds two parallel lists, with the place of a pattern variable and the expression it was
// matched from at the same position. Both are consed at the front and so come out reversed;
// unconsume_params reverses them again and walks them in step.
Omb_Core_pair<list_t<place_t>, list_t<exp_t>> *Omb_NewControlFlow_get_unconsume_pat_vars(
    anal_env_t env, list_t<Omb_Absyn_patvar_t> pvs) {
  list_t<place_t> places = nullptr;
  list_t<exp_t> exps = nullptr;
  for (; pvs; pvs = pvs->tl) {
    opt_t<vardecl_t> cell = pvs->hd->f0;
    exp_t e = pvs->hd->f1;
    // An entry that lacks the variable, the expression or its type is left out of both lists, so
    // that their lengths stay equal.
    if (cell == nullptr || e == nullptr || e->topt == nullptr) continue;
    if (!Omb_Tcutil_is_noalias_pointer(env->aquals_bounds, e->topt, 0)) continue;
    places = Omb_List_cons(Omb_new<Omb_CfFlowInfo_Place>(var_root(cell->v), nullptr), places);
    exps = Omb_List_cons(e, exps);
  }
  return Omb_new<Omb_Core_pair<list_t<place_t>, list_t<exp_t>>>(places, exps);
}

// Accepts only a whole variable, that is, a VarRoot with an empty path. The places built by
// get_unconsume_pat_vars have this form.
vardecl_t Omb_NewControlFlow_get_vd_from_place(place_t p) {
  auto *vr = Omb_Absyn_dyn<Omb_CfFlowInfo_VarRoot>(p->root);
  if (vr == nullptr) Omb_Warn_impos(Omb_lit("unconsume_params: root is not a varroot"));
  if (p->path != nullptr) Omb_Warn_impos(Omb_lit("unconsume_params: param to unconsume is non-variable"));
  return vr->vd;
}

// Tells whether vd may be given back at this point, and pairs the answer with the value found
// there, stripped of vd's own name if it still carries it. The flow must not be Bottom, since its
// dictionary is read at once. A nonzero do_unconsume silences the messages but does not turn a
// consumed or overwritten alias-free value into a success.
Omb_Core_pair<bool, absRval_t> *Omb_NewControlFlow_noconsume_place_ok(anal_env_t env, place_t p, int do_unconsume,
                                                                      vardecl_t vd, FlowInfo flow, seg_t loc) {
  if (flow.tag == Omb_CfFlowInfo_BottomFL_tag) Omb_Warn_impos(Omb_lit("noconsume_place_ok: flow became Bottom!"));
  auto result = [](bool ok, absRval_t v) { return Omb_new<Omb_Core_pair<bool, absRval_t>>(ok, v); };
  absRval_t v = Omb_CfFlowInfo_lookup_place(flow.d, p);
  bool unique = Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, vd->type);
  auto *n = Omb_Absyn_dyn<Omb_CfFlowInfo_NamedLocation>(v);
  // A value still wrapped in vd's own name is the one the variable started with. A value without
  // that name means the variable was assigned since, which the end of the method handles.
  if (n && n->vd == vd) {
    absRval_t inner = n->value;
    // A type without alias-free pointers has nothing to consume, so the inner value passes
    // whatever its level.
    if (!unique) return result(true, inner);
    // A fresh consumer and iteration 1 make every consumed value count.
    int needs_unconsume = 0;
    if (Omb_CfFlowInfo_is_unique_consumed(Omb_Absyn_signed_int_exp(0, 0), 1, inner, &needs_unconsume)) {
      if (!do_unconsume)
        aerr1(loc, "function consumes parameter %s which is does not have the 'consume' attribute", name_of(vd));
      // The answer is false in both modes: unconsume_exp relies on it to leave the value's
      // consumed state alone.
      return result(false, inner);
    }
    // A value that is not fully initialized fails only in the checking mode. When the value is
    // being given back it passes, and the lower level travels on in the returned value.
    if (Omb_CfFlowInfo_initlevel(env->flow_env, flow.d, inner) == Omb_CfFlowInfo_AllIL || do_unconsume)
      return result(true, inner);
    aerr1(loc, "function consumes value pointed to by parameter %s, which does not have the 'consume' attribute",
          name_of(vd));
    return result(false, inner);
  }
  if (!unique) return result(true, v);
  if (!do_unconsume)
    aerr1(loc, "function parameter %s without 'consume' attribute no longer set to its original value", name_of(vd));
  return result(false, v);
}

// Writes what a pattern variable holds at the end of its scope back into the expression e it was
// taken from. The arguments ok and rval_opt are the two halves of the noconsume_place_ok result;
// for an open region they are true and null, so nothing is joined.
FlowInfo Omb_NewControlFlow_unconsume_exp(anal_env_t env, exp_t e, vardecl_t vd, bool ok, absRval_t rval_opt,
                                          FlowInfo flow, seg_t loc) {
  if (flow.tag == Omb_CfFlowInfo_BottomFL_tag) return flow;
  Omb_NewControlFlow_flow_lval_t lv = Omb_NewControlFlow_anal_Lexp(env, flow, 0, 1, e);
  // Without a known place there is nothing to assign to, so the flow passes through unchanged.
  if (lv.f1.tag != Omb_CfFlowInfo_PlaceL_tag) return flow;
  FlowInfo f1 = lv.f0;
  place_t p = lv.f1.place;
  absRval_t v = Omb_CfFlowInfo_lookup_place(flow.d, p);
  // The place is restored only while it still carries vd's name. If it was overwritten in the
  // meantime, its new value must not be replaced by the old one.
  if (auto *n = Omb_Absyn_dyn<Omb_CfFlowInfo_NamedLocation>(v); n && n->vd == vd) {
    absRval_t nv = n->value;
    // Done only when ok is true; otherwise a pointer consumed through the pattern variable would
    // look usable again through e.
    if (ok) nv = Omb_CfFlowInfo_make_unique_unconsumed(env->flow_env, nv);
    if (rval_opt) {
      // The value seen through e and the value left in the variable may differ, for example after
      // a store through the variable. The join yields one value that covers both, along with a
      // matching flow.
      Omb_Core_pair<FlowInfo, absRval_t> a{f1, nv}, b{f1, rval_opt};
      Omb_Core_pair<FlowInfo, absRval_t> j = Omb_CfFlowInfo_join_flow_and_rval(env->flow_env, a, b);
      f1 = j.f0;
      nv = j.f1;
    }
    if (f1.tag == Omb_CfFlowInfo_BottomFL_tag) Omb_Warn_impos(Omb_lit("unconsume_params: joined flow became bot!"));
    // The value assigned has lost its outer NamedLocation layer, so this step also ends the link
    // between the place and vd.
    return Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(env->flow_env, loc, f1.d, p, nv), f1.relns);
  }
  if (rval_opt && !Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, vd->type))
    aerr1(loc, "aliased expression %s was overwritten", Omb_Absynpp_exp2string(e));
  return flow;
}

// With exps present, each variable's value is given back to its expression; with exps null, the
// variables are only checked and the flow's contents stay as they were. The flow is threaded
// through the loop, so a later entry sees what earlier ones restored.
FlowInfo Omb_NewControlFlow_unconsume_params(anal_env_t env, list_t<place_t> places, opt_t<list_t<exp_t>> exps,
                                             int is_region, FlowInfo flow, seg_t loc) {
  if (flow.tag == Omb_CfFlowInfo_BottomFL_tag) return flow;
  // The entries in the order they were found.
  list_t<place_t> ps = Omb_List_rev(places);
  // Reversed like the places, since the two lists are matched by position.
  list_t<exp_t> es = exps ? Omb_List_rev(exps->v) : nullptr;
  for (; ps; ps = ps->tl) {
    vardecl_t vd = Omb_NewControlFlow_get_vd_from_place(ps->hd);
    bool ok = true;
    absRval_t value = nullptr;
    // For an open region the check is skipped, and the defaults ok = true and value = null go to
    // unconsume_exp.
    if (!is_region) {
      auto *r = Omb_NewControlFlow_noconsume_place_ok(env, ps->hd, exps != nullptr, vd, flow, loc);
      ok = r->f0;
      value = r->f1;
    }
    if (exps) {
      if (es == nullptr) Omb_Warn_impos(Omb_lit("unconsume_params: fewer expressions than places"));
      flow = Omb_NewControlFlow_unconsume_exp(env, es->hd, vd, ok, value, flow, loc);
      es = es->tl;
    }
  }
  Omb_NewControlFlow_update_tryflow(env, flow);
  return flow;
}

// Closes the pattern scopes that are left when control goes from src to dest. The table gives
// their number, and they are taken from the head of the list: with a count of 2 and three records,
// the first two are handled and the third stays open. Messages are placed at dest.
FlowInfo Omb_NewControlFlow_unconsume_pat_vars(anal_env_t env, stmt_t src, FlowInfo flow, stmt_t dest) {
  int n = Omb_Hashtable_lookup(env->pat_pop_table, src);
  list_t<unique_pat_vars_t> l = env->unique_pat_vars;
  for (int i = 0; i < n && l; ++i, l = l->tl) {
    unique_pat_vars_t r = l->hd;
    // The option cell is never null, even around an empty list, which selects the giving-back mode
    // of unconsume_params.
    flow = Omb_NewControlFlow_unconsume_params(env, r->places, Omb_new<Omb_Core_Opt<list_t<exp_t>>>(r->exps),
                                               r->is_open_region, flow, dest->loc);
  }
  return flow;
}

// Callback for one dictionary entry; roots other than variables are passed over. The triple
// carries the environment, the location for the warning and the dictionary, in that order.
void Omb_NewControlFlow_check_for_unused_unique(Omb_Core_triple<anal_env_t, seg_t, flowdict_t> *ctxt, root_t root,
                                                absRval_t v) {
  auto *vr = Omb_Absyn_dyn<Omb_CfFlowInfo_VarRoot>(root);
  if (vr == nullptr || !Omb_Tcutil_is_noalias_pointer_or_aggr(ctxt->f0->aquals_bounds, vr->vd->type)) return;
  if (holds_nothing(v)) return;
  Omb_Warn_warn(ctxt->f1, Omb_lit("unique pointers reachable from %s may become unreachable"),
                Omb_String_pa(name_of(vr->vd)));
}

void Omb_NewControlFlow_check_init_params(seg_t loc, anal_env_t env, FlowInfo flow) {
  if (flow.tag == Omb_CfFlowInfo_BottomFL_tag) return;
  // The loop does not stop at the first failure, so each parameter below AllIL gets its own error.
  for (list_t<place_t> l = env->param_roots; l; l = l->tl)
    if (Omb_CfFlowInfo_initlevel(env->flow_env, flow.d, Omb_CfFlowInfo_lookup_place(flow.d, l->hd)) !=
        Omb_CfFlowInfo_AllIL)
      Omb_CfFlowInfo_aerr(loc, Omb_lit("function may not initialize all the parameters with attribute 'initializes'"),
                          Omb_pargs());
  // This walk covers the whole dictionary rather than the parameters alone, and runs only with the
  // flag set.
  if (Omb_Flags_warn_lose_unique) {
    auto *ctxt = Omb_new<Omb_Core_triple<anal_env_t, seg_t, flowdict_t>>(env, loc, flow.d);
    Omb_Dict_iter_c([](auto c, root_t r, absRval_t v) { Omb_NewControlFlow_check_for_unused_unique(c, r, v); }, ctxt,
                    flow.d);
  }
}

void Omb_NewControlFlow_check_dropped_unique_vd(Omb_Core_triple<anal_env_t, seg_t, flowdict_t> *ctxt, vardecl_t vd) {
  if (!Omb_Tcutil_is_noalias_pointer_or_aggr(ctxt->f0->aquals_bounds, vd->type)) return;
  // A static local has no binding: nothing is tracked for it.
  absRval_t v;
  try {
    v = Omb_Dict_lookup_other(ctxt->f2, &Omb_CfFlowInfo_root_cmp, var_root(vd));
  } catch (const Omb_Dict_Absent &) {
    return;
  }
  if (holds_nothing(v)) return;
  Omb_Warn_warn(ctxt->f1, Omb_lit("unique pointers may still exist after variable %s goes out of scope"),
                Omb_String_pa(name_of(vd)));
}

// Gathers the variables a declaration introduces and checks each against the flow at the end of
// its scope. Other kinds of declaration leave the list empty, so nothing is checked.
void Omb_NewControlFlow_check_dropped_unique(anal_env_t env, FlowInfo flow, decl_t d) {
  if (flow.tag == Omb_CfFlowInfo_BottomFL_tag) return;
  list_t<vardecl_t> vds = nullptr;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d->r)) {
    vds = Omb_List_cons(v->vd, vds);
  } else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Let_d>(d->r)) {
    if (l->pat_vars)
      for (list_t<Omb_Absyn_patvar_t> p = l->pat_vars->v; p; p = p->tl)
        if (p->hd->f0) vds = Omb_List_cons(p->hd->f0->v, vds);
    // Consing reversed the list; turning it back makes the warnings follow the order of the
    // pattern.
    vds = Omb_List_rev(vds);
  } else if (auto *lv = Omb_Absyn_dyn<Omb_Absyn_Letv_d>(d->r)) {
    vds = lv->vds;
  }
  auto *ctxt = Omb_new<Omb_Core_triple<anal_env_t, seg_t, flowdict_t>>(env, d->loc, flow.d);
  for (; vds; vds = vds->tl) Omb_NewControlFlow_check_dropped_unique_vd(ctxt, vds->hd);
}
