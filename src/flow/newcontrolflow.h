// Flow analysis: each checked function body interpreted over the flow lattice to a fixed point, reporting uninitialised uses, consumed alias-free pointers and missing returns.
#pragma once

#include <cstdint>

#include "absyn.h"
#include "cfflowinfo.h"
#include "hashtable.h"
#include "jumpanalysis.h"

// ---------------------------------------------------------------------------
// Types

// A pattern scope that binds alias-free pattern variables, while its body is analysed.
struct Omb_NewControlFlow_unique_pat_vars {
  int is_open_region;      // 0 for a let declaration or a clause, 1 for a region with open
  stmt_t decl_stmt;        // the declaring statement or the clause body
  list_t<place_t> places;  // of the alias-free pattern variables
  list_t<exp_t> exps;      // what they were bound from, in the same order
};
using unique_pat_vars_t = Omb_NewControlFlow_unique_pat_vars *;

// The flow stored at a statement: its slot in the flow table, valid until
// the next statement is entered in the table.
using Omb_NewControlFlow_flow_ref_t = FlowInfo *;

// The flows stored at the statements of a body, by statement identity: open
// addressing over a power of two of slots, at most half of them used, in a
// region.
struct Omb_NewControlFlow_flow_table {
  struct Slot {
    stmt_t s;  // null for a free slot
    FlowInfo flow;
  };
  region_t region;
  Slot *slots;
  std::size_t mask;  // the number of slots less one
  std::size_t used;
};
using flow_table_t = Omb_NewControlFlow_flow_table *;
// An empty table in r (the heap when r is null).
flow_table_t Omb_NewControlFlow_new_flow_table(region_t r);

// The environment of the analysis of one function body.
struct Omb_NewControlFlow_AnalEnv {
  jump_tables_t tables;
  Omb_JumpAnalysis_succ_table_t succ_table;
  Omb_JumpAnalysis_pop_table_t pat_pop_table;
  flow_env_t flow_env;
  int iterate_again;  // a flow merged into an already analysed statement grew it
  int iteration_num;  // the current pass, from 1
  int in_try;
  FlowInfo tryflow;  // where an exception may leave the current try body
  int noreturn;
  type_t return_type;
  list_t<unique_pat_vars_t> unique_pat_vars;  // innermost first
  list_t<place_t> param_roots;                // pointees of initializes parameters
  list_t<place_t> noconsume_params;           // alias-free parameters that must be given back
  flow_table_t flow_table;                    // the flow stored at each statement, in its region
  Omb_Tcutil_aqual_bnds_t aquals_bounds;
  region_t region;  // the body's region (null: the heap), for what only this analysis reads
};
using anal_env_t = Omb_NewControlFlow_AnalEnv *;

// A flow and a value, and a flow and an l-value.
using Omb_NewControlFlow_flow_rval_t = Omb_Core_pair<FlowInfo, absRval_t>;
using Omb_NewControlFlow_flow_lval_t = Omb_Core_pair<FlowInfo, absLval_t>;
using Omb_NewControlFlow_flow_rvals_t = Omb_Core_pair<FlowInfo, list_t<absRval_t>>;
using Omb_NewControlFlow_flow_pair_t = Omb_Core_pair<FlowInfo, FlowInfo>;

// ---------------------------------------------------------------------------
// The driver

// Analyses every function of the declarations (extern "C include" blocks are not entered).
void Omb_NewControlFlow_cf_check(jump_tables_t tables, list_t<decl_t> ds);

// ---------------------------------------------------------------------------
// Stored flows and small helpers

