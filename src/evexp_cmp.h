// Constant-expression evaluation, the comparison part: orders of constants, expressions and unsigned size expressions.
#pragma once

#include "absyn.h"

// ---------------------------------------------------------------------------
// Orders (negative, zero or positive); each evaluates its operands first,
// folding them in place, and may bind inference variables on the way.

int Omb_Evexp_exp_cmp(exp_t e1, exp_t e2);
int Omb_Evexp_uint_exp_cmp(exp_t e1, exp_t e2);

// Questions about size and bound expressions (0 or 1).
int Omb_Evexp_same_uint_const_exp(exp_t e1, exp_t e2);
int Omb_Evexp_lte_const_exp(exp_t e1, exp_t e2);

// ---------------------------------------------------------------------------
// The steps of the orders

int Omb_Evexp_cmp_cnst(cnst_t c1, cnst_t c2);
long long Omb_Evexp_integral_const_to_long_long(cnst_t c);
int Omb_Evexp_designator_cmp(designator_t d1, designator_t d2);
int Omb_Evexp_designator_exp_cmp(Omb_Absyn_dexp_t d1, Omb_Absyn_dexp_t d2);
vardecl_t Omb_Evexp_binding2vardecl(binding_t b);
int Omb_Evexp_cmp_binding(binding_t b1, binding_t b2);
int Omb_Evexp_unify_and_cmp(type_t t1, type_t t2);
exp_t Omb_Evexp_strip_cast(exp_t e);
