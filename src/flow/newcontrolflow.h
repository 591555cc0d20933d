// Flow analysis: each checked function body interpreted over the flow lattice to a fixed point, reporting uninitialised uses, consumed alias-free pointers and missing returns.
#pragma once

#include <cstdint>

#include "absyn.h"
#include "cfflowinfo.h"
#include "hashtable.h"
#include "jumpanalysis.h"

// ---------------------------------------------------------------------------
// Types

// The annotation the analysis leaves on every statement it analyses: the
// number of the pass that last analysed it. Matched by its type.
struct Omb_NewControlFlow_CFAnnot : Omb_Exn {
  int visited;
  explicit Omb_NewControlFlow_CFAnnot(int visited, std::source_location w = std::source_location::current())
      : Omb_Exn("CFAnnot", w), visited(visited) {}
};

// A pattern scope that binds alias-free pattern variables, while its body is analysed.
struct Omb_NewControlFlow_unique_pat_vars {
  int is_open_region;         // 0 for a let declaration or a clause, 1 for a region with open
  stmt_t decl_stmt;           // the declaring statement or the clause body
  list_t<place_t> places;     // of the alias-free pattern variables
  list_t<exp_t> exps;         // what they were bound from, in the same order
};
using unique_pat_vars_t = Omb_NewControlFlow_unique_pat_vars *;

// The shared record of the flow stored at a statement.
using Omb_NewControlFlow_flow_ref_t = FlowInfo *;

// The environment of the analysis of one function body.
struct Omb_NewControlFlow_AnalEnv {
  jump_tables_t tables;
  Omb_JumpAnalysis_succ_table_t succ_table;
  Omb_JumpAnalysis_pop_table_t pat_pop_table;
  flow_env_t flow_env;
  int iterate_again;  // a flow merged into an already analysed statement grew it
  int iteration_num;  // the current pass, from 1
  int in_try;
  FlowInfo tryflow;   // where an exception may leave the current try body
  int noreturn;
  type_t return_type;
  list_t<unique_pat_vars_t> unique_pat_vars;  // innermost first
  list_t<place_t> param_roots;                // pointees of initializes parameters
  list_t<place_t> noconsume_params;           // alias-free parameters that must be given back
  hashtable_t<stmt_t, Omb_NewControlFlow_flow_ref_t> flow_table;
  Omb_Tcutil_aqual_bnds_t aquals_bounds;
};
using anal_env_t = Omb_NewControlFlow_AnalEnv *;

// The value slot of a statement expression: the value of its last expression statement.
struct Omb_NewControlFlow_rval_slot {
  absRval_t value;
  int copy_ctxt;
};
using rval_slot_t = Omb_NewControlFlow_rval_slot *;

// A flow and a value, and a flow and an l-value.
using Omb_NewControlFlow_flow_rval_t = Omb_Core_pair<FlowInfo, absRval_t>;
using Omb_NewControlFlow_flow_lval_t = Omb_Core_pair<FlowInfo, absLval_t>;
using Omb_NewControlFlow_flow_rvals_t = Omb_Core_pair<FlowInfo, list_t<absRval_t>>;
using Omb_NewControlFlow_flow_pair_t = Omb_Core_pair<FlowInfo, FlowInfo>;

// ---------------------------------------------------------------------------
// The driver

// Analyses every function of the declarations (extern "C include" blocks are not entered).
void Omb_NewControlFlow_cf_check(jump_tables_t tables, list_t<decl_t> ds);
void Omb_NewControlFlow_check_fun(jump_tables_t tables, fndecl_t fd);
// One body to its fixed point, from the given (reachable) flow.
void Omb_NewControlFlow_check_nested_fun(jump_tables_t tables, flow_env_t fenv, FlowInfo inflow, fndecl_t fd);

// ---------------------------------------------------------------------------
// Stored flows and small helpers

template <class K>
int Omb_NewControlFlow_hash_ptr(K p) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(p));
}
// The statement's visited counter, its annotation installed when missing.
int *Omb_NewControlFlow_get_stmt_annot(stmt_t s);
// The statement's stored flow, a BottomFL one entered when missing.
Omb_NewControlFlow_flow_ref_t Omb_NewControlFlow_get_stmt_flow(anal_env_t env, stmt_t s);
// Joins the incoming flow into the statement's and marks it visited in this pass.
Omb_Core_pair<int *, Omb_NewControlFlow_flow_ref_t> *Omb_NewControlFlow_pre_stmt_check(anal_env_t env, FlowInfo inflow,
                                                                                     stmt_t s);
