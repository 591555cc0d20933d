// Jump analysis: every break, continue, goto, return and fallthru of a checked function resolved to its target, with the handlers and pattern scopes it leaves.
#include "jumpanalysis.h"

#include "flags.h"
#include "list.h"
#include "string.h"
#include "tcpat.h"
#include "warn.h"

Omb_JumpAnalysis_NotLoop_j Omb_JumpAnalysis_NotLoop_j_val{{Omb_JumpAnalysis_NotLoop_j::tag_value}};
Omb_JumpAnalysis_CaseEnd_j Omb_JumpAnalysis_CaseEnd_j_val{{Omb_JumpAnalysis_CaseEnd_j::tag_value}};
Omb_JumpAnalysis_FnEnd_j Omb_JumpAnalysis_FnEnd_j_val{{Omb_JumpAnalysis_FnEnd_j::tag_value}};
Omb_JumpAnalysis_Return_j Omb_JumpAnalysis_Return_j_val{{Omb_JumpAnalysis_Return_j::tag_value}};

namespace {

// The jump to s, which the walk reaches with the scopes of c.
jump_t stmt_j(const jump_ctxt_t &c, stmt_t s) {
  return Omb_rnew<Omb_JumpAnalysis_Stmt_j>(c.env->region, Omb_JumpAnalysis_Jump{Omb_JumpAnalysis_Stmt_j::tag_value}, s,
                                           c.handlers, c.pat_scopes);
}

// Records the scopes of a statement a goto or fallthru may reach. Only those
// are looked up by statement: a jump carries its own scopes, and a jump to a
// statement is made where the walk reaches that statement, with its scopes.
void record_target(jump_ctxt_t &c, stmt_t s) {
  jump_fn_env_t env = c.env;
  if (env->targets == nullptr) env->targets = Omb_JumpAnalysis_make_ptr_table<stmt_t, scope_info_t>(33, env->region);
  Omb_Hashtable_insert(env->targets, s,
                       Omb_rnew<Omb_JumpAnalysis_scope_info>(env->region, c.handlers, c.pat_scopes, c.enclosers));
}

scope_info_t target_info(jump_fn_env_t env, stmt_t s) {
  if (env->targets == nullptr) throw Omb_Core_Not_found();
  return Omb_Hashtable_lookup(env->targets, s);
}

void add_jumper(jump_ctxt_t &c, stmt_t s, jump_t j) {
  jump_fn_env_t env = c.env;
  env->jumpers = Omb_rnew<Omb_JumpAnalysis_jumper>(
      env->region, s, j, Omb_JumpAnalysis_scope_info{c.handlers, c.pat_scopes, c.enclosers}, env->jumpers);
  ++env->jumper_count;
}

void nested_stmt(void *env, stmt_t s) { Omb_JumpAnalysis_anal_stmt_exp(*static_cast<jump_ctxt_t *>(env), s); }

// The three tables of one function as its jumps resolve.
struct fn_tables {
  Omb_JumpAnalysis_pop_table_t pop;
  Omb_JumpAnalysis_succ_table_t succ;
  Omb_JumpAnalysis_pop_table_t patpop;
};

void enter(fn_tables &t, stmt_t j, stmt_t target, int pops, int patpops) {
  Omb_Hashtable_insert(t.succ, j, target);
  Omb_Hashtable_insert(t.pop, j, pops);
  Omb_Hashtable_insert(t.patpop, j, patpops);
}

// Resolves the jumpers, the last found first; an undefined label ends the
// resolution and leaves the tables as they stand.
void resolve(jump_fn_env_t env, fn_tables &t) {
  for (Omb_JumpAnalysis_jumper_t l = env->jumpers; l; l = l->next) {
    stmt_t j = l->s;
    jump_t jump = l->j;
    scope_info_t i = &l->scopes;
    switch (jump->tag) {
      case Omb_JumpAnalysis_NotLoop_j::tag_value: Omb_Warn_err2(j->loc, "jump has no target"); break;
      case Omb_JumpAnalysis_CaseEnd_j::tag_value:
        Omb_Warn_err2(j->loc, "break causes outer switch to implicitly fallthru");
        break;
      case Omb_JumpAnalysis_FnEnd_j::tag_value: enter(t, j, nullptr, i->handlers, i->pat_scopes); break;
      case Omb_JumpAnalysis_Return_j::tag_value:
        Omb_Hashtable_insert(t.pop, j, i->handlers);
        Omb_Hashtable_insert(t.patpop, j, i->pat_scopes);
        break;
      case Omb_JumpAnalysis_Stmt_j::tag_value: {
        auto *to = static_cast<Omb_JumpAnalysis_Stmt_j *>(jump);
        enter(t, j, to->s, i->handlers - to->handlers, i->pat_scopes - to->pat_scopes);
        break;
      }
      case Omb_JumpAnalysis_Fallthru_j::tag_value: {
        // The target body counts its own clause's pattern scope, which the
        // jump enters; the extra one cancels it.
        switch_clause_t clause = static_cast<Omb_JumpAnalysis_Fallthru_j *>(jump)->clause;
        scope_info_t ti = target_info(env, clause->body);
        enter(t, j, clause->body, i->handlers - ti->handlers,
              i->pat_scopes - ti->pat_scopes + (Omb_Tcpat_has_vars(clause->pat_vars) ? 1 : 0));
        break;
      }
      case Omb_JumpAnalysis_Goto_j::tag_value: {
        var_t label = static_cast<Omb_JumpAnalysis_Goto_j *>(jump)->label;
        stmt_t *target = env->labels ? Omb_Hashtable_lookup_opt(env->labels, label) : nullptr;
        if (target == nullptr) {
          Omb_Warn_err2(j->loc, "label ", *label, " undefined");
          return;
        }
        scope_info_t ti = target_info(env, *target);
        if (ti->enclosers != nullptr && !Omb_List_memq(i->enclosers, ti->enclosers->hd)) {
          Omb_Warn_err2(j->loc, "goto enters local scope or exception handler");
          break;
        }
        enter(t, j, *target, i->handlers - ti->handlers, i->pat_scopes - ti->pat_scopes);
        break;
      }
      default: Omb_Warn_impos(Omb_lit("jump analysis: bad jump"));
    }
  }
}

}  // namespace

