// Statement checking: the type of every statement of a function body in its environment, with the rewrites left in the tree.
#include "tcstmt.h"

#include "atts.h"
#include "kinds.h"
#include "printf.h"
#include "string.h"
#include "subtype.h"
#include "tc.h"
#include "tcexp.h"
#include "tcpat.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

// Numbers the temporaries of the whole run.
static int stmt_temp_counter = 0;

// After a reset the next temporary is _tmpS0 again, so names are distinct only between two resets.
void Omb_Tcstmt_reset_counters() { stmt_temp_counter = 0; }

qvar_t Omb_Tcstmt_stmt_temp_var() {
  // The number is printed in hexadecimal from the value before the increment: a counter of 10
  // gives _tmpSA and leaves 11 behind.
  string_t name = Omb_aprintf(Omb_lit("_tmpS%X"), Omb_Int_pa(stmt_temp_counter));
  ++stmt_temp_counter;
  return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(name));
}

// With the result unused, the postfix and prefix forms do the same work. Only e->r is replaced, so
// the expression node and everything that points to it stay valid.
void Omb_Tcstmt_simplify_unused_result_exp(exp_t e) {
  auto *inc = Omb_Absyn_dyn<Omb_Absyn_Increment_e>(e->r);
  if (inc == nullptr) return;
  if (inc->inc == Omb_Absyn_PostInc)
    e->r = Omb_Absyn_mk<Omb_Absyn_Increment_e>(Omb_Absyn_PreInc, inc->e);
  else if (inc->inc == Omb_Absyn_PostDec)
    e->r = Omb_Absyn_mk<Omb_Absyn_Increment_e>(Omb_Absyn_PreDec, inc->e);
}

// Makes sure the expression is a plain variable. If it is not, s is rewritten in place to bind it
// first: switch (f(x)) becomes a let of _tmpS0 to f(x) whose scope is switch (_tmpS0). A result of
// 1 means s is now a declaration, so the caller must check s again from the top and drop what it
// holds of the old kind.
int Omb_Tcstmt_make_var_exp(exp_t *e_ref, stmt_t s) {
  exp_t e = *e_ref;
  exp_t under = e;
  for (;;) {
    if (auto *ni = Omb_Absyn_dyn<Omb_Absyn_NoInstantiate_e>(under->r))
      under = ni->e;
    else if (auto *in = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(under->r))
      under = in->e;
    else
      break;
  }
  // Instantiation wrappers are looked through only for this test; the expression itself keeps
  // them.
  if (Omb_Absyn_is<Omb_Absyn_Var_e>(under->r)) return 0;
  vardecl_t vd =
      Omb_Absyn_new_vardecl(0, Omb_Tcstmt_stmt_temp_var(), Omb_Absyn_new_evar(nullptr, nullptr), nullptr, nullptr);
  pat_t p = Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Var_p>(vd, Omb_Tcpat_wild_pat(e->loc)), e->loc);
  // The old kind moves into the inner statement, so e_ref still points into it.
  stmt_t inner = Omb_Absyn_new_stmt(s->r, s->loc);
  // The inner statement must have taken the old s->r by now, or the let would enclose itself.
  s->r = Omb_Absyn_mk<Omb_Absyn_Decl_s>(Omb_Absyn_let_decl(p, e, s->loc), inner);
  *e_ref = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(vd), e->loc);
  return 1;
}

// A default is a wildcard, or a variable with a wildcard beneath it. A variable with a narrower
// pattern beneath does not count, as it can fail to match.
int Omb_Tcstmt_is_case_default(switch_clause_t clause) {
  raw_pat_t r = clause->pattern->r;
  if (Omb_Absyn_is<Omb_Absyn_Wild_p>(r)) return 1;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_p>(r)) return Omb_Absyn_is<Omb_Absyn_Wild_p>(v->p->r) ? 1 : 0;
  return 0;
}

static list_t<tvar_t> result_tvars(const Omb_Tcpat_TcPatResult &result) {
  list_t<tvar_t> tvs = nullptr;
  if (result.tvars_and_bounds != nullptr)
    for (auto *l = result.tvars_and_bounds->f0; l != nullptr; l = l->tl) tvs = Omb_List_cons(l->hd->f0, tvs);
  // Consing built the list backwards; reversing it in place restores the pattern's order.
  return Omb_List_imp_rev(tvs);
}

