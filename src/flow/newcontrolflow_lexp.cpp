// Flow analysis of l-values: the abstract place an expression used as a
// location denotes, the null annotations of the pointers dereferenced on the
// way, and the expansion of alias-free pointers into places of their own.
#include "list.h"
#include "newcontrolflow_parts.h"
#include "tcutil.h"
#include "warn.h"

namespace {

using path_t = list_t<pathcon_t>;

// Pairs a flow with UnknownL, meaning no place can be named for the location. Callers that need a
// place test for PlaceL first, and the flow may itself be BottomFL.
Omb_NewControlFlow_flow_lval_t unknown(FlowInfo f) { return {f, Omb_CfFlowInfo_UnknownL()}; }

place_t mk_place(root_t root, path_t path) { return Omb_new<Omb_CfFlowInfo_Place>(root, path); }

// Looks through one Consumed wrapper, so a unique pointer that has already been copied out still
// counts as one here. Whether using it is an error is decided later, in anal_derefL.
bool is_unique_ptr(absRval_t r) {
  if (auto *c = Omb_Absyn_dyn<Omb_CfFlowInfo_Consumed>(r)) r = c->value;
  return Omb_Absyn_is<Omb_CfFlowInfo_UniquePtr>(r);
}
bool is_addr_of(absRval_t r) {
  if (auto *c = Omb_Absyn_dyn<Omb_CfFlowInfo_Consumed>(r)) r = c->value;
  return Omb_Absyn_is<Omb_CfFlowInfo_AddrOf>(r);
}

// The checked result of a left dereference: the location is not followed.
Omb_NewControlFlow_flow_lval_t checked(anal_env_t env, FlowInfo f, exp_t e, absRval_t v) {
  // The check only reports. The flow comes back unchanged, so the analysis carries on after an
  // error.
  if (Omb_CfFlowInfo_initlevel(env->flow_env, f.d, v) == Omb_CfFlowInfo_NoneIL) {
    if (Omb_Absyn_is<Omb_CfFlowInfo_Consumed>(v))
      Omb_CfFlowInfo_aerr(e->loc, Omb_lit("attempt to dereference an alias-free that has already been copied"),
                          Omb_pargs());
    else
      Omb_CfFlowInfo_aerr(e->loc, Omb_lit("dereference of possibly uninitialized pointer"), Omb_pargs());
  }
  return unknown(f);
}

}  // namespace

// Names a spot inside what p points to by adding Star and then the path. With p at path [Dot 1]
// and path [Dot 0], the result keeps p's root and has path [Dot 1, Star, Dot 0].
place_t Omb_NewControlFlow_make_expanded_place(place_t p, list_t<pathcon_t> path) {
  pathcon_t star = Omb_Absyn_mk<Omb_CfFlowInfo_Star>();
  return mk_place(p->root, Omb_List_append(p->path, Omb_List_cons(star, path)));
}

