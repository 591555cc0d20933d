// Check insertion, private: the walk over declarations, statements and expressions, shared by the insert_checks*.cpp files.
#pragma once

#include "insert_checks.h"

// ---------------------------------------------------------------------------
// Counters of one run, printed by the statistics

// The unsigned constant 0, the index of a dereference and of an arrow access;
// made once and shared.
exp_t Omb_InsertChecks_shared_zero_exp();

// ---------------------------------------------------------------------------
// Check decisions

// Whether the generator's record for key fails to prove the pointer non-null
// or the access in bounds.
bool Omb_InsertChecks_need_null_check_vcgen(check_env_t env, exp_t key);
bool Omb_InsertChecks_need_bounds_check_vcgen(check_env_t env, exp_t key);

bool Omb_InsertChecks_need_bounds_check(check_env_t env, list_t<reln_t> relns, exp_t p, exp_t i);

// ---------------------------------------------------------------------------
// The walk: every expression it visits ends with a check annotation

void Omb_InsertChecks_do_exp_opt(check_env_t env, exp_opt_t e);
void Omb_InsertChecks_do_stmt(check_env_t env, stmt_t s);
void Omb_InsertChecks_do_scs(check_env_t env, list_t<switch_clause_t> scs);
void Omb_InsertChecks_do_decl(check_env_t env, decl_t d);
// One function's body, after the generator when the environment runs it;
// the functions declared inside the body (nested, the last met first) are
// done first, each on its own.
void Omb_InsertChecks_do_fndecl(check_env_t env, fndecl_t fd, list_t<fndecl_t> nested);

// ---------------------------------------------------------------------------
// The pass

bool Omb_InsertChecks_visit_esc_fn_exp(void *table, exp_t e);
bool Omb_InsertChecks_visit_esc_fn_stmt(void *table, stmt_t s);

// Pointer keys hash to their address.
template <class K>
int Omb_InsertChecks_hash_ptr(K p) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(p));
}
