// Flow analysis of statements and local declarations: the flow after each statement, jumps merged into their targets, loops, switches and try statements.
#include "flags.h"
#include "list.h"
#include "newcontrolflow_parts.h"
#include "tcutil.h"
#include "tcpat.h"
#include "warn.h"

namespace {

// A bottom flow stands for code that control can't reach. The helpers and cases below read a
// flow's d and relns only after this test has held.
bool reachable(const FlowInfo &f) { return f.tag == Omb_CfFlowInfo_ReachableFL_tag; }
FlowInfo bottom() { return Omb_CfFlowInfo_BottomFL(); }
void aerr0(seg_t loc, const char *msg) { Omb_CfFlowInfo_aerr(loc, Omb_cstring(msg), Omb_pargs()); }

void noreturn_error(anal_env_t env, stmt_t s) {
  if (env->noreturn) aerr0(s->loc, "`noreturn' function might return");
}

// The checks of a function exit at s.
void exit_checks(anal_env_t env, FlowInfo f, stmt_t s) {
  Omb_NewControlFlow_check_init_params(s->loc, env, f);
  // The flow that comes back is dropped: both callers go on with bottom, so the call counts only
  // for what it checks and reports.
  Omb_NewControlFlow_unconsume_params(env, env->noconsume_params, nullptr, 0, f, s->loc);
}

list_t<Omb_Absyn_patvar_t> patvar_list(Omb_Absyn_patvars_t pvs) { return pvs ? pvs->v : nullptr; }

// Entries without a declaration are skipped. Consing reverses the order and the final rev restores
// it: entries a, none, b are gathered as b, a and returned as a, b.
list_t<vardecl_t> declared_vars(list_t<Omb_Absyn_patvar_t> pvs) {
  list_t<vardecl_t> r = nullptr;
  for (; pvs; pvs = pvs->tl)
    if (pvs->hd->f0) r = Omb_List_cons(pvs->hd->f0->v, r);
  return Omb_List_rev(r);
}

// Adds one scope at the head of the list. There is no matching pop: a caller saves the list
// pointer first and puts it back once the body is analysed.
void push_scope(anal_env_t env, int is_open_region, stmt_t s, list_t<place_t> places, list_t<exp_t> exps) {
  env->unique_pat_vars =
      Omb_List_cons(Omb_new<Omb_NewControlFlow_unique_pat_vars>(is_open_region, s, places, exps), env->unique_pat_vars);
}

// The places of the enclosing function's variables that a nested function
// names (type checking marked them escaped), at its declaration.
struct CapturedPlaces {
  // Serves only to tell which variables the enclosing flow knows; the walk adds to places and
  // leaves d as it is.
  flowdict_t d;
  list_t<place_t> places;
};
// Returns true whatever it finds. A variable counts only if it is local, marked escaped and has an
// entry in the enclosing flow; one that is named twice is listed twice.
bool note_captured(void *env, exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return true;
  vardecl_t vd = Omb_Absyn_binding2local_vardecl(v->b);
  if (vd == nullptr || !vd->escapes) return true;
  auto *c = static_cast<CapturedPlaces *>(env);
  root_t r = Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(vd);
  if (Omb_Dict_member(c->d, r)) c->places = Omb_List_cons(Omb_new<Omb_CfFlowInfo_Place>(r, nullptr), c->places);
  return true;
}
bool walk_all(void *, stmt_t) { return true; }

// From a nested function's declaration on, the enclosing function's
// variables that it names, and all they point to, are escaped: any later call
// may run it and change them, so no test on them is believed across a call,
// and the nested function itself starts from no belief about them.
FlowInfo escape_captured(flow_env_t fenv, FlowInfo f, fndecl_t fd) {
  if (!reachable(f)) return f;
  CapturedPlaces c{f.d, nullptr};
  Omb_Absyn_visit_stmt(note_captured, walk_all, &c, fd->body);
  // Nothing captured: the flow goes back unchanged.
  if (c.places == nullptr) return f;
  return Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_escape_these(fenv, &c.places, f.d), f.relns);
}

