// Verification-condition generation for statements: sequencing, branches, jumps, labels, switches, handlers and loops.
#include "vcgen_parts.h"

#include <exception>

#include "set.h"
#include "warn.h"

int Omb_Vcgen_max_loop_iterations = 10;
int Omb_Vcgen_max_loop_entry_facts = 128;
int Omb_Vcgen_max_loop_depth = 16;

namespace {

assnmap_t join(assnmap_t a, assnmap_t b) { return Omb_AssnDef_or_assnmap_assnmap(a, b); }
bool is_false(assnmap_t am) { return am.assn == &Omb_AssnDef_false_assn; }

// A loop condition @assert(I) && C: its invariant I (or null) and its test C.
struct LoopCond {
  exp_opt_t inv;
  exp_t test;
};
LoopCond split_loop_cond(exp_t e) {
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_And_e>(e->r)) {
    auto *s = Omb_Absyn_dyn<Omb_Absyn_Assert_e>(a->e1->r);
    if (s != nullptr && s->at_form) return {s->e, a->e2};
  }
  return {nullptr, e};
}

// The invariant's assertion read in am's variable bindings, evaluated without widening.
assn_t invariant_of(vcgen_env_t env, exp_opt_t inv, assnmap_t am) {
  if (inv == nullptr) return &Omb_AssnDef_true_assn;
  int saved = env->widen_paths;
  env->widen_paths = 0;
  assn_t a = Omb_Vcgen_vcgen_test(env, inv, {&Omb_AssnDef_true_assn, am.map}).f0.assn;
  env->widen_paths = saved;
  return a;
}

// Reports an invariant that am does not establish; true when it holds.
bool invariant_holds(vcgen_env_t env, exp_opt_t inv, exp_t test, assnmap_t am) {
  assn_t i = invariant_of(env, inv, am);
  if (Omb_Vcgen_implies(am.assn, i)) return true;
  Omb_Warn_err(test->loc, Omb_lit("cannot prove loop invariant %s from %s\n"),
               Omb_String_pa(Omb_AssnDef_assn2string(i)), Omb_String_pa(Omb_AssnDef_assnmap2string(am)));
  return false;
}

// The state in which a loop is entered, past Omb_Vcgen_max_loop_entry_facts
// facts, keeps only the facts about the values its variables hold now.
// Every loop leaves facts about the values it started from and the ones it
// ends with, and every later loop carries them: in a function of hundreds of
// loops one after another each head state, all of them kept, and each of the
// prover's questions about it would grow with the loops before it, so that
// the function cost the square of its loops in time and memory. The facts
// kept are implied by the state, so a dropped fact can only leave a check in
// place, never remove one. The 128 facts are as many as the nodes past which the prover
// gives up, and more than twice the most that a loop of the case files or of
// the benchmark program is entered with (50); with 256 the loops' head
// states, all kept, made a function of 1,000 loops take twice the memory
// and the collector's marking of it three times the time.
// Such a state also forgets the locals whose scope has ended (a loop's own
// counter, declared by a for loop before it): they keep their values' facts
// alive, and a function of n such loops carried n of them into every loop
// after it (1,200 loops took 14 s and 1.3 GB).
assnmap_t bound_loop_entry(vcgen_env_t env, assnmap_t am) {
  factset_t w;
  if (!Omb_AssnDef_widen_it(am.assn, &w) || Omb_AssnDef_factset_cardinality(w) <= Omb_Vcgen_max_loop_entry_facts)
    return am;
  Omb_AssnDef_varmap_t map = am.map;
  if (hashtable_t<vardecl_t, int> ended = env->out_of_scope)
    map = Omb_Dict_filter_c(
        [](hashtable_t<vardecl_t, int> t, vardecl_t vd, term_t) { return Omb_Hashtable_lookup_opt(t, vd) == nullptr; },
        ended, map);
  varset_t live = Omb_Dict_fold(
      [](vardecl_t, term_t t, varset_t acc) { return Omb_AssnDef_varset_union(acc, Omb_AssnDef_term_fr_logicvar(t)); },
      map, varset_t{nullptr});
  return {Omb_AssnDef_widen_within(am.assn, live), map};
}

