// Flow analysis, private: the analysis's records and passes, shared by the newcontrolflow*.cpp files.
#pragma once

#include "newcontrolflow.h"

// ---------------------------------------------------------------------------
// Types

// The annotation the analysis leaves on every statement it analyses: the
// number of the pass that last analysed it. Matched by its type; those of the
// first passes are shared by all statements.
struct Omb_NewControlFlow_CFAnnot : Omb_Exn {
  int visited;
  explicit Omb_NewControlFlow_CFAnnot(int visited, std::source_location w = std::source_location::current())
      : Omb_Exn("CFAnnot", w), visited(visited) {}
};

// The value slot of a statement expression: the value of its last expression statement.
struct Omb_NewControlFlow_rval_slot {
  absRval_t value;
  int copy_ctxt;
};
using rval_slot_t = Omb_NewControlFlow_rval_slot *;

// ---------------------------------------------------------------------------
// The driver

void Omb_NewControlFlow_check_fun(jump_tables_t tables, fndecl_t fd);
// One body to its fixed point, from the given (reachable) flow.
void Omb_NewControlFlow_check_nested_fun(jump_tables_t tables, flow_env_t fenv, FlowInfo inflow, fndecl_t fd);

// ---------------------------------------------------------------------------
// Stored flows and small helpers

// For a variable root of a jumping flow that the target's join drops: warns when it may hold alias-free pointers.
struct Omb_NewControlFlow_unique_root_ctxt {
  anal_env_t env;
  stmt_t target;
  flowdict_t joined;
};
void Omb_NewControlFlow_check_unique_root(Omb_NewControlFlow_unique_root_ctxt *ctxt, root_t root, absRval_t v);
void Omb_NewControlFlow_update_tryflow(anal_env_t env, FlowInfo flow);
list_t<reln_t> Omb_NewControlFlow_flowrelns(FlowInfo f);
exp_t Omb_NewControlFlow_strip_cast(exp_t e);
reln_op_t Omb_NewControlFlow_translate_rop(list_t<vardecl_t> vds, reln_op_t r);

// ---------------------------------------------------------------------------
// Statements and declarations

FlowInfo Omb_NewControlFlow_anal_stmt(anal_env_t env, FlowInfo inflow, stmt_t s, rval_slot_t rval_opt);
FlowInfo Omb_NewControlFlow_anal_scs(anal_env_t env, FlowInfo inflow, list_t<switch_clause_t> scs, seg_t *exp_loc);

// ---------------------------------------------------------------------------
// Alias-free pointers given back at scope and function ends

Omb_Core_pair<list_t<place_t>, list_t<exp_t>> *Omb_NewControlFlow_get_unconsume_pat_vars(
    anal_env_t env, list_t<Omb_Absyn_patvar_t> pvs);
FlowInfo Omb_NewControlFlow_unconsume_params(anal_env_t env, list_t<place_t> places, opt_t<list_t<exp_t>> exps,
                                             int is_region, FlowInfo flow, seg_t loc);
FlowInfo Omb_NewControlFlow_unconsume_pat_vars(anal_env_t env, stmt_t src, FlowInfo flow, stmt_t dest);
FlowInfo Omb_NewControlFlow_unconsume_exp(anal_env_t env, exp_t e, vardecl_t vd, bool ok, absRval_t rval_opt,
                                          FlowInfo flow, seg_t loc);
void Omb_NewControlFlow_check_init_params(seg_t loc, anal_env_t env, FlowInfo flow);
void Omb_NewControlFlow_check_for_unused_unique(Omb_Core_triple<anal_env_t, seg_t, flowdict_t> *ctxt, root_t root,
                                                absRval_t v);
void Omb_NewControlFlow_check_dropped_unique(anal_env_t env, FlowInfo flow, decl_t d);
void Omb_NewControlFlow_check_dropped_unique_vd(Omb_Core_triple<anal_env_t, seg_t, flowdict_t> *ctxt, vardecl_t vd);

// ---------------------------------------------------------------------------
// Expressions: l-values, tests, uses, evaluation and assignment

FlowInfo Omb_NewControlFlow_expand_unique_places(anal_env_t env, FlowInfo inflow, list_t<exp_t> es);
Omb_NewControlFlow_flow_pair_t Omb_NewControlFlow_anal_primop_test(anal_env_t env, FlowInfo inflow, primop_t op,
                                                                   list_t<exp_t> es);
void Omb_NewControlFlow_check_nounique(anal_env_t env, seg_t loc, type_t t, absRval_t v);
Omb_NewControlFlow_flow_rval_t Omb_NewControlFlow_anal_use_ints(anal_env_t env, FlowInfo inflow, list_t<exp_t> es);
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_Lexp_rec(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                                int passthrough_consumed, exp_t e,
                                                                list_t<pathcon_t> path);
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_deref_Lexp(anal_env_t env, FlowInfo inflow, int expand_unique,
                                                                  int passthrough_consumed, exp_t e, exp_t e1,
                                                                  list_t<pathcon_t> path);
Omb_NewControlFlow_flow_lval_t Omb_NewControlFlow_anal_derefL(anal_env_t env, FlowInfo f0, exp_t e, FlowInfo f,
                                                              absRval_t v, int passthrough_consumed, int expanded,
                                                              list_t<pathcon_t> path);
place_t Omb_NewControlFlow_make_expanded_place(place_t p, list_t<pathcon_t> path);
// A callee's parameter in a @requires relation replaced by the call's argument (false when the argument
// is no relation operand), and the argument as the message shows it.
int Omb_NewControlFlow_subst_param(list_t<exp_t> args, reln_op_t *op);
string_t Omb_NewControlFlow_subst_param_string(list_t<exp_t> args, reln_op_t op);
absRval_t Omb_NewControlFlow_consume_zero_rval(anal_env_t env, flowdict_t d, place_t p, exp_t e, absRval_t v);
FlowInfo Omb_NewControlFlow_notzero(anal_env_t env, FlowInfo inflow, FlowInfo outflow, exp_t e, InitLevel il,
                                    list_t<vardecl_t> names);
list_t<reln_t> Omb_NewControlFlow_add_subscript_reln(list_t<reln_t> relns, exp_t a, exp_t i);
FlowInfo Omb_NewControlFlow_do_initialize_var(flow_env_t fenv, anal_env_t env, FlowInfo inflow, vardecl_t vd,
                                              exp_t init_exp, absRval_t rval, seg_t loc);