// Treats the statement as a jump with arguments: the expressions become the initial values of the
// target clause's pattern variables, the resulting flow is merged into that clause's body, and
// bottom is returned because control doesn't continue after s.
FlowInfo anal_fallthru(anal_env_t env, FlowInfo f, stmt_t s, Omb_Absyn_Fallthru_s *q) {
  switch_clause_t c = q->target;
  if (c == nullptr) Omb_Warn_impos(Omb_lit("anal_stmt: bad stmt syntax or unimplemented stmt form"));
  Omb_NewControlFlow_flow_rvals_t rs = Omb_NewControlFlow_anal_Rexps(env, f, q->es, 1, 1);
  // The order matters: the expressions may read variables of the clause being left, so they are
  // evaluated before its alias-free pointers are given back, and the target's variables are added
  // only after that.
  FlowInfo f1 = Omb_NewControlFlow_unconsume_pat_vars(env, s, rs.f0, c->body);
  list_t<Omb_Absyn_patvar_t> pvs = patvar_list(c->pat_vars);
  f1 = Omb_NewControlFlow_add_vars(env->flow_env, f1, declared_vars(pvs), env->flow_env->unknown_all, s->loc, 0);
  list_t<exp_t> es = q->es;
  list_t<absRval_t> vs = rs.f1;
  for (; pvs; pvs = pvs->tl) {
    // A pattern variable without a declaration uses up no expression. With variables a, none, b
    // and expressions x, y, a gets x and b gets y.
    if (pvs->hd->f0 == nullptr) continue;
    if (es == nullptr || vs == nullptr) Omb_Warn_impos(Omb_lit("anal_stmt: fallthru with too few expressions"));
    f1 = Omb_NewControlFlow_do_initialize_var(env->flow_env, env, f1, pvs->hd->f0->v, es->hd, vs->hd, s->loc);
    es = es->tl;
    vs = vs->tl;
  }
  Omb_NewControlFlow_update_flow(env, c->body, f1);
  return bottom();
}

FlowInfo anal_try(anal_env_t env, FlowInfo f, stmt_t s, Omb_Absyn_TryCatch_s *q) {
  int saved_in_try = env->in_try;
  FlowInfo saved_tryflow = env->tryflow;
  env->in_try = 1;
  // Starts as the flow on entry, since an exception may come before the body has changed anything.
  // After the body, h picks up what its analysis has left here.
  env->tryflow = f;
  FlowInfo b = Omb_NewControlFlow_anal_stmt(env, f, q->body, nullptr);
  FlowInfo h = env->tryflow;
  // Put back before the handlers are analysed, so that an exception raised in a handler counts for
  // the enclosing try and not for this one.
  env->in_try = saved_in_try;
  env->tryflow = saved_tryflow;
  // An enclosing try also sees the states in which an exception may escape the handlers.
  Omb_NewControlFlow_update_tryflow(env, h);
  FlowInfo c = Omb_NewControlFlow_anal_scs(env, h, q->scs, nullptr);
  // A handler has to leave by a jump: a flow that reaches the end of the last clause is reported
  // and then dropped, as the result is the body's flow alone.
  if (reachable(c)) aerr0(s->loc, "last catch clause may implicitly fallthru");
  return b;
}

