// Translation to C of statements: jumps that pop handler and region frames, loops, declarations, regions and try/catch.
#include "flags.h"
#include "list.h"
#include "tcutil.h"
#include "toc_parts.h"

// The runtime call takes one less than the number of frames: popping 3 frames passes 2, and
// popping 1 passes 0. The count n must therefore be at least 1, which Omb_Toc_do_npop_before
// ensures for its own calls.
stmt_t Omb_Toc_make_npop_handler(int n) {
  return Omb_Absyn_exp_stmt(Omb_Toc_fncall_exp_dl(Omb_Toc__npop_handler_e, {Omb_Absyn_signed_int_exp(n - 1, 0)}), 0);
}

void Omb_Toc_do_npop_before(int n, stmt_t s) {
  if (n <= 0) return;
  // The statement moves into a new node because s becomes the sequence that contains it. Parents
  // keep pointing at s and so get the pop followed by the jump.
  s->r = Omb_Toc_seq_stmt_r(Omb_Toc_make_npop_handler(n), Omb_Absyn_new_stmt(s->r, s->loc));
}

namespace {

string_t h_string = Omb_lit("h");

exp_t call0(exp_t f) { return Omb_Toc_fncall_exp_dl(f, Omb_bounded<exp_t>()); }

// The returned value is computed while the frames are still in place, since its evaluation may
// throw or use a region. With nothing to pop, the translated return stands as it is.
void return_to_c(Omb_Toc_env_t env, stmt_t s, exp_t e) {
  if (e == nullptr) {
    Omb_Toc_do_npop_before(Omb_Toc_get_npop(s), s);
    return;
  }
  if (e->topt == nullptr) throw Omb_Null_Exception();
  type_t t = Omb_Toc_typ_to_c(e->topt);
  Omb_Toc_exp_to_c(env, e);
  int n = Omb_Toc_get_npop(s);
  if (n <= 0) return;
  if (Omb_Tcutil_is_void_type(e->topt)) {
    // A void value has no temporary to wait in: it is computed, then the
    // frames are popped and the function returns.
    s->r = Omb_Absyn_seq_stmt(Omb_Absyn_exp_stmt(e, 0),
                              Omb_Absyn_seq_stmt(Omb_Toc_make_npop_handler(n), Omb_Absyn_return_stmt(nullptr, 0), 0), 0)
               ->r;
    return;
  }
  // With 2 frames to pop and return f(), the result is a block that declares v = f(), calls the
  // pop helper with 1 and returns v.
  qvar_t v = Omb_Toc_temp_var();
  stmt_t body = Omb_Absyn_seq_stmt(Omb_Toc_make_npop_handler(n), Omb_Absyn_return_stmt(Omb_Absyn_var_exp(v, 0), 0), 0);
  s->r = Omb_Absyn_declare_stmt(v, t, e, body, 0)->r;
}

// The jump becomes assignments to the target clause's variables followed by the pops and a goto.
// The target comes from env, and a null one means the jump stands where no clause follows.
void fallthru_to_c(Omb_Toc_env_t env, stmt_t s, list_t<exp_t> es) {
  Omb_Toc_FallthruTarget *ft = env->fallthru_target;
  if (ft == nullptr) Omb_Toc_toc_impos("fallthru in unexpected place");
  stmt_t g = Omb_Absyn_goto_stmt(ft->label, 0);
  Omb_Toc_do_npop_before(Omb_Toc_get_npop(s), g);
  // Assignments in source order before the jump: built from the last pair.
  list_t<vardecl_t> binders = Omb_List_rev(ft->clause_vars);
  list_t<exp_t> rev_es = Omb_List_rev(es);
  // Each round puts an assignment in front of what is already built. For variables x, y and
  // arguments a, b, the first round gives y = b; goto, and the second x = a; y = b; goto. Fewer
  // arguments than variables throws.
  for (; binders; binders = binders->tl, rev_es = rev_es->tl) {
    if (rev_es == nullptr) throw Omb_Null_Exception();
    Omb_Toc_exp_to_c(env, rev_es->hd);
    exp_t x = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Pat_b>(binders->hd), 0);
    g = Omb_Absyn_seq_stmt(Omb_Absyn_assign_stmt(x, rev_es->hd, 0), g, 0);
  }
  s->r = g->r;
}

