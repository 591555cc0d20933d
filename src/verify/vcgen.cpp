// Verification-condition generation: the assertions under which expressions hold.
//
// This file holds the generator's environment, the small operations every
// other part of the generator uses, and the tables that carry information
// between functions: the expression-checks records, the function summaries
// and the call-site preconditions.
#include "vcgen_parts.h"

#include "prattprover.h"
#include "flags.h"
#include "set.h"
#include "tcutil.h"
#include "warn.h"

hashtable_t<qvar_t, existassnfn_t> Omb_Vcgen_fn_ens_info_table = nullptr;
hashtable_t<fndecl_t, existassnfn_t> Omb_Vcgen_local_fn_ens_info_table = nullptr;

namespace {

// The functions some clause names, by name and, for those declared inside
// others, by declaration; null while none is known. A clause is compiled
// when its type is checked and again whenever its function type is
// instantiated, which may be after check insertion: the summaries of these
// functions stay to the end of the run.
hashtable_t<qvar_t, int> clause_names = nullptr;
hashtable_t<fndecl_t, int> clause_local_fns = nullptr;
// Set while a clause is compiled: every function whose summary it looks up is
// one a clause names.
bool in_clause = false;

}  // namespace

void Omb_Vcgen_reset_run_state() {
  Omb_Vcgen_fn_ens_info_table = nullptr;
  Omb_Vcgen_local_fn_ens_info_table = nullptr;
  clause_names = nullptr;
  clause_local_fns = nullptr;
  in_clause = false;
}

namespace {

template <class K, class V>
hashtable_t<K, V> ptr_table(int buckets) {
  return Omb_Hashtable_create_large<K, V>(buckets, &Omb_Vcgen_ptr_cmp<K>, &Omb_Vcgen_ptr_hash<K>);
}

// a, widened when it has more free logic variables than a summary may keep;
// true when the widened one still has more. Widening keeps every fact of a
// conjunction, and a function's summary holds its callees' summaries as
// instantiated at its calls: down a chain of n functions each calling the
// one before, each summary was one fact longer than its callee's, and every
// call copied and renamed all of them, so that the chain cost n^2 facts
// (3,000 functions took a minute). A summary of true says nothing of the
// result and the memory after the call, as for a function without one.
assn_t bounded_summary(assn_t a) {
  auto too_many = [](assn_t x) {
    return Omb_AssnDef_varset_cardinality(Omb_AssnDef_assn_fr_logicvar(x)) > Omb_Flags_max_vc_summary;
  };
  if (!too_many(a)) return a;
  a = Omb_AssnDef_widen(a);
  return too_many(a) ? &Omb_AssnDef_true_assn : a;
}

// An Addr term of a variable that lives outside memory. An array never
// does, although its flag says it does not escape: the array stands for its
// address, so its elements are read from memory (a subscript selects them
// there), and they must be written there too; a store of an element at a
// constant index kept in the variable's own term would leave the element in
// memory as it was, and a test on it would prove an access it no longer
// bounds.
Omb_AssnDef_Addr *local_addr(term_t t) {
  auto *a = Omb_Absyn_dyn<Omb_AssnDef_Addr>(t);
  if (a == nullptr || a->vd->escapes || Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(a->vd->type)))
    return nullptr;
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------
// Expression-checks records

exp_checks_t Omb_Vcgen_exp2ctxt_checks(exp_checks_table_t *checks, exp_t e) {
  static exp_checks_t dflt = nullptr;  // a static, so the collector sees it
  if (exp_checks_t *c = Omb_Hashtable_lookup_opt(*Omb_check_null(checks), e)) return *c;
  if (dflt == nullptr) {
    dflt = Omb_new<Omb_Vcgen_ExpChecks>(Omb_AssnDef_true_assnmap(), &Omb_AssnDef_false_assn, &Omb_AssnDef_false_assn);
  }
  return dflt;
}

void Omb_Vcgen_insert_exp_checks(exp_checks_table_t *checks, exp_t e, exp_checks_t c) {
  Omb_Hashtable_insert(*Omb_check_null(checks), e, c);
}

// ---------------------------------------------------------------------------
// Environments

int Omb_Vcgen_hash_ptr(const void *p) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(p)); }