hashtable_t<var_t, stmt_t> Omb_JumpAnalysis_make_var_table(region_t r) {
  return Omb_Hashtable_rcreate_large<var_t, stmt_t>(r, 33, &Omb_strptrcmp, &Omb_Hashtable_hash_stringptr);
}

namespace {

// The functions the analysis visits: those of tds and of the namespaces and
// using blocks in it.
int count_functions(list_t<decl_t> tds) {
  int n = 0;
  for (; tds; tds = tds->tl) {
    raw_decl_t r = tds->hd->r;
    if (Omb_Absyn_is<Omb_Absyn_Fn_d>(r))
      ++n;
    else if (auto *ns = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r))
      n += count_functions(ns->decls);
    else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r))
      n += count_functions(u->decls);
  }
  return n;
}

}  // namespace

jump_tables_t Omb_JumpAnalysis_jump_analysis(list_t<decl_t> tds) {
  // A bucket per function: the tables grow only when a bucket outgrows twice
  // the longest it had, so that grown from 33 their chains lengthened with
  // the program (eight cells on a program of 4,500 functions), and each later
  // pass's lookup of a function walked half a chain of cells left cold.
  int buckets = count_functions(tds) | 1;
  jump_tables_t tables = Omb_new<Omb_JumpAnalysis_jump_tables>(
      Omb_JumpAnalysis_make_ptr_table<fndecl_t, Omb_JumpAnalysis_pop_table_t>(buckets),
      Omb_JumpAnalysis_make_ptr_table<fndecl_t, Omb_JumpAnalysis_succ_table_t>(buckets),
      Omb_JumpAnalysis_make_ptr_table<fndecl_t, Omb_JumpAnalysis_pop_table_t>(buckets));
  Omb_JumpAnalysis_jump_analysis_iter(tables, tds);
  return tables;
}

void Omb_JumpAnalysis_jump_analysis_iter(jump_tables_t tables, list_t<decl_t> tds) {
  for (; tds; tds = tds->tl) {
    raw_decl_t r = tds->hd->r;
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r))
      Omb_JumpAnalysis_anal_fd(tables, f->fd);
    else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r))
      Omb_JumpAnalysis_jump_analysis_iter(tables, n->decls);
    else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r))
      Omb_JumpAnalysis_jump_analysis_iter(tables, u->decls);
  }
}