stmt_t decl_over(vardecl_t vd, stmt_t s, seg_t loc) {
  return Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), loc), s, loc);
}

// A simple let x = e is a variable declaration; when x occurs in e, e is
// first held in a temporary so that it still reads the outer x.
void simple_let(stmt_t s, vardecl_t x, exp_t e, stmt_t rest) {
  // In C the new x is already in scope in its own initializer, so let x = x + 1 would read itself.
  // It becomes t = x + 1 followed by x = t. Nothing is translated here: s is left as an ordinary
  // declaration for the caller to process.
  if (Omb_Absyn_var_may_appear_exp(x->name, e)) {
    vardecl_t t = Omb_Absyn_new_vardecl(0, Omb_Toc_temp_var(), x->type, e, nullptr);
    exp_t ref = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(t), 0);
    ref->topt = t->type;
    x->initializer = ref;
    s->r = decl_over(t, decl_over(x, rest, s->loc), s->loc)->r;
  } else {
    x->initializer = e;
    s->r = decl_over(x, rest, s->loc)->r;
  }
}

void region_to_c(Omb_Toc_env_t env, stmt_t s, Omb_Absyn_Region_d *rd, stmt_t body) {
  auto [r, re] = Omb_Toc_temp_var_and_exp();
  // The body is translated before it is wrapped, since the code built around it is already C and
  // must not be translated again.
  Omb_Toc_stmt_to_c(env, body);
  type_t h = Omb_Absyn_strct(Omb_Toc__RegionHandle_sp);
  type_t ph = Omb_Absyn_cstar_type(h, Omb_Toc_mt_tq);
  qvar_t x = rd->vd->name;
  // With regions turned off, the handle variable still has to exist for the body to name it, so it
  // is declared as a null pointer and no frame is pushed.
  if (Omb_Flags_no_regions) {
    s->r = Omb_Absyn_declare_stmt(x, ph, Omb_Absyn_signed_int_exp(0, 0), body, 0)->r;
  } else if (rd->open_exp != nullptr) {
    exp_t k = rd->open_exp;
    Omb_Toc_exp_to_c(env, k);
    // An opened region already has its handle inside the key, so the variable just points at
    // member h of what k points to; no region is created, pushed or popped.
    s->r =
        Omb_Absyn_declare_stmt(x, ph, Omb_Absyn_address_exp(Omb_Absyn_aggrarrow_exp(k, &h_string, 0), 0), body, 0)->r;
  } else {
    // The region struct lives in local r and x points to it. The push comes before the body and
    // the pop after it, which covers normal completion; jumps out of the body add their own pops.
    exp_t make = Omb_Toc_fncall_exp_dl(
        Omb_Toc__new_region_e, {Omb_Absyn_uint_exp(Omb_Flags_no_reaps ? 1 : 0, 0), Omb_Absyn_string_exp(*x->name, 0)});
    stmt_t frame = Omb_Absyn_seq_stmt(
        Omb_Absyn_exp_stmt(Omb_Toc_fncall_exp_dl(Omb_Toc__push_region_e, {Omb_Absyn_var_exp(x, 0)}), 0),
        Omb_Absyn_seq_stmt(body, Omb_Absyn_exp_stmt(call0(Omb_Toc__pop_region_e), 0), 0), 0);
    stmt_t inner = Omb_Absyn_declare_stmt(x, ph, Omb_Absyn_address_exp(re, 0), frame, 0);
    s->r = Omb_Absyn_declare_stmt(r, h, make, inner, 0)->r;
  }
}

// ---------------------------------------------------------------------------
// Variables written inside a try body