// Notes the end of the scopes of the variables a statement declares for the
// rest of it, when its generation returns. A generation ended by an
// exception notes nothing: the function's is abandoned, and an allocation
// while the exception passes (out of memory, say) would end the run.
struct ScopeEnds {
  vcgen_env_t env;
  list_t<vardecl_t> declared = nullptr;
  int in_flight = std::uncaught_exceptions();
  ~ScopeEnds() noexcept(false) {
    if (declared == nullptr || std::uncaught_exceptions() > in_flight) return;
    if (env->out_of_scope == nullptr)
      env->out_of_scope = Omb_Hashtable_rcreate_large<vardecl_t, int>(env->scratch, 13, Omb_Vcgen_ptr_cmp<vardecl_t>,
                                                                      Omb_Vcgen_ptr_hash<vardecl_t>);
    for (list_t<vardecl_t> l = declared; l; l = l->tl)
      if (Omb_Hashtable_lookup_opt(env->out_of_scope, l->hd) == nullptr)
        Omb_Hashtable_insert(env->out_of_scope, l->hd, 1);
  }
};

// The variables a loop body changes. A body is generated again at every pass
// of every loop around it, and its variables, found by a walk of the whole
// body, are the same each time: they are found once per function.
set_t<vardecl_t> changed_vars_of_body(vcgen_env_t env, stmt_t body) {
  if (env->changed_vars == nullptr)
    env->changed_vars = Omb_Hashtable_rcreate_large<stmt_t, set_t<vardecl_t>>(
        env->scratch, 13, Omb_Vcgen_ptr_cmp<stmt_t>, Omb_Vcgen_ptr_hash<stmt_t>);
  if (set_t<vardecl_t> *known = Omb_Hashtable_lookup_opt(env->changed_vars, body)) return *known;
  set_t<vardecl_t> changed = Omb_AssnDef_calc_changed_vars_stmt(body);
  Omb_Hashtable_insert(env->changed_vars, body, changed);
  return changed;
}

stmt_t successor(vcgen_env_t env, stmt_t s) {
  stmt_t *t = Omb_Hashtable_lookup_opt(env->succ_table, s);
  return t ? *t : nullptr;
}

void vcgen_goto(vcgen_env_t env, stmt_t s, assnmap_t am) {
  stmt_t target = successor(env, s);
  if (target == nullptr) return;
  auto *l = Omb_Absyn_dyn<Omb_Absyn_Label_s>(target->r);
  if (l == nullptr) Omb_Warn_impos(Omb_lit("vcgen goto"));
  exp_opt_t inv = Omb_Vcgen_find_assert_e(l->s);
  if (inv == nullptr) return;
  assnmap_t it = Omb_Vcgen_vcgen_test(env, inv, {&Omb_AssnDef_true_assn, am.map}).f0;
  if (!Omb_Vcgen_implies(am.assn, it.assn))
    Omb_Warn_err(s->loc, Omb_lit("cannot prove @assert(%s)\nfrom %s"), Omb_String_pa(Omb_AssnDef_assn2string(it.assn)),
                 Omb_String_pa(Omb_AssnDef_assnmap2string(am)));
}

assnmap_t vcgen_label(vcgen_env_t env, stmt_t s, stmt_t s1, assnmap_t am) {
  exp_opt_t inv = Omb_Vcgen_find_assert_e(s1);
  if (inv == nullptr) return Omb_AssnDef_true_assnmap();
  assnmap_t it = Omb_Vcgen_vcgen_test(env, inv, {&Omb_AssnDef_true_assn, am.map}).f0;
  if (!Omb_Vcgen_implies(am.assn, it.assn))
    Omb_Warn_err(s->loc, Omb_lit("can not prove @assert(%s) \n from %s"), Omb_String_pa(Omb_AssnDef_assnmap2string(it)),
                 Omb_String_pa(Omb_AssnDef_assnmap2string(am)));
  return Omb_Vcgen_vcgen_test(env, inv, Omb_AssnDef_true_assnmap()).f0;
}

void vcgen_fallthru(vcgen_env_t env, Omb_Absyn_Fallthru_s *f, assnmap_t am) {
  if (f->target == nullptr) Omb_Warn_impos(Omb_lit("vcgen fallthru"));
  auto [ts, am1] = Omb_Vcgen_vcgen_rexps(env, f->es, am);
  am = am1;
  if (ts != nullptr) {
    list_t<Omb_Absyn_patvar_t> pvs = Omb_check_null(f->target->pat_vars)->v;
    for (; pvs && ts; pvs = pvs->tl) {
      if (pvs->hd->f0 == nullptr) continue;
      am = Omb_Vcgen_do_assign(env, am, Omb_Vcgen_myaddr(env, pvs->hd->f0->v), ts->hd);
      ts = ts->tl;
    }
  }
  Omb_Vcgen_update_stmt_assnmap(env, f->target->body, am);
}

