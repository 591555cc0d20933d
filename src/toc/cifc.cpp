// C-interface merge: user override declarations merged into the declarations of an extern "C include" block.
#include "cifc.h"

#include "warn.h"

// The merge is built with translation to C; until then it refuses loudly.
void Omb_Cifc_user_overrides(seg_t, Tenv *, list_t<decl_t> *, list_t<decl_t>) {
  Omb_Warn_impos(Omb_lit("Omb_Cifc_user_overrides is not built yet"));
}
