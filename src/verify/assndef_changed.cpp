// Changed variables, substitution tables and table sizes: what a loop may assign, memoised rewriting, and the tables' lifetime.
#include "assndef.h"

#include "assndef_table.h"

namespace {

int vd_ptrcmp(vardecl_t a, vardecl_t b) { return Omb_Core_ptrcmp(a, b); }

// The variables met so far, newest first, repeats included: the set is made
// once at the end, sorted in one step, as inserting each variable into a
// sorted list made a body of n variables cost n^2.
using vdset_t = list_t<vardecl_t>;

void add(vdset_t *s, vardecl_t vd) { *s = Omb_List_cons(vd, *s); }

// A place adds its variable only when it is a plain parameter, local or pattern variable.
void assigned_place(vdset_t *s, exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return;
  if (vardecl_t vd = Omb_Absyn_binding2local_vardecl(v->b)) add(s, vd);
}

void pattern_vars(vdset_t *s, pat_t p) {
  raw_pat_t r = p->r;
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Var_p>(r)) {
    add(s, x->vd);
    pattern_vars(s, x->p);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Reference_p>(r)) {
    add(s, x->vd);
    pattern_vars(s, x->p);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_AliasVar_p>(r)) {
    add(s, x->vd);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_TagInt_p>(r)) {
    add(s, x->vd);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Pointer_p>(r)) {
    pattern_vars(s, x->p);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Aggr_p>(r)) {
    for (auto l = x->dlps; l; l = l->tl) pattern_vars(s, l->hd->f1);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Datatype_p>(r)) {
    for (auto l = x->ps; l; l = l->tl) pattern_vars(s, l->hd);
  }
}

bool exp_visitor(void *env, exp_t e) {
  auto *s = static_cast<vdset_t *>(env);
  raw_exp_t r = e->r;
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_AssignOp_e>(r))
    assigned_place(s, x->e1);
  else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Increment_e>(r))
    assigned_place(s, x->e);
  else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Swap_e>(r)) {
    assigned_place(s, x->e1);
    assigned_place(s, x->e2);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(r)) {
    add(s, x->vd);
  }
  return true;
}

bool stmt_visitor(void *env, stmt_t st) {
  auto *s = static_cast<vdset_t *>(env);
  raw_stmt_t r = st->r;
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(r)) {
    raw_decl_t d = x->d->r;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d))
      add(s, v->vd);
    else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Let_d>(d))
      pattern_vars(s, l->p);
    else if (auto *lv = Omb_Absyn_dyn<Omb_Absyn_Letv_d>(d))
      for (list_t<vardecl_t> l = lv->vds; l; l = l->tl) add(s, l->hd);
    else if (auto *rg = Omb_Absyn_dyn<Omb_Absyn_Region_d>(d))
      add(s, rg->vd);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Switch_s>(r)) {
    for (auto c = x->scs; c; c = c->tl) pattern_vars(s, c->hd->pattern);
  } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_TryCatch_s>(r)) {
    for (auto c = x->scs; c; c = c->tl) pattern_vars(s, c->hd->pattern);
  }
  return true;
}

}  // namespace

set_t<vardecl_t> Omb_AssnDef_calc_changed_vars_exp(exp_t e) {
  vdset_t s = nullptr;
  Omb_Absyn_visit_exp(exp_visitor, stmt_visitor, &s, e);
  return Omb_Set_from_list(vd_ptrcmp, s);
}

set_t<vardecl_t> Omb_AssnDef_calc_changed_vars_stmt(stmt_t st) {
  vdset_t s = nullptr;
  Omb_Absyn_visit_stmt(exp_visitor, stmt_visitor, &s, st);
  return Omb_Set_from_list(vd_ptrcmp, s);
}

// ---------------------------------------------------------------------------
// Substitution tables

hashtable_t<term_t, term_t> Omb_AssnDef_empty_term_table() {
  return Omb_Hashtable_create_large<term_t, term_t>(33, Omb_AssnDef_termcmp, Omb_AssnDef_termhash);
}

namespace {

// The table's hash of t, for a table of the term order and hash: a record
// that was ever entered keeps its hash.
int table_hash(term_t t) { return t->gen != 0 ? t->hash : Omb_AssnDef_termhash(t); }

}  // namespace