void Omb_JumpAnalysis_anal_fd(jump_tables_t tables, fndecl_t fd) {
  Omb_Region_scope scope;
  region_t r = scope;
  jump_fn_env_t env = Omb_rnew<Omb_JumpAnalysis_jump_fn_env>(r, tables, r, nullptr, nullptr, 0, nullptr);
  jump_ctxt_t c{
      env,    &Omb_JumpAnalysis_NotLoop_j_val, &Omb_JumpAnalysis_NotLoop_j_val, &Omb_JumpAnalysis_FnEnd_j_val, 0, 0,
      nullptr};
  Omb_JumpAnalysis_anal_stmt(c, fd->body);
  // The tables outlive the pass, one per function: each holds at most one
  // entry per jump, so a bucket per jump (most functions have a return or two)
  // spares them the growth and a function with few jumps the 33 buckets.
  int buckets = env->jumper_count | 1;
  fn_tables t{Omb_JumpAnalysis_make_ptr_table<stmt_t, int>(buckets),
              Omb_JumpAnalysis_make_ptr_table<stmt_t, stmt_t>(buckets),
              Omb_JumpAnalysis_make_ptr_table<stmt_t, int>(buckets)};
  resolve(env, t);
  Omb_Hashtable_insert(tables->pop_tables, fd, t.pop);
  Omb_Hashtable_insert(tables->succ_tables, fd, t.succ);
  Omb_Hashtable_insert(tables->pat_pop_tables, fd, t.patpop);
}

jump_ctxt_t Omb_JumpAnalysis_add_encloser(stmt_t s, jump_ctxt_t c) {
  c.enclosers = Omb_List_rcons(c.env->region, s, c.enclosers);
  return c;
}

void Omb_JumpAnalysis_anal_exp(jump_ctxt_t c, exp_t e) { Omb_Absyn_do_nested_statement(e, &c, nested_stmt, false); }

void Omb_JumpAnalysis_anal_exps(jump_ctxt_t c, list_t<exp_t> es) {
  for (; es; es = es->tl) Omb_JumpAnalysis_anal_exp(c, es->hd);
}

void Omb_JumpAnalysis_anal_stmt_exp(jump_ctxt_t c, stmt_t s) {
  Omb_JumpAnalysis_anal_stmt(Omb_JumpAnalysis_add_encloser(s, c), s);
}

void Omb_JumpAnalysis_anal_scs(jump_ctxt_t c, list_t<switch_clause_t> scs) {
  // A break leaves the switch or try statement; the end of a clause is no target.
  jump_ctxt_t cc = c;
  cc.break_j = c.next_j;
  cc.next_j = &Omb_JumpAnalysis_CaseEnd_j_val;
  for (; scs; scs = scs->tl) {
    switch_clause_t sc = scs->hd;
    if (sc->where_clause) Omb_JumpAnalysis_anal_exp(cc, sc->where_clause);
    jump_ctxt_t bc = cc;
    if (Omb_Tcpat_has_vars(sc->pat_vars)) {
      bc = Omb_JumpAnalysis_add_encloser(sc->body, cc);
      ++bc.pat_scopes;
    }
    record_target(bc, sc->body);
    Omb_JumpAnalysis_anal_stmt(bc, sc->body);
  }
}