vcgen_env_t Omb_Vcgen_initial_env(jump_tables_t tables, fndecl_t fd, exp_checks_table_t *checks,
                                  precond_table_t precond, Omb_Vcgen_assnmap_cell_t return_map,
                                  Omb_Vcgen_assnmap_cell_t handler_map, vardecl_t result_var) {
  auto *env = Omb_new<Omb_Vcgen_Env>();
  env->assn_table = ptr_table<stmt_t, Omb_Vcgen_assnmap_cell_t>(13);
  env->succ_table = Omb_Hashtable_lookup(tables->succ_tables, fd);
  env->checks_table = checks;
  env->precond_table = precond;
  env->handler_map = handler_map;
  env->stmt_exp_value = nullptr;
  env->result_var = result_var;
  env->return_map = return_map;
  env->continue_map = nullptr;
  env->widen_paths = Omb_Flags_allpaths == 0 ? 1 : 0;
  env->in_assertion = 0;
  env->frame = Omb_AssnDef_fresh_var(nullptr, nullptr);
  return env;
}

vcgen_env_t Omb_Vcgen_bogus_env() {
  auto *env = Omb_new<Omb_Vcgen_Env>();
  env->assn_table = ptr_table<stmt_t, Omb_Vcgen_assnmap_cell_t>(1);
  env->succ_table = ptr_table<stmt_t, stmt_t>(1);
  env->checks_table = Omb_new<exp_checks_table_t>(ptr_table<exp_t, exp_checks_t>(1));
  env->precond_table =
      Omb_Hashtable_create_large<qvar_t, list_t<call_site_t>>(1, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar);
  env->handler_map = nullptr;
  env->stmt_exp_value = nullptr;
  env->result_var = nullptr;
  env->return_map = nullptr;
  env->continue_map = nullptr;
  env->widen_paths = 0;
  env->in_assertion = 1;
  env->frame = Omb_AssnDef_fresh_var(nullptr, nullptr);
  return env;
}

int Omb_Vcgen_is_const_exp(vcgen_env_t env, exp_t e) {
  if (env->const_exps == nullptr)
    env->const_exps = Omb_Hashtable_rcreate_large<exp_t, int>(env->scratch, 13, &Omb_Vcgen_ptr_cmp<exp_t>,
                                                              &Omb_Vcgen_ptr_hash<exp_t>);
  return Omb_Tcutil_is_const_exp_in(env->const_exps, e);
}

// ---------------------------------------------------------------------------
// Addresses, reads, writes and joins

term_t Omb_Vcgen_myaddr(vcgen_env_t env, vardecl_t vd) { return Omb_AssnDef_addr(vd, env->frame); }

term_t Omb_Vcgen_myalloc(vcgen_env_t env, exp_t site, term_t count, type_opt_t t) {
  return Omb_AssnDef_alloc(site, count, env->frame, t);
}

assnmap_t Omb_Vcgen_may_widen(vcgen_env_t env, assnmap_t am) {
  return env->widen_paths ? Omb_AssnDef_widen_assnmap(am) : am;
}

assnmap_t Omb_Vcgen_lookup_stmt_assnmap(vcgen_env_t env, stmt_t s) {
  if (Omb_Vcgen_assnmap_cell_t *c = Omb_Hashtable_lookup_opt(env->assn_table, s)) return (*c)->v;
  return Omb_AssnDef_false_assnmap();
}

long Omb_Vcgen_max_join_equalities = 32768;