template <class K>
int Omb_NewControlFlow_hash_ptr(K p) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(p));
}
// The number of the pass that last analysed the statement, 0 before any;
// its annotation holds it.
int Omb_NewControlFlow_stmt_visited(stmt_t s);
void Omb_NewControlFlow_set_stmt_visited(stmt_t s, int pass);
// The statement's stored flow, a BottomFL one entered when missing.
Omb_NewControlFlow_flow_ref_t Omb_NewControlFlow_get_stmt_flow(anal_env_t env, stmt_t s);
// Joins the incoming flow into the statement's and marks it visited in this
// pass; answers the statement's stored flow.
Omb_NewControlFlow_flow_ref_t Omb_NewControlFlow_pre_stmt_check(anal_env_t env, FlowInfo inflow, stmt_t s);
// Merges the flow of a jump or back edge into its target.
void Omb_NewControlFlow_update_flow(anal_env_t env, stmt_t s, FlowInfo flow);
FlowInfo Omb_NewControlFlow_add_vars(flow_env_t fenv, FlowInfo inflow, list_t<vardecl_t> vds, absRval_t leafval,
                                     seg_t loc, int nameit);
bool Omb_NewControlFlow_relns_ok(list_t<reln_t> relns, list_t<reln_t> req);
list_t<place_t> Omb_NewControlFlow_get_noconsume_params(Omb_Tcutil_aqual_bnds_t bnds, list_t<vardecl_t> param_vds,
                                                        attributes_t atts);
int Omb_NewControlFlow_strcmp(string_t s1, string_t s2);

// ---------------------------------------------------------------------------
// Statements and declarations

FlowInfo Omb_NewControlFlow_anal_decl(anal_env_t env, FlowInfo inflow, decl_t d);

// ---------------------------------------------------------------------------
// Alias-free pointers given back at scope and function ends

Omb_Core_pair<bool, absRval_t> *Omb_NewControlFlow_noconsume_place_ok(anal_env_t env, place_t p, int do_unconsume,
                                                                      vardecl_t vd, FlowInfo flow, seg_t loc);
vardecl_t Omb_NewControlFlow_get_vd_from_place(place_t p);

// ---------------------------------------------------------------------------
// Expressions: l-values, tests, uses, evaluation and assignment

Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_Lexp(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                            int passthrough_consumed, exp_t e);
Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_anal_test(anal_env_t env, FlowInfo inflow, exp_t e);
FlowInfo Omb_NewControlFlow_use_Rval(anal_env_t env, seg_t loc, FlowInfo inflow, absRval_t r);
FlowInfo Omb_NewControlFlow_use_nounique_Rval(anal_env_t env, seg_t loc, type_t t, FlowInfo flow, absRval_t v);
FlowInfo Omb_NewControlFlow_restore_noconsume_arg(anal_env_t env, FlowInfo flow, exp_t e, seg_t loc, absRval_t v);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_Rexp(anal_env_t env, int copy_ctxt, FlowInfo inflow, exp_t e,
                                                            int local_alias);
Omb_NewControlFlow_flow_rvals_t Omb_NewControlFlow_anal_Rexps(anal_env_t env, FlowInfo inflow, list_t<exp_t> es,
                                                              int first_is_copy, int others_are_copy);
void Omb_NewControlFlow_check_union_requires(seg_t loc, type_t t, var_t name, FlowInfo flow);
// Checks the @requires relations of a callee, written over its parameters, at a call with these arguments.
void Omb_NewControlFlow_check_fn_requires(anal_env_t env, FlowInfo flow, list_t<exp_t> args, list_t<reln_t> reqs,
                                          seg_t loc);
Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_splitzero(anal_env_t env, FlowInfo inflow, FlowInfo outflow, exp_t e,
                                                            InitLevel il, list_t<vardecl_t> names);
void Omb_NewControlFlow_update_relns(exp_t e, int possibly_null, list_t<reln_t> relns);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_derefR(anal_env_t env, FlowInfo inflow, FlowInfo f, exp_t e,
                                                              absRval_t v, exp_t index);
int Omb_NewControlFlow_is_local_var_rooted_path(exp_t e, int through_casts);
FlowInfo Omb_NewControlFlow_initialize_pat_vars(flow_env_t fenv, anal_env_t env, FlowInfo inflow,
                                                list_t<Omb_Absyn_patvar_t> pvs, int nameit, seg_t loc, seg_t ploc,
                                                int local_alias);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_do_assign(flow_env_t fenv, anal_env_t env, FlowInfo flow, exp_t l,
                                                            absLval_t lv, exp_t r, absRval_t v, seg_t loc);
