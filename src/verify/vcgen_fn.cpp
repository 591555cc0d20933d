// Verification-condition generation for whole functions and for clauses: the entry state, the proof of @ensures and @throws, and the summary left for callers.
#include "vcgen_parts.h"

#include "string.h"
#include "warn.h"

void Omb_Vcgen_vcgen_fundecl(seg_t loc, jump_tables_t tables, fndecl_t fd, exp_checks_table_t *checks,
                             precond_table_t precond) {
  clause_info_t info = Omb_Vcgen_get_requires_and_ensures_info(&fd->i);
  Omb_Vcgen_assnmap_cell_t handler = info.throws != nullptr ? Omb_Vcgen_new_cell(Omb_AssnDef_false_assnmap()) : nullptr;
  Omb_Vcgen_assnmap_cell_t ret = Omb_Vcgen_new_cell(Omb_AssnDef_false_assnmap());
  vardecl_t rv = info.result_var;
  if (rv == nullptr)
    rv = Omb_Absyn_new_vardecl(
        0, Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(Omb_strdup(Omb_lit("return_value")))),
        fd->i.ret_type, nullptr, nullptr);
  vcgen_env_t env = Omb_Vcgen_initial_env(tables, fd, checks, precond, ret, handler, rv);
  // The table of constant expressions is asked of every node of the body and
  // read by nothing after it: it lives in a region of the function's own.
  struct Scratch {
    region_t r = Omb_Region_open();
    ~Scratch() { Omb_Region_release(r); }
  } scratch;
  env->scratch = scratch.r;
  // The variable maps made from the entry's live in the assertion table's
  // region until the reset after the function's checks are inserted.
  assnmap_t am = Omb_AssnDef_true_assnmap();
  am.map.region = Omb_AssnDef_learnt_region();
  list_t<term_t> actuals = nullptr;
  list_t<term_t> *tail = &actuals;
  for (list_t<vardecl_t> vs = info.arg_vars; vs; vs = vs->tl) {
    auto [t, am1] = Omb_AssnDef_lookup_var_map(Omb_check_null(vs->hd), am);
    am = am1;
    *tail = Omb_List_list(t);
    tail = &(*tail)->tl;
  }
  auto [m0, am2] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, am);
  am = Omb_AssnDef_update_var_map(Omb_AssnDef_pre_memory, m0, am2);
  list_t<term_t> pre_args = Omb_List_cons(m0, actuals);
  if (info.checks != nullptr) am.assn = Omb_AssnDef_existassnfn2assn(info.checks, pre_args);
  if (info.requires_ != nullptr) am.assn = Omb_AssnDef_existassnfn2assn(info.requires_, pre_args);
  // A parameter whose address is taken lives in memory, where the body reads
  // it: on entry that memory holds the actual parameter the clauses speak of.
  list_t<term_t> ts = actuals;
  for (list_t<vardecl_t> vs = info.arg_vars; vs && ts; vs = vs->tl, ts = ts->tl)
    if (vs->hd->escapes)
      am = Omb_AssnDef_and_assnmap_assn(
          am, Omb_AssnDef_eq(Omb_AssnDef_select(m0, Omb_Vcgen_myaddr(env, vs->hd), vs->hd->type), ts->hd));
  am = Omb_Vcgen_vcgen_stmt(env, fd->body, am);
  Omb_Vcgen_update_return(env, nullptr, am, nullptr);
  assnmap_t res = ret->v;
  auto [r, res1] = Omb_AssnDef_lookup_var_map(rv, res);
  auto [m1, res2] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, res1);
  auto [p, res3] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_pre_memory, res2);
  list_t<term_t> entry = Omb_List_cons(p, actuals);
  if (info.ensures != nullptr) {
    assn_t h = Omb_AssnDef_existassnfn2assn(info.ensures, Omb_List_cons(r, Omb_List_cons(m1, entry)));
    if (!Omb_Vcgen_implies(res3.assn, h))
      Omb_Warn_err(loc, Omb_lit("cannot prove the @ensures clause\n\t%s\nfrom\n\t%s"),
                   Omb_String_pa(Omb_AssnDef_assn2string(h)), Omb_String_pa(Omb_AssnDef_assnmap2string(ret->v)));
  } else {
    Omb_Vcgen_insert_fn_info(fd, entry, r, m1, res3.assn);
  }
  if (info.throws != nullptr) {
    assnmap_t ex = Omb_check_null(handler)->v;
    auto [mx, ex1] = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, ex);
    assn_t o = Omb_AssnDef_existassnfn2assn(info.throws, Omb_List_cons(mx, entry));
    if (!Omb_Vcgen_implies(ex1.assn, o))
      Omb_Warn_err(loc, Omb_lit("cannot prove the @throws clause\n\t%s\nfrom\n\t%s"),
                   Omb_String_pa(Omb_AssnDef_assn2string(o)), Omb_String_pa(Omb_AssnDef_assnmap2string(handler->v)));
  }
}

assnmap_t Omb_Vcgen_clause2assn(exp_t e) {
  Omb_Vcgen_ClauseScope clause(e);
  vcgen_env_t env = Omb_Vcgen_bogus_env();
  assnmap_t am = Omb_AssnDef_lookup_var_map(Omb_AssnDef_memory, Omb_AssnDef_true_assnmap()).f1;
  return Omb_Vcgen_vcgen_test(env, e, am).f0;
}
