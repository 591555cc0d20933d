// Flow analysis of values used where it cannot follow them, of arguments of noliveunique and borrowing parameters, of operand lists, and of @requires clauses.
#include "absynpp.h"
#include "list.h"
#include "newcontrolflow_parts.h"
#include "relations.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// The dictionary and the facts of a flow are read only once this holds, so the methods below test
// it before touching them.
bool reachable(const FlowInfo &f) { return f.tag == Omb_CfFlowInfo_ReachableFL_tag; }

template <class... A>
void aerr(seg_t loc, const char *fmt, A... args) {
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  Omb_CfFlowInfo_aerr(loc, Omb_cstring(fmt), h.view());
}

// The flow with everything reachable from v escaped; the flow itself when nothing changed.
FlowInfo escape_from(anal_env_t env, FlowInfo flow, absRval_t v) {
  // The flow must be reachable here, which both callers check first.
  flowdict_t d = Omb_CfFlowInfo_escape_deref(env->flow_env, flow.d, v);
  // Comparing the tree pointers is enough to see that nothing escaped, without walking the
  // dictionaries. The early return also avoids a needless update_tryflow call.
  if (d.tree == flow.d.tree) return flow;
  FlowInfo out = Omb_CfFlowInfo_ReachableFL(d, flow.relns);
  Omb_NewControlFlow_update_tryflow(env, out);
  return out;
}

// The i-th member value of an aggregate value, or null past its end.
absRval_t member(Omb_CfFlowInfo_Aggregate *a, std::size_t i) { return i < a->members.size() ? a->members[i] : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Uses

FlowInfo Omb_NewControlFlow_use_Rval(anal_env_t env, seg_t loc, FlowInfo inflow, absRval_t r) {
  if (!reachable(inflow)) return inflow;
  // Full initialization is required because the value leaves the part of the program the analysis
  // can follow. The error does not stop the method: the escape below is still applied.
  if (Omb_CfFlowInfo_initlevel(env->flow_env, inflow.d, r) != Omb_CfFlowInfo_AllIL)
    aerr(loc, "expression may not be fully initialized");
  return escape_from(env, inflow, r);
}

// Walks a value and its type together and warns where an alias-free pointer may still be live. The
// value decides first, since a zero, consumed or uninitialized part holds no such pointer whatever
// its type; after that the type decides whether to warn or to descend into members.
void Omb_NewControlFlow_check_nounique(anal_env_t env, seg_t loc, type_t t, absRval_t v) {
  // Compressed first because the tests below look at the type's outermost constructor. The lambda
  // captures t by reference and therefore sees this result.
  t = Omb_Absyn_compress(t);
  auto pointer_check = [&] {
    if (Omb_Tcutil_is_noalias_pointer(env->aquals_bounds, t, 0))
      Omb_Warn_warn(loc, Omb_lit("argument may still contain alias-free pointers"));
  };
  switch (v->tag) {
    case Omb_CfFlowInfo_Zero::tag_value:
    case Omb_CfFlowInfo_Consumed::tag_value: return;
    case Omb_CfFlowInfo_NamedLocation::tag_value:
      // A name adds nothing about the contents, so the same type is checked against the value
      // inside.
      Omb_NewControlFlow_check_nounique(env, loc, t, static_cast<Omb_CfFlowInfo_NamedLocation *>(v)->value);
      return;
    case Omb_CfFlowInfo_Unknown::tag_value:
      if (static_cast<Omb_CfFlowInfo_Unknown *>(v)->il == Omb_CfFlowInfo_NoneIL) return;
      // An unknown value has no members to descend into, so only a pointer type can be judged
      // here.
      if (Omb_Absyn_is<Omb_Absyn_PointerType>(t)) pointer_check();
      return;
    default: break;
  }
  if (Omb_Absyn_is<Omb_Absyn_PointerType>(t)) {
    // A pointer is judged by its own type and its target is not followed.
    pointer_check();
    return;
  }
  auto *a = Omb_Absyn_dyn<Omb_CfFlowInfo_Aggregate>(v);
  if (a == nullptr) return;
  if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    std::size_t i = 0;
    // Fields and members are paired by position, and the shorter of the two ends the walk.
    for (list_t<aggrfield_t> fs = an->fields; fs && i < a->members.size(); fs = fs->tl, ++i)
      Omb_NewControlFlow_check_nounique(env, loc, fs->hd->type, a->members[i]);
    return;
  }
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  if (app == nullptr) return;
  if (auto *dfc = Omb_Absyn_dyn<Omb_Absyn_DatatypeFieldCon>(app->con);
      dfc && dfc->info.tag == Omb_Absyn_KnownDatatypefield_tag) {
    datatypedecl_t tud = dfc->info.KnownDatatypefield.tud;
    datatypefield_t tuf = dfc->info.KnownDatatypefield.tuf;
    // A field without argument types carries nothing but its tag.
    if (tuf->typs == nullptr) return;
    Omb_Region_scope scratch;
    // Pairs the declaration's type parameters with the arguments of this use, so that a member of
    // type parameter type is checked as the actual type. The pairs and the substituted types live
    // in the scratch region, which ends with this block.
    Omb_Tcutil_inst_t inst = Omb_List_rzip(scratch, scratch, tud->tvs, app->args);
    // Member 0 of a datatype-field value is its tag.
    std::size_t i = 1;
    // With argument types T1 and T2, T1 is checked against member 1 and T2 against member 2.
    for (list_t<Omb_Absyn_tqtype_t> ts = tuf->typs; ts; ts = ts->tl, ++i) {
      absRval_t m = member(a, i);
      if (m == nullptr) break;
      type_t ft = inst ? Omb_Tcutil_rsubstitute(scratch, inst, ts->hd->f1) : ts->hd->f1;
      Omb_NewControlFlow_check_nounique(env, loc, ft, m);
    }
    return;
  }
  if (auto *ac = Omb_Absyn_dyn<Omb_Absyn_AggrCon>(app->con); ac && ac->info.tag == Omb_Absyn_KnownAggr_tag) {
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
    // An aggregate that is declared but not defined has no fields to walk.
    if (ad->impl == nullptr) return;
    Omb_Region_scope scratch;
    Omb_Tcutil_inst_t inst = Omb_List_rzip(scratch, scratch, ad->tvs, app->args);
    // Starts at 0, unlike the datatype case, because an aggregate value has no leading tag member.
    std::size_t i = 0;
    for (list_t<aggrfield_t> fs = ad->impl->fields; fs; fs = fs->tl, ++i) {
      absRval_t m = member(a, i);
      if (m == nullptr) break;
      type_t ft = inst ? Omb_Tcutil_rsubstitute(scratch, inst, fs->hd->type) : fs->hd->type;
      Omb_NewControlFlow_check_nounique(env, loc, ft, m);
    }
  }
}