void Omb_Vcgen_update_stmt_assnmap(vcgen_env_t env, stmt_t s, assnmap_t am) {
  if (Omb_Vcgen_assnmap_cell_t *found = Omb_Hashtable_lookup_opt(env->assn_table, s)) {
    Omb_Vcgen_assnmap_cell_t c = *found;
    // Past the budget the statement's state is the weakest, which every
    // state reaching it implies.
    if (c->equalities > Omb_Vcgen_max_join_equalities) return;
    Omb_AssnDef_Join j = Omb_AssnDef_unify_var_maps(c->v, am);
    c->equalities += j.equalities;
    if (c->equalities > Omb_Vcgen_max_join_equalities) {
      c->v = Omb_AssnDef_forget_values({&Omb_AssnDef_true_assn, j.map});
      return;
    }
    c->v = Omb_Vcgen_may_widen(env, {Omb_AssnDef_or(j.assn1, j.assn2), j.map});
    return;
  }
  Omb_Hashtable_insert(env->assn_table, s, Omb_Vcgen_new_cell(am));
}

void Omb_Vcgen_replace_stmt_assnmap(vcgen_env_t env, stmt_t s, assnmap_t am) {
  Omb_Hashtable_insert(env->assn_table, s, Omb_Vcgen_new_cell(am));
}

bool Omb_Vcgen_simple_implies(assn_t a, assn_t b) { return Omb_AssnDef_simple_prove(a, b); }

bool Omb_Vcgen_implies(assn_t a, assn_t b) {
  // Everything implies true. The simple test answers so too, but only after
  // working out the facts of a, which nothing may read again: a loop without
  // an invariant asks this on entry and after every pass.
  if (b->tag == Omb_AssnDef_True::tag_value) return true;
  return Omb_Vcgen_simple_implies(a, b) || Omb_PrattProver_constraint_prove(a, b);
}

vardecl_t Omb_Vcgen_bind2vardecl(binding_t b) {
  switch (b->tag) {
    case Omb_Absyn_Global_b::tag_value: return static_cast<Omb_Absyn_Global_b *>(b)->vd;
    case Omb_Absyn_Param_b::tag_value: return static_cast<Omb_Absyn_Param_b *>(b)->vd;
    case Omb_Absyn_Local_b::tag_value: return static_cast<Omb_Absyn_Local_b *>(b)->vd;
    case Omb_Absyn_Pat_b::tag_value: return static_cast<Omb_Absyn_Pat_b *>(b)->vd;
    case Omb_Absyn_Funname_b::tag_value: return static_cast<Omb_Absyn_Funname_b *>(b)->fd->fn_vardecl;
    default: Omb_Warn_impos(Omb_lit("vcgen bind2vardecl"));
  }
}

// A member of a variable that lives outside memory is read from the
// variable's own term, as assignment writes it there.
Omb_Core_pair<term_t, assnmap_t> Omb_Vcgen_deref_lterm(vcgen_env_t, term_t t, assnmap_t am) {
  if (Omb_AssnDef_Addr *a = local_addr(t)) return Omb_AssnDef_lookup_var_map(a->vd, am);
  auto [root, path] = Omb_AssnDef_split_addr(t);
  if (Omb_AssnDef_Addr *a = local_addr(root)) {
    auto [whole, am1] = Omb_AssnDef_lookup_var_map(a->vd, am);
    return {Omb_AssnDef_proj_fields(whole, path), am1};
  }
  auto [m, am1] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, am);
  return {Omb_AssnDef_select(m, t, nullptr), am1};
}

assnmap_t Omb_Vcgen_do_assign(vcgen_env_t, assnmap_t am, term_t t, term_t v) {
  auto [root, path] = Omb_AssnDef_split_addr(t);
  if (Omb_AssnDef_Addr *a = local_addr(root)) {
    auto [old, am1] = Omb_AssnDef_lookup_var_map(a->vd, am);
    term_t nv = path == nullptr ? v : Omb_AssnDef_apply_aggr_update(old, path, v);
    return Omb_AssnDef_update_var_map(a->vd, nv, am1);
  }
  auto [m, am1] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, am);
  return Omb_AssnDef_update_var_map(Omb_AssnDef_memory, Omb_AssnDef_update(m, t, v), am1);
}

