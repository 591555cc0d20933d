// Flow analysis of expressions evaluated for their values: the flow after each and an abstract value of its result, with alias-free values consumed where they are copied.
#include "absynpp.h"
#include "atts.h"
#include "dict.h"
#include "list.h"
#include "newcontrolflow_parts.h"
#include "relations.h"
#include "tcutil.h"
#include "warn.h"

namespace {

using result_t = Omb_NewControlFlow_flow_rval_t;

// Evaluates an expression abstractly, answering the flow after it together with a value that tells
// whether the result is null, initialised, or the address of a tracked place. anal_Rexp first
// tries copy_of_local when an alias-free value is copied from a local path, and otherwise hands
// over to Eval::eval, which dispatches on the expression form and recurses through anal_Rexp.
// Flows are threaded in evaluation order, so each operand sees the effects of the one before.
// After certain errors the answer is BottomFL, which stops analysis along that path.
bool reachable(const FlowInfo &f) { return f.tag == Omb_CfFlowInfo_ReachableFL_tag; }

template <class... A>
void aerr(seg_t loc, const char *fmt, A... args) {
  // The holder owns the formatted arguments while the view refers to them, so it must be a named
  // local that lives through the call.
  Omb_Warn_detail::pargs_holder<A...> h(args...);
  Omb_CfFlowInfo_aerr(loc, Omb_cstring(fmt), h.view());
}

[[noreturn]] void unexpected_form() { Omb_Warn_impos(Omb_lit("anal_Rexp, unexpected exp form")); }

absRval_t fresh(anal_env_t env, type_t t, absRval_t leaf) {
  return Omb_CfFlowInfo_typ_to_absrval(env->flow_env, t, 0, leaf);
}

InitLevel initlevel(anal_env_t env, FlowInfo f, absRval_t v) { return Omb_CfFlowInfo_initlevel(env->flow_env, f.d, v); }

list_t<exp_t> list1(exp_t e) { return Omb_List_cons(e, static_cast<list_t<exp_t>>(nullptr)); }

// The place stands for the memory made by an allocation and is identified by one of the
// allocation's operand expressions and a type. It has no path, so it denotes the whole object.
place_t malloc_place(exp_t x, type_t t) {
  return Omb_new<Omb_CfFlowInfo_Place>(static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_MallocPt>(x, t)),
                                       static_cast<list_t<pathcon_t>>(nullptr));
}

// The evaluator's recursions share the caller's local-alias flag.
struct Eval {
  anal_env_t env;
  int local_alias;
  flow_env_t fe;

  // Only this helper carries local_alias onward. Lexp, Test and Rexps call functions that take no
  // such flag, so operands evaluated through them do not receive it.
  result_t R(exp_t x, int copy, FlowInfo f) const { return Omb_NewControlFlow_anal_Rexp(env, copy, f, x, local_alias); }
  Omb_NewControlFlow_flow_lval_t Lexp(FlowInfo f, exp_t x) const {
    return Omb_NewControlFlow_anal_Lexp(env, f, 0, 0, x);
  }
  Omb_NewControlFlow_flow_pair_t Test(FlowInfo f, exp_t x) const { return Omb_NewControlFlow_anal_test(env, f, x); }
  Omb_NewControlFlow_flow_rvals_t Rexps(FlowInfo f, list_t<exp_t> xs, int a, int b) const {
    return Omb_NewControlFlow_anal_Rexps(env, f, xs, a, b);
  }
  result_t join(result_t a, result_t b) const { return Omb_CfFlowInfo_join_flow_and_rval(fe, a, b); }

  result_t copy_of_local(exp_t e, FlowInfo inflow, bool *done) const;
  result_t assign(exp_t e, Omb_Absyn_AssignOp_e *a, int copy, FlowInfo inflow) const;
  result_t increment(exp_t e, Omb_Absyn_Increment_e *a, FlowInfo inflow) const;
  result_t call(exp_t e, Omb_Absyn_FnCall_e *c, FlowInfo inflow) const;
  result_t allocation(exp_t e, FlowInfo inflow) const;
  result_t member(exp_t e, exp_t x, var_t name, FlowInfo inflow, bool arrow) const;
  result_t tag_check(exp_t e, Omb_Absyn_TagCheck_e *t, FlowInfo inflow) const;
  result_t subscript(exp_t e, Omb_Absyn_Subscript_e *s, FlowInfo inflow) const;
  result_t comprehension(exp_t e, Omb_Absyn_Comprehension_e *c, FlowInfo inflow) const;
  result_t aggregate(exp_t e, FlowInfo inflow) const;
  result_t swap(exp_t e, Omb_Absyn_Swap_e *s, FlowInfo inflow) const;
  result_t eval(exp_t e, int copy, FlowInfo inflow) const;
};

