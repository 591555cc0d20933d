// Verification-condition generation, private: the environment and the generator's parts, shared by the vcgen*.cpp files.
#pragma once

#include "vcgen.h"

// The order and hash of the generator's tables keyed by tree nodes: by address.
template <class K>
int Omb_Vcgen_ptr_cmp(K a, K b) {
  return Omb_Core_ptrcmp(a, b);
}
template <class K>
int Omb_Vcgen_ptr_hash(K p) {
  return Omb_Vcgen_hash_ptr(p);
}

// Stores c under e; the newest record of an expression is the one found.
void Omb_Vcgen_insert_exp_checks(exp_checks_table_t *checks, exp_t e, exp_checks_t c);

// ---------------------------------------------------------------------------
// The environment of one generated function or clause

// A mutable cell shared by the code that holds the environment: a state,
// and for a statement's, the equalities the joins into it have added.
struct Omb_Vcgen_AssnmapCell {
  assnmap_t v;
  long equalities = 0;
};
using Omb_Vcgen_assnmap_cell_t = Omb_Vcgen_AssnmapCell *;
inline Omb_Vcgen_assnmap_cell_t Omb_Vcgen_new_cell(assnmap_t am) { return Omb_new<Omb_Vcgen_AssnmapCell>(am); }

struct Omb_Vcgen_Env {
  hashtable_t<stmt_t, Omb_Vcgen_assnmap_cell_t> assn_table;  // what jumps delivered to each statement
  Omb_JumpAnalysis_succ_table_t succ_table;                  // jump statement to its target, NULL for the end
  exp_checks_table_t *checks_table;
  precond_table_t precond_table;
  Omb_Vcgen_assnmap_cell_t handler_map;  // null: exceptions leave no trace
  opt_t<term_t> stmt_exp_value;          // receives the value of expression statements
  vardecl_t result_var;
  Omb_Vcgen_assnmap_cell_t return_map;
  Omb_Vcgen_assnmap_cell_t continue_map;
  int widen_paths;                     // every join of paths is widened
  int in_assertion;                    // no checks recorded, no exceptional paths added
  term_t frame;                        // names this activation in address and allocation terms
  hashtable_t<exp_t, int> const_exps;  // which expressions are constant, as found so far; null at first
  region_t scratch;                    // tables that die with the function's generation; null: the heap
  int loop_depth = 0;                  // the loops around the statement being generated
  hashtable_t<stmt_t, set_t<vardecl_t>> changed_vars = nullptr;  // of loop bodies, as found so far
  hashtable_t<vardecl_t, int> out_of_scope =
      nullptr;  // locals whose declaration's scope has ended, until declared again
};

// The clauses of a function type.
struct clause_info_t {
  list_t<Omb_Absyn_funarg_t> args;
  list_t<vardecl_t> arg_vars;
  existassnfn_t checks;
  existassnfn_t requires_;  // "requires" is a keyword of C++
  existassnfn_t ensures;
  existassnfn_t throws;
  vardecl_t result_var;
};

// What the generator reads of a struct or union type.
struct Omb_Vcgen_AggrInfo {
  int tagged;
  aggr_kind_t kind;
  list_t<aggrfield_t> fields;
};

// The environment of a function (Omb_Vcgen_bogus_env gives one outside any).
vcgen_env_t Omb_Vcgen_initial_env(jump_tables_t tables, fndecl_t fd, exp_checks_table_t *checks,
                                  precond_table_t precond, Omb_Vcgen_assnmap_cell_t return_map,
                                  Omb_Vcgen_assnmap_cell_t handler_map, vardecl_t result_var);
// Omb_Tcutil_is_const_exp (e), each expression asked of once per environment:
// the generator asks it of every node, which would walk deep operand chains
// again at every level.
int Omb_Vcgen_is_const_exp(vcgen_env_t env, exp_t e);

// Addresses, reads and writes, joins, implication.
term_t Omb_Vcgen_myaddr(vcgen_env_t env, vardecl_t vd);
term_t Omb_Vcgen_myalloc(vcgen_env_t env, exp_t site, term_t count, type_opt_t t);
assnmap_t Omb_Vcgen_may_widen(vcgen_env_t env, assnmap_t am);
assnmap_t Omb_Vcgen_lookup_stmt_assnmap(vcgen_env_t env, stmt_t s);
void Omb_Vcgen_update_stmt_assnmap(vcgen_env_t env, stmt_t s, assnmap_t am);
void Omb_Vcgen_replace_stmt_assnmap(vcgen_env_t env, stmt_t s, assnmap_t am);
bool Omb_Vcgen_simple_implies(assn_t a, assn_t b);
vardecl_t Omb_Vcgen_bind2vardecl(binding_t b);
Omb_Core_pair<term_t, assnmap_t> Omb_Vcgen_deref_lterm(vcgen_env_t env, term_t t, assnmap_t am);
assnmap_t Omb_Vcgen_do_assign(vcgen_env_t env, assnmap_t am, term_t t, term_t v);
void Omb_Vcgen_update_try_assnmap(vcgen_env_t env, assnmap_t am, term_t x);
void Omb_Vcgen_update_return(vcgen_env_t env, term_t value, assnmap_t am, type_opt_t t);