// The variable an assignment, increment or address-of changes: the root of a
// member path over a variable, or null.
vardecl_t changed_var(exp_t e) {
  // Going outward-in, s.a[2] with an array member a leads to s, because the write lands in s
  // itself. For a pointer p, p[2] gives null, as does *p: the write changes what p points at and
  // leaves p alone.
  for (;;) {
    if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrMember_e>(e->r)) {
      e = m->e;
    } else if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
      e = c->e;
    } else if (auto *sub = Omb_Absyn_dyn<Omb_Absyn_Subscript_e>(e->r)) {
      // An array variable's elements live in the variable itself.
      if (e->topt == nullptr || sub->e1->topt == nullptr) return nullptr;
      if (!Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(sub->e1->topt))) return nullptr;
      e = sub->e1;
    } else {
      break;
    }
  }
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return nullptr;
  return Omb_Absyn_binding2local_vardecl(v->b);
}

void mark_volatile(vardecl_t vd) {
  if (vd != nullptr) vd->tq.q_volatile = true;
}

bool note_changed(void *, exp_t e) {
  raw_exp_t r = e->r;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AssignOp_e>(r))
    mark_volatile(changed_var(a->e1));
  else if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Increment_e>(r))
    mark_volatile(changed_var(i->e));
  else if (auto *ad = Omb_Absyn_dyn<Omb_Absyn_Address_e>(r))
    mark_volatile(changed_var(ad->e));
  else if (auto *sw = Omb_Absyn_dyn<Omb_Absyn_Swap_e>(r)) {
    mark_volatile(changed_var(sw->e1));
    mark_volatile(changed_var(sw->e2));
  }
  return true;
}
bool note_stmt(void *, stmt_t) { return true; }

// A try body may change locals of its function and then throw; the handler
// is reached by longjmp, after which C gives such locals a definite value
// only when they are volatile. Every variable the body writes or takes the
// address of is therefore declared volatile (parameters through the
// function's parameter list, Omb_Toc_fndecl_to_c).
void volatile_changed_in(stmt_t body) { Omb_Absyn_visit_stmt(note_changed, note_stmt, nullptr, body); }

// Builds this order: push handler h, set w to 0, call setjmp and set w to 1 if it returns nonzero,
// then run the body if w is 0 or the catch switch if it is 1. The handler must be pushed before
// the body can throw, and w is written after setjmp has returned, so its value is definite on both
// paths.
void trycatch_to_c(Omb_Toc_env_t env, stmt_t s, Omb_Absyn_TryCatch_s *tc) {
  auto [h, he] = Omb_Toc_temp_var_and_exp();
  auto [x, xe] = Omb_Toc_temp_var_and_exp();
  auto [w, we] = Omb_Toc_temp_var_and_exp();
  type_t htype = Omb_Absyn_strct(Omb_Toc__handler_cons_sp);
  type_t xtype = Omb_Toc_typ_to_c(Omb_Absyn_exn_type());
  xe->topt = xtype;
  type_t wtype = Omb_Toc_typ_to_c(Omb_Absyn_sint_type);
  // Has to run before the body is translated, while assignments, increments and swaps still have
  // the source forms that note_changed looks for, and before the types of locals are written out.
  volatile_changed_in(tc->body);
  Omb_Toc_stmt_to_c(env, tc->body);
  // The pop covers a body that runs to its end. A jump out of the body pops the frame itself
  // through its own count.
  stmt_t t = Omb_Absyn_seq_stmt(tc->body, Omb_Absyn_exp_stmt(call0(Omb_Toc__pop_handler_e), 0), 0);
  stmt_t c = Omb_Absyn_new_stmt(Omb_Absyn_mk<Omb_Absyn_Switch_s>(xe, tc->scs, tc->dec_tree), 0);
  // The switch is translated separately, after xe got its type, because the handler code put
  // around it is already C.
  Omb_Toc_stmt_to_c(env, c);
  exp_t jumped = Omb_Toc_fncall_exp_dl(Omb_Toc_setjmp_e, {Omb_Toc_member_exp(he, Omb_Toc_handler_sp, 0)});
  stmt_t on_jump = Omb_Absyn_ifthenelse_stmt(jumped, Omb_Absyn_assign_stmt(we, Omb_Absyn_signed_int_exp(1, 0), 0),
                                             Omb_Absyn_skip_stmt(0), 0);
  // The thrown value is read once into x, cast to the C exception type, and the catch clauses then
  // match on x.
  stmt_t caught = Omb_Absyn_declare_stmt(x, xtype, Omb_Toc_cast_it(xtype, Omb_Toc_get_exn_thrown_expression()), c, 0);
  stmt_t choose = Omb_Absyn_ifthenelse_stmt(Omb_Absyn_prim1_exp(Omb_Absyn_Not, we, 0), t, caught, 0);
  stmt_t flag =
      Omb_Absyn_declare_stmt(w, wtype, Omb_Absyn_signed_int_exp(0, 0), Omb_Absyn_seq_stmt(on_jump, choose, 0), 0);
  stmt_t push = Omb_Absyn_exp_stmt(Omb_Toc_fncall_exp_dl(Omb_Toc__push_handler_e, {Omb_Absyn_address_exp(he, 0)}), 0);
  s->r = Omb_Absyn_declare_stmt(h, htype, nullptr, Omb_Absyn_seq_stmt(push, flag, 0), 0)->r;
}