term_t Omb_AssnDef_subst_table(hashtable_t<term_t, term_t> tbl, term_t t) {
  // A table of the term order and hash (as every caller makes it) is asked
  // with the hash taken once for the lookup and the entry, and a stored key
  // that is t itself matches without the order, which would answer 0.
  bool by_terms = tbl->hash == Omb_AssnDef_termhash && tbl->compare == Omb_AssnDef_termcmp;
  int h = by_terms ? table_hash(t) : 0;
  term_t *found = by_terms ? Omb_Hashtable_lookup_matching_opt(
                                 tbl, h, [t](term_t k) { return k == t || Omb_AssnDef_termcmp(k, t) == 0; })
                           : Omb_Hashtable_lookup_opt(tbl, t);
  if (found != nullptr) return *found;
  auto S = [tbl](term_t x) { return Omb_AssnDef_subst_table(tbl, x); };
  term_t r = t;
  switch (t->tag) {
    case Omb_AssnDef_Unop::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Unop *>(t);
      term_t a = S(x->arg);
      if (a != x->arg) r = Omb_AssnDef_unop(x->op, a, x->type);
      break;
    }
    case Omb_AssnDef_Binop::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Binop *>(t);
      term_t l = S(x->left), rt = S(x->right);
      if (l != x->left || rt != x->right) r = Omb_AssnDef_binop(x->op, l, rt, x->type);
      break;
    }
    case Omb_AssnDef_Cast::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Cast *>(t);
      term_t a = S(x->arg);
      if (a != x->arg) r = Omb_AssnDef_cast(x->type, a);
      break;
    }
    case Omb_AssnDef_Select::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Select *>(t);
      term_t m = S(x->mem), a = S(x->addr);
      if (m != x->mem || a != x->addr) r = Omb_AssnDef_select(m, a, x->type);
      break;
    }
    case Omb_AssnDef_Update::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Update *>(t);
      term_t m = S(x->mem), a = S(x->addr), v = S(x->value);
      if (m != x->mem || a != x->addr || v != x->value) r = Omb_AssnDef_update(m, a, v);
      break;
    }
    case Omb_AssnDef_Aggr::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Aggr *>(t);
      bool changed = false;
      list_t<term_t> ms = nullptr;
      list_t<term_t> *link = &ms;
      for (auto l = x->members; l; l = l->tl) {
        term_t m = S(l->hd);
        changed = changed || m != l->hd;
        *link = Omb_List_list<term_t>(m);
        link = &(*link)->tl;
      }
      if (changed) r = Omb_AssnDef_aggr(x->is_union, x->tag, ms, x->type);
      break;
    }
    case Omb_AssnDef_Proj::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Proj *>(t);
      term_t a = S(x->aggr);
      if (a != x->aggr) r = Omb_AssnDef_proj(a, x->index, x->type);
      break;
    }
    case Omb_AssnDef_AggrUpdate::tag_value: {
      auto *x = static_cast<Omb_AssnDef_AggrUpdate *>(t);
      term_t a = S(x->aggr), v = S(x->value);
      if (a != x->aggr || v != x->value) r = Omb_AssnDef_aggr_update(a, x->index, v);
      break;
    }
    case Omb_AssnDef_Addr::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Addr *>(t);
      term_t f = S(x->frame);
      if (f != x->frame) {
        Omb_AssnDef_Addr c{{Omb_AssnDef_Addr::tag_value}, x->vd, f, x->type};
        r = Omb_AssnDef_hash_cons_term(&c);
      }
      break;
    }
    case Omb_AssnDef_Alloc::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Alloc *>(t);
      term_t n = S(x->count), f = S(x->frame);
      if (n != x->count || f != x->frame) {
        Omb_AssnDef_Alloc c{{Omb_AssnDef_Alloc::tag_value}, x->site, x->id, n, f, x->type};
        r = Omb_AssnDef_hash_cons_term(&c);
      }
      break;
    }
    case Omb_AssnDef_Offsetf::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Offsetf *>(t);
      term_t b = S(x->base);
      if (b != x->base) r = Omb_AssnDef_offsetf(b, x->field, x->type);
      break;
    }
    case Omb_AssnDef_Offseti::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Offseti *>(t);
      term_t b = S(x->base), i = S(x->index);
      if (b != x->base || i != x->index) r = Omb_AssnDef_offseti(b, i, x->type);
      break;
    }
    case Omb_AssnDef_Tagof::tag_value: {
      auto *x = static_cast<Omb_AssnDef_Tagof *>(t);
      term_t a = S(x->arg);
      if (a != x->arg) r = Omb_AssnDef_tagof_tm(a);
      break;
    }
    default: break;  // Uint, Const and LogicVar are leaves
  }
  if (by_terms)
    Omb_Hashtable_insert_hashed(tbl, t, r, h);
  else
    Omb_Hashtable_insert(tbl, t, r);
  return r;
}

// ---------------------------------------------------------------------------
// The hash-consing tables

void Omb_AssnDef_reset_hash_cons_table() {
  // What a record learnt in the table is dropped with it, so that a record
  // kept on (in a summary) does not keep its negation, widened set and free
  // variables alive; an old record asks the next table again.
  Omb_AssnDef_detail::clear(Omb_AssnDef_terms, [](term_t t) { t->fr_logicvar = nullptr; });
  Omb_AssnDef_detail::clear(Omb_AssnDef_assns, [](assn_t a) { a->facts = nullptr; });
  Omb_AssnDef_forget_recent_joins();
}

int Omb_AssnDef_sizeof_hash_cons_table() { return static_cast<int>(Omb_AssnDef_terms.count + Omb_AssnDef_assns.count); }
