// Constraint-solver interface: a null solver that records nothing and refuses every constraint.
#pragma once

#include "absyn.h"

// A constraint; the only value ever made is Omb_SolverIf_Ignore_constraint_val.
struct Omb_SolverIf_Constraint {
  int tag;
};
using constraint_t = Omb_SolverIf_Constraint *;
struct Omb_SolverIf_Ignore_constraint : Omb_SolverIf_Constraint {
  static constexpr int tag_value = 0;
};
extern Omb_SolverIf_Ignore_constraint Omb_SolverIf_Ignore_constraint_val;

// Set-up and registration.
int Omb_SolverIf_solver_init();
void Omb_SolverIf_add_constant(string_t name, type_t t);
void Omb_SolverIf_add_variable();

// Constraint constructors: each returns the shared ignored constraint.
constraint_t Omb_SolverIf_equality_constraint(type_t a, type_t b);
constraint_t Omb_SolverIf_cond_equality_constraint(types_t a, types_t b);
constraint_t Omb_SolverIf_inclusion_constraint(type_t a, type_t b);
constraint_t Omb_SolverIf_implication_constraint(constraint_t a, constraint_t b);
constraint_t Omb_SolverIf_and_constraint(constraint_t a, constraint_t b);
constraint_t Omb_SolverIf_or_constraint(constraint_t a, constraint_t b);
constraint_t Omb_SolverIf_not_constraint(constraint_t a);
constraint_t Omb_SolverIf_cmpeq_constraint(type_t a, type_t b);
constraint_t Omb_SolverIf_check_constraint(constraint_t a);
constraint_t Omb_SolverIf_add_location(string_t loc, constraint_t c);

// Solving: every constraint is refused (0); nothing is ever resolved.
int Omb_SolverIf_add_constraint(seg_t loc, constraint_t c);
string_t Omb_SolverIf_constraint2string(constraint_t c);
int Omb_SolverIf_resolve(type_t cvar);
void Omb_SolverIf_register_toplevel_cvar(type_t cvar);
void Omb_SolverIf_reset_local_cvar();
void Omb_SolverIf_discharge_implications();
void Omb_SolverIf_init_toplevel_cvars();
void Omb_SolverIf_add_all_constraints();
void Omb_SolverIf_persist_cvarmap();
void Omb_SolverIf_resolve_or_default();
