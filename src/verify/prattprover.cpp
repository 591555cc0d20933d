// Difference-constraint prover: proves an assertion from a hypothesis by refuting its negation.
#include "prattprover.h"

// The prover is built with verification; until then it refuses loudly.
int Omb_PrattProver_constraint_prove(assn_t, assn_t) {
  throw Omb_Core_Impossible(Omb_lit("Omb_PrattProver_constraint_prove is not built yet"));
}