assnmap_t vcgen_try(vcgen_env_t env, Omb_Absyn_TryCatch_s *t, assnmap_t am) {
  Omb_Vcgen_assnmap_cell_t saved = env->handler_map;
  env->handler_map = Omb_Vcgen_new_cell(Omb_AssnDef_false_assnmap());
  assnmap_t ab = Omb_Vcgen_vcgen_stmt(env, t->body, am);
  assnmap_t ax = Omb_check_null(env->handler_map)->v;
  env->handler_map = saved;
  auto [v, ax1] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_exception_vardecl(), ax);
  assnmap_t ah = Omb_Vcgen_vcgen_switch(env, v, t->scs, ax1);
  return Omb_Vcgen_may_widen(env, join(ab, ah));
}

}  // namespace

exp_opt_t Omb_Vcgen_find_assert_e(stmt_t s) {
  while (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(s->r)) s = q->s1;
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r)) {
    auto *a = Omb_Absyn_dyn<Omb_Absyn_Assert_e>(x->e->r);
    if (a != nullptr && a->at_form) return a->e;
  }
  return nullptr;
}

assnmap_t Omb_Vcgen_vcgen_stmt(vcgen_env_t env, stmt_t s, assnmap_t am) {
  ScopeEnds ends{env};
  for (;;) {
    am = join(Omb_Vcgen_lookup_stmt_assnmap(env, s), am);
    switch (s->r->tag) {
      case Omb_Absyn_Skip_s::tag_value: return am;
      case Omb_Absyn_Exp_s::tag_value: {
        auto [t, am1] = Omb_Vcgen_vcgen_rexp(env, static_cast<Omb_Absyn_Exp_s *>(s->r)->e, am);
        if (env->stmt_exp_value != nullptr) env->stmt_exp_value->v = t;
        return am1;
      }
      case Omb_Absyn_Seq_s::tag_value: {
        auto *q = static_cast<Omb_Absyn_Seq_s *>(s->r);
        am = Omb_Vcgen_vcgen_stmt(env, q->s1, am);
        s = q->s2;
        continue;
      }
      case Omb_Absyn_Return_s::tag_value: {
        exp_opt_t e = static_cast<Omb_Absyn_Return_s *>(s->r)->e;
        if (e != nullptr) {
          auto [t, am1] = Omb_Vcgen_vcgen_rexp(env, e, am);
          Omb_Vcgen_update_return(env, t, am1, e->topt);
        } else {
          Omb_Vcgen_update_return(env, nullptr, am, nullptr);
        }
        return Omb_AssnDef_false_assnmap();
      }
      case Omb_Absyn_IfThenElse_s::tag_value: {
        auto *i = static_cast<Omb_Absyn_IfThenElse_s *>(s->r);
        auto [at, af] = Omb_Vcgen_vcgen_test(env, i->e, am);
        assnmap_t a1 = Omb_Vcgen_vcgen_stmt(env, i->s1, at);
        assnmap_t a2 = Omb_Vcgen_vcgen_stmt(env, i->s2, af);
        return Omb_Vcgen_may_widen(env, join(a1, a2));
      }
      case Omb_Absyn_While_s::tag_value: {
        auto *w = static_cast<Omb_Absyn_While_s *>(s->r);
        return Omb_Vcgen_vcgen_loop(env, nullptr, nullptr, w->cond, w->cond_stmt, w->body, nullptr, am);
      }
      case Omb_Absyn_For_s::tag_value: {
        auto *f = static_cast<Omb_Absyn_For_s *>(s->r);
        return Omb_Vcgen_vcgen_loop(env, f->init, nullptr, f->cond, f->cond_stmt, f->body, f->incr, am);
      }
      case Omb_Absyn_Do_s::tag_value: {
        auto *d = static_cast<Omb_Absyn_Do_s *>(s->r);
        return Omb_Vcgen_vcgen_loop(env, nullptr, d->body, d->cond, d->cond_stmt, d->body, nullptr, am);
      }
      case Omb_Absyn_Break_s::tag_value: {
        if (stmt_t target = successor(env, s))
          Omb_Vcgen_update_stmt_assnmap(env, target, am);
        else
          Omb_Vcgen_update_return(env, nullptr, am, nullptr);
        return Omb_AssnDef_false_assnmap();
      }
      case Omb_Absyn_Continue_s::tag_value: {
        Omb_Vcgen_assnmap_cell_t c = Omb_check_null(env->continue_map);
        c->v = join(c->v, am);
        return Omb_AssnDef_false_assnmap();
      }
      case Omb_Absyn_Goto_s::tag_value: vcgen_goto(env, s, am); return Omb_AssnDef_false_assnmap();
      case Omb_Absyn_Label_s::tag_value: {
        auto *l = static_cast<Omb_Absyn_Label_s *>(s->r);
        am = vcgen_label(env, s, l->s, am);
        s = l->s;
        continue;
      }
      case Omb_Absyn_Switch_s::tag_value: {
        auto *w = static_cast<Omb_Absyn_Switch_s *>(s->r);
        auto [v, am1] = Omb_Vcgen_vcgen_rexp(env, w->e, am);
        return Omb_Vcgen_vcgen_switch(env, v, w->scs, am1);
      }
      case Omb_Absyn_Fallthru_s::tag_value:
        vcgen_fallthru(env, static_cast<Omb_Absyn_Fallthru_s *>(s->r), am);
        return Omb_AssnDef_false_assnmap();
      case Omb_Absyn_Decl_s::tag_value: {
        auto *d = static_cast<Omb_Absyn_Decl_s *>(s->r);
        am = Omb_Vcgen_vcgen_local_decl(env, d->d, am);
        if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d->d->r)) {
          if (env->out_of_scope != nullptr) Omb_Hashtable_remove(env->out_of_scope, v->vd);
          ends.declared = Omb_List_rcons(env->scratch, v->vd, ends.declared);
        }
        s = d->s;
        continue;
      }
      case Omb_Absyn_TryCatch_s::tag_value: return vcgen_try(env, static_cast<Omb_Absyn_TryCatch_s *>(s->r), am);
      default: Omb_Warn_impos(Omb_lit("vcgen: bad statement"));
    }
  }
}

