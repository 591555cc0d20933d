// Verification-condition generation: the assertions under which expressions hold.
#pragma once

#include "assndef.h"

// The assertion map under which the clause expression e holds.
assnmap_t Omb_Vcgen_clause2assn(exp_t e);