// Checks a guard and a body in the scope of a typed pattern. The environment is extended step by
// step in a local variable, so the caller's te does not gain the bindings. Clauses pass 1 for
// new_block and give their variables a block of their own; a let passes 0 and its variables join
// the current block.
void Omb_Tcstmt_pattern_synth(seg_t loc, Tenv *te, Omb_Tcpat_TcPatResult result, stmt_t body, exp_opt_t where,
                              int new_block) {
  te = Omb_Tcenv_add_type_vars(loc, te, result_tvars(result));
  list_t<effconstr_t> bounds = nullptr;
  if (result.tvars_and_bounds != nullptr) {
    // The flag beside a type variable tells which ones are also to be entered as regions; this
    // needs the variables to be in scope already.
    for (auto *l = result.tvars_and_bounds->f0; l != nullptr; l = l->tl)
      if (l->hd->f1) te = Omb_Tcenv_add_region(te, Omb_Absyn_var_type(l->hd->f0), false, false);
    bounds = result.tvars_and_bounds->f1;
  }
  te = Omb_Tcenv_new_effect_constraints(te, bounds);
  if (new_block) te = Omb_Tcenv_new_block(loc, te);
  // Read after the block is opened, so that the pattern's variables get the region of the new
  // block and not that of the one around it.
  type_t r = Omb_Tcenv_curr_rgn(te);
  for (auto *l = result.patvars; l != nullptr; l = l->tl)
    if (l->hd->f0 != nullptr) l->hd->f0->v->rgn = r;
  for (auto *l = result.aquals_bounds; l != nullptr; l = l->tl)
    if (Omb_Absyn_app_con<Omb_Absyn_AqualsCon>(Omb_Absyn_compress(l->hd->f0)) != nullptr)
      te = Omb_Tcenv_add_aquals_bound(te, l->hd->f0, l->hd->f1);
  // The guard may name pattern variables, so it is checked only once their regions and qualifier
  // bounds are in place.
  if (where != nullptr) {
    Omb_Tcexp_tcTest(te, where, Omb_lit("switch clause guard"));
    if (!Omb_Absyn_no_side_effects_exp(where))
      Omb_Warn_err2(where->loc, "cannot show &&-clause in pattern has no effects");
  }
  Omb_Tcstmt_tcStmt(te, body, 0);
}

// The clause walk shared by switch and try: the patterns of clause k+1 are checked before the
// body of clause k, so that clause k can fall through into them. Returns the environment
// after the last clause.
static Tenv *tc_clauses(Tenv *te, list_t<switch_clause_t> scs, type_t t, exp_opt_t scrutinee) {
  Tenv *cur = te;
  if (scs == nullptr) return cur;
  // The first pattern is checked ahead of the loop and each round looks one clause ahead, so a
  // pattern is typed exactly once. For clauses A, B and C the order is pattern A, pattern B, body
  // A, pattern C, body B, body C.
  Omb_Tcpat_TcPatResult this_result = Omb_Tcpat_tcPat(te, scs->hd->pattern, &t, scrutinee);
  for (list_t<switch_clause_t> c = scs; c != nullptr; c = c->tl) {
    Omb_Tcpat_TcPatResult next_result{};
    if (c->tl != nullptr) {
      next_result = Omb_Tcpat_tcPat(cur, c->tl->hd->pattern, &t, scrutinee);
      // A next pattern that brings effect constraints is not offered as a fallthru target, so the
      // target left from the previous round has to be cleared.
      if (next_result.tvars_and_bounds != nullptr && next_result.tvars_and_bounds->f1 != nullptr) {
        cur = Omb_Tcenv_clear_fallthru(cur);
      } else {
        // The variables are listed in pattern order because fallthru arguments are matched to them
        // by position.
        list_t<vardecl_t> vds = nullptr;
        for (auto *l = next_result.patvars; l != nullptr; l = l->tl)
          if (l->hd->f0 != nullptr) vds = Omb_List_cons(l->hd->f0->v, vds);
        cur = Omb_Tcenv_set_fallthru(cur, result_tvars(next_result), Omb_List_imp_rev(vds), c->tl->hd);
      }
    } else {
      // Without this the last body would still see the target set in the previous round, which is
      // this very clause.
      cur = Omb_Tcenv_clear_fallthru(cur);
    }
    switch_clause_t clause = c->hd;
    pat_t p = clause->pattern;
    if (p->topt == nullptr) Omb_Warn_impos(Omb_lit("tcStmt: a clause pattern was left without a type"));
    // A clause of the wrong type skips the region check, but its body is still checked, so its
    // other errors come out in the same run.
    if (Omb_Subtype_coercible_exact(clause->loc, t, p->topt) == Omb_Absyn_Coerce_unknown) {
      Omb_Warn_err2(clause->loc, "switch on type ", t, " but case expects type ", p->topt);
      Omb_Unify_explain_failure();
    } else {
      Omb_Tcpat_check_pat_regions(cur, p, &this_result);
    }
    // The clause shares this list with the result, so the regions that the synthesis below sets on
    // the variables are seen through the clause as well.
    clause->pat_vars = Omb_new<Omb_Core_Opt<list_t<Omb_Absyn_patvar_t>>>(this_result.patvars);
    Omb_Tcstmt_pattern_synth(clause->loc, cur, this_result, clause->body, clause->where_clause, 1);
    this_result = next_result;
  }
  return cur;
}