// A copy of an alias-free value read from a local path consumes the path; done is
// cleared when the expression has no tracked place and evaluates as usual.
result_t Eval::copy_of_local(exp_t e, FlowInfo inflow, bool *done) const {
  // Unique pointers along the path are expanded, so a place beneath one can be found and consumed
  // by itself.
  Omb_NewControlFlow_flow_lval_t l = Omb_NewControlFlow_anal_Lexp(env, inflow, 1, 0, e);
  FlowInfo f = l.f0;
  if (!reachable(f) || l.f1.tag != Omb_CfFlowInfo_PlaceL_tag) {
    *done = false;
    // The original inflow goes back, not f, so the ordinary evaluation that follows starts without
    // the expansion made here.
    return {inflow, fe->unknown_all};
  }
  *done = true;
  place_t p = l.f1.place;
  absRval_t old = Omb_CfFlowInfo_lookup_place(f.d, p);
  int needs_unconsume = 0;
  if (Omb_CfFlowInfo_is_unique_consumed(e, env->iteration_num, old, &needs_unconsume)) {
    aerr(e->loc, "expression attempts to copy a consumed alias-free value");
    // An unreachable flow ends this path, so the consumed value is not reported again by whatever
    // follows.
    return {Omb_CfFlowInfo_BottomFL(), fe->unknown_all};
  }
  // An escaped path (one a nested function names, or whose address was
  // passed on) may be read elsewhere after the copy: it cannot be consumed.
  if (Omb_Absyn_is<Omb_CfFlowInfo_Esc>(Omb_CfFlowInfo_unname_rval(old).f0)) {
    aerr(e->loc, "cannot consume an escaped alias-free value; do swap instead");
    return {Omb_CfFlowInfo_BottomFL(), fe->unknown_all};
  }
  // Evaluated again in the same pass (as a comprehension body is): already ours.
  if (needs_unconsume) return {f, Omb_CfFlowInfo_make_unique_unconsumed(fe, old)};
  // The consumed mark records the expression and the pass number. is_unique_consumed gets the same
  // two, which is how a repeat of this very copy is told from a second, different copy.
  absRval_t consumed =
      Omb_CfFlowInfo_make_unique_consumed(fe, env->aquals_bounds, e->topt, e, env->iteration_num, old, local_alias);
  // The place now holds the consumed mark while the caller receives the old value: the copy takes
  // over what the path held.
  return {Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fe, e->loc, f.d, p, consumed), f.relns), old};
}

result_t Eval::assign(exp_t e, Omb_Absyn_AssignOp_e *a, int copy, FlowInfo inflow) const {
  // In x = (y = p) with an alias-free p, the inner result would be owned by y and copied to x as
  // well, and the analysis follows only one owner.
  if (copy && Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, e->topt)) {
    aerr(e->loc, "cannot track alias-free pointers through multiple assignments");
    return {Omb_CfFlowInfo_BottomFL(), fe->unknown_all};
  }
  if (a->op == nullptr) {
    // Both sides are expanded before either is evaluated, so places under unique pointers are
    // tracked when the right side is read and when the left side is resolved.
    FlowInfo f1 = Omb_NewControlFlow_expand_unique_places(env, inflow, Omb_List_cons(a->e1, list1(a->e2)));
    // The right side is evaluated first, in a copying context, and the left side is resolved in
    // the flow it leaves. In p = p->next this consumes or reads the old value before p is
    // overwritten.
    result_t r = R(a->e2, 1, f1);
    Omb_NewControlFlow_flow_lval_t l = Lexp(r.f0, a->e1);
    return Omb_NewControlFlow_do_assign(fe, env, l.f0, a->e1, l.f1, a->e2, r.f1, e->loc);
  }
  // An operator assignment leaves its target initialised with a value not followed.
  FlowInfo f1 = R(a->e2, 1, inflow).f0;
  Omb_NewControlFlow_flow_lval_t l = Lexp(f1, a->e1);
  FlowInfo f2 = l.f0;
  if (reachable(f2) && l.f1.tag == Omb_CfFlowInfo_PlaceL_tag) {
    // Facts about the old value no longer hold: after i += 1, an earlier i < n must go. A target
    // without a tracked place leaves the flow as it is.
    list_t<reln_t> relns = Omb_Relations_reln_kill_exp(Omb_Core_heap_region, f2.relns, a->e1);
    f2 = Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fe, a->e1->loc, f2.d, l.f1.place, fe->unknown_all),
                                    relns);
  }
  return {f2, fe->unknown_all};
}

result_t Eval::increment(exp_t, Omb_Absyn_Increment_e *a, FlowInfo inflow) const {
  exp_t x = a->e;
  // The operand is read before it is written, so it has to be initialised already.
  FlowInfo f1 = Omb_NewControlFlow_anal_use_ints(env, inflow, list1(x)).f0;
  Omb_NewControlFlow_flow_lval_t l = Lexp(f1, x);
  bool zt = Omb_Tcutil_is_zeroterm_pointer_type(x->topt);
  if (zt) {
    // Stepping a zero-terminated pointer reads what it points to.
    result_t r = R(x, 0, inflow);
    // Run for its diagnostics and annotations only: the result is dropped, and the flow continues
    // from the l-value computed above.
    Omb_NewControlFlow_anal_derefR(env, inflow, r.f0, x, r.f1, nullptr);
  }
  FlowInfo f2 = l.f0;
  if (l.f1.tag == Omb_CfFlowInfo_PlaceL_tag && reachable(f2)) {
    list_t<reln_t> relns = Omb_Relations_reln_kill_exp(Omb_Core_heap_region, f2.relns, x);
    f2 = Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(fe, x->loc, f2.d, l.f1.place, fe->unknown_all), relns);
  }
  // A zero-terminated pointer has just been checked as a dereference, so its stepped value counts
  // as non-null. Other operands give a value about which only initialisation is known.
  return {f2, zt ? fe->notzeroall : fe->unknown_all};
}

// Parameter numbers in these lists start at 1, and an empty list matches nothing.
bool has_param(list_t<int *> l, int i) {
  for (; l; l = l->tl)
    if (*l->hd == i) return true;
  return false;
}

