// C-interface merge: user override declarations merged into the declarations of an extern "C include" block.
#pragma once

#include "absyn.h"
#include "tcenv.h"

// Merges overrides into *ds, the block's declarations as checked once in te, and stores the merged list in *ds.
void Omb_Cifc_user_overrides(seg_t loc, Tenv *te, list_t<decl_t> *ds, list_t<decl_t> overrides);