// Checks an argument whose alias-free pointer may be passed on, but whose target must not hold
// further live ones. When the target's value is known it is examined member by member; otherwise
// the element type alone decides, which is coarser and can warn about a target that is in fact
// empty.
FlowInfo Omb_NewControlFlow_use_nounique_Rval(anal_env_t env, seg_t loc, type_t t, FlowInfo flow, absRval_t v) {
  if (!reachable(flow)) return flow;
  if (!Omb_Tcutil_is_noalias_pointer(env->aquals_bounds, t, 0))
    Omb_Warn_impos(Omb_lit("noliveunique attribute requires alias-free pointer"));
  type_t elt = Omb_Tcutil_pointer_elt_type(t);
  // The bare value serves only to find the target; the escape steps below get v with its names.
  absRval_t w = Omb_CfFlowInfo_unname_rval(v).f0;
  absRval_t pointee = nullptr;
  if (auto *a = Omb_Absyn_dyn<Omb_CfFlowInfo_AddrOf>(w))
    pointee = Omb_CfFlowInfo_lookup_place(flow.d, a->place);
  else if (auto *u = Omb_Absyn_dyn<Omb_CfFlowInfo_UniquePtr>(w))
    pointee = u->pointee;
  if (pointee) {
    Omb_NewControlFlow_check_nounique(env, loc, elt, pointee);
    // This path escapes the value directly and so skips the initialization test that use_Rval
    // makes in the other case.
    return escape_from(env, flow, v);
  }
  if (Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, elt))
    Omb_Warn_warn(loc, Omb_lit("argument may contain live alias-free pointers"));
  return Omb_NewControlFlow_use_Rval(env, loc, flow, v);
}