void Omb_Vcgen_update_try_assnmap(vcgen_env_t env, assnmap_t am, term_t x) {
  if (env->handler_map == nullptr) return;
  assnmap_t am1 = Omb_Vcgen_do_assign(env, am, Omb_Vcgen_myaddr(env, Omb_AssnDef_exception_vardecl()), x);
  env->handler_map->v = Omb_Vcgen_may_widen(env, Omb_AssnDef_or_assnmap_assnmap(env->handler_map->v, am1));
}

void Omb_Vcgen_update_return(vcgen_env_t env, term_t value, assnmap_t am, type_opt_t t) {
  if (am.assn == &Omb_AssnDef_false_assn) return;
  if (value == nullptr) value = Omb_AssnDef_fresh_var(nullptr, t);
  if (env->return_map == nullptr) return;
  if (env->result_var != nullptr) am = Omb_Vcgen_do_assign(env, am, Omb_Vcgen_myaddr(env, env->result_var), value);
  env->return_map->v = Omb_Vcgen_may_widen(env, Omb_AssnDef_or_assnmap_assnmap(env->return_map->v, am));
}

// ---------------------------------------------------------------------------
// Clauses of function types

clause_info_t Omb_Vcgen_get_requires_and_ensures_info(fn_info_t *i) {
  return {i->args, i->arg_vardecls, i->checks_assn, i->requires_assn, i->ensures_assn, i->throws_assn, i->return_value};
}

clause_info_t Omb_Vcgen_get_requires_and_ensures(type_opt_t t) {
  if (t != nullptr) {
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(Omb_Tcutil_pointer_elt_type(t))))
      return Omb_Vcgen_get_requires_and_ensures_info(&f->i);
  }
  return {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// ---------------------------------------------------------------------------
// Function summaries and call-site preconditions

// A function declared inside another has a local name, which functions
// nested in other bodies may share: its summary is kept by its declaration,
// so that a call never takes the summary of a namesake that changes other
// memory.
bool is_local_fn(fndecl_t fd) { return fd->name->ns.tag == Omb_Absyn_Loc_n_tag; }

void Omb_Vcgen_insert_fn_info(fndecl_t fd, list_t<term_t> tail, term_t r, term_t m, assn_t a) {
  a = bounded_summary(a);
  list_t<term_t> params = Omb_List_cons(r, Omb_List_cons(m, tail));
  existassnfn_t summary = Omb_AssnDef_bound_ts_in_assn(a, params);
  if (is_local_fn(fd)) {
    if (Omb_Vcgen_local_fn_ens_info_table == nullptr)
      Omb_Vcgen_local_fn_ens_info_table = ptr_table<fndecl_t, existassnfn_t>(37);
    Omb_Hashtable_insert(Omb_Vcgen_local_fn_ens_info_table, fd, summary);
    return;
  }
  Omb_Vcgen_expect_fn_summaries(37);
  Omb_Hashtable_insert(Omb_Vcgen_fn_ens_info_table, fd->name, summary);
}

void Omb_Vcgen_expect_fn_summaries(int functions) {
  if (Omb_Vcgen_fn_ens_info_table == nullptr)
    Omb_Vcgen_fn_ens_info_table =
        Omb_Hashtable_create_large<qvar_t, existassnfn_t>(functions | 1, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar);
}

existassnfn_t Omb_Vcgen_lookup_fn_summary_info(exp_t e) {
  qvar_t name = nullptr;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r)) {
    if (in_clause) Omb_Vcgen_note_clause_callee(v->b);
    if (auto *g = Omb_Absyn_dyn<Omb_Absyn_Global_b>(v->b)) name = g->vd->name;
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b)) {
      if (is_local_fn(f->fd)) {
        if (Omb_Vcgen_local_fn_ens_info_table == nullptr) return nullptr;
        existassnfn_t *s = Omb_Hashtable_lookup_opt(Omb_Vcgen_local_fn_ens_info_table, f->fd);
        return s ? *s : nullptr;
      }
      name = f->fd->name;
    }
  } else if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(e->r)) {
    return Omb_Vcgen_lookup_fn_summary_info(i->e);
  }
  if (name == nullptr || name->ns.tag == Omb_Absyn_Loc_n_tag || Omb_Vcgen_fn_ens_info_table == nullptr) return nullptr;
  existassnfn_t *s = Omb_Hashtable_lookup_opt(Omb_Vcgen_fn_ens_info_table, name);
  return s ? *s : nullptr;
}