// Dereferences e, whose value is v. Here f0 is the flow before e was evaluated, f the flow after
// it, and path leads from the pointee to the wanted part. The names around v are stripped first,
// then the tag of the bare value decides the null annotation, the resulting flow and whether a
// place can be given.
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_derefL(anal_env_t env, FlowInfo f0, exp_t e, FlowInfo f,
                                                              absRval_t v, int passthrough_consumed, int expanded,
                                                              list_t<pathcon_t> path) {
  auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(e->topt));
  if (!pt) Omb_Warn_impos(Omb_lit("left deref of non-pointer-type"));
  type_t b = pt->bounds;
  if (f.tag == Omb_CfFlowInfo_BottomFL_tag) return unknown(f);
  auto unnamed = Omb_CfFlowInfo_unname_rval(v);
  absRval_t w = unnamed.f0;
  // Taken before the Unknown case can replace f, so every annotation update uses the relations of
  // the incoming flow.
  list_t<reln_t> relns = f.relns;
  for (;;) {
    switch (w->tag) {
      // A dereference of a pointer known to be null cannot complete, so what follows is treated as
      // unreachable.
      case Omb_CfFlowInfo_Zero::tag_value:
        e->annot = &Omb_CfFlowInfo_IsZero_val;
        return unknown(Omb_CfFlowInfo_BottomFL());
      case Omb_CfFlowInfo_NotZeroAll::tag_value:
        Omb_NewControlFlow_update_relns(e, 0, relns);
        return checked(env, f, e, w);
      case Omb_CfFlowInfo_AddrOf::tag_value: {
        Omb_NewControlFlow_update_relns(e, 0, relns);
        place_t p = static_cast<Omb_CfFlowInfo_AddrOf *>(w)->place;
        // With a bound of one the target is exactly the recorded place, so the path can be
        // appended to it. If the pointer holds the address of x at [Dot 2] and path is [Dot 0],
        // the result is x at [Dot 2, Dot 0]. Under other bounds no place is named and only
        // initialization is checked.
        if (Omb_Tcutil_is_bound_one(b, 0))
          return {f, Omb_CfFlowInfo_PlaceL(mk_place(p->root, Omb_List_append(p->path, path)))};
        return checked(env, f, e, w);
      }
      case Omb_CfFlowInfo_UniquePtr::tag_value:
        // A UniquePtr value does not itself record that the pointer might be null. The flag
        // carries that over when the caller has just expanded a pointer not known to be non-null,
        // or when e is already annotated UnknownZ.
        Omb_NewControlFlow_update_relns(
            e, expanded || dynamic_cast<const Omb_CfFlowInfo_UnknownZ *>(e->annot) != nullptr, relns);
        // No place is returned even on success. anal_deref_Lexp takes only the flow from this case
        // and builds the expanded place itself.
        if (Omb_Tcutil_is_bound_one(b, 1)) return unknown(f);
        return checked(env, f, e, w);
      case Omb_CfFlowInfo_Unknown::tag_value: {
        InitLevel il = static_cast<Omb_CfFlowInfo_Unknown *>(w)->il;
        // The pointer may be null here, so the flow is replaced by what notzero yields for e and
        // the names stripped from v. The initialization check below still uses the old value w.
        if (Omb_Tcutil_is_bound_one(b, 0)) f = Omb_NewControlFlow_notzero(env, f0, f, e, il, unnamed.f1);
        Omb_NewControlFlow_update_relns(e, 1, relns);
        return checked(env, f, e, w);
      }
      case Omb_CfFlowInfo_Consumed::tag_value:
        // When the caller allows consumed pointers, the wrapper is removed and the switch runs
        // again on the inner value. Otherwise the value goes to checked still wrapped, which
        // selects the message about an alias-free already copied.
        if (passthrough_consumed) {
          w = static_cast<Omb_CfFlowInfo_Consumed *>(w)->value;
          continue;
        }
        [[fallthrough]];
      case Omb_CfFlowInfo_Esc::tag_value:
      case Omb_CfFlowInfo_Aggregate::tag_value:
        Omb_NewControlFlow_update_relns(e, 1, relns);
        return checked(env, f, e, w);
      default: Omb_Warn_impos(Omb_lit("named location in anal_derefL"));
    }
  }
}

