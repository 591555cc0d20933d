// Statement checking: the type of every statement of a function body in its environment, with the rewrites left in the tree.
#pragma once

#include "absyn.h"
#include "tcenv.h"

// Checks s in te; with new_block, a declaration statement opens a block of its own.
void Omb_Tcstmt_tcStmt(Tenv *te, stmt_t s, int new_block);

// The no-throw verdict of a checked tree: true only when nothing in it can throw.
bool Omb_Tcstmt_ensure_no_throw_stmt(stmt_t s);
bool Omb_Tcstmt_ensure_no_throw_exp(exp_t e);
// True for a try statement with a wildcard handler whose handlers throw nothing.
bool Omb_Tcstmt_check_catchall_handler(stmt_t s);
// The walker callbacks of the statement verdict; each returns whether to descend.
bool Omb_Tcstmt_nothrow_visit_f1(int *flag, exp_t e);
bool Omb_Tcstmt_nothrow_visit_f2(int *flag, stmt_t s);

#include "tcpat.h"

// The pieces of statement checking.
void Omb_Tcstmt_simplify_unused_result_exp(exp_t e);
qvar_t Omb_Tcstmt_stmt_temp_var();
// Numbers the temporaries from the start again, for a new run.
void Omb_Tcstmt_reset_counters();
// Binds a non-variable expression in *e_ref to a fresh temporary scoped over s; 1 when it did.
int Omb_Tcstmt_make_var_exp(exp_t *e_ref, stmt_t s);
void Omb_Tcstmt_pattern_synth(seg_t loc, Tenv *te, Omb_Tcpat_TcPatResult result, stmt_t body, exp_opt_t where,
                              int new_block);
int Omb_Tcstmt_is_case_default(switch_clause_t clause);