// Merges the flow of a jump or back edge into its target.
void Omb_NewControlFlow_update_flow(anal_env_t env, stmt_t s, FlowInfo flow);
// For a variable root of a jumping flow that the target's join drops: warns when it may hold alias-free pointers.
struct Omb_NewControlFlow_unique_root_ctxt {
  anal_env_t env;
  stmt_t target;
  flowdict_t joined;
};
void Omb_NewControlFlow_check_unique_root(Omb_NewControlFlow_unique_root_ctxt *ctxt, root_t root, absRval_t v);
void Omb_NewControlFlow_update_tryflow(anal_env_t env, FlowInfo flow);
FlowInfo Omb_NewControlFlow_add_vars(flow_env_t fenv, FlowInfo inflow, list_t<vardecl_t> vds, absRval_t leafval,
                                     seg_t loc, int nameit);
list_t<reln_t> Omb_NewControlFlow_flowrelns(FlowInfo f);
bool Omb_NewControlFlow_relns_ok(list_t<reln_t> relns, list_t<reln_t> req);
exp_t Omb_NewControlFlow_strip_cast(exp_t e);
reln_op_t Omb_NewControlFlow_translate_rop(list_t<vardecl_t> vds, reln_op_t r);
list_t<place_t> Omb_NewControlFlow_get_noconsume_params(Omb_Tcutil_aqual_bnds_t bnds, list_t<vardecl_t> param_vds,
                                                        attributes_t atts);
int Omb_NewControlFlow_strcmp(string_t s1, string_t s2);

// ---------------------------------------------------------------------------
// Statements and declarations

FlowInfo Omb_NewControlFlow_anal_stmt(anal_env_t env, FlowInfo inflow, stmt_t s, rval_slot_t rval_opt);
FlowInfo Omb_NewControlFlow_anal_scs(anal_env_t env, FlowInfo inflow, list_t<switch_clause_t> scs, seg_t *exp_loc);
FlowInfo Omb_NewControlFlow_anal_decl(anal_env_t env, FlowInfo inflow, decl_t d);

// ---------------------------------------------------------------------------
// Alias-free pointers given back at scope and function ends

Omb_Core_pair<list_t<place_t>, list_t<exp_t>> *Omb_NewControlFlow_get_unconsume_pat_vars(anal_env_t env,
                                                                                       list_t<Omb_Absyn_patvar_t> pvs);
FlowInfo Omb_NewControlFlow_unconsume_params(anal_env_t env, list_t<place_t> places, opt_t<list_t<exp_t>> exps,
                                             int is_region, FlowInfo flow, seg_t loc);
FlowInfo Omb_NewControlFlow_unconsume_pat_vars(anal_env_t env, stmt_t src, FlowInfo flow, stmt_t dest);
Omb_Core_pair<bool, absRval_t> *Omb_NewControlFlow_noconsume_place_ok(anal_env_t env, place_t p, int do_unconsume,
                                                                     vardecl_t vd, FlowInfo flow, seg_t loc);
vardecl_t Omb_NewControlFlow_get_vd_from_place(place_t p);
FlowInfo Omb_NewControlFlow_unconsume_exp(anal_env_t env, exp_t e, vardecl_t vd, bool ok, absRval_t rval_opt,
                                          FlowInfo flow, seg_t loc);
void Omb_NewControlFlow_check_init_params(seg_t loc, anal_env_t env, FlowInfo flow);
void Omb_NewControlFlow_check_for_unused_unique(Omb_Core_triple<anal_env_t, seg_t, flowdict_t> *ctxt, root_t root,
                                                absRval_t v);
void Omb_NewControlFlow_check_dropped_unique(anal_env_t env, FlowInfo flow, decl_t d);
void Omb_NewControlFlow_check_dropped_unique_vd(Omb_Core_triple<anal_env_t, seg_t, flowdict_t> *ctxt, vardecl_t vd);