// The body keeps its node and location; it becomes the old body followed by a skip.
static void wrap_with_skip(stmt_t body) {
  // The old kind is copied out before body->r is overwritten. Since both halves of a sequence are
  // checked with a new block, a declaration that opens the old body gets its own block even where
  // the caller passes 0.
  stmt_t inner = Omb_Absyn_new_stmt(body->r, body->loc);
  body->r = Omb_Absyn_mk<Omb_Absyn_Seq_s>(inner, Omb_Absyn_skip_stmt(body->loc));
}

// The clause that catches what no other clause catches and throws it on.
static switch_clause_t rethrow_clause() {
  qvar_t name = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(Omb_strdup(Omb_lit("exn"))));
  vardecl_t vd = Omb_Absyn_new_vardecl(0, name, Omb_Absyn_void_type, nullptr, nullptr);
  // A variable over a wildcard is a default clause by the test above, so it accepts whatever the
  // earlier clauses let through. The body refers to this declaration directly, so no name lookup
  // is involved.
  pat_t p = Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Var_p>(vd, Omb_Tcpat_wild_pat(0)), 0);
  stmt_t body =
      Omb_Absyn_exp_stmt(Omb_Absyn_rethrow_exp(Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(vd), 0), 0), 0);
  return Omb_new<Omb_Absyn_SwitchClause>(p, static_cast<Omb_Absyn_patvars_t>(nullptr), static_cast<exp_opt_t>(nullptr),
                                         body, static_cast<seg_t>(0));
}

static void tc_return(Tenv *te, stmt_t s, exp_opt_t e) {
  type_t t = Omb_Tcenv_return_typ(te);
  if (e == nullptr) {
    if (Omb_Tcutil_is_void_type(t)) return;
    // A missing value is only a warning for integer and floating types; for other non-void types,
    // such as pointers, it is an error.
    if (Omb_Tcutil_is_any_float_type(t) || Omb_Tcutil_is_any_int_type(t))
      Omb_Warn_warn2(s->loc, "should return a value of type ", t);
    else
      Omb_Warn_err2(s->loc, "must return a value of type ", t);
    return;
  }
  Omb_Tcexp_tcExp(te, &t, e);
  list_t<Omb_Absyn_qualbnd_t> bnds = Omb_Tcenv_curr_aquals_bounds(te);
  // Every value converts to void, so a void function is asked for the type
  // itself: only the value of a void expression may be returned there.
  bool fits = Omb_Tcutil_is_void_type(t) ? Omb_Unify_unify(Omb_check_null(e->topt), t) != 0
                                         : Omb_Tcutil_coerce_arg(bnds, e, t, nullptr) != 0;
  if (!fits) {
    Omb_Warn_err2(s->loc, "returns value of type ", Omb_Warn_typeopt_wa(e->topt), " but requires ", t);
    Omb_Unify_explain_failure();
  }
  // Runs even after a mismatch was reported, so the use of an alias-free value is still examined.
  Omb_Tcexp_check_consume(e->loc, bnds, t, e);
}

static void tc_fallthru(Tenv *te, stmt_t s, Omb_Absyn_Fallthru_s *ft) {
  opt_t<switch_clause_t> cell = nullptr;
  FallthruTarget *target = Omb_Tcenv_process_fallthru(te, s, &cell);
  // The clause is recorded for later passes apart from the target, before the test that may end
  // the check.
  if (cell != nullptr) ft->target = cell->v;
  if (target == nullptr) {
    Omb_Warn_err2(s->loc, "fallthru in a last case");
    return;
  }
  // The target pattern's type variables are not in scope at this statement, so fresh instantiation
  // variables stand in for them in the parameter types. If the target binds x at its own type
  // variable, an int argument can then settle that variable as int.
  list_t<tvar_t> in_scope = Omb_Tcenv_lookup_type_vars(te);
  Omb_Tcutil_inst_t inst = nullptr;
  for (auto *l = target->pat_tvars; l != nullptr; l = l->tl)
    inst = Omb_List_cons(Omb_Tcutil_make_inst_var(in_scope, l->hd), inst);
  inst = Omb_List_imp_rev(inst);
  list_t<type_t> ts = nullptr;
  for (auto *l = target->pat_var_types; l != nullptr; l = l->tl)
    ts = Omb_List_cons(Omb_Tcutil_substitute(inst, l->hd), ts);
  ts = Omb_List_imp_rev(ts);
  list_t<exp_t> args = ft->es;
  list_t<Omb_Absyn_qualbnd_t> bnds = Omb_Tcenv_curr_aquals_bounds(te);
  // The walk stops at the shorter list, and what is left over tells the direction of the error:
  // two arguments for one variable leave args non-null, one argument for two variables leaves ts
  // non-null.
  for (; args != nullptr && ts != nullptr; args = args->tl, ts = ts->tl) {
    exp_t a = args->hd;
    Omb_Tcexp_tcExp(te, nullptr, a);
    if (!Omb_Tcutil_coerce_arg(bnds, a, ts->hd, nullptr)) {
      Omb_Warn_err2(s->loc, "fallthru argument has type ", Omb_Warn_typeopt_wa(a->topt), " ",
                    "but pattern variable has type ", ts->hd);
      Omb_Unify_explain_failure();
    }
    Omb_Tcexp_check_consume(a->loc, bnds, ts->hd, a);
  }
  if (args != nullptr) Omb_Warn_err2(s->loc, "too many arguments in explicit fallthru");
  if (ts != nullptr) Omb_Warn_err2(s->loc, "too few arguments in explicit fallthru");
}

