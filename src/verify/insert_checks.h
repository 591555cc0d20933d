// Check insertion: the check annotations written into every pointer use for translation to C.
#pragma once

#include <cstdint>

#include "absyn.h"
#include "jumpanalysis.h"
#include "relations.h"
#include "vcgen.h"

// ---------------------------------------------------------------------------
// Check annotations: which run-time checks a pointer use keeps. They are
// annotation values of the syntax tree, told apart by their class.

OMB_EXN_NOPAYLOAD(Omb_InsertChecks_NoCheck, "NoCheck");
OMB_EXN_NOPAYLOAD(Omb_InsertChecks_NullOnly, "NullOnly");
OMB_EXN_NOPAYLOAD(Omb_InsertChecks_FatBound, "FatBound");
OMB_EXN_NOPAYLOAD(Omb_InsertChecks_NullAndFatBound, "NullAndFatBound");

// The two thin forms carry the thin pointer's bound; a new record per use.
struct Omb_InsertChecks_ThinBound : Omb_Exn {
  exp_t bound;
  explicit Omb_InsertChecks_ThinBound(exp_t bound, std::source_location w = std::source_location::current())
      : Omb_Exn("ThinBound", w), bound(bound) {}
};
struct Omb_InsertChecks_NullAndThinBound : Omb_Exn {
  exp_t bound;
  explicit Omb_InsertChecks_NullAndThinBound(exp_t bound, std::source_location w = std::source_location::current())
      : Omb_Exn("NullAndThinBound", w), bound(bound) {}
};

// New collected annotations of the thin forms.
const Omb_Exn *Omb_InsertChecks_thin_bound(exp_t bound);
const Omb_Exn *Omb_InsertChecks_null_and_thin_bound(exp_t bound);

// The annotation a as check annotation C, or null when it is another one.
template <class C>
const C *Omb_InsertChecks_annot_as(const Omb_Exn *a) {
  return dynamic_cast<const C *>(a);
}

// ---------------------------------------------------------------------------
// The environment of the pass, passed by value

enum : int {
  Omb_InsertChecks_in_sizeof = 2,    // inside the operand of sizeof
  Omb_InsertChecks_at_toplevel = 4,  // outside every function body
  Omb_InsertChecks_run_vcgen = 8,    // the generator runs on every function
};

struct check_env_t {
  jump_tables_t tables;
  exp_checks_table_t *checks_table;  // the current function's records; null outside functions
  precond_table_t precond_table;
  int pass;   // always 1
  int flags;  // the bits above
};

// The environment at top level (bit 0 of pass_flags: run the generator), of
// a function body, and of the operand of sizeof.
check_env_t Omb_InsertChecks_toplevel_env(jump_tables_t tables, int pass_flags);
check_env_t Omb_InsertChecks_fn_body_env(check_env_t env);
check_env_t Omb_InsertChecks_enter_sizeof(check_env_t env);

// ---------------------------------------------------------------------------
// Counters of one run, printed by the statistics

extern int Omb_InsertChecks_total_bounds_checks;
extern int Omb_InsertChecks_types_eliminated_bounds_checks;
extern int Omb_InsertChecks_simple_eliminated_bounds_checks;
extern int Omb_InsertChecks_constraints_eliminated_bounds_checks;
extern int Omb_InsertChecks_total_null_checks;
extern int Omb_InsertChecks_types_eliminated_null_checks;
extern int Omb_InsertChecks_flow_eliminated_null_checks;
extern int Omb_InsertChecks_simple_eliminated_null_checks;
extern int Omb_InsertChecks_constraints_eliminated_null_checks;

void Omb_InsertChecks_reset_counters();

// ---------------------------------------------------------------------------
// Check decisions

// (bounds candidate, null candidate) as e's current annotation leaves them.
Omb_Core_pair<bool, bool> Omb_InsertChecks_need_bound_null_check_annot(exp_t e);
// Whether p still needs a null check after its type and its flow annotation.
bool Omb_InsertChecks_need_null_check(check_env_t env, exp_t p, exp_t e);
// Whether p[i] still needs a bounds check after a constant index and bound.
bool Omb_InsertChecks_simple_need_bounds_check(check_env_t env, exp_t p, exp_t i);

// Decisions from the relations of flow analysis; nothing calls them.
list_t<reln_t> Omb_InsertChecks_get_relns(const Omb_Exn *annot);

// ---------------------------------------------------------------------------
// The walk: every expression it visits ends with a check annotation

void Omb_InsertChecks_do_exp(check_env_t env, exp_t e);

// ---------------------------------------------------------------------------
// The pass

// Annotates ds in place; bit 0 of pass_flags runs the generator. Prints the
// statistics under Omb_Flags_verbose.
void Omb_InsertChecks_insert_checks(list_t<decl_t> ds, jump_tables_t tables, int pass_flags);

// Escaping functions: the non-static ones and those whose name is used other
// than as a direct callee. The callbacks take the table of the callee
// expressions of one declaration.
void Omb_InsertChecks_mark_escaped_fns(list_t<decl_t> ds);

// 100 a / b, and 100 when b is 0.
double Omb_InsertChecks_percent(int a, int b);