// Handles a declaration along with q->s, the statement it scopes over. A let with pattern
// variables and a region with an open expression push a scope, analyse q->s, take the scope off
// again and give back the alias-free pointers at the normal end; other declarations go through
// anal_decl.
FlowInfo anal_decl_stmt(anal_env_t env, FlowInfo f, stmt_t s, Omb_Absyn_Decl_s *q, rval_slot_t slot) {
  decl_t d = q->d;
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Let_d>(d->r); l && l->pat_vars) {
    list_t<Omb_Absyn_patvar_t> pvs = l->pat_vars->v;
    auto *pe = Omb_NewControlFlow_get_unconsume_pat_vars(env, pvs);
    FlowInfo f1 = Omb_NewControlFlow_initialize_pat_vars(env->flow_env, env, f, pvs, pe->f0 != nullptr, d->loc,
                                                         l->e->loc, Omb_Absyn_is<Omb_Absyn_AliasVar_p>(l->p->r));
    list_t<unique_pat_vars_t> saved = env->unique_pat_vars;
    push_scope(env, 0, s, pe->f0, pe->f1);
    FlowInfo f2 = Omb_NewControlFlow_anal_stmt(env, f1, q->s, slot);
    env->unique_pat_vars = saved;
    return Omb_NewControlFlow_unconsume_params(env, pe->f0, Omb_new<Omb_Core_Opt<list_t<exp_t>>>(pe->f1), 0, f2,
                                               d->loc);
  }
  if (auto *r = Omb_Absyn_dyn<Omb_Absyn_Region_d>(d->r); r && r->open_exp) {
    exp_t e = r->open_exp;
    // Expansion comes first because both the l-value lookup and the evaluation of e start from the
    // expanded flow.
    FlowInfo f1 =
        Omb_NewControlFlow_expand_unique_places(env, f, Omb_List_cons(e, static_cast<list_t<exp_t>>(nullptr)));
    Omb_NewControlFlow_flow_lval_t lv = Omb_NewControlFlow_anal_Lexp(env, f1, 0, 0, e);
    FlowInfo f2 = Omb_NewControlFlow_anal_Rexp(env, 1, f1, e, 0).f0;
    list_t<place_t> places = nullptr;
    list_t<exp_t> exps = nullptr;
    // Without a known place both lists stay empty. The scope is still pushed, with nothing in it
    // to give back.
    if (reachable(f2) && lv.f1.tag == Omb_CfFlowInfo_PlaceL_tag) {
      place_t p = lv.f1.place;
      // The value at the opened place is wrapped in the region variable's name and stored back,
      // and places and exps then record the pair r->vd and e for giving back when the scope ends.
      absRval_t named = Omb_Absyn_mk<Omb_CfFlowInfo_NamedLocation>(r->vd, Omb_CfFlowInfo_lookup_place(f2.d, p));
      f2 = Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_assign_place(env->flow_env, e->loc, f2.d, p, named), f2.relns);
      places =
          Omb_List_cons(Omb_new<Omb_CfFlowInfo_Place>(static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(r->vd)),
                                                      static_cast<list_t<pathcon_t>>(nullptr)),
                        places);
      exps = Omb_List_cons(e, exps);
    }
    FlowInfo f3 = Omb_NewControlFlow_add_vars(env->flow_env, f2,
                                              Omb_List_cons(r->vd, static_cast<list_t<vardecl_t>>(nullptr)),
                                              env->flow_env->unknown_all, d->loc, 0);
    list_t<unique_pat_vars_t> saved = env->unique_pat_vars;
    push_scope(env, 1, s, places, exps);
    FlowInfo f4 = Omb_NewControlFlow_anal_stmt(env, f3, q->s, slot);
    env->unique_pat_vars = saved;
    return Omb_NewControlFlow_unconsume_params(env, places, Omb_new<Omb_Core_Opt<list_t<exp_t>>>(exps), 1, f4, d->loc);
  }
  FlowInfo f1 = Omb_NewControlFlow_anal_decl(env, f, d);
  FlowInfo f2 = Omb_NewControlFlow_anal_stmt(env, f1, q->s, slot);
  // Checked in the flow after q->s, where the declared variables go out of scope.
  if (Omb_Flags_warn_lose_unique) Omb_NewControlFlow_check_dropped_unique(env, f2, d);
  return f2;
}

}  // namespace