// The element count an initializer gives an array declared without one, or null.
static exp_opt_t count_from_initializer(exp_t init) {
  raw_exp_t r = init->r;
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(r)) {
    // The terminating zero is counted, so "abc" gives 3 + 1 = 4 elements.
    if (c->c.tag == Omb_Absyn_String_c_tag)
      return Omb_Absyn_uint_exp(static_cast<unsigned>(Omb_strlen(c->c.str) + 1), 0);
    if (c->c.tag == Omb_Absyn_Wstring_c_tag)
      return Omb_Absyn_uint_exp(static_cast<unsigned>(Omb_Tcexp_wchar_numelts(c->c.str)), 0);
    return nullptr;
  }
  // One element is counted per entry of the list, so {1, 2, 3} gives 3.
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Array_e>(r))
    return Omb_Absyn_uint_exp(static_cast<unsigned>(Omb_List_length(a->dles)), 0);
  if (auto *u = Omb_Absyn_dyn<Omb_Absyn_UnresolvedMem_e>(r))
    return Omb_Absyn_uint_exp(static_cast<unsigned>(Omb_List_length(u->dles)), 0);
  // A comprehension states its own size; that same expression node becomes the array's count.
  if (auto *cp = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(r)) return cp->bound;
  if (auto *cn = Omb_Absyn_dyn<Omb_Absyn_ComprehensionNoinit_e>(r)) return cn->bound;
  return nullptr;
}

// Checks one local variable and then the statements in its scope. The flag local steers the rest:
// when it is false, the type is checked with no type variables in scope and an initializer has to
// be constant.
static void tc_local_var(Tenv *te, decl_t d, stmt_t s, vardecl_t vd, stmt_t s1) {
  type_t t = vd->type;
  exp_opt_t init = vd->initializer;
  type_t r = Omb_Tcenv_curr_rgn(te);
  scope_t sc = vd->sc;
  bool local = true;
  switch (sc) {
    case Omb_Absyn_Static:
    case Omb_Absyn_Extern:
    case Omb_Absyn_ExternC:
      // These variables outlive the block, so they are marked as escaping and, below, placed in
      // the heap region instead of the block's.
      vd->escapes = true;
      local = false;
      break;
    case Omb_Absyn_Abstract: Omb_Warn_err2(d->loc, "bad abstract scope for local variable"); break;
    default: break;
  }
  vd->rgn = local ? r : Omb_Absyn_heap_rgn_type;
  if (local && Omb_Absyn_is<Omb_Absyn_FnType>(Omb_Absyn_compress(t))) {
    // A local function prototype names a function defined elsewhere.
    vd->escapes = true;
    local = false;
    // Only the local copy of the storage class changes; vd->sc keeps what was declared. The
    // prototype then takes the extern branch further down and is reported there.
    sc = Omb_Absyn_Extern;
  }
  // The size must be settled before the type is checked. A new array type is built, so anything
  // else that holds the unsized one, such as a typedef, is left as it was. With no initializer, or
  // one that gives no count, the type stays unsized.
  if (auto *at = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t));
      at != nullptr && at->num_elts == nullptr && init != nullptr) {
    if (exp_opt_t n = count_from_initializer(init); n != nullptr) {
      t = Omb_Absyn_mk<Omb_Absyn_ArrayType>(at->elt_type, at->tq, n, at->zero_term, at->zt_loc);
      vd->type = t;
    }
  }
  Omb_Tctyp_check_type(s->loc, te, local ? Omb_Tcenv_lookup_type_vars(te) : nullptr, Omb_Kinds_mk, local, true, t);
  vd->tq.real_const = Omb_Tcutil_extract_const_from_typedef(s->loc, vd->tq.print_const, t);
  Omb_Tc_check_alignments(te, d->loc, vd->attributes);
  if (sc == Omb_Absyn_Extern || sc == Omb_Absyn_ExternC)
    Omb_Warn_err2(d->loc, "extern declarations are not yet supported within functions");
  else
    Omb_Tc_check_not_void_object(d->loc, vd, t);
  if (init != nullptr) {
    // The declared type is passed as the expected one, so that an initializer list can be resolved
    // against it.
    Omb_Tcexp_tcExpInitializer(te, &t, init);
    if (!local && !Omb_Tcutil_is_const_exp(init))
      Omb_Warn_err2(d->loc, "initializer for static variable needs to be a constant expression");
    if (!Omb_Tcutil_coerce_assign(Omb_Tcenv_curr_aquals_bounds(te), init, t)) {
      Omb_Warn_err2(d->loc, vd, " was declared with type ", t, " but initialized with type ",
                    Omb_Warn_typeopt_wa(init->topt));
      // The unification is repeated for its failure alone, so that the explanation that follows
      // speaks of these two types and not of some earlier attempt.
      Omb_Unify_unify(t, init->topt);
      Omb_Unify_explain_failure();
    }
  }
  Omb_Tcstmt_tcStmt(te, s1, 0);
}

