// Verification-condition generation: the assertions under which expressions hold.
#pragma once

#include "assndef.h"
#include "hashtable.h"
#include "jumpanalysis.h"

// What the generator records per checked pointer operand: the state just
// before the access, and the assertions under which the access is within
// bounds and the pointer is not null.
struct Omb_Vcgen_ExpChecks {
  assnmap_t ctxt;
  assn_t bounds;
  assn_t null;
};
using exp_checks_t = Omb_Vcgen_ExpChecks *;

// One call site's state: the caller's assertion and the parameters chosen for
// [memory at the call, argument terms in order]. The closed assertion
// function is made only when asked for (Omb_Vcgen_call_site_precond): no
// stage reads the collected preconditions back, and widening and closing the
// states of a thousand nested calls is quadratic work for nothing.
struct Omb_Vcgen_CallSite {
  assn_t state;
  Omb_AssnDef_BoundTs bound;
};
using call_site_t = Omb_Vcgen_CallSite *;

// The expression-checks table, keyed by the pointer operand's address, and
// the per-function call-site states, keyed by the callee's name.
using exp_checks_table_t = hashtable_t<exp_t, exp_checks_t>;
using precond_table_t = hashtable_t<qvar_t, list_t<call_site_t>>;

// The record stored for e in the table the cell holds, else the shared
// default record {true map, False, False}.
exp_checks_t Omb_Vcgen_exp2ctxt_checks(exp_checks_table_t *checks, exp_t e);

// Runs the generator over fd: fills the checks table, stores fd's summary or
// checks its clauses, and records the states in which fd calls others.
void Omb_Vcgen_vcgen_fundecl(seg_t loc, jump_tables_t tables, fndecl_t fd, exp_checks_table_t *checks,
                             precond_table_t precond);

// The assertion map under which the clause expression e holds.
assnmap_t Omb_Vcgen_clause2assn(exp_t e);
// The call site's state closed over its parameters, widened first when it has
// more free logic variables than a summary may keep.
existassnfn_t Omb_Vcgen_call_site_precond(call_site_t c);

// The summaries of functions without @ensures, by name; null until the first is stored. Those of functions
// declared inside others, whose local names may repeat, by declaration.
extern hashtable_t<qvar_t, existassnfn_t> Omb_Vcgen_fn_ens_info_table;
extern hashtable_t<fndecl_t, existassnfn_t> Omb_Vcgen_local_fn_ens_info_table;
// The run's reset of the generator: the summaries are dropped.
void Omb_Vcgen_reset_run_state();
// Drops the summary of the function of this name once no function left to
// generate names it, unless a clause names it.
void Omb_Vcgen_drop_fn_summary(qvar_t name);
// Makes the summaries' table, when there is none yet, with a bucket for each
// of the functions to come: grown from a few buckets, its chains lengthen
// with the program, and each lookup and drop walks one of them.
void Omb_Vcgen_expect_fn_summaries(int functions);
// At the end of check insertion: drops every summary but those of the
// functions clauses name, which a clause compiled later may look up.
void Omb_Vcgen_keep_clause_summaries();

// The number of passes through a loop body (or a comprehension) after which
// the loop head falls back to the weakest state, so that every loop ends.
extern int Omb_Vcgen_max_loop_iterations;
// The facts past which a loop is entered with only those about the current
// values of the variables (vcgen_stmt.cpp says why).
extern int Omb_Vcgen_max_loop_entry_facts;
// The depth of nested loops past which a loop is generated from the weakest
// state at once (vcgen_stmt.cpp says why).
extern int Omb_Vcgen_max_loop_depth;
// The equalities the joins into one statement's state (the paths that break
// or jump to it) may add, past which that state is the weakest: n paths that
// each change n variables, the cases of a switch in a loop over a state
// machine, made n^2 equalities there, which widening and every later join
// walked (1,000 cases and locals: 12 s and 2.8 GB through check insertion).
// The case files add at most 10 at one statement, the benchmark's program none.
extern long Omb_Vcgen_max_join_equalities;

// ---------------------------------------------------------------------------
// Pieces of the generator that the tests drive one at a time

// The environment of one generated function or clause (vcgen_parts.h).
struct Omb_Vcgen_Env;
using vcgen_env_t = Omb_Vcgen_Env *;
using Omb_Vcgen_result_t = Omb_Core_pair<term_t, assnmap_t>;

// An environment outside any function, with empty tables and no handler.
vcgen_env_t Omb_Vcgen_bogus_env();
int Omb_Vcgen_hash_ptr(const void *p);
bool Omb_Vcgen_implies(assn_t a, assn_t b);
// The assertions under which p[i] is within bounds and p is not null.
Omb_Core_pair<assn_t, assn_t> Omb_Vcgen_okderef(term_t p, term_t i);
// A zero-terminated comprehension's array holds one element more than its
// bound, the terminator.
Omb_Vcgen_result_t Omb_Vcgen_vcgen_comprehension(vcgen_env_t env, vardecl_t vd, exp_t bound, exp_t body, bool zero_term,
                                                 type_t t, assnmap_t m);
