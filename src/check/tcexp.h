// Expression checking: the type of an expression in an environment, stored in the expression.
#pragma once

#include "absyn.h"
#include "tcenv.h"

// Checks e in te against the expected type *topt (none when topt is NULL), stores its type in e and returns it.
type_t Omb_Tcexp_tcExp(Tenv *te, type_t *topt, exp_t e);