// Returns the statement still to translate, or null when s is done.
stmt_t decl_to_c(Omb_Toc_env_t env, stmt_t s, Omb_Absyn_Decl_s *ds) {
  raw_decl_t d = ds->d->r;
  switch (d->tag) {
    case Omb_Absyn_Var_d::tag_value:
      Omb_Toc_local_decl_to_c(env, static_cast<Omb_Absyn_Var_d *>(d)->vd, ds->s);
      return nullptr;
    case Omb_Absyn_Fn_d::tag_value: Omb_Toc_fndecl_to_c(env, static_cast<Omb_Absyn_Fn_d *>(d)->fd, false); return ds->s;
    case Omb_Absyn_Let_d::tag_value: {
      auto *ld = static_cast<Omb_Absyn_Let_d *>(d);
      // A lone variable with a wildcard below it can't fail to match, so it is turned into a plain
      // declaration and s is returned for another round. Other patterns go through the decision
      // tree and come back finished.
      if (auto *vp = Omb_Absyn_dyn<Omb_Absyn_Var_p>(ld->p->r); vp && Omb_Absyn_is<Omb_Absyn_Wild_p>(vp->p->r)) {
        simple_let(s, vp->vd, ld->e, ds->s);
        return s;
      }
      if (ld->e->topt == nullptr) throw Omb_Null_Exception();
      s->r = Omb_Toc_letdecl_to_c(env, ld->p, ld->dec_tree, ld->e->topt, ld->e, ds->s)->r;
      return nullptr;
    }
    case Omb_Absyn_Letv_d::tag_value: {
      // The list is reversed because declarations are wrapped from the inside out. For a, b, c the
      // existing declaration becomes that of c, then b and a are put around it, giving a; b; c;
      // rest. Each wrap moves s->r into a new node, so s stays the outermost statement.
      list_t<vardecl_t> vds = Omb_List_rev(static_cast<Omb_Absyn_Letv_d *>(d)->vds);
      if (vds == nullptr) Omb_Toc_toc_impos("empty Letv_d");
      ds->d->r = Omb_Absyn_mk<Omb_Absyn_Var_d>(vds->hd);
      for (auto *l = vds->tl; l; l = l->tl)
        s->r = Omb_Absyn_mk<Omb_Absyn_Decl_s>(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(l->hd), 0),
                                              Omb_Absyn_new_stmt(s->r, 0));
      return s;
    }
    case Omb_Absyn_Region_d::tag_value:
      region_to_c(env, s, static_cast<Omb_Absyn_Region_d *>(d), ds->s);
      return nullptr;
    default: Omb_Warn_impos2("bad nested declaration within function");
  }
}

}  // namespace

