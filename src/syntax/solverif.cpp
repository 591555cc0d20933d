// Constraint-solver interface: a null solver that records nothing and refuses every constraint.
#include "solverif.h"

// Answers the whole constraint-solver interface without solving anything. The constructors ignore
// their operands and hand back one static constraint, the steps that report a result return 0, and
// the remaining steps have empty bodies. No call changes any state, so the order of calls makes no
// difference here.
Omb_SolverIf_Ignore_constraint Omb_SolverIf_Ignore_constraint_val = {{Omb_SolverIf_Ignore_constraint::tag_value}};

namespace {
// The result points at static storage shared by every caller, so it must not be freed, and
// comparing two constraints by pointer cannot tell them apart.
constraint_t ignored() { return &Omb_SolverIf_Ignore_constraint_val; }
}  // namespace

int Omb_SolverIf_solver_init() { return 0; }
void Omb_SolverIf_add_constant(string_t, type_t) {}
void Omb_SolverIf_add_variable() {}

constraint_t Omb_SolverIf_equality_constraint(type_t, type_t) { return ignored(); }
constraint_t Omb_SolverIf_cond_equality_constraint(types_t, types_t) { return ignored(); }
constraint_t Omb_SolverIf_inclusion_constraint(type_t, type_t) { return ignored(); }
constraint_t Omb_SolverIf_implication_constraint(constraint_t, constraint_t) { return ignored(); }
constraint_t Omb_SolverIf_and_constraint(constraint_t, constraint_t) { return ignored(); }
constraint_t Omb_SolverIf_or_constraint(constraint_t, constraint_t) { return ignored(); }
constraint_t Omb_SolverIf_not_constraint(constraint_t) { return ignored(); }
constraint_t Omb_SolverIf_cmpeq_constraint(type_t, type_t) { return ignored(); }
constraint_t Omb_SolverIf_check_constraint(constraint_t) { return ignored(); }
// Drops the location and passes c through unchanged, even when it is null.
constraint_t Omb_SolverIf_add_location(string_t, constraint_t c) { return c; }

int Omb_SolverIf_add_constraint(seg_t, constraint_t) { return 0; }
string_t Omb_SolverIf_constraint2string(constraint_t) { return Omb_lit("IgnoreConstraint"); }
int Omb_SolverIf_resolve(type_t) { return 0; }
void Omb_SolverIf_register_toplevel_cvar(type_t) {}
void Omb_SolverIf_reset_local_cvar() {}
void Omb_SolverIf_discharge_implications() {}
void Omb_SolverIf_init_toplevel_cvars() {}
void Omb_SolverIf_add_all_constraints() {}
void Omb_SolverIf_persist_cvarmap() {}
void Omb_SolverIf_resolve_or_default() {}