result_t Eval::call(exp_t e, Omb_Absyn_FnCall_e *c, FlowInfo inflow) const {
  exp_t fexp = c->f;
  result_t rf = R(fexp, 0, inflow);
  FlowInfo f1 = rf.f0;
  // The callee is dereferenced: its annotation and diagnostics.
  Omb_NewControlFlow_anal_derefR(env, inflow, f1, fexp, rf.f1, nullptr);
  list_t<exp_t> args = Omb_List_copy(c->args);
  // Arguments are evaluated as copies, so an alias-free argument read from a local path is already
  // consumed here. The loop below decides which of them are given back.
  Omb_NewControlFlow_flow_rvals_t ra = Rexps(f1, args, 1, 1);
  FlowInfo f2 = ra.f0;
  // f2 stays the flow right after the arguments, used to judge their initialisation. f3 gathers
  // the effects of the call itself and changes with each argument.
  FlowInfo f3 = Omb_NewControlFlow_use_Rval(env, fexp->loc, f2, rf.f1);

  auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(fexp->topt));
  auto *ft = pt ? Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(pt->elt_type)) : nullptr;
  if (ft == nullptr) Omb_Warn_impos(Omb_lit("anal_Rexp: bad function type"));
  list_t<int *> init_params = nullptr, nolive_unique_params = nullptr, consume_params = nullptr;
  // The attributes are sorted into lists of parameter numbers. A noliveunique parameter is entered
  // as consumed as well, since both leave the caller without the argument.
  for (attributes_t as = ft->i.attributes; as; as = as->tl) {
    if (auto *in = Omb_Absyn_dyn<Omb_Atts_Initializes_att>(as->hd)) {
      init_params = Omb_List_cons(Omb_new<int>(in->i), init_params);
    } else if (auto *nl = Omb_Absyn_dyn<Omb_Atts_Noliveunique_att>(as->hd)) {
      nolive_unique_params = Omb_List_cons(Omb_new<int>(nl->i), nolive_unique_params);
      consume_params = Omb_List_cons(Omb_new<int>(nl->i), consume_params);
    } else if (auto *co = Omb_Absyn_dyn<Omb_Atts_Consume_att>(as->hd)) {
      consume_params = Omb_List_cons(Omb_new<int>(co->i), consume_params);
    }
  }

  list_t<absRval_t> vs = ra.f1;
  int i = 1;
  for (list_t<exp_t> as = args; as && vs; as = as->tl, vs = vs->tl, ++i) {
    exp_t a = as->hd;
    absRval_t v = vs->hd;
    if (has_param(init_params, i)) {
      // The pointer passed to an initializing parameter must itself be initialised, though what it
      // points to need not be. The check reads f2, so changes made for earlier arguments do not
      // influence it.
      if (reachable(f2) && initlevel(env, f2, v) == Omb_CfFlowInfo_NoneIL &&
          !Omb_CfFlowInfo_is_init_pointer(Omb_CfFlowInfo_unname_rval(v).f0))
        aerr(a->loc, "expression may not be initialized");
      if (reachable(f3)) {
        flowdict_t d = Omb_CfFlowInfo_escape_deref(fe, f3.d, v);
        absRval_t w = Omb_CfFlowInfo_unname_rval(v).f0;
        if (auto *ao = Omb_Absyn_dyn<Omb_CfFlowInfo_AddrOf>(w)) {
          auto *apt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(a->topt));
          if (apt == nullptr) Omb_Warn_impos(Omb_lit("anal_Rexp:bad type for initialized arg"));
          // The callee is trusted to fill the pointee, so its place gets a fresh value of the
          // element type built from esc_all. For &x with x uninitialised, x counts as initialised
          // after the call, but as escaped.
          d = Omb_CfFlowInfo_assign_place(fe, a->loc, d, ao->place, fresh(env, apt->elt_type, fe->esc_all));
        } else if (Omb_Absyn_is<Omb_CfFlowInfo_UniquePtr>(w)) {
          Omb_Warn_impos(Omb_lit("anal_Rexp:initialize attribute on unique pointers not yet supported"));
        }
        f3 = Omb_CfFlowInfo_ReachableFL(d, f3.relns);
      }
    } else if (has_param(nolive_unique_params, i)) {
      f3 = Omb_NewControlFlow_use_nounique_Rval(env, a->loc, a->topt, f3, v);
    } else {
      f3 = Omb_NewControlFlow_use_Rval(env, a->loc, f3, v);
      // Without a consume attribute the callee only borrows an alias-free pointer. For f(p),
      // evaluating the argument consumed p, and restoring it lets the caller go on using p.
      if (!has_param(consume_params, i) && Omb_Tcutil_is_noalias_pointer(env->aquals_bounds, a->topt, 0))
        f3 = Omb_NewControlFlow_restore_noconsume_arg(env, f3, a, a->loc, v);
    }
  }
  absRval_t value = fresh(env, e->topt, fe->unknown_all);
  // Nothing after a call that does not return can be reached, whatever the arguments did to the
  // flow.
  if (Omb_Atts_is_noreturn_fn_type(fexp->topt)) return {Omb_CfFlowInfo_BottomFL(), value};
  return {f3, value};
}

result_t Eval::allocation(exp_t e, FlowInfo inflow) const {
  FlowInfo f;
  absRval_t v;
  exp_t x;
  // Region and qualifier are optional and come before the last operand, so the wanted value is the
  // last one. With both present the list has three entries and index 2 is taken; with one of them
  // it has two, and index 1.
  auto operands = [&](exp_opt_t rgn, exp_opt_t aqual, exp_t last) {
    if (rgn == nullptr && aqual == nullptr) return R(last, 1, inflow);
    list_t<exp_t> es = list1(last);
    if (aqual) es = Omb_List_cons(aqual, es);
    if (rgn) es = Omb_List_cons(rgn, es);
    Omb_NewControlFlow_flow_rvals_t r = Rexps(inflow, es, 1, 1);
    return result_t{r.f0, Omb_List_nth(r.f1, Omb_List_length(r.f1) - 1)};
  };
  if (auto *n = Omb_Absyn_dyn<Omb_Absyn_New_e>(e->r)) {
    x = n->init;
    result_t r = operands(n->rgn, n->aqual, x);
    f = r.f0;
    v = r.f1;
  } else {
    malloc_info_t &mi = static_cast<Omb_Absyn_Malloc_e *>(e->r)->mi;
    x = mi.num_elts;
    // A fat result gets non-zero contents without regard to the element type. Otherwise calloc
    // gives zeroed contents and other allocations uninitialised ones, shaped by the element type.
    if (mi.fat_result)
      v = fe->notzeroall;
    else
      v = fresh(env, mi.elt_type ? mi.elt_type->v : Omb_Tcutil_pointer_elt_type(e->topt),
                mi.mknd == Omb_Absyn_Calloc ? fe->zero : fe->unknown_none);
    // Only the flow matters for a malloc: the value of the size operand is dropped, as v already
    // describes the contents.
    f = operands(mi.rgn, mi.aqual, x).f0;
  }
  // A unique allocation is a value of its own; any other lives at its allocation place.
  if (Omb_Tcutil_is_noalias_pointer(env->aquals_bounds, e->topt, 1))
    return {f, Omb_Absyn_mk<Omb_CfFlowInfo_UniquePtr>(v)};
  place_t p = malloc_place(x, e->topt);
  // The contents are stored under the allocation's root in the same step as the address is made,
  // so a later dereference of that address finds them.
  if (reachable(f)) f = Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(f.d, p->root, v), f.relns);
  return {f, Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(p)};
}

