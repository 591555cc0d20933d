// Difference-constraint prover: proves an assertion from a hypothesis by refuting its negation.
#pragma once

#include "assndef.h"

// Nonzero when hyp together with the negation of goal is found inconsistent.
int Omb_PrattProver_constraint_prove(assn_t hyp, assn_t goal);