void Omb_JumpAnalysis_anal_stmt(jump_ctxt_t c, stmt_t s) {
  raw_stmt_t r = s->r;
  switch (r->tag) {
    case Omb_Absyn_Skip_s::tag_value: break;
    case Omb_Absyn_Exp_s::tag_value: Omb_JumpAnalysis_anal_exp(c, static_cast<Omb_Absyn_Exp_s *>(r)->e); break;
    case Omb_Absyn_Seq_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Seq_s *>(r);
      jump_ctxt_t c1 = c;
      c1.next_j = stmt_j(c, q->s2);
      Omb_JumpAnalysis_anal_stmt(c1, q->s1);
      Omb_JumpAnalysis_anal_stmt(c, q->s2);
      break;
    }
    case Omb_Absyn_Return_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Return_s *>(r);
      if (q->e) Omb_JumpAnalysis_anal_exp(c, q->e);
      add_jumper(c, s, &Omb_JumpAnalysis_Return_j_val);
      break;
    }
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      Omb_JumpAnalysis_anal_exp(c, q->e);
      Omb_JumpAnalysis_anal_stmt(c, q->s1);
      Omb_JumpAnalysis_anal_stmt(c, q->s2);
      break;
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_While_s *>(r);
      Omb_JumpAnalysis_anal_exp(c, q->cond);
      jump_ctxt_t b = c;
      b.continue_j = b.next_j = stmt_j(c, q->cond_stmt);
      b.break_j = c.next_j;
      Omb_JumpAnalysis_anal_stmt(b, q->body);
      break;
    }
    case Omb_Absyn_Break_s::tag_value: add_jumper(c, s, c.break_j); break;
    case Omb_Absyn_Continue_s::tag_value: add_jumper(c, s, c.continue_j); break;
    case Omb_Absyn_Goto_s::tag_value:
      add_jumper(
          c, s,
          Omb_rnew<Omb_JumpAnalysis_Goto_j>(c.env->region, Omb_JumpAnalysis_Jump{Omb_JumpAnalysis_Goto_j::tag_value},
                                            static_cast<Omb_Absyn_Goto_s *>(r)->label));
      break;
    case Omb_Absyn_For_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_For_s *>(r);
      Omb_JumpAnalysis_anal_exp(c, q->init);
      Omb_JumpAnalysis_anal_exp(c, q->cond);
      jump_ctxt_t b = c;
      b.continue_j = b.next_j = stmt_j(c, q->incr_stmt);
      b.break_j = c.next_j;
      Omb_JumpAnalysis_anal_stmt(b, q->body);
      Omb_JumpAnalysis_anal_exp(b, q->incr);
      break;
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Switch_s *>(r);
      Omb_JumpAnalysis_anal_exp(c, q->e);
      Omb_JumpAnalysis_anal_scs(c, q->scs);
      break;
    }
    case Omb_Absyn_Fallthru_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Fallthru_s *>(r);
      Omb_JumpAnalysis_anal_exps(c, q->es);
      // Statement checking records the clause; a tree without it cannot be resolved.
      if (q->target == nullptr) Omb_Warn_impos(Omb_lit("jump analysis: fallthru without its target clause"));
      add_jumper(c, s,
                 Omb_rnew<Omb_JumpAnalysis_Fallthru_j>(
                     c.env->region, Omb_JumpAnalysis_Jump{Omb_JumpAnalysis_Fallthru_j::tag_value}, q->target));
      break;
    }
    case Omb_Absyn_Decl_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Decl_s *>(r);
      jump_ctxt_t b = Omb_JumpAnalysis_add_encloser(s, c);
      raw_decl_t d = q->d->r;
      if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d)) {
        if (v->vd->initializer) Omb_JumpAnalysis_anal_exp(b, v->vd->initializer);
      } else if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d)) {
        Omb_JumpAnalysis_anal_fd(c.env->tables, f->fd);
      } else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Let_d>(d)) {
        Omb_JumpAnalysis_anal_exp(b, l->e);
        ++b.pat_scopes;
      } else if (auto *g = Omb_Absyn_dyn<Omb_Absyn_Region_d>(d)) {
        if (g->open_exp) {
          Omb_JumpAnalysis_anal_exp(b, g->open_exp);
          ++b.pat_scopes;
        } else if (!Omb_Flags_no_regions) {
          ++b.handlers;
        }
      }
      Omb_JumpAnalysis_anal_stmt(b, q->s);
      break;
    }
    case Omb_Absyn_Label_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Label_s *>(r);
      jump_fn_env_t env = c.env;
      if (env->labels == nullptr)
        env->labels = Omb_JumpAnalysis_make_var_table(env->region);
      else if (Omb_Hashtable_lookup_opt(env->labels, q->label))
        Omb_Warn_err2(s->loc, "repated label");
      Omb_Hashtable_insert(env->labels, q->label, s);
      record_target(c, s);
      Omb_JumpAnalysis_anal_stmt(c, q->s);
      break;
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Do_s *>(r);
      jump_ctxt_t b = c;
      b.continue_j = b.next_j = stmt_j(c, q->cond_stmt);
      b.break_j = c.next_j;
      Omb_JumpAnalysis_anal_stmt(b, q->body);
      Omb_JumpAnalysis_anal_exp(c, q->cond);
      break;
    }
    case Omb_Absyn_TryCatch_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_TryCatch_s *>(r);
      jump_ctxt_t b = Omb_JumpAnalysis_add_encloser(q->body, c);
      ++b.handlers;
      Omb_JumpAnalysis_anal_stmt(b, q->body);
      Omb_JumpAnalysis_anal_scs(c, q->scs);
      break;
    }
    default: Omb_Warn_impos(Omb_lit("jump analysis: unexpected statement"));
  }
}