// ---------------------------------------------------------------------------
// The summaries a clause may look up

namespace {

bool named_in_clause(qvar_t name) {
  return clause_names != nullptr && Omb_Hashtable_lookup_opt(clause_names, name) != nullptr;
}

bool local_named_in_clause(fndecl_t fd) {
  return clause_local_fns != nullptr && Omb_Hashtable_lookup_opt(clause_local_fns, fd) != nullptr;
}

bool note_clause_var(void *, exp_t e) {
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r)) Omb_Vcgen_note_clause_callee(v->b);
  return true;
}
bool walk_clause_stmt(void *, stmt_t) { return true; }

// The entries of t whose key keep says to keep, in a new table; null for none.
// Of a key bound more than once only the newest binding, the one a lookup
// finds, is kept.
template <class K>
hashtable_t<K, existassnfn_t> kept_entries(hashtable_t<K, existassnfn_t> t, bool (*keep)(K), int (*cmp)(K, K),
                                           int (*hash)(K)) {
  hashtable_t<K, existassnfn_t> kept = nullptr;
  Omb_Hashtable_iter(
      [&](K k, existassnfn_t s) {
        if (!keep(k)) return;
        if (kept == nullptr) kept = Omb_Hashtable_create<K, existassnfn_t>(13, cmp, hash);
        if (Omb_Hashtable_lookup_opt(kept, k) == nullptr) Omb_Hashtable_insert(kept, k, s);
      },
      t);
  return kept;
}

}  // namespace

void Omb_Vcgen_note_clause_callee(binding_t b) {
  if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(b); f != nullptr && is_local_fn(f->fd)) {
    if (clause_local_fns == nullptr) clause_local_fns = ptr_table<fndecl_t, int>(13);
    if (!local_named_in_clause(f->fd)) Omb_Hashtable_insert(clause_local_fns, f->fd, 1);
    return;
  }
  qvar_t name = nullptr;
  if (auto *g = Omb_Absyn_dyn<Omb_Absyn_Global_b>(b)) name = g->vd->name;
  if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Funname_b>(b)) name = f->fd->name;
  if (name == nullptr) return;
  if (clause_names == nullptr)
    clause_names = Omb_Hashtable_create<qvar_t, int>(13, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar);
  if (!named_in_clause(name)) Omb_Hashtable_insert(clause_names, name, 1);
}

Omb_Vcgen_ClauseScope::Omb_Vcgen_ClauseScope(exp_t clause) : outer(in_clause) {
  in_clause = true;
  Omb_Absyn_visit_exp(note_clause_var, walk_clause_stmt, nullptr, clause);
}
Omb_Vcgen_ClauseScope::~Omb_Vcgen_ClauseScope() { in_clause = outer; }

void Omb_Vcgen_drop_fn_summary(qvar_t name) {
  hashtable_t<qvar_t, existassnfn_t> t = Omb_Vcgen_fn_ens_info_table;
  if (t == nullptr || named_in_clause(name)) return;
  // Every entry of the name goes, in one walk of its bucket.
  auto &b = t->buckets[Omb_Hashtable_detail::bucket_of(t->hash(name), t->buckets.size())];
  for (auto **at = &b.cells; *at != nullptr;) {
    if (t->compare(name, (*at)->key) == 0) {
      *at = (*at)->next;
      b.length--;
    } else {
      at = &(*at)->next;
    }
  }
}

