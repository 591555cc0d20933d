// Well-formedness of types: pointer bounds at box kind.
#include "tctyp.h"

#include "warn.h"

// The bound constraints are built with the alias-qualifier bounds; until then this refuses loudly.
void Omb_Tctyp_check_constrain_ptrbnd(seg_t, type_t, kind_t) {
  Omb_Warn_impos(Omb_lit("Omb_Tctyp_check_constrain_ptrbnd is not built yet"));
}