// The variables of the enclosing function that a nested function names: they
// live in a region of the enclosing function, which the nested function's own
// variables never do.
struct Captured {
  list_t<tvar_t> outer;  // the region variables in scope where it is declared
};

static bool in_outer_region(const Captured *c, vardecl_t vd) {
  // An unknown region counts as an outer one, which errs on the side of marking the variable as
  // escaping.
  if (vd->rgn == nullptr) return true;
  auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(Omb_Absyn_compress(vd->rgn));
  // A region that is not a type variable, such as the heap of a static, is not the enclosing
  // function's; statics were marked as escaping when they were declared.
  if (v == nullptr) return false;
  for (list_t<tvar_t> tvs = c->outer; tvs; tvs = tvs->tl)
    if (Omb_Absyn_tvar_cmp(tvs->hd, v->tv) == 0) return true;
  return false;
}

// A variable that a nested function reads or writes escapes: the function may
// run at any call the enclosing function makes after it, so nothing that flow
// analysis or verification learns about the variable survives such a call.
static bool escape_captured(void *env, exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return true;
  vardecl_t vd = Omb_Absyn_binding2local_vardecl(v->b);
  if (vd != nullptr && in_outer_region(static_cast<Captured *>(env), vd)) vd->escapes = true;
  return true;
}
static bool walk_all(void *, stmt_t) { return true; }

// Checks a nested function, then the statements that can call it. Its body runs under a function
// environment of its own, put into te for that time, so every change to te->fenv and te->flags
// must be undone before the enclosing scope goes on.
static void tc_nested_fn(Tenv *te, decl_t d, fndecl_t fd, stmt_t s1) {
  if (fd->sc != Omb_Absyn_Public) Omb_Warn_err2(d->loc, "bad storage class for inner function");
  Omb_Atts_check_fndecl_atts(d->loc, fd->i.attributes, true);
  Omb_Tctyp_check_fndecl_valid_type(d->loc, te, fd);
  type_t ft = Omb_Tcutil_fndecl2type(fd);
  fd->i.attributes = Omb_Atts_transfer_fn_type_atts(ft, fd->i.attributes);
  type_t r = Omb_Tcenv_curr_rgn(te);
  type_t fpt = Omb_Absyn_at_type(ft, r, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type,
                                 Omb_Absyn_false_type);
  // The function is also given a variable of pointer type in the current region, which ties its
  // use as a value to the block that declares it.
  fd->fn_vardecl = Omb_new<Omb_Absyn_Vardecl>(fd->sc, fd->name, static_cast<seg_t>(0), Omb_Absyn_const_tqual(0), fpt,
                                              static_cast<exp_opt_t>(nullptr), r, static_cast<attributes_t>(nullptr),
                                              false, fd->body != nullptr, static_cast<exp_opt_t>(nullptr));
  if (te->fenv == nullptr) Omb_Warn_impos(Omb_lit("tcStmt: a nested function outside a function body"));
  // The nested body is checked in this very record, with its own function environment.
  Fenv *old = te->fenv;
  ContextFlags old_flags = te->flags;
  te->fenv = Omb_Tcenv_nested_fenv(d->loc, old, fd);
  te->flags = {};
  Omb_Tcstmt_tcStmt(te, fd->body, 0);
  // The delayed checks belong to the nested function and must run before its environment is
  // swapped out, or they would be looked up in the enclosing one.
  Omb_Tcenv_check_delayed_effects(te);
  Omb_Tcenv_check_delayed_constraints(te);
  te->fenv = old;
  te->flags = old_flags;
  // The search for captured variables has to follow the check of the body. That check gives the
  // nested function's own locals their regions; before it their region would be null and they
  // would all count as captured.
  Captured captured{old->type_vars};
  Omb_Absyn_visit_stmt(escape_captured, walk_all, &captured, fd->body);
  Omb_Tcstmt_tcStmt(te, s1, 0);
}