// After a call that only borrowed its argument, puts a usable value back into the place of e. The
// callee may have changed the target, so the old contents are not reused: a fresh value is made
// from the type of e, with its parts fully initialized but otherwise unknown.
FlowInfo Omb_NewControlFlow_restore_noconsume_arg(anal_env_t env, FlowInfo flow, exp_t e, seg_t loc, absRval_t v) {
  absLval_t lv = Omb_NewControlFlow_anal_Lexp(env, flow, 1, 1, e).f1;
  // An expression without a known place cannot be restored, so the flow stays as it is.
  if (!reachable(flow) || lv.tag != Omb_CfFlowInfo_PlaceL_tag) return flow;
  absRval_t nv = Omb_CfFlowInfo_typ_to_absrval(env->flow_env, e->topt, 0, env->flow_env->unknown_all);
  // The names that v carried are wrapped around the fresh value again. Without them,
  // noconsume_place_ok would take the variable for one that was overwritten. The head of the list
  // ends up innermost.
  for (list_t<vardecl_t> ns = Omb_CfFlowInfo_unname_rval(v).f1; ns; ns = ns->tl)
    nv = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(ns->hd, nv);
  FlowInfo out =
      Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(env->flow_env, loc, flow.d, lv.place, nv), flow.relns);
  Omb_NewControlFlow_update_tryflow(env, out);
  return out;
}

// ---------------------------------------------------------------------------
// Lists of operands

Omb_NewControlFlow_flow_rvals_t Omb_NewControlFlow_anal_Rexps(anal_env_t env, FlowInfo inflow, list_t<exp_t> es,
                                                              int first_is_copy, int others_are_copy) {
  // With no operands the flow is returned at once and update_tryflow is not called.
  if (es == nullptr) return {inflow, nullptr};
  list_t<absRval_t> vs = nullptr;
  // The first operand has its own copy flag and the rest share the other. With flags 1 and 0,
  // three operands are analyzed with 1, 0, 0.
  int copy = first_is_copy;
  for (; es; es = es->tl) {
    Omb_NewControlFlow_flow_rval_t fv = Omb_NewControlFlow_anal_Rexp(env, copy, inflow, es->hd, 0);
    // Operands are analyzed from left to right, each starting from the flow the previous one left.
    inflow = fv.f0;
    vs = Omb_List_rcons(env->region, fv.f1, vs);  // read by the caller only
    copy = others_are_copy;
  }
  Omb_NewControlFlow_update_tryflow(env, inflow);
  // The values were added at the front, so the list is reversed to line up with es again;
  // anal_use_ints depends on that match.
  return {inflow, Omb_List_imp_rev(vs)};
}

// Reports only operands at level NoneIL, a weaker demand than the AllIL of use_Rval, and lets
// nothing escape. The result is the fully initialized unknown value whatever the operands were.
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_use_ints(anal_env_t env, FlowInfo inflow, list_t<exp_t> es) {
  Omb_NewControlFlow_flow_rvals_t r = Omb_NewControlFlow_anal_Rexps(env, inflow, es, 0, 0);
  if (reachable(r.f0)) {
    list_t<absRval_t> vs = r.f1;
    for (; es && vs; es = es->tl, vs = vs->tl)
      if (Omb_CfFlowInfo_initlevel(env->flow_env, r.f0.d, vs->hd) == Omb_CfFlowInfo_NoneIL)
        aerr(es->hd->loc, "expression may not be initialized");
  }
  return {r.f0, env->flow_env->unknown_all};
}

// ---------------------------------------------------------------------------
// @requires clauses

