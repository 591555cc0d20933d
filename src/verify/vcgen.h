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

// The expression-checks table, keyed by the pointer operand's address, and
// the per-function call-site states, keyed by the callee's name.
using exp_checks_table_t = hashtable_t<exp_t, exp_checks_t>;
using precond_table_t = hashtable_t<qvar_t, list_t<existassnfn_t>>;

// The record stored for e in the table the cell holds, else the shared
// default record {true map, False, False}.
exp_checks_t Omb_Vcgen_exp2ctxt_checks(exp_checks_table_t *checks, exp_t e);
// Stores c under e; the newest record of an expression is the one found.
void Omb_Vcgen_insert_exp_checks(exp_checks_table_t *checks, exp_t e, exp_checks_t c);

// Runs the generator over fd: fills the checks table, stores fd's summary or
// checks its clauses, and records the states in which fd calls others.
void Omb_Vcgen_vcgen_fundecl(seg_t loc, jump_tables_t tables, fndecl_t fd, exp_checks_table_t *checks,
                             precond_table_t precond);

// The assertion map under which the clause expression e holds.
assnmap_t Omb_Vcgen_clause2assn(exp_t e);
