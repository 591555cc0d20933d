// Verification-condition generation: the assertions under which expressions hold.
#include "vcgen.h"

// The generator is built with verification; until then it refuses loudly.
assnmap_t Omb_Vcgen_clause2assn(exp_t) { throw Omb_Core_Impossible(Omb_lit("Omb_Vcgen_clause2assn is not built yet")); }