// Walks from the outermost operator inwards and puts each field on the front of path, so the path
// reads from root to leaf. For x.a.b it adds Dot b, then Dot a, and reaches x with [Dot a, Dot b].
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_Lexp_rec(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                                int passthrough_consumed, exp_t e,
                                                                list_t<pathcon_t> path) {
  if (inflow.tag == Omb_CfFlowInfo_BottomFL_tag) return unknown(inflow);
  flow_env_t fe = env->flow_env;
  switch (e->r->tag) {
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(e->r)->b;
      vardecl_t vd = nullptr;
      if (auto *pb = Omb_Absyn_dyn<Omb_Absyn_Param_b>(b))
        vd = pb->vd;
      else if (auto *pa = Omb_Absyn_dyn<Omb_Absyn_Pat_b>(b))
        vd = pa->vd;
      else if (auto *lb = Omb_Absyn_dyn<Omb_Absyn_Local_b>(b)) {
        // Static locals are treated like globals: the flow survives but no place is tracked for
        // them.
        if (lb->vd->sc == Omb_Absyn_Static) return unknown(inflow);
        vd = lb->vd;
      } else if (Omb_Absyn_is<Omb_Absyn_Global_b>(b)) {
        return unknown(inflow);
      } else {
        return unknown(Omb_CfFlowInfo_BottomFL());
      }
      // The l-value's place is only ever read by this body's analysis.
      root_t root = Omb_CfFlowInfo_rmk<Omb_CfFlowInfo_VarRoot, Omb_CfFlowInfo_Root>(env->region, vd);
      return {inflow, Omb_CfFlowInfo_PlaceL(Omb_rnew<Omb_CfFlowInfo_Place>(env->region, root, path))};
    }
    case Omb_Absyn_NoInstantiate_e::tag_value:
      return Omb_NewControlFlow_anal_Lexp_rec(env, inflow, expand_unique, passthrough_consumed,
                                              static_cast<Omb_Absyn_NoInstantiate_e *>(e->r)->e, path);
    case Omb_Absyn_Instantiate_e::tag_value:
      return Omb_NewControlFlow_anal_Lexp_rec(env, inflow, expand_unique, passthrough_consumed,
                                              static_cast<Omb_Absyn_Instantiate_e *>(e->r)->e, path);
    // A cast does not change which location is meant, so the operand is walked with the same path.
    case Omb_Absyn_Cast_e::tag_value:
      return Omb_NewControlFlow_anal_Lexp_rec(env, inflow, expand_unique, passthrough_consumed,
                                              static_cast<Omb_Absyn_Cast_e *>(e->r)->e, path);
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrMember_e *>(e->r);
      type_t t = m->e->topt;
      if (Omb_Absyn_is_require_union_type(t)) Omb_NewControlFlow_check_union_requires(m->e->loc, t, m->field, inflow);
      // Members of such a union share storage, so no single field is tracked and the operand is
      // not walked further.
      if (Omb_Absyn_is_nontagged_nonrequire_union_type(t)) return unknown(inflow);
      pathcon_t dot = Omb_Absyn_mk<Omb_CfFlowInfo_Dot>(Omb_CfFlowInfo_get_field_index(t, m->field));
      return Omb_NewControlFlow_anal_Lexp_rec(env, inflow, expand_unique, passthrough_consumed, m->e,
                                              Omb_List_cons(dot, path));
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrArrow_e *>(e->r);
      auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(m->e->topt));
      if (!pt) Omb_Warn_impos(Omb_lit("anal_Lexp: AggrArrow ptr"));
      type_t elt = pt->elt_type;
      // For a plain union no Dot is added, but the pointer is still dereferenced below, so its
      // null and initialization checks still happen.
      if (!Omb_Absyn_is_nontagged_nonrequire_union_type(elt)) {
        Omb_NewControlFlow_check_union_requires(m->e->loc, elt, m->field, inflow);
        path = Omb_List_cons(
            static_cast<pathcon_t>(Omb_Absyn_mk<Omb_CfFlowInfo_Dot>(Omb_CfFlowInfo_get_field_index(elt, m->field))),
            path);
      }
      return Omb_NewControlFlow_anal_deref_Lexp(env, inflow, expand_unique, passthrough_consumed, e, m->e, path);
    }
    case Omb_Absyn_Deref_e::tag_value:
      return Omb_NewControlFlow_anal_deref_Lexp(env, inflow, expand_unique, passthrough_consumed, e,
                                                static_cast<Omb_Absyn_Deref_e *>(e->r)->e, path);
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_Subscript_e *>(e->r);
      // Pointer and index are evaluated together. The head of the result list is the pointer's
      // value and the next element is the index's.
      auto r = Omb_NewControlFlow_anal_Rexps(
          env, inflow, Omb_List_cons(s->e1, Omb_List_cons(s->e2, static_cast<list_t<exp_t>>(nullptr))), 0, 1);
      FlowInfo f1 = r.f0;
      FlowInfo kept = f1;
      if (f1.tag == Omb_CfFlowInfo_ReachableFL_tag) {
        if (Omb_CfFlowInfo_initlevel(fe, f1.d, r.f1->tl->hd) == Omb_CfFlowInfo_NoneIL)
          Omb_CfFlowInfo_aerr(s->e2->loc, Omb_lit("expression may not be initialized"), Omb_pargs());
        // The relation goes only into the returned flow. The dereference below receives f1, so
        // this subscript's own relation plays no part in checking its pointer.
        list_t<reln_t> relns = Omb_NewControlFlow_add_subscript_reln(f1.relns, s->e1, s->e2);
        if (relns != f1.relns) kept = Omb_CfFlowInfo_ReachableFL(f1.d, relns);
      }
      auto l = Omb_NewControlFlow_anal_derefL(env, inflow, s->e1, f1, r.f1->hd, passthrough_consumed, 0, path);
      // Bottom from the dereference must win, since the access cannot complete. Otherwise only the
      // location is used, and the flow is the one from evaluating the operands plus the new
      // relation.
      if (l.f0.tag == Omb_CfFlowInfo_BottomFL_tag) return l;
      return {kept, l.f1};
    }
    default: return unknown(Omb_CfFlowInfo_BottomFL());
  }
}

