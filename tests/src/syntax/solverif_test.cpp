// The null constraint solver: one shared refused constraint.
#include <gtest/gtest.h>

#include <cstring>

#include "kinds.h"
#include "solverif.h"

TEST(SolverIf, EveryConstraintIsTheSharedOneAndIsRefused) {
  // The checks below compare with this address, so a constraint equal in content but newly made
  // would fail.
  constraint_t ig = &Omb_SolverIf_Ignore_constraint_val;
  type_t a = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko), b = Omb_Absyn_fat_bound_type;
  EXPECT_EQ(Omb_SolverIf_equality_constraint(a, b), ig);
  // Null operands are accepted, because the result does not depend on the arguments.
  EXPECT_EQ(Omb_SolverIf_cond_equality_constraint(nullptr, nullptr), ig);
  EXPECT_EQ(Omb_SolverIf_inclusion_constraint(a, b), ig);
  EXPECT_EQ(Omb_SolverIf_cmpeq_constraint(b, a), ig);
  EXPECT_EQ(Omb_SolverIf_implication_constraint(ig, ig), ig);
  EXPECT_EQ(Omb_SolverIf_and_constraint(ig, ig), ig);
  EXPECT_EQ(Omb_SolverIf_or_constraint(ig, ig), ig);
  EXPECT_EQ(Omb_SolverIf_not_constraint(ig), ig);
  EXPECT_EQ(Omb_SolverIf_check_constraint(ig), ig);
  // A second object tells the two possible behaviours apart: Omb_SolverIf_add_location must hand
  // back its own argument, not the shared constraint.
  Omb_SolverIf_Ignore_constraint other = {{0}};
  EXPECT_EQ(Omb_SolverIf_add_location(Omb_lit("f.oms:3"), &other), static_cast<constraint_t>(&other));
  EXPECT_EQ(Omb_SolverIf_add_constraint(0, ig), 0);
  EXPECT_EQ(Omb_SolverIf_solver_init(), 0);
  EXPECT_EQ(Omb_SolverIf_resolve(a), 0);
  EXPECT_STREQ(Omb_SolverIf_constraint2string(ig).curr, "IgnoreConstraint");
  // Checked last, after the variable has been through equality, inclusion and resolve: none of
  // them leaves a handle in it.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Cvar>(a)->solver_handle, nullptr);
}
