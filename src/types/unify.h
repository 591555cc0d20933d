// Unification: makes two types equal by solving inference variables for good, and explains the last failure.
#pragma once

#include "absyn.h"
#include "solverif.h"

// ---------------------------------------------------------------------------
// The failure and the record it leaves

// Raised inside the unifier when two types cannot be made equal.
OMB_EXN_NOPAYLOAD(Omb_Unify_Unify, "Unify");

// The pair being unified where the last failure was noticed (either may be
// NULL), and its reason (the null string for none). Every entry into the
// unifier resets them; the explanation reads them.
extern Omb_Core_pair<type_t, type_t> Omb_Unify_ts_failure;
extern string_t Omb_Unify_failure_reason;
// The run's reset of the unifier: no failure noticed, no link counted (the
// free-evar index that reads the count is reset with the run too).
void Omb_Unify_reset_run_state();

// How many times the unifier or the effect rules solved an evar to a type
// that may stand for another evar (an evar, or a type that stands for
// another type). While the count stays, no evar starts to stand for another
// one, so what compresses to an unsolved evar was that evar already.
extern unsigned long Omb_Unify_evar_links;
// Counts the solution to, when it may stand for an evar.
void Omb_Unify_note_solved(type_t to);

// ---------------------------------------------------------------------------
// Unification

// Called with (env, second type, first type) when one side is a constraint
// variable; nonzero means the pair is taken care of.
using Omb_Unify_cvar_fn = int (*)(void *env, type_t t2, type_t t1);

// Always 0: a constraint variable unifies only with itself.
int Omb_Unify_cvar_default(void *env, type_t t2, type_t t1);
// env points to a list_t<constraint_t>; prepends the equality of the two bound forms.
int Omb_Unify_unify_cvar(void *env, type_t t1, type_t t2);

// 1 when t1 and t2 were made equal, 0 when they cannot be; bindings made stay either way.
int Omb_Unify_unify(type_t t1, type_t t2);
int Omb_Unify_unify_c(type_t t1, type_t t2, Omb_Unify_cvar_fn cvar, void *env);
// Unifies collecting constraint-variable equalities, then hands every one to the solver.
int Omb_Unify_unify_and_constrain(seg_t loc, type_t t1, type_t t2);

// The occurs and scope check of binding ev to t: raises Omb_Unify_Unify, and
// narrows the scopes of the Evars inside t to env.
void Omb_Unify_occurs(type_t ev, region_t r, list_t<tvar_t> env, type_t t);
// 1 when the two kind bounds were made compatible, else 0.
int Omb_Unify_unify_kindbound(kindbound_t kb1, kindbound_t kb2);

// ---------------------------------------------------------------------------
// The steps of the unifier (each raises Omb_Unify_Unify on failure)

void Omb_Unify_unify_it(type_t t1, type_t t2, Omb_Unify_cvar_fn cvar, void *env);
[[noreturn]] void Omb_Unify_fail_because(string_t reason);
void Omb_Unify_unify_list(types_t l1, types_t l2, Omb_Unify_cvar_fn cvar, void *env);
void Omb_Unify_unify_tqual(tqual_t tq1, type_t t1, tqual_t tq2, type_t t2);
int Omb_Unify_unify_effect(type_t e1, type_t e2);
int Omb_Unify_unify_const_exp_opt(exp_opt_t e1, exp_opt_t e2);

// ---------------------------------------------------------------------------
// Explanation

// Prints the failed pair and the reason on standard error, wrapped near column 80.
void Omb_Unify_explain_failure();