// Returns the flow after s, or bottom when control can't run on past it. Jumps and loop back edges
// hand their flow to the target through update_flow instead of returning it, so a loop body is
// analysed once per call and a later pass takes up what was merged. The slot is handed down only
// to a statement whose value is that of the whole, and is null elsewhere.
FlowInfo Omb_NewControlFlow_anal_stmt(anal_env_t env, FlowInfo inflow, stmt_t s, rval_slot_t slot) {
  // From here on f is used and not inflow, so that flows merged into s by jumps count too.
  FlowInfo f = *Omb_NewControlFlow_pre_stmt_check(env, inflow, s);
  raw_stmt_t r = s->r;
  switch (r->tag) {
    case Omb_Absyn_Skip_s::tag_value: return f;
    case Omb_Absyn_Exp_s::tag_value: {
      exp_t e = static_cast<Omb_Absyn_Exp_s *>(r)->e;
      Omb_NewControlFlow_flow_rval_t fv = Omb_NewControlFlow_anal_Rexp(env, slot ? slot->copy_ctxt : 0, f, e, 0);
      if (slot) slot->value = fv.f1;
      return fv.f0;
    }
    case Omb_Absyn_Seq_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Seq_s *>(r);
      // The inner call runs first, so s1 is analysed before s2. Only s2 gets the slot: in a
      // sequence a; b the value is that of b.
      return Omb_NewControlFlow_anal_stmt(env, Omb_NewControlFlow_anal_stmt(env, f, q->s1, nullptr), q->s2, slot);
    }
    case Omb_Absyn_Return_s::tag_value: {
      exp_t e = static_cast<Omb_Absyn_Return_s *>(r)->e;
      noreturn_error(env, s);
      if (e) {
        Omb_NewControlFlow_flow_rval_t fv = Omb_NewControlFlow_anal_Rexp(env, 1, f, e, 0);
        // The returned value is used before the exit checks, so these see the parameters as the
        // return expression leaves them.
        f = Omb_NewControlFlow_use_Rval(env, e->loc, fv.f0, fv.f1);
      }
      exit_checks(env, f, s);
      return bottom();
    }
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      // te.f0 is the flow in which the test holds and te.f1 the one in which it fails; the loops
      // below read the pair the same way.
      Omb_NewControlFlow_flow_pair_t te = Omb_NewControlFlow_anal_test(env, f, q->e);
      // The else branch first: its messages come before the then branch's.
      FlowInfo f2 = Omb_NewControlFlow_anal_stmt(env, te.f1, q->s2, nullptr);
      FlowInfo f1 = Omb_NewControlFlow_anal_stmt(env, te.f0, q->s1, nullptr);
      return Omb_CfFlowInfo_join_flow(env->flow_env, f1, f2);
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_While_s *>(r);
      // cond_stmt is the loop head: the flow on entry and the back edge from the body's end meet
      // here, before the test.
      FlowInfo ft = *Omb_NewControlFlow_pre_stmt_check(env, f, q->cond_stmt);
      Omb_NewControlFlow_flow_pair_t te = Omb_NewControlFlow_anal_test(env, ft, q->cond);
      FlowInfo b = Omb_NewControlFlow_anal_stmt(env, te.f0, q->body, nullptr);
      Omb_NewControlFlow_update_flow(env, q->cond_stmt, b);
      // The loop is left here with the test false; a break reaches the code after it through its
      // own update_flow.
      return te.f1;
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Do_s *>(r);
      FlowInfo b = Omb_NewControlFlow_anal_stmt(env, f, q->body, nullptr);
      FlowInfo ft = *Omb_NewControlFlow_pre_stmt_check(env, b, q->cond_stmt);
      Omb_NewControlFlow_flow_pair_t te = Omb_NewControlFlow_anal_test(env, ft, q->cond);
      // The test follows the body, so the back edge goes to the body itself, and only with the
      // flow in which the test holds.
      Omb_NewControlFlow_update_flow(env, q->body, te.f0);
      return te.f1;
    }
    case Omb_Absyn_For_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_For_s *>(r);
      // Runs once, outside the loop: the back edge below goes to cond_stmt, so init is never
      // entered again. Its value is not needed, and neither is that of incr.
      FlowInfo f1 = Omb_NewControlFlow_anal_Rexp(env, 0, f, q->init, 0).f0;
      FlowInfo f2 = *Omb_NewControlFlow_pre_stmt_check(env, f1, q->cond_stmt);
      Omb_NewControlFlow_flow_pair_t te = Omb_NewControlFlow_anal_test(env, f2, q->cond);
      FlowInfo b = Omb_NewControlFlow_anal_stmt(env, te.f0, q->body, nullptr);
      // The increment has a stored flow of its own, so jumps that target it are joined with the
      // end of the body before it is evaluated.
      FlowInfo f3 = *Omb_NewControlFlow_pre_stmt_check(env, b, q->incr_stmt);
      FlowInfo f4 = Omb_NewControlFlow_anal_Rexp(env, 0, f3, q->incr, 0).f0;
      Omb_NewControlFlow_update_flow(env, q->cond_stmt, f4);
      return te.f1;
    }
    case Omb_Absyn_Break_s::tag_value:
    case Omb_Absyn_Continue_s::tag_value:
    case Omb_Absyn_Goto_s::tag_value: {
      stmt_t target = Omb_Hashtable_lookup(env->succ_table, s);
      if (target == nullptr) {
        if (r->tag != Omb_Absyn_Break_s::tag_value) {
          aerr0(s->loc, "jump has no target (should be impossible)");
          return bottom();
        }
        // A break to the end of the function is an exit.
        if (reachable(f) && !Omb_Tcutil_is_void_type(env->return_type)) {
          // A missing integer or floating-point result is only warned about; for other types, such
          // as pointers, it is an error.
          if (Omb_Tcutil_is_any_int_type(env->return_type) || Omb_Tcutil_is_any_float_type(env->return_type))
            Omb_Warn_warn(s->loc, Omb_lit("break may cause function not to return a value"));
          else
            aerr0(s->loc, "break may cause function not to return a value");
        }
        noreturn_error(env, s);
        exit_checks(env, f, s);
        return bottom();
      }
      // Pointers held by the scopes between s and the target are given back first, so the target
      // receives the flow as it is outside those scopes.
      Omb_NewControlFlow_update_flow(env, target, Omb_NewControlFlow_unconsume_pat_vars(env, s, f, target));
      return bottom();
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Switch_s *>(r);
      seg_t loc = q->e->loc;
      // Only the location of the switched expression is passed on. It is a local variable, which
      // lives long enough because anal_scs uses the pointer only during the call.
      return Omb_NewControlFlow_anal_scs(env, f, q->scs, &loc);
    }
    case Omb_Absyn_Fallthru_s::tag_value: return anal_fallthru(env, f, s, static_cast<Omb_Absyn_Fallthru_s *>(r));
    case Omb_Absyn_TryCatch_s::tag_value: return anal_try(env, f, s, static_cast<Omb_Absyn_TryCatch_s *>(r));
    case Omb_Absyn_Decl_s::tag_value: return anal_decl_stmt(env, f, s, static_cast<Omb_Absyn_Decl_s *>(r), slot);
    case Omb_Absyn_Label_s::tag_value:
      return Omb_NewControlFlow_anal_stmt(env, f, static_cast<Omb_Absyn_Label_s *>(r)->s, slot);
    default: Omb_Warn_impos(Omb_lit("anal_stmt: bad stmt syntax or unimplemented stmt form"));
  }
}