// The l-value *e1 of e, extended by the path.
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_deref_Lexp(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                                  int passthrough_consumed, exp_t e, exp_t e1,
                                                                  list_t<pathcon_t> path) {
  flow_env_t fe = env->flow_env;
  if (Omb_Tcutil_is_noalias_pointer(env->aquals_bounds, e1->topt, 1)) {
    auto l1 = Omb_NewControlFlow_anal_Lexp(env, inflow, expand_unique, passthrough_consumed, e1);
    FlowInfo f1 = l1.f0;
    if (f1.tag == Omb_CfFlowInfo_ReachableFL_tag && l1.f1.tag == Omb_CfFlowInfo_PlaceL_tag) {
      place_t p = l1.f1.place;
      absRval_t v = Omb_CfFlowInfo_lookup_place(f1.d, p);
      auto unnamed = Omb_CfFlowInfo_unname_rval(v);
      absRval_t r = unnamed.f0;
      if (is_unique_ptr(r)) {
        // Already expanded, so the dereference is run for its checks and flow only. The place
        // returned is the one below the pointer.
        FlowInfo f2 = Omb_NewControlFlow_anal_derefL(env, f1, e1, f1, v, passthrough_consumed, 0, path).f0;
        return {f2, Omb_CfFlowInfo_PlaceL(Omb_NewControlFlow_make_expanded_place(p, path))};
      }
      if (expand_unique) {
        // The value already names its target, so it is followed as it is. Overwriting it with a
        // fresh UniquePtr would lose that.
        if (is_addr_of(r)) return Omb_NewControlFlow_anal_derefL(env, f1, e1, f1, v, passthrough_consumed, 0, path);
        if (Omb_Absyn_is<Omb_CfFlowInfo_NamedLocation>(r))
          Omb_Warn_impos(Omb_lit("bad named location in anal_Lexp:deref"));
        // NotZeroAll is known to be non-null. For other values the possibility of null is passed
        // on by this flag, because the UniquePtr stored below hides it.
        int expanded = !Omb_Absyn_is<Omb_CfFlowInfo_NotZeroAll>(r);
        // The new contents take their state from the old value: a fully initialized pointer gives
        // a pointee built from unknown_all, anything less one built from unknown_none.
        absRval_t leaf = Omb_CfFlowInfo_initlevel(fe, f1.d, r) == Omb_CfFlowInfo_AllIL ? fe->unknown_all
                                                                                       : fe->unknown_none;
        absRval_t nv = Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(
            Omb_CfFlowInfo_typ_to_absrval(fe, Omb_Tcutil_pointer_elt_type(e1->topt), 0, leaf));
        // Puts back the names that unname_rval removed, so the expanded value still carries them.
        // For names [a, b] the wrapper for a ends up inside the one for b.
        for (list_t<vardecl_t> ns = unnamed.f1; ns; ns = ns->tl)
          nv = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(ns->hd, nv);
        // The expansion has to be stored at p before the result is used, because the returned
        // place passes through Star and needs a UniquePtr there to step into.
        FlowInfo f2 = Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fe, e->loc, f1.d, p, nv), f1.relns);
        FlowInfo f3 = Omb_NewControlFlow_anal_derefL(env, f2, e1, f2, nv, passthrough_consumed, expanded, path).f0;
        return {f3, Omb_CfFlowInfo_PlaceL(Omb_NewControlFlow_make_expanded_place(p, path))};
      }
    }
  }
  // Starts again from inflow, so any flow computed while looking for a place above is dropped.
  auto r = Omb_NewControlFlow_anal_Rexp(env, 0, inflow, e1, 0);
  return Omb_NewControlFlow_anal_derefL(env, inflow, e1, r.f0, r.f1, passthrough_consumed, 0, path);
}

Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_Lexp(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                            int passthrough_consumed, exp_t e) {
  return Omb_NewControlFlow_anal_Lexp_rec(env, inflow, expand_unique, passthrough_consumed, e, nullptr);
}

// Runs the l-value analysis only for its effect on the flow, with expansion on and consumed
// pointers not passed through. Each expression starts from the flow left by the one before, so
// earlier expansions are visible to later ones. Only pointers dereferenced on the way to a
// location are expanded; a bare variable leaves the flow as it was.
FlowInfo Omb_NewControlFlow_expand_unique_places(anal_env_t env, FlowInfo inflow, list_t<exp_t> es) {
  for (; es; es = es->tl)
    if (Omb_NewControlFlow_is_local_var_rooted_path(es->hd, 1) &&
        Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, es->hd->topt))
      inflow = Omb_NewControlFlow_anal_Lexp(env, inflow, 1, 0, es->hd).f0;
  return inflow;
}