// x.name, or x->name when arrow is set.
result_t Eval::member(exp_t e, exp_t x, var_t name, FlowInfo inflow, bool arrow) const {
  result_t rx = R(x, 0, inflow);
  // f is the flow after the operand, g the one after any dereference. They are the same for a dot
  // access.
  FlowInfo f = rx.f0, g = rx.f0;
  absRval_t w = rx.f1;
  type_t t = x->topt;
  if (arrow) {
    result_t d = Omb_NewControlFlow_anal_derefR(env, inflow, f, x, rx.f1, nullptr);
    auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(x->topt));
    if (pt == nullptr) Omb_Warn_impos(Omb_lit("anal_Rexp: AggrArrow ptr"));
    t = pt->elt_type;
    g = d.f0;
    w = d.f1;
  }
  // Members of a plain union overlay each other and are not followed separately, so a read gives
  // an initialised value of unknown content.
  if (Omb_Absyn_is_nontagged_nonrequire_union_type(t)) return {g, fresh(env, e->topt, fe->unknown_all)};
  if (Omb_Absyn_is_require_union_type(t)) Omb_NewControlFlow_check_union_requires(x->loc, t, name, f);
  // Where no flow reaches, the operand's value says nothing of its shape.
  if (!reachable(g)) return {g, fresh(env, e->topt, fe->unknown_all)};
  auto *a = Omb_Absyn_dyn<Omb_CfFlowInfo_Aggregate>(Omb_CfFlowInfo_unname_rval(w).f0);
  if (a == nullptr) {
    if (arrow) Omb_Warn_impos(Omb_lit("anal_Rexp: AggrArrow"));
    Omb_fprintf(Omb_stderr, Omb_lit("the bad rexp is :"));
    Omb_CfFlowInfo_print_absrval(w);
    Omb_Warn_impos(Omb_lit("\nanal_Rexp: AggrMember: %s"), Omb_String_pa(Omb_Absynpp_exp2string(e)));
  }
  int i = Omb_CfFlowInfo_get_field_index(t, name);
  // A fieldnum of -1 means the current member is not known, and any may be read. With fieldnum 0,
  // reading member 0 gives its stored value, while reading member 1 gives an uninitialised one.
  if (a->is_union && a->fieldnum != -1 && a->fieldnum != i)
    return {g, Omb_CfFlowInfo_typ_to_absrval(fe, e->topt, 1, fe->unknown_none)};
  return {g, a->members[static_cast<std::size_t>(i)]};
}

result_t Eval::tag_check(exp_t e, Omb_Absyn_TagCheck_e *tc, FlowInfo inflow) const {
  result_t rx = R(tc->e, 0, inflow);
  FlowInfo f = rx.f0;
  type_t t = tc->e->topt;
  if (Omb_Absyn_is_nontagged_nonrequire_union_type(t)) return {f, fe->unknown_all};
  if (!reachable(f)) return {f, fe->unknown_all};
  auto *a = Omb_Absyn_dyn<Omb_CfFlowInfo_Aggregate>(Omb_CfFlowInfo_unname_rval(rx.f1).f0);
  if (a == nullptr) Omb_Warn_impos(Omb_lit("anal_Rexp: TagCheck_e: %s"), Omb_String_pa(Omb_Absynpp_exp2string(e)));
  int i = Omb_CfFlowInfo_get_field_index(t, tc->field);
  // Without a known current member the check could go either way, so the result says only that it
  // is initialised.
  if (!a->is_union || a->fieldnum == -1) return {f, fe->unknown_all};
  // A known member makes the check a constant. anal_test turns that into one unreachable branch,
  // so code under a tag check for another member is not analysed as live.
  return {f, a->fieldnum == i ? fe->notzeroall : fe->zero};
}

result_t Eval::subscript(exp_t, Omb_Absyn_Subscript_e *s, FlowInfo inflow) const {
  // The array is read in place while the index is evaluated as a copy. Copying the array
  // expression could consume an alias-free pointer that is merely being indexed.
  Omb_NewControlFlow_flow_rvals_t r = Rexps(inflow, Omb_List_cons(s->e1, list1(s->e2)), 0, 1);
  FlowInfo f = r.f0, kept = r.f0;
  // Both values are taken before reachability is tested, so Rexps must answer one value per
  // expression even for an unreachable flow.
  absRval_t va = r.f1->hd, vi = r.f1->tl->hd;
  if (reachable(f)) {
    if (initlevel(env, f, vi) == Omb_CfFlowInfo_NoneIL) aerr(s->e2->loc, "expression may not be initialized");
    list_t<reln_t> relns = Omb_NewControlFlow_add_subscript_reln(f.relns, s->e1, s->e2);
    // Pointer equality tells whether a relation was added; if none was, the incoming flow is kept
    // as it is.
    if (relns != f.relns) kept = Omb_CfFlowInfo_ReachableFL(f.d, relns);
  }
  // The annotation carries the relations before the subscript's own facts;
  // the refinement of the array's place is not kept.
  result_t g = Omb_NewControlFlow_anal_derefR(env, inflow, f, s->e1, va, s->e2);
  if (!reachable(g.f0)) return {g.f0, g.f1};
  return {kept, g.f1};
}