// A loop is iterated from its head until one more pass adds nothing to the
// head's state, every head state widened. A do loop places its head before
// the body and its test after it, so that the head includes the state in
// which the body is entered first, and the records left by the last pass
// hold on the first pass too. After Omb_Vcgen_max_loop_iterations passes the
// head falls back to the weakest state over fresh values of everything the
// loop changes, and one last pass from there ends the loop.
//
// A loop nested in more than Omb_Vcgen_max_loop_depth loops takes that last
// pass at once. Every pass of a loop generates the loops inside it again, so
// n nested loops, each of which needs two passes, cost n^2 loop passes over
// states of n variables or more: 100 nested loops each declaring a variable
// took 3 s and 685 MB through check insertion, 1,000 did not end in 24 GB.
// From the weakest state nothing is assumed, inside such a loop or after it,
// so a check that would rest on a fact from before it stays; no case file or
// benchmark program nests loops half as deep.
assnmap_t Omb_Vcgen_vcgen_loop(vcgen_env_t env, exp_opt_t init, stmt_t first, exp_t e, stmt_t h, stmt_t body,
                               exp_opt_t step, assnmap_t am) {
  Omb_Vcgen_assnmap_cell_t saved = env->continue_map;
  Omb_Vcgen_assnmap_cell_t cont = Omb_Vcgen_new_cell(Omb_AssnDef_false_assnmap());
  env->continue_map = cont;
  struct Nested {
    int &depth;
    explicit Nested(int &d) : depth(++d) {}
    ~Nested() { --depth; }
  } nested(env->loop_depth);
  auto give_up = [&] {
    env->continue_map = saved;
    return Omb_AssnDef_true_assnmap();
  };
  bool do_loop = first != nullptr;
  if (init != nullptr) am = Omb_Vcgen_vcgen_rexp(env, init, am).f1;
  LoopCond c = split_loop_cond(e);
  if (!do_loop && !invariant_holds(env, c.inv, c.test, am)) return give_up();
  am = bound_loop_entry(env, am);
  set_t<vardecl_t> changed =
      Omb_Set_union_two(Omb_AssnDef_calc_changed_vars_exp(c.test), changed_vars_of_body(env, body));
  if (step != nullptr) changed = Omb_Set_union_two(changed, Omb_AssnDef_calc_changed_vars_exp(step));
  am = Omb_AssnDef_force_canonical(changed, am);
  assnmap_t exit = Omb_AssnDef_false_assnmap();
  for (int pass = env->loop_depth > Omb_Vcgen_max_loop_depth ? Omb_Vcgen_max_loop_iterations : 0;; ++pass) {
    am = Omb_AssnDef_canonical_assnmap(am);
    bool last = pass >= Omb_Vcgen_max_loop_iterations;
    if (last) am = {&Omb_AssnDef_true_assn, Omb_AssnDef_force_canonical(changed, am).map};
    am = Omb_AssnDef_widen_assnmap(join(Omb_Vcgen_lookup_stmt_assnmap(env, h), am));
    Omb_Vcgen_replace_stmt_assnmap(env, h, am);
    if (!do_loop) {
      if (c.inv != nullptr) am = Omb_Vcgen_vcgen_test(env, c.inv, am).f0;
      auto [at, af] = Omb_Vcgen_vcgen_test(env, c.test, am);
      exit = af;
      am = join(Omb_Vcgen_vcgen_stmt(env, body, at), cont->v);
      if (step != nullptr) am = Omb_Vcgen_vcgen_rexp(env, step, am).f1;
      if (!invariant_holds(env, c.inv, c.test, am)) return give_up();
    } else {
      am = join(Omb_Vcgen_vcgen_stmt(env, body, am), cont->v);
      if (!invariant_holds(env, c.inv, c.test, am)) return give_up();
      if (c.inv != nullptr) am = Omb_Vcgen_vcgen_test(env, c.inv, am).f0;
      auto [at, af] = Omb_Vcgen_vcgen_test(env, c.test, am);
      exit = af;
      am = at;
    }
    if (last) break;
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps_subst(Omb_Vcgen_lookup_stmt_assnmap(env, h), am);
    am = {j.assn2, j.map};
    if (Omb_Vcgen_implies(j.assn2, j.assn1)) break;
  }
  env->continue_map = saved;
  return exit;
}