static void tc_let(Tenv *te, stmt_t s, decl_t d, Omb_Absyn_Let_d *ld, stmt_t s1, int new_block) {
  raw_pat_t pr = ld->p->r;
  bool plain = Omb_Absyn_is<Omb_Absyn_Var_p>(pr) || Omb_Absyn_is<Omb_Absyn_AliasVar_p>(pr) ||
               Omb_Absyn_is<Omb_Absyn_UnknownId_p>(pr);
  // A pattern that takes a value apart needs a variable to start its access paths from. For a pair
  // pattern on f(), the first pass binds _tmpS0 and checks s again; the inner let then finds a
  // variable, gets 0 here and goes on, so the recursion ends.
  if (!plain && Omb_Tcstmt_make_var_exp(&ld->e, s)) {
    Omb_Tcstmt_tcStmt(te, s, new_block);
    return;
  }
  pat_t p = ld->p;
  exp_t e = ld->e;
  Omb_Tcexp_tcExpInitializer(te, nullptr, e);
  type_t t = e->topt;
  if (t == nullptr) Omb_Warn_impos(Omb_lit("tcStmt: a let initializer was left without a type"));
  Omb_Tcpat_TcPatResult result = Omb_Tcpat_tcPat(te, p, &t, e);
  ld->pat_vars = Omb_new<Omb_Core_Opt<list_t<Omb_Absyn_patvar_t>>>(result.patvars);
  // Plain unification is tried first, and the initializer is coerced only when that fails.
  if (!Omb_Unify_unify(p->topt, e->topt) && !Omb_Tcutil_coerce_assign(Omb_Tcenv_curr_aquals_bounds(te), e, p->topt)) {
    Omb_Warn_err2(d->loc, "pattern type ", Omb_Warn_typeopt_wa(p->topt), " does not match definition type ",
                  Omb_Warn_typeopt_wa(e->topt));
    Omb_Unify_unify(p->topt, e->topt);
    Omb_Unify_explain_failure();
  } else {
    Omb_Tcpat_check_pat_regions(te, p, &result);
  }
  // A let has no second clause to try, so its single pattern has to match every value of the type.
  Omb_Tcpat_check_let_pat_exhaustive(p->loc, te, p, &ld->dec_tree);
  Omb_Tcstmt_pattern_synth(s->loc, te, result, s1, nullptr, 0);
}

static void tc_region(Tenv *te, stmt_t s, Omb_Absyn_Region_d *rd, stmt_t s1) {
  wrap_with_skip(s1);
  vardecl_t vd = rd->vd;
  // The handle lives in the block around the region statement, not in the region it stands for.
  vd->rgn = Omb_Tcenv_curr_rgn(te);
  type_t r;
  Tenv *te2;
  // Without a key the statement makes a new region, named by its own type variable, which must
  // enter scope before the region is added. With a key it opens an existing one.
  if (rd->open_exp == nullptr) {
    r = Omb_Absyn_var_type(rd->tv);
    te2 = Omb_Tcenv_add_region(Omb_Tcenv_add_type_vars(s->loc, te, Omb_List_list(rd->tv)), r, false, true);
  } else {
    exp_t k = rd->open_exp;
    // The key is expected to be a pointer to Core::DynamicRegion over r2. Its own region r1, the
    // opened region r2 and the qualifier q start out unsolved and are filled in by matching the
    // key expression's type.
    type_t r1 = Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr);
    type_t r2 = Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr);
    type_t q = Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr);
    var_t core = Omb_new<string_t>(Omb_strdup(Omb_lit("Core")));
    qvar_t dyn = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(Omb_List_list(core), false),
                                         Omb_new<string_t>(Omb_strdup(Omb_lit("DynamicRegion"))));
    type_t key_struct = Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_StructA, dyn, nullptr), Omb_List_list(r2));
    type_t key =
        Omb_Absyn_at_type(key_struct, r1, q, Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type, Omb_Absyn_false_type);
    Omb_Tctyp_check_type(s->loc, te, Omb_Tcenv_lookup_type_vars(te), Omb_Kinds_mk, true, false, key);
    type_t kt = Omb_Tcexp_tcExp(te, &key, k);
    if (!Omb_Unify_unify(key, kt) && !Omb_Tcutil_coerce_assign(Omb_Tcenv_curr_aquals_bounds(te), k, key))
      Omb_Warn_err2(s->loc, "expected ", key, " but found ", kt);
    // The qualifier can be judged only now, since matching the key is what solves it. An aliasable
    // key is refused because another copy of it could reach the region while it is open.
    if (Omb_Tcutil_is_aliasable_qual(q))
      Omb_Warn_err2(s->loc, "open is allowed only on unique or reference-counted keys");
    vd->type = Omb_Absyn_rgn_handle_type(r2);
    r = r2;
    // No type variable is added here: r2 is whatever region the key named, not a fresh one.
    te2 = Omb_Tcenv_add_region(te, r2, true, false);
  }
  // The type variables come from te2, because the handle's type may name the region just added.
  Omb_Tctyp_check_type(s->loc, te, Omb_Tcenv_lookup_type_vars(te2), Omb_Kinds_bk, true, false, vd->type);
  if (!Omb_Unify_unify(vd->type, Omb_Absyn_rgn_handle_type(r)))
    Omb_Warn_impos(Omb_lit("region stmt: type of region handle is wrong!"));
  Omb_Tcstmt_tcStmt(te2, s1, 0);
}