void Omb_Vcgen_keep_clause_summaries() {
  if (Omb_Vcgen_fn_ens_info_table != nullptr)
    Omb_Vcgen_fn_ens_info_table = kept_entries<qvar_t>(Omb_Vcgen_fn_ens_info_table, named_in_clause, Omb_Absyn_qvar_cmp,
                                                       Omb_Absyn_mixed_hash_qvar);
  if (Omb_Vcgen_local_fn_ens_info_table != nullptr)
    Omb_Vcgen_local_fn_ens_info_table = kept_entries<fndecl_t>(Omb_Vcgen_local_fn_ens_info_table, local_named_in_clause,
                                                               Omb_Vcgen_ptr_cmp<fndecl_t>,
                                                               Omb_Vcgen_ptr_hash<fndecl_t>);
}

void Omb_Vcgen_insert_fn_precond_info(precond_table_t table, exp_t e, assn_t a, term_t m, list_t<term_t> args) {
  // The parameters are chosen now, for every callee, so that the fresh logic
  // variables are numbered as they would be with the record closed at once.
  call_site_t c = Omb_new<Omb_Vcgen_CallSite>(a, Omb_AssnDef_choose_params(Omb_List_cons(m, args)));
  for (;;) {
    if (auto *n = Omb_Absyn_dyn<Omb_Absyn_NoInstantiate_e>(e->r)) {
      e = n->e;
    } else if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(e->r)) {
      e = i->e;
    } else {
      break;
    }
  }
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  auto *f = v ? Omb_Absyn_dyn<Omb_Absyn_Funname_b>(v->b) : nullptr;
  if (f == nullptr || f->fd->escapes) return;
  list_t<call_site_t> *old = Omb_Hashtable_lookup_opt(table, f->fd->name);
  Omb_Hashtable_insert(table, f->fd->name, Omb_List_cons(c, old ? *old : nullptr));
}

existassnfn_t Omb_Vcgen_call_site_precond(call_site_t c) {
  return Omb_AssnDef_close_params(bounded_summary(c->state), c->bound);
}

// ---------------------------------------------------------------------------
// Small queries of the tree

// A field found by identity has tuf's name, so the first field of that name is the answer.
int Omb_Vcgen_datatype_constructor_index(datatypedecl_t tud, datatypefield_t tuf) {
  int i = Omb_Absyn_datatype_field_position(tud, tuf->name);
  if (i < 0) Omb_Warn_impos(Omb_lit("vcgen: datatype_constructor_index"));
  return i;
}

Omb_Vcgen_AggrInfo Omb_Vcgen_get_aggr_info(type_t t) {
  t = Omb_Absyn_compress(t);
  if (auto *a = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(a->info);
    aggrdecl_impl_t impl = Omb_check_null(ad->impl);
    return {impl->tagged ? 1 : 0, ad->kind, impl->fields};
  }
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) return {0, a->kind, a->fields};
  Omb_Warn_impos(Omb_lit("vcgen: bad type in get_aggr_info"));
}

int Omb_Vcgen_cmp_index(Omb_Core_pair<unsigned, term_t> *a, Omb_Core_pair<unsigned, term_t> *b) {
  return static_cast<int>(a->f0 - b->f0);
}

void Omb_Vcgen_add_free_var(dict_t<term_t, term_t> *d, term_t t) {
  *d = Omb_Dict_insert(*d, t, Omb_AssnDef_fresh_var(nullptr, Omb_AssnDef_get_term_type(t)));
}

bool Omb_Vcgen_is_unsigned_int_exp(exp_t e) {
  if (e->topt == nullptr) return false;
  auto *i = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(e->topt));
  return i != nullptr && i->sign == Omb_Absyn_Unsigned && (i->size == Omb_Absyn_Int_sz || i->size == Omb_Absyn_Long_sz);
}