result_t Eval::comprehension(exp_t, Omb_Absyn_Comprehension_e *c, FlowInfo inflow) const {
  result_t rb = R(c->bound, 1, inflow);
  FlowInfo f = rb.f0;
  if (!reachable(f)) return {f, fe->unknown_all};
  absRval_t vb = rb.f1;
  if (initlevel(env, f, vb) == Omb_CfFlowInfo_NoneIL) aerr(c->bound->loc, "expression may not be initialized");
  reln_op_t bop;
  if (Omb_Relations_exp2relnop(c->bound, &bop)) {
    // Inside the body the index is below the bound. Recording this before the body is analysed
    // lets subscripts by the index rely on it.
    list_t<reln_t> relns =
        Omb_Relations_add_relation(Omb_Core_heap_region, Omb_Relations_RVar(c->vd), Omb_Relations_Rlt, bop, f.relns);
    if (relns != f.relns) f = Omb_CfFlowInfo_ReachableFL(f.d, relns);
  }
  list_t<vardecl_t> x = Omb_List_cons(c->vd, static_cast<list_t<vardecl_t>>(nullptr));
  seg_t loc = c->body->loc;
  // One abstract run of the body. The index is entered anew each time as an initialised unknown,
  // and the answer is the flow before the body, while the flow after it comes back through out.
  auto body_once = [&](FlowInfo from, result_t *out) {
    FlowInfo fx = Omb_NewControlFlow_add_vars(fe, from, x, fe->unknown_all, loc, 0);
    *out = R(c->body, 1, fx);
    return fx;
  };
  switch (vb->tag) {
    // With a bound of zero the body never runs, so it is not analysed and its effects do not reach
    // the flow.
    case Omb_CfFlowInfo_Zero::tag_value: return {f, fe->unknown_all};
    case Omb_CfFlowInfo_NotZeroAll::tag_value:
    case Omb_CfFlowInfo_AddrOf::tag_value: {
      // The body runs at least once.
      result_t rbody;
      body_once(f, &rbody);
      if (!reachable(rbody.f0)) return {rbody.f0, fe->unknown_all};
      if (initlevel(env, rbody.f0, rbody.f1) != Omb_CfFlowInfo_AllIL) {
        aerr(c->bound->loc, "expression may not be initialized");
        return {Omb_CfFlowInfo_BottomFL(), fe->unknown_all};
      }
      // A non-zero bound guarantees one run, so the loop below starts from the flow after it. What
      // the body establishes, such as a variable it initialises, then survives the joins.
      f = rbody.f0;
      break;
    }
    default: break;
  }
  // Iterates to a fixed point. Each round joins the flow before the body with the one after it and
  // stops when the join adds nothing. If the body consumes p, the first round's join includes the
  // consumed p, and the next round analyses the body under it.
  for (;;) {
    result_t rbody;
    f = body_once(f, &rbody);
    if (reachable(rbody.f0) && initlevel(env, rbody.f0, rbody.f1) != Omb_CfFlowInfo_AllIL) {
      // Every element has to be fully initialised, because later reads of the array do not look at
      // elements one by one.
      aerr(c->bound->loc, "expression may not be initialized");
      return {Omb_CfFlowInfo_BottomFL(), fe->unknown_all};
    }
    FlowInfo j = Omb_CfFlowInfo_join_flow(fe, f, rbody.f0);
    if (Omb_CfFlowInfo_flow_lessthan_approx(j, f)) return {f, fe->notzeroall};
    f = j;
  }
}

result_t Eval::aggregate(exp_t e, FlowInfo inflow) const {
  bool is_union;
  list_t<aggrfield_t> fields;
  Omb_Absyn_dexps_t dles;
  if (auto *ag = Omb_Absyn_dyn<Omb_Absyn_Aggregate_e>(e->r)) {
    if (ag->ad == nullptr || ag->ad->impl == nullptr)
      Omb_Warn_impos(Omb_lit("anal_Rexp:missing aggrdeclimpl in %s"), Omb_String_pa(Omb_Absynpp_exp2string(e)));
    is_union = ag->ad->kind == Omb_Absyn_UnionA;
    fields = ag->ad->impl->fields;
    dles = ag->dles;
  } else {
    auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(Omb_Absyn_compress(e->topt));
    if (an == nullptr) Omb_Warn_impos(Omb_lit("anal_Rexp:anon struct has bad type"));
    is_union = false;
    fields = an->fields;
    dles = static_cast<Omb_Absyn_AnonStruct_e *>(e->r)->dles;
  }
  list_t<exp_t> es = nullptr;
  // The list is built back to front and then reversed in place, so the values come out in the
  // order of dles and the loop below can walk both lists together.
  for (Omb_Absyn_dexps_t l = dles; l; l = l->tl) es = Omb_List_cons(l->hd->f1, es);
  Omb_NewControlFlow_flow_rvals_t r = Rexps(inflow, Omb_List_imp_rev(es), 1, 1);
  FlowInfo f = r.f0;
  // Fields without an initialiser keep unknown_all, so they count as initialised.
  Omb_bounded<absRval_t> members = Omb_CfFlowInfo_aggrfields_to_aggrdict(fe, fields, is_union, fe->unknown_all);
  int fieldnum = -1;
  list_t<absRval_t> vs = r.f1;
  for (Omb_Absyn_dexps_t l = dles; l && vs; l = l->tl, vs = vs->tl) {
    exp_t x = l->hd->f1;
    // One initialiser may carry several designators, and each named field receives the same value.
    // Anything but a field name is an internal error here.
    for (list_t<designator_t> ds = l->hd->f0; ds; ds = ds->tl) {
      auto *fnm = Omb_Absyn_dyn<Omb_Absyn_FieldName>(ds->hd);
      if (fnm == nullptr) Omb_Warn_impos(Omb_lit("anal_Rexp:Aggregate_e"));
      fieldnum = Omb_CfFlowInfo_get_field_index_fs(fields, fnm->name);
      members[static_cast<std::size_t>(fieldnum)] = vs->hd;
      if (is_union) {
        // A union member's value is counted as used at once, and the member's requires clause is
        // checked where it is chosen.
        f = Omb_NewControlFlow_use_Rval(env, x->loc, f, vs->hd);
        Omb_NewControlFlow_check_union_requires(x->loc, e->topt, fnm->name, f);
      }
    }
  }
  // For a union, fieldnum is the last member set: initialising the second member gives 1, and
  // member and tag_check then treat the first as not current. It stays -1 with no initialisers;
  // for a struct it has no effect on reads.
  return {f, Omb_Absyn_mk<Omb_CfFlowInfo_Aggregate>(is_union, fieldnum, members)};
}