static const char *nested_decl_word(raw_decl_t r) {
  switch (r->tag) {
    case Omb_Absyn_Aggr_d::tag_value: return "type";
    case Omb_Absyn_Datatype_d::tag_value: return "datatype";
    case Omb_Absyn_Enum_d::tag_value: return "enum";
    case Omb_Absyn_Typedef_d::tag_value: return "typedef";
    case Omb_Absyn_Namespace_d::tag_value: return "namespace";
    case Omb_Absyn_Using_d::tag_value: return "using";
    case Omb_Absyn_ExternC_d::tag_value: return "extern \"C\"";
    case Omb_Absyn_ExternCinclude_d::tag_value: return "extern \"C include\"";
    case Omb_Absyn_Porton_d::tag_value: return "__ombrane_port_on__";
    case Omb_Absyn_Portoff_d::tag_value: return "__ombrane_port_off__";
    case Omb_Absyn_Sarquelon_d::tag_value: return "__sarquel_on__";
    case Omb_Absyn_Sarqueloff_d::tag_value: return "__sarquel_off__";
    default: Omb_Warn_impos(Omb_lit("tcStmt: a declaration of an unknown kind"));
  }
}

static void tc_decl_stmt(Tenv *te, stmt_t s, Omb_Absyn_Decl_s *ds, int new_block) {
  // The block is opened before the declaration is looked at, so that the current region read by
  // each case is already the new one. The cases then check their scope with 0, which keeps it in
  // this same block.
  if (new_block) te = Omb_Tcenv_new_block(s->loc, te);
  decl_t d = ds->d;
  stmt_t s1 = ds->s;
  switch (d->r->tag) {
    case Omb_Absyn_Var_d::tag_value: tc_local_var(te, d, s, static_cast<Omb_Absyn_Var_d *>(d->r)->vd, s1); return;
    case Omb_Absyn_Fn_d::tag_value: tc_nested_fn(te, d, static_cast<Omb_Absyn_Fn_d *>(d->r)->fd, s1); return;
    case Omb_Absyn_Let_d::tag_value: tc_let(te, s, d, static_cast<Omb_Absyn_Let_d *>(d->r), s1, new_block); return;
    case Omb_Absyn_Letv_d::tag_value: {
      type_t r = Omb_Tcenv_curr_rgn(te);
      // Variables declared without patterns or initializers need only a region and a valid type
      // before their scope is checked.
      for (auto *l = static_cast<Omb_Absyn_Letv_d *>(d->r)->vds; l != nullptr; l = l->tl) {
        l->hd->rgn = r;
        Omb_Tctyp_check_type(s->loc, te, Omb_Tcenv_lookup_type_vars(te), Omb_Kinds_mk, true, true, l->hd->type);
      }
      Omb_Tcstmt_tcStmt(te, s1, 0);
      return;
    }
    case Omb_Absyn_Region_d::tag_value: tc_region(te, s, static_cast<Omb_Absyn_Region_d *>(d->r), s1); return;
    case Omb_Absyn_Datatype_d::tag_value:
      // Binding lets a datatype be declared inside a function (it binds it
      // like a top-level one), so this is the user's program, not a broken
      // invariant: it is reported, and the statements in its scope, which
      // may use its unchecked constructors, are left unchecked.
      Omb_Warn_err2(d->loc, "nested type definitions are not yet supported");
      return;
    default: Omb_Warn_impos2("tcStmt: nested ", nested_decl_word(d->r), " declarations not allowed");
  }
}