// Rewrites s in place. The last part of a sequence, conditional, label or declaration is handled
// by looping with a new s instead of recursing, so long statement lists don't deepen the stack. A
// null s ends the loop.
void Omb_Toc_stmt_to_c(Omb_Toc_env_t env, stmt_t s) {
  while (s != nullptr) {
    raw_stmt_t r = s->r;
    switch (r->tag) {
      case Omb_Absyn_Skip_s::tag_value: return;
      case Omb_Absyn_Exp_s::tag_value: Omb_Toc_exp_to_c(env, static_cast<Omb_Absyn_Exp_s *>(r)->e); return;
      case Omb_Absyn_Seq_s::tag_value:
        Omb_Toc_stmt_to_c(env, static_cast<Omb_Absyn_Seq_s *>(r)->s1);
        s = static_cast<Omb_Absyn_Seq_s *>(r)->s2;
        continue;
      case Omb_Absyn_Return_s::tag_value: return_to_c(env, s, static_cast<Omb_Absyn_Return_s *>(r)->e); return;
      case Omb_Absyn_IfThenElse_s::tag_value: {
        auto *i = static_cast<Omb_Absyn_IfThenElse_s *>(r);
        Omb_Toc_exp_to_c(env, i->e);
        Omb_Toc_stmt_to_c(env, i->s1);
        s = i->s2;
        continue;
      }
      case Omb_Absyn_While_s::tag_value: {
        auto *w = static_cast<Omb_Absyn_While_s *>(r);
        Omb_Region_scope rgn;
        Omb_Toc_exp_to_c(env, w->cond);
        // The condition belongs to the surrounding env, while the body gets a loop env, so that
        // break and continue inside it refer to this loop. That env lives in rgn, which must last
        // until the body is done.
        Omb_Toc_stmt_to_c(Omb_Toc_loop_env(rgn, env), w->body);
        return;
      }
      case Omb_Absyn_Do_s::tag_value: {
        auto *d = static_cast<Omb_Absyn_Do_s *>(r);
        Omb_Region_scope rgn;
        Omb_Toc_exp_to_c(env, d->cond);
        Omb_Toc_stmt_to_c(Omb_Toc_loop_env(rgn, env), d->body);
        return;
      }
      case Omb_Absyn_For_s::tag_value: {
        auto *f = static_cast<Omb_Absyn_For_s *>(r);
        Omb_Region_scope rgn;
        Omb_Toc_exp_to_c(env, f->init);
        Omb_Toc_exp_to_c(env, f->cond);
        Omb_Toc_exp_to_c(env, f->incr);
        Omb_Toc_stmt_to_c(Omb_Toc_loop_env(rgn, env), f->body);
        return;
      }
      case Omb_Absyn_Break_s::tag_value:
        // When env carries a label, C's own break would leave the wrong construct, so a goto
        // replaces it. This must happen before the pops are added, as they wrap whatever s holds
        // at that moment.
        if (env->break_label != nullptr) s->r = Omb_Toc_goto_stmt_r(env->break_label->v);
        Omb_Toc_do_npop_before(Omb_Toc_get_npop(s), s);
        return;
      case Omb_Absyn_Continue_s::tag_value:
        if (env->continue_label != nullptr) s->r = Omb_Toc_goto_stmt_r(env->continue_label->v);
        Omb_Toc_do_npop_before(Omb_Toc_get_npop(s), s);
        return;
      case Omb_Absyn_Goto_s::tag_value: Omb_Toc_do_npop_before(Omb_Toc_get_npop(s), s); return;
      case Omb_Absyn_Label_s::tag_value: s = static_cast<Omb_Absyn_Label_s *>(r)->s; continue;
      case Omb_Absyn_Switch_s::tag_value: {
        auto *sw = static_cast<Omb_Absyn_Switch_s *>(r);
        Omb_Toc_xlate_switch(env, s, sw->e, sw->scs, sw->dec_tree);
        return;
      }
      case Omb_Absyn_Fallthru_s::tag_value: fallthru_to_c(env, s, static_cast<Omb_Absyn_Fallthru_s *>(r)->es); return;
      // A null result means the declaration and the code below it are finished. Otherwise the loop
      // goes on with the returned statement, which may be s itself in a simpler form.
      case Omb_Absyn_Decl_s::tag_value: s = decl_to_c(env, s, static_cast<Omb_Absyn_Decl_s *>(r)); continue;
      case Omb_Absyn_TryCatch_s::tag_value: {
        Omb_Region_scope rgn;
        trycatch_to_c(Omb_Toc_share_env(rgn, env), s, static_cast<Omb_Absyn_TryCatch_s *>(r));
        return;
      }
      default: Omb_Toc_toc_impos("stmt_to_c: unknown statement form");
    }
  }
}