result_t Eval::swap(exp_t, Omb_Absyn_Swap_e *s, FlowInfo inflow) const {
  exp_t a = s->e1, b = s->e2;
  // Neither operand is a copy: the values trade places and nothing is duplicated, so alias-free
  // pointers may be swapped without being consumed.
  Omb_NewControlFlow_flow_rvals_t r = Rexps(inflow, Omb_List_cons(a, list1(b)), 0, 0);
  FlowInfo f = r.f0;
  absRval_t va = r.f1->hd, vb = r.f1->tl->hd;
  type_t pt = nullptr, elt = nullptr;
  int is_fat = 0;
  // Writing through a zero-terminated pointer at a position that may be the terminator could
  // destroy it, so the incoming value must be known to be zero.
  if (Omb_Tcutil_is_zero_ptr_deref(a, &pt, &is_fat, &elt)) {
    if (!Omb_Absyn_is<Omb_CfFlowInfo_Zero>(vb)) aerr(a->loc, "cannot swap value into zeroterm array not known to be 0");
  } else if (Omb_Tcutil_is_zero_ptr_deref(b, &pt, &is_fat, &elt)) {
    if (!Omb_Absyn_is<Omb_CfFlowInfo_Zero>(va)) aerr(b->loc, "cannot swap value into zeroterm array not known to be 0");
  }
  absLval_t la = Lexp(f, a).f1, lb = Lexp(f, b).f1;
  if (reachable(f)) {
    flowdict_t d = f.d;
    // Each place receives the value read from the other before any store. A side with no tracked
    // place cannot remember a partly initialised value, so what goes into it must be fully
    // initialised.
    if (la.tag == Omb_CfFlowInfo_PlaceL_tag)
      d = Omb_CfFlowInfo_assign_place(fe, a->loc, d, la.place, vb);
    else if (initlevel(env, f, vb) != Omb_CfFlowInfo_AllIL)
      aerr(b->loc, "expression may not be fully initialized");
    if (lb.tag == Omb_CfFlowInfo_PlaceL_tag)
      d = Omb_CfFlowInfo_assign_place(fe, b->loc, d, lb.place, va);
    else if (initlevel(env, f, va) != Omb_CfFlowInfo_AllIL)
      aerr(a->loc, "expression may not be fully initialized");
    // Both operands changed, so relations that mention either one are dropped.
    list_t<reln_t> relns = Omb_Relations_reln_kill_exp(Omb_Core_heap_region, f.relns, a);
    relns = Omb_Relations_reln_kill_exp(Omb_Core_heap_region, relns, b);
    f = Omb_CfFlowInfo_ReachableFL(d, relns);
    // The exchange may be followed by an exception, so the flow kept for the enclosing try has to
    // include it.
    Omb_NewControlFlow_update_tryflow(env, f);
  }
  return {f, fe->unknown_all};
}