// Dispatches on the kind of statement and recurses into its parts. The new_block flag takes effect
// only at a declaration, so a branch or loop body that declares nothing opens no block; other
// kinds ignore it or hand it on when they are checked again.
void Omb_Tcstmt_tcStmt(Tenv *te, stmt_t s, int new_block) {
  raw_stmt_t r = s->r;
  switch (r->tag) {
    case Omb_Absyn_Skip_s::tag_value:
    case Omb_Absyn_Break_s::tag_value:
    case Omb_Absyn_Continue_s::tag_value:
    case Omb_Absyn_Goto_s::tag_value: return;
    case Omb_Absyn_Exp_s::tag_value: {
      exp_t e = static_cast<Omb_Absyn_Exp_s *>(r)->e;
      Omb_Tcexp_tcExp(te, nullptr, e);
      // Inside a statement expression this value may be the result of the whole, and then x++ must
      // not turn into ++x.
      if (!Omb_Tcenv_in_stmt_exp(te)) Omb_Tcstmt_simplify_unused_result_exp(e);
      return;
    }
    case Omb_Absyn_Seq_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Seq_s *>(r);
      Omb_Tcstmt_tcStmt(te, x->s1, 1);
      Omb_Tcstmt_tcStmt(te, x->s2, 1);
      return;
    }
    case Omb_Absyn_Return_s::tag_value: tc_return(te, s, static_cast<Omb_Absyn_Return_s *>(r)->e); return;
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      Omb_Tcexp_tcTest(te, x->e, Omb_lit("if statement"));
      Omb_Tcstmt_tcStmt(te, x->s1, 1);
      Omb_Tcstmt_tcStmt(te, x->s2, 1);
      return;
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_While_s *>(r);
      Omb_Tcexp_tcTest(te, x->cond, Omb_lit("while loop"));
      Omb_Tcstmt_tcStmt(te, x->body, 1);
      return;
    }
    case Omb_Absyn_For_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_For_s *>(r);
      Omb_Tcexp_tcExp(te, nullptr, x->init);
      Omb_Tcexp_tcTest(te, x->cond, Omb_lit("for loop"));
      Omb_Tcstmt_tcStmt(te, x->body, 1);
      Omb_Tcexp_tcExp(te, nullptr, x->incr);
      // The value of a for increment is dropped on every turn, so it is simplified without asking
      // about statement expressions.
      Omb_Tcstmt_simplify_unused_result_exp(x->incr);
      return;
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Do_s *>(r);
      Omb_Tcstmt_tcStmt(te, x->body, 1);
      Omb_Tcexp_tcTest(te, x->cond, Omb_lit("do loop"));
      return;
    }
    case Omb_Absyn_Label_s::tag_value: {
      // The label also names the region of its block: label L gives the type variable `L, with a
      // fresh id so that equal labels do not clash.
      auto *x = static_cast<Omb_Absyn_Label_s *>(r);
      string_t name = Omb_aprintf(Omb_lit("`%s"), Omb_String_pa(*x->label));
      tvar_t tv = Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(name), Omb_Tcutil_new_tvar_id(),
                                          Omb_Kinds_kind_to_bound(Omb_Kinds_ek), static_cast<type_opt_t>(nullptr));
      Omb_Tcstmt_tcStmt(Omb_Tcenv_new_named_block(s->loc, te, tv), x->s, 0);
      return;
    }
    case Omb_Absyn_Fallthru_s::tag_value: tc_fallthru(te, s, static_cast<Omb_Absyn_Fallthru_s *>(r)); return;
    case Omb_Absyn_Switch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Switch_s *>(r);
      // The clauses' access paths start from the scrutinee, so it must be a variable. When it was
      // not, s is now a let around the switch and is checked again in that form.
      if (Omb_Tcstmt_make_var_exp(&x->e, s)) {
        Omb_Tcstmt_tcStmt(te, s, new_block);
        return;
      }
      type_t t = Omb_Tcexp_tcExp(te, nullptr, x->e);
      // The scrutinee's use is recorded once, before the clauses are entered.
      Omb_Tcexp_check_consume(x->e->loc, Omb_Tcenv_curr_aquals_bounds(te), t, x->e);
      Tenv *last = tc_clauses(te, x->scs, t, x->e);
      Omb_Tcpat_check_switch_exhaustive(s->loc, last, x->scs, &x->dec_tree);
      return;
    }
    case Omb_Absyn_TryCatch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_TryCatch_s *>(r);
      wrap_with_skip(x->body);
      Omb_Tcstmt_tcStmt(te, x->body, 1);
      bool has_default = false;
      // The rethrowing clause is appended only when no default exists, and at the end, so that it
      // cannot take an exception from a clause the user wrote.
      for (auto *l = x->scs; l != nullptr; l = l->tl)
        if (Omb_Tcstmt_is_case_default(l->hd)) has_default = true;
      if (!has_default) x->scs = Omb_List_append(x->scs, Omb_List_list(rethrow_clause()));
      // An exception has no scrutinee expression to build access paths from, so null is passed,
      // and the patterns are checked against the exception type alone.
      Tenv *last = tc_clauses(te, x->scs, Omb_Absyn_exn_type(), nullptr);
      // A default clause is present by now, so the question left is whether clauses overlap, where
      // a switch has to be tested for exhaustiveness.
      Omb_Tcpat_check_catch_overlap(s->loc, last, x->scs, &x->dec_tree);
      return;
    }
    case Omb_Absyn_Decl_s::tag_value: tc_decl_stmt(te, s, static_cast<Omb_Absyn_Decl_s *>(r), new_block); return;
    default: Omb_Warn_impos(Omb_lit("tcStmt: a statement of an unknown kind"));
  }
}
