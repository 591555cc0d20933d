// Constant-expression evaluation: the values known at compile time, folded into the tree in place.
#pragma once

#include "absyn.h"

// The result of evaluating an expression; cnst carries nothing when known is false.
struct Omb_Evexp_ConstEval {
  cnst_t cnst;
  bool known;
};
using const_eval_t = Omb_Evexp_ConstEval;

// The result of evaluating an expression as an unsigned int; value is 0 when not known.
struct Omb_Evexp_UintEval {
  unsigned value;
  bool known;
};
using uint_eval_t = Omb_Evexp_UintEval;

// The result of evaluating an expression as a condition.
struct Omb_Evexp_BoolEval {
  bool value;
  bool known;
};
using bool_eval_t = Omb_Evexp_BoolEval;

// Evaluation; each folds every evaluable sub-expression in place.
uint_eval_t Omb_Evexp_eval_const_uint_exp(exp_t e);
// The unsigned value of a constant, as Omb_Evexp_eval_const_uint_exp gives it.
uint_eval_t Omb_Evexp_uint_of_const(cnst_t c);
const_eval_t Omb_Evexp_eval_const_exp(exp_t e);
bool_eval_t Omb_Evexp_eval_const_bool_exp(exp_t e);
const_eval_t Omb_Evexp_eval_const_unprimop(primop_t p, exp_t e);
const_eval_t Omb_Evexp_eval_const_binprimop(primop_t p, exp_t e1, exp_t e2);
// Char_c and Short_c become the signed Int_c C promotes them to (an unsigned
// one zero-extended, a signed or plain one sign-extended); other constants stay.
cnst_t Omb_Evexp_promote_const(cnst_t c);

// Whether a C compiler can evaluate e; no effect.
bool Omb_Evexp_c_can_eval(exp_t e);
// Whether sizeof of t is meaningful.
bool Omb_Evexp_okay_szofarg(type_t t);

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