void Omb_NewControlFlow_check_union_requires(seg_t loc, type_t t, var_t name, FlowInfo flow) {
  // On a path that cannot be reached there are no facts to test and nothing to prove.
  if (!reachable(flow)) return;
  t = Omb_Absyn_compress(t);
  Omb_Region_scope scratch;
  exp_t clause = nullptr;
  list_t<reln_t> req = nullptr;
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t); ac && ac->info.tag == Omb_Absyn_KnownAggr_tag) {
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
    aggrfield_t f = Omb_Absyn_lookup_decl_field(ad, name);
    // A field that is not found or has no clause can be accessed without proof.
    if (f == nullptr || f->requires_clause == nullptr) return;
    // The cast relies on app_con having matched above. The clause is written in the declaration's
    // type parameters, so they are replaced by this use's arguments before it is turned into
    // facts.
    Omb_Tcutil_inst_t inst = Omb_List_rzip(scratch, scratch, ad->tvs, static_cast<Omb_Absyn_AppType *>(t)->args);
    clause = Omb_Tcutil_rsubsexp(scratch, inst, f->requires_clause);
    req = Omb_Relations_exp2relns(scratch, clause);
  } else if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    aggrfield_t f = Omb_Absyn_lookup_field(an->fields, name);
    if (f == nullptr || f->requires_clause == nullptr) return;
    clause = f->requires_clause;
    // The fields sit in the type itself, with no parameter list to substitute.
    req = Omb_Relations_exp2relns(scratch, clause);
  } else {
    return;
  }
  if (Omb_NewControlFlow_relns_ok(flow.relns, req)) return;
  aerr(loc, "unable to prove %s, required to access %s",
       Omb_String_pa(Omb_Absynpp_exp2string(Omb_NewControlFlow_strip_cast(clause))), Omb_String_pa(*name));
  // The facts follow the error even when it is past the printing limit.
  Omb_fprintf(Omb_stderr, Omb_lit("  [recorded facts on path: "));
  Omb_Relations_print_relns(Omb_stderr, flow.relns);
  Omb_fprintf(Omb_stderr, Omb_lit("]\n"));
}

// Replaces a parameter operand by the actual argument at its index, overwriting *op. Returns 0
// when the argument cannot be expressed as an operand; operands that name no parameter are left
// alone and count as success.
int Omb_NewControlFlow_subst_param(list_t<exp_t> args, reln_op_t *op) {
  switch (op->tag) {
    case Omb_Relations_RParam_tag: return Omb_Relations_exp2relnop(Omb_List_nth(args, op->i), op);
    case Omb_Relations_RParamNumelts_tag:
      // A bound on a parameter's element count becomes numelts applied to the argument: for index
      // 1, numelts of the second argument.
      return Omb_Relations_exp2relnop(Omb_Absyn_prim1_exp(Omb_Absyn_Numelts, Omb_List_nth(args, op->i), 0), op);
    default: return 1;
  }
}

// Gives the text of an operand for the error message. An operand that is still a parameter,
// because its substitution failed or was not tried, is shown as the argument itself.
string_t Omb_NewControlFlow_subst_param_string(list_t<exp_t> args, reln_op_t op) {
  if (op.tag == Omb_Relations_RParam_tag || op.tag == Omb_Relations_RParamNumelts_tag)
    return Omb_Absynpp_exp2string(Omb_List_nth(args, op.i));
  return Omb_Relations_rop2string(op);
}

void Omb_NewControlFlow_check_fn_requires(anal_env_t, FlowInfo flow, list_t<exp_t> args, list_t<reln_t> reqs,
                                          seg_t loc) {
  if (!reachable(flow)) return;
  for (; reqs; reqs = reqs->tl) {
    // These are copies, since substitution overwrites them and the clause list belongs to the
    // function's type and serves other calls too.
    reln_op_t x = reqs->hd->rop1, y = reqs->hd->rop2;
    relation_t rel = reqs->hd->relation;
    // If x fails, y is not substituted. Either failure leads straight to the error, because the
    // clause cannot be compared with the facts.
    bool ok = Omb_NewControlFlow_subst_param(args, &x) && Omb_NewControlFlow_subst_param(args, &y);
    // The clause is proved when its negation contradicts the flow's facts.
    if (ok && !Omb_Relations_consistent_relations(
                  Omb_Relations_add_relation(Omb_Core_heap_region, y, Omb_Relations_flip_relation(rel), x, flow.relns)))
      continue;
    aerr(loc, "cannot prove that @requires clause %s %s %s is satisfied\n (all I know is %s)",
         Omb_String_pa(Omb_NewControlFlow_subst_param_string(args, x)),
         Omb_String_pa(Omb_Relations_relation2string(rel)),
         Omb_String_pa(Omb_NewControlFlow_subst_param_string(args, y)),
         Omb_String_pa(Omb_Relations_relns2string(flow.relns)));
    // Only the first clause that cannot be proved is reported; later ones are not tested for this
    // call.
    return;
  }
}