// Clauses of function types.
clause_info_t Omb_Vcgen_get_requires_and_ensures_info(fn_info_t *i);
clause_info_t Omb_Vcgen_get_requires_and_ensures(type_opt_t t);

void Omb_Vcgen_insert_fn_info(fndecl_t fd, list_t<term_t> tail, term_t r, term_t m, assn_t a);
existassnfn_t Omb_Vcgen_lookup_fn_summary_info(exp_t e);
// Records that a clause names the function or global bound by b.
void Omb_Vcgen_note_clause_callee(binding_t b);
// While one lives, a clause is compiled: the functions it names, and those
// whose summaries it looks up, are recorded as named by a clause.
struct Omb_Vcgen_ClauseScope {
  explicit Omb_Vcgen_ClauseScope(exp_t clause);
  ~Omb_Vcgen_ClauseScope();
  Omb_Vcgen_ClauseScope(const Omb_Vcgen_ClauseScope &) = delete;
  Omb_Vcgen_ClauseScope &operator=(const Omb_Vcgen_ClauseScope &) = delete;
  bool outer;
};
void Omb_Vcgen_insert_fn_precond_info(precond_table_t table, exp_t e, assn_t a, term_t m, list_t<term_t> args);

// Small queries of the tree.
int Omb_Vcgen_datatype_constructor_index(datatypedecl_t tud, datatypefield_t tuf);
Omb_Vcgen_AggrInfo Omb_Vcgen_get_aggr_info(type_t t);
int Omb_Vcgen_cmp_index(Omb_Core_pair<unsigned, term_t> *a, Omb_Core_pair<unsigned, term_t> *b);
void Omb_Vcgen_add_free_var(dict_t<term_t, term_t> *d, term_t t);
bool Omb_Vcgen_is_unsigned_int_exp(exp_t e);

// ---------------------------------------------------------------------------
// Statements, loops and switches

assnmap_t Omb_Vcgen_vcgen_stmt(vcgen_env_t env, stmt_t s, assnmap_t am);
assnmap_t Omb_Vcgen_vcgen_loop(vcgen_env_t env, exp_opt_t init, stmt_t first, exp_t e, stmt_t h, stmt_t body,
                               exp_opt_t step, assnmap_t am);
assnmap_t Omb_Vcgen_vcgen_switch(vcgen_env_t env, term_t v, list_t<switch_clause_t> scs, assnmap_t am);
assnmap_t Omb_Vcgen_vcgen_local_decl(vcgen_env_t env, decl_t d, assnmap_t am);
exp_opt_t Omb_Vcgen_find_assert_e(stmt_t s);

// ---------------------------------------------------------------------------
// Expressions, tests and patterns

// (true map, false map) of a test; (match map, no-match map) of a pattern.
using Omb_Vcgen_split_t = Omb_Core_pair<assnmap_t, assnmap_t>;

Omb_Vcgen_result_t Omb_Vcgen_vcgen_rexp(vcgen_env_t env, exp_t e, assnmap_t m);
Omb_Core_pair<list_t<term_t>, assnmap_t> Omb_Vcgen_vcgen_rexps(vcgen_env_t env, list_t<exp_t> es, assnmap_t m);
Omb_Vcgen_result_t Omb_Vcgen_vcgen_lexp(vcgen_env_t env, exp_t e, assnmap_t m);
Omb_Vcgen_result_t Omb_Vcgen_vcgen_binop(vcgen_env_t env, type_opt_t t, primop_t p, term_t t1, term_t t2, assnmap_t m);
Omb_Vcgen_split_t Omb_Vcgen_vcgen_test(vcgen_env_t env, exp_t e, assnmap_t m);
bool Omb_Vcgen_unsigned_comparison(exp_t e1, exp_t e2);
Omb_Vcgen_split_t Omb_Vcgen_vcgen_pat(vcgen_env_t env, pat_t p, term_t l, term_t v, assnmap_t m);

// A possible exceptional exit from m with an unknown exception.
void Omb_Vcgen_raise_from(vcgen_env_t env, assnmap_t m);

// ---------------------------------------------------------------------------
// Calls and in-code assertions

Omb_Vcgen_result_t Omb_Vcgen_vcgen_call(vcgen_env_t env, exp_t e, assnmap_t m);
Omb_Vcgen_result_t Omb_Vcgen_vcgen_assert(vcgen_env_t env, exp_t e, assnmap_t m);
bool Omb_Vcgen_is_pure_exp(exp_t e);
bool Omb_Vcgen_visit_pure_exp(void *flag, exp_t e);
bool Omb_Vcgen_visit_pure_stmt(void *flag, stmt_t s);

// ---------------------------------------------------------------------------
// Memory accesses, run-time checks, casts and allocation

exp_t Omb_Vcgen_zero_exp();
Omb_Core_triple<term_t, term_t, assnmap_t> Omb_Vcgen_vcgen_deref(vcgen_env_t env, exp_t e1, exp_t e2, assnmap_t m);
// The rows of the expression evaluation that read or create memory.
Omb_Vcgen_result_t Omb_Vcgen_vcgen_mem_rexp(vcgen_env_t env, exp_t e, assnmap_t m);