// ---------------------------------------------------------------------------
// Expressions: l-values, tests, uses, evaluation and assignment

Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_Lexp(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                            int passthrough_consumed, exp_t e);
FlowInfo Omb_NewControlFlow_expand_unique_places(anal_env_t env, FlowInfo inflow, list_t<exp_t> es);
Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_anal_test(anal_env_t env, FlowInfo inflow, exp_t e);
Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_anal_primop_test(anal_env_t env, FlowInfo inflow, primop_t op,
                                                                   list_t<exp_t> es);
FlowInfo Omb_NewControlFlow_use_Rval(anal_env_t env, seg_t loc, FlowInfo inflow, absRval_t r);
void Omb_NewControlFlow_check_nounique(anal_env_t env, seg_t loc, type_t t, absRval_t v);
FlowInfo Omb_NewControlFlow_use_nounique_Rval(anal_env_t env, seg_t loc, type_t t, FlowInfo flow, absRval_t v);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_use_ints(anal_env_t env, FlowInfo inflow, list_t<exp_t> es);
FlowInfo Omb_NewControlFlow_restore_noconsume_arg(anal_env_t env, FlowInfo flow, exp_t e, seg_t loc, absRval_t v);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_Rexp(anal_env_t env, int copy_ctxt, FlowInfo inflow, exp_t e,
                                                            int local_alias);
Omb_NewControlFlow_flow_rvals_t Omb_NewControlFlow_anal_Rexps(anal_env_t env, FlowInfo inflow, list_t<exp_t> es,
                                                              int first_is_copy, int others_are_copy);
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_Lexp_rec(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                                int passthrough_consumed, exp_t e,
                                                                list_t<pathcon_t> path);
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_deref_Lexp(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                                  int passthrough_consumed, exp_t e, exp_t e1,
                                                                  list_t<pathcon_t> path);
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_derefL(anal_env_t env, FlowInfo f0, exp_t e, FlowInfo f,
                                                              absRval_t v, int passthrough_consumed,
                                                              int expanded, list_t<pathcon_t> path);
place_t Omb_NewControlFlow_make_expanded_place(place_t p, list_t<pathcon_t> path);
void Omb_NewControlFlow_check_union_requires(seg_t loc, type_t t, var_t name, FlowInfo flow);
// The @requires relations of a callee, written over its parameters, checked at a call with these arguments.
int Omb_NewControlFlow_subst_param(list_t<exp_t> args, reln_op_t *op);
string_t Omb_NewControlFlow_subst_param_string(list_t<exp_t> args, reln_op_t op);
void Omb_NewControlFlow_check_fn_requires(anal_env_t env, FlowInfo flow, list_t<exp_t> args, list_t<reln_t> reqs,
                                          seg_t loc);
absRval_t Omb_NewControlFlow_consume_zero_rval(anal_env_t env, flowdict_t d, place_t p, exp_t e, absRval_t v);
FlowInfo Omb_NewControlFlow_notzero(anal_env_t env, FlowInfo inflow, FlowInfo outflow, exp_t e, InitLevel il,
                                    list_t<vardecl_t> names);
Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_splitzero(anal_env_t env, FlowInfo inflow, FlowInfo outflow,
                                                            exp_t e, InitLevel il, list_t<vardecl_t> names);
void Omb_NewControlFlow_update_relns(exp_t e, int possibly_null, list_t<reln_t> relns);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_derefR(anal_env_t env, FlowInfo inflow, FlowInfo f, exp_t e,
                                                              absRval_t v, exp_t index);
list_t<reln_t> Omb_NewControlFlow_add_subscript_reln(list_t<reln_t> relns, exp_t a, exp_t i);
int Omb_NewControlFlow_is_local_var_rooted_path(exp_t e, int through_casts);
FlowInfo Omb_NewControlFlow_do_initialize_var(flow_env_t fenv, anal_env_t env, FlowInfo inflow, vardecl_t vd,
                                              exp_t init_exp, absRval_t rval, seg_t loc);
FlowInfo Omb_NewControlFlow_initialize_pat_vars(flow_env_t fenv, anal_env_t env, FlowInfo inflow,
                                                list_t<Omb_Absyn_patvar_t> pvs, int nameit, seg_t loc, seg_t ploc,
                                                int local_alias);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_do_assign(flow_env_t fenv, anal_env_t env, FlowInfo flow, exp_t l,
                                                            absLval_t lv, exp_t r, absRval_t v, seg_t loc);