// Here c is the flow that enters the next clause. A where clause narrows it to the flow in which
// its test fails; a clause without one passes it on unchanged. With clauses A where g and then B,
// B starts from the flow in which g is false.
FlowInfo Omb_NewControlFlow_anal_scs(anal_env_t env, FlowInfo inflow, list_t<switch_clause_t> scs, seg_t *exp_loc) {
  FlowInfo c = inflow;
  for (; scs; scs = scs->tl) {
    switch_clause_t k = scs->hd;
    list_t<Omb_Absyn_patvar_t> pvs = patvar_list(k->pat_vars);
    auto *pe = Omb_NewControlFlow_get_unconsume_pat_vars(env, pvs);
    FlowInfo f1 = Omb_NewControlFlow_initialize_pat_vars(env->flow_env, env, c, pvs, pe->f0 != nullptr, k->loc,
                                                         exp_loc ? *exp_loc : 0, 0);
    list_t<unique_pat_vars_t> saved = env->unique_pat_vars;
    // The saved list is put back after each clause, pushed or not, so one clause's scope is never
    // seen by the next.
    if (Omb_Tcpat_has_vars(k->pat_vars)) push_scope(env, 0, k->body, pe->f0, pe->f1);
    FlowInfo b;
    if (k->where_clause) {
      Omb_NewControlFlow_flow_pair_t te = Omb_NewControlFlow_anal_test(env, f1, k->where_clause);
      c = te.f1;
      b = Omb_NewControlFlow_anal_stmt(env, te.f0, k->body, nullptr);
    } else {
      b = Omb_NewControlFlow_anal_stmt(env, f1, k->body, nullptr);
    }
    env->unique_pat_vars = saved;
    // The body ended in a jump, which has already carried its flow to the target.
    if (!reachable(b)) continue;
    b = Omb_NewControlFlow_unconsume_params(env, pe->f0, Omb_new<Omb_Core_Opt<list_t<exp_t>>>(pe->f1), 0, b, k->loc);
    // The end of the last clause is the end of the switch, so this flow is the result.
    if (scs->tl == nullptr) return b;
    switch_clause_t next = scs->tl->hd;
    // Falling through skips the next clause's pattern, so pattern variables there would get no
    // values: that is an error, and without such variables only a warning. Either way the flow is
    // merged straight into the next body, past its where test.
    if (patvar_list(next->pat_vars) != nullptr)
      aerr0(k->body->loc, "switch clause may implicitly fallthru");
    else
      Omb_Warn_warn(k->body->loc, Omb_lit("switch clause may implicitly fallthru"));
    Omb_NewControlFlow_update_flow(env, next->body, b);
  }
  // Also the result for an empty clause list.
  return bottom();
}