assnmap_t Omb_Vcgen_vcgen_switch(vcgen_env_t env, term_t v, list_t<switch_clause_t> scs, assnmap_t am) {
  assnmap_t result = Omb_AssnDef_false_assnmap();
  for (; scs; scs = scs->tl) {
    switch_clause_t c = scs->hd;
    auto [am_match, am_next] = Omb_Vcgen_vcgen_pat(env, c->pattern, nullptr, v, am);
    if (c->where_clause != nullptr) {
      auto [wt, wf] = Omb_Vcgen_vcgen_test(env, c->where_clause, am_match);
      am_match = wt;
      am_next = Omb_Vcgen_may_widen(env, join(am_next, wf));
    }
    assnmap_t end = Omb_Vcgen_vcgen_stmt(env, c->body, am_match);
    // A clause that runs off its end falls into the next clause's body, as a
    // fallthru without values does; only the last clause's end leaves the
    // switch.
    if (scs->tl != nullptr) {
      if (!is_false(end)) Omb_Vcgen_update_stmt_assnmap(env, scs->tl->hd->body, end);
    } else {
      result = Omb_Vcgen_may_widen(env, join(result, end));
    }
    if (env->widen_paths == 0) am = am_next;
  }
  return result;
}

assnmap_t Omb_Vcgen_vcgen_local_decl(vcgen_env_t env, decl_t d, assnmap_t am) {
  switch (d->r->tag) {
    case Omb_Absyn_Var_d::tag_value: {
      vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(d->r)->vd;
      am = Omb_Vcgen_do_assign(env, am, Omb_Vcgen_myaddr(env, vd), Omb_AssnDef_fresh_var(vd, vd->type));
      if (vd->initializer != nullptr) {
        auto [t, am1] = Omb_Vcgen_vcgen_rexp(env, vd->initializer, am);
        am = Omb_Vcgen_do_assign(env, am1, Omb_Vcgen_myaddr(env, vd), t);
      }
      return am;
    }
    case Omb_Absyn_Let_d::tag_value: {
      auto *l = static_cast<Omb_Absyn_Let_d *>(d->r);
      auto [t, am1] = Omb_Vcgen_vcgen_rexp(env, l->e, am);
      auto [am_match, am_fail] = Omb_Vcgen_vcgen_pat(env, l->p, nullptr, t, am1);
      if (!is_false(am_fail))
        Omb_Vcgen_update_try_assnmap(env, am_fail, Omb_AssnDef_fresh_var(nullptr, Omb_Absyn_exn_type()));
      return am_match;
    }
    case Omb_Absyn_Region_d::tag_value: {
      auto *r = static_cast<Omb_Absyn_Region_d *>(d->r);
      if (r->open_exp != nullptr) {
        auto [t, am1] = Omb_Vcgen_vcgen_rexp(env, r->open_exp, am);
        return Omb_Vcgen_do_assign(env, am1, Omb_Vcgen_myaddr(env, r->vd), t);
      }
      // Making a new region allocates, and allocation may fail at run time.
      if (!env->in_assertion) Omb_Vcgen_raise_from(env, am);
      return am;
    }
    default: return am;
  }
}