result_t Eval::eval(exp_t e, int copy, FlowInfo inflow) const {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value: {
      const cnst_t &c = static_cast<Omb_Absyn_Const_e *>(r)->c;
      switch (c.tag) {
        case Omb_Absyn_Null_c_tag: return {inflow, fe->zero};
        // Integer constants share the null-ness lattice with pointers: 0 is the same value as a
        // null constant, and any other integer is non-zero. That is what lets comparisons against
        // 0 split a pointer.
        case Omb_Absyn_Int_c_tag: return {inflow, c.i == 0 ? fe->zero : fe->notzeroall};
        case Omb_Absyn_String_c_tag:
        case Omb_Absyn_Wstring_c_tag: return {inflow, fe->notzeroall};
        default: return {inflow, fe->unknown_all};
      }
    }
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(r)->b;
      vardecl_t vd = nullptr;
      switch (b->tag) {
        case Omb_Absyn_Funname_b::tag_value: return {inflow, fe->notzeroall};
        case Omb_Absyn_Global_b::tag_value: return {inflow, fresh(env, e->topt, fe->unknown_all)};
        case Omb_Absyn_Local_b::tag_value:
          vd = static_cast<Omb_Absyn_Local_b *>(b)->vd;
          // A static local keeps its value between calls, so like a global it is not tracked and
          // reads as initialised but unknown.
          if (vd->sc == Omb_Absyn_Static) return {inflow, fresh(env, e->topt, fe->unknown_all)};
          break;
        case Omb_Absyn_Param_b::tag_value: vd = static_cast<Omb_Absyn_Param_b *>(b)->vd; break;
        case Omb_Absyn_Pat_b::tag_value: vd = static_cast<Omb_Absyn_Pat_b *>(b)->vd; break;
        default: unexpected_form();
      }
      // A probe for the lookup only: the dictionary keeps no key it is asked for.
      Omb_CfFlowInfo_VarRoot root{{Omb_CfFlowInfo_VarRoot::tag_value}, vd};
      return {inflow, Omb_Dict_lookup_other(inflow.d, &Omb_CfFlowInfo_root_cmp, static_cast<root_t>(&root))};
    }
    case Omb_Absyn_Pragma_e::tag_value:
      if (Omb_NewControlFlow_strcmp(static_cast<Omb_Absyn_Pragma_e *>(r)->text, Omb_lit("print_flow")) == 0) {
        Omb_fprintf(Omb_stderr, Omb_lit("%s: current flow is\n"),
                    Omb_String_pa(Omb_Position_string_of_segment(e->loc)));
        Omb_CfFlowInfo_print_flow(inflow);
        Omb_fprintf(Omb_stderr, Omb_lit("\n"));
      }
      return {inflow, fe->zero};
    case Omb_Absyn_Asm_e::tag_value: return {inflow, fe->zero};
    case Omb_Absyn_Sizeoftype_e::tag_value:
    case Omb_Absyn_Sizeofexp_e::tag_value:
    case Omb_Absyn_Offsetof_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value:
    case Omb_Absyn_Assert_false_e::tag_value: return {inflow, fe->unknown_all};
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
      // Taking the tag reads through the operand, so the pointee is dereferenced and used before
      // the unknown result is given.
      if (p->op == Omb_Absyn_Tagof && p->es) {
        exp_t x = p->es->hd;
        result_t rx = R(x, 0, inflow);
        result_t d = Omb_NewControlFlow_anal_derefR(env, inflow, rx.f0, x, rx.f1, nullptr);
        return {Omb_NewControlFlow_use_Rval(env, x->loc, d.f0, d.f1), fe->unknown_all};
      }
      return Omb_NewControlFlow_anal_use_ints(env, inflow, p->es);
    }
    case Omb_Absyn_AssignOp_e::tag_value: return assign(e, static_cast<Omb_Absyn_AssignOp_e *>(r), copy, inflow);
    case Omb_Absyn_Increment_e::tag_value: return increment(e, static_cast<Omb_Absyn_Increment_e *>(r), inflow);
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      Omb_NewControlFlow_flow_pair_t tf = Test(inflow, c->e1);
      // Each arm starts from the flow of the outcome that selects it, so p ? *p : 0 dereferences p
      // only where it is non-null. The copy context passes into both arms, since either may supply
      // the result.
      result_t a = R(c->e2, copy, tf.f0);
      result_t b = R(c->e3, copy, tf.f1);
      return join(a, b);
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      Omb_NewControlFlow_flow_pair_t tf = Test(inflow, a->e1);
      // When the first operand fails, the second is not evaluated and the result is known to be
      // zero. The other way is the value of e2 in the flow where e1 held.
      return join(R(a->e2, copy, tf.f0), {tf.f1, fe->zero});
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      Omb_NewControlFlow_flow_pair_t tf = Test(inflow, o->e1);
      // The second operand runs only where the first failed; where the first held, the result is
      // known to be non-zero.
      return join(R(o->e2, copy, tf.f1), {tf.f0, fe->notzeroall});
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *s = static_cast<Omb_Absyn_SeqExp_e *>(r);
      return R(s->e2, copy, R(s->e1, 0, inflow).f0);
    }
    case Omb_Absyn_FnCall_e::tag_value: return call(e, static_cast<Omb_Absyn_FnCall_e *>(r), inflow);
    case Omb_Absyn_Throw_e::tag_value: {
      exp_t x = static_cast<Omb_Absyn_Throw_e *>(r)->e;
      result_t rx = R(x, 1, inflow);
      // The thrown value is used for its checks, but the resulting flow is dropped, since control
      // does not continue after a throw.
      Omb_NewControlFlow_use_Rval(env, x->loc, rx.f0, rx.f1);
      return {Omb_CfFlowInfo_BottomFL(), fresh(env, e->topt, fe->unknown_all)};
    }
    case Omb_Absyn_NoInstantiate_e::tag_value: return R(static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e, copy, inflow);
    case Omb_Absyn_Instantiate_e::tag_value: return R(static_cast<Omb_Absyn_Instantiate_e *>(r)->e, copy, inflow);
    case Omb_Absyn_Extension_e::tag_value: return R(static_cast<Omb_Absyn_Extension_e *>(r)->e, copy, inflow);
    case Omb_Absyn_Cast_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(r);
      result_t rx = R(c->e, copy, inflow);
      if (c->coercion != Omb_Absyn_Coerce_null_check) return rx;
      // A cast with a null check behaves as a dereference for the flow, which can then carry what
      // the check establishes. The result is still the pointer, not what it points to.
      return {Omb_NewControlFlow_anal_derefR(env, inflow, rx.f0, c->e, rx.f1, nullptr).f0, rx.f1};
    }
    case Omb_Absyn_Address_e::tag_value: {
      Omb_NewControlFlow_flow_lval_t l = Lexp(inflow, static_cast<Omb_Absyn_Address_e *>(r)->e);
      // The address of a tracked place keeps that place, so later stores through the pointer can
      // update it. Without one, an address is still known to be non-null.
      if (l.f1.tag == Omb_CfFlowInfo_PlaceL_tag) return {l.f0, Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(l.f1.place)};
      return {l.f0, fe->notzeroall};
    }
    case Omb_Absyn_New_e::tag_value:
    case Omb_Absyn_Malloc_e::tag_value: return allocation(e, inflow);
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r);
      // No initialiser runs, so the contents start uninitialised at their own allocation place,
      // and the result is the address of that place.
      absRval_t contents = fresh(env, c->t, fe->unknown_none);
      FlowInfo f = R(c->bound, 1, inflow).f0;
      place_t p = malloc_place(c->bound, e->topt);
      if (reachable(f)) f = Omb_CfFlowInfo_ReachableFL(Omb_Dict_insert(f.d, p->root, contents), f.relns);
      return {f, Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(p)};
    }
    case Omb_Absyn_Deref_e::tag_value: {
      exp_t x = static_cast<Omb_Absyn_Deref_e *>(r)->e;
      result_t rx = R(x, 0, inflow);
      return Omb_NewControlFlow_anal_derefR(env, inflow, rx.f0, x, rx.f1, nullptr);
    }
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrMember_e *>(r);
      return member(e, m->e, m->field, inflow, false);
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrArrow_e *>(r);
      return member(e, m->e, m->field, inflow, true);
    }
    case Omb_Absyn_TagCheck_e::tag_value: return tag_check(e, static_cast<Omb_Absyn_TagCheck_e *>(r), inflow);
    case Omb_Absyn_Subscript_e::tag_value: return subscript(e, static_cast<Omb_Absyn_Subscript_e *>(r), inflow);
    case Omb_Absyn_Array_e::tag_value: {
      list_t<exp_t> es = nullptr;
      for (Omb_Absyn_dexps_t l = static_cast<Omb_Absyn_Array_e *>(r)->dles; l; l = l->tl)
        es = Omb_List_cons(l->hd->f1, es);
      es = Omb_List_imp_rev(es);
      Omb_NewControlFlow_flow_rvals_t rs = Rexps(inflow, es, 1, 1);
      FlowInfo f = rs.f0;
      list_t<absRval_t> vs = rs.f1;
      // Elements are not tracked one by one in the result, so each value has to be used here;
      // afterwards there is no place where a partly initialised one could be noticed.
      for (; es && vs; es = es->tl, vs = vs->tl) f = Omb_NewControlFlow_use_Rval(env, es->hd->loc, f, vs->hd);
      return {f, fresh(env, e->topt, fe->notzeroall)};
    }
    case Omb_Absyn_Comprehension_e::tag_value:
      return comprehension(e, static_cast<Omb_Absyn_Comprehension_e *>(r), inflow);
    case Omb_Absyn_Aggregate_e::tag_value:
    case Omb_Absyn_AnonStruct_e::tag_value: return aggregate(e, inflow);
    case Omb_Absyn_Datatype_e::tag_value: {
      list_t<exp_t> es = static_cast<Omb_Absyn_Datatype_e *>(r)->es;
      if (es == nullptr) return {inflow, fe->unknown_all};
      Omb_NewControlFlow_flow_rvals_t rs = Rexps(inflow, es, 1, 1);
      // One slot more than there are arguments, because the tag comes first: two arguments give
      // three members, stored at 1 and 2.
      std::size_t n = static_cast<std::size_t>(Omb_List_length(rs.f1)) + 1;
      auto *p = static_cast<absRval_t *>(Omb_Runtime_gc_malloc(n * sizeof(absRval_t)));
      Omb_bounded<absRval_t> members = Omb_bounded<absRval_t>::of(p, n);
      // Member 0 is the tag.
      members[0] = fe->unknown_all;
      std::size_t i = 1;
      for (list_t<absRval_t> vs = rs.f1; vs; vs = vs->tl) members[i++] = vs->hd;
      return {rs.f0, Omb_Absyn_mk<Omb_CfFlowInfo_Aggregate>(false, -1, members)};
    }
    case Omb_Absyn_Swap_e::tag_value: return swap(e, static_cast<Omb_Absyn_Swap_e *>(r), inflow);
    case Omb_Absyn_StmtExp_e::tag_value: {
      // The slot passes the copy context down into the statement and brings its value back. It
      // starts as unknown_all, which remains the answer if nothing stores into it.
      auto *slot = Omb_new<Omb_NewControlFlow_rval_slot>(fe->unknown_all, copy);
      FlowInfo f = Omb_NewControlFlow_anal_stmt(env, inflow, static_cast<Omb_Absyn_StmtExp_e *>(r)->s, slot);
      return {f, slot->value};
    }
    case Omb_Absyn_Assert_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Assert_e *>(r);
      if (a->at_form) return {inflow, fe->unknown_all};
      // Execution continues only where the asserted test holds, so that flow alone goes on. After
      // asserting p != 0, later code sees p as non-null.
      return {Test(inflow, a->e).f0, fe->notzeroall};
    }
    default: unexpected_form();
  }
}

}  // namespace

Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_Rexp(anal_env_t env, int copy_ctxt, FlowInfo inflow, exp_t e,
                                                            int local_alias) {
  Eval ev{env, local_alias, env->flow_env};
  // Unreachable code is not evaluated at all, so it produces no reports, and the cases in eval can
  // assume a reachable inflow.
  if (!reachable(inflow)) return {inflow, env->flow_env->unknown_all};
  // Consuming needs a copying context, a path rooted in a local variable and a type that holds
  // alias-free pointers. If the path then has no tracked place, done stays false and the
  // expression is evaluated normally.
  if (copy_ctxt && Omb_NewControlFlow_is_local_var_rooted_path(e, 0) &&
      Omb_Tcutil_is_noalias_pointer_or_aggr(env->aquals_bounds, e->topt)) {
    bool done = false;
    result_t r = ev.copy_of_local(e, inflow, &done);
    if (done) return r;
  }
  return ev.eval(e, copy_ctxt, inflow);
}