FlowInfo Omb_NewControlFlow_anal_decl(anal_env_t env, FlowInfo inflow, decl_t d) {
  flow_env_t fenv = env->flow_env;
  auto one = [](vardecl_t v) { return Omb_List_cons(v, static_cast<list_t<vardecl_t>>(nullptr)); };
  switch (d->r->tag) {
    case Omb_Absyn_Var_d::tag_value: {
      vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(d->r)->vd;
      // A static variable gets no entry in the flow, and its initializer is not evaluated here.
      if (vd->sc == Omb_Absyn_Static) return inflow;
      // The variable is added as uninitialized before its initializer is evaluated, since in C it
      // is already in scope there: in int x = x; the read finds the uninitialized value.
      FlowInfo f1 = Omb_NewControlFlow_add_vars(fenv, inflow, one(vd), fenv->unknown_none, d->loc, 0);
      if (vd->initializer == nullptr) return f1;
      Omb_NewControlFlow_flow_rval_t fv = Omb_NewControlFlow_anal_Rexp(env, 1, f1, vd->initializer, 0);
      return Omb_NewControlFlow_do_initialize_var(fenv, env, fv.f0, vd, vd->initializer, fv.f1, d->loc);
    }
    case Omb_Absyn_Fn_d::tag_value: {
      fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(d->r)->fd;
      // The same escaped flow is both the start of the nested body's analysis and the flow after
      // the declaration.
      FlowInfo f = escape_captured(fenv, inflow, fd);
      Omb_NewControlFlow_check_nested_fun(env->tables, fenv, f, fd);
      return Omb_NewControlFlow_add_vars(fenv, f, one(fd->fn_vardecl), fenv->unknown_all, d->loc, 0);
    }
    case Omb_Absyn_Letv_d::tag_value:
      // Declared without values, so they start uninitialized, unlike region and function names,
      // which are added as fully initialized.
      return Omb_NewControlFlow_add_vars(fenv, inflow, static_cast<Omb_Absyn_Letv_d *>(d->r)->vds, fenv->unknown_none,
                                         d->loc, 0);
    case Omb_Absyn_Region_d::tag_value: {
      auto *q = static_cast<Omb_Absyn_Region_d *>(d->r);
      // anal_decl_stmt takes regions with an open expression itself, because they need the scoped
      // statement, which a declaration alone doesn't give.
      if (q->open_exp) Omb_Warn_impos(Omb_lit("found open expression in declaration!"));
      return Omb_NewControlFlow_add_vars(fenv, inflow, one(q->vd), fenv->unknown_all, d->loc, 0);
    }
    default: Omb_Warn_impos(Omb_lit("anal_decl: unexpected decl variant"));
  }
}
