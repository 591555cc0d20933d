// Declaration checking: aggregate, datatype and enum declarations entered into the environment.
#include "tc.h"

#include "warn.h"

// Declaration checking is built with the declaration driver; until then these refuse loudly.
void Omb_Tc_tcAggrdecl(Tenv *, seg_t, aggrdecl_t) { Omb_Warn_impos(Omb_lit("Omb_Tc_tcAggrdecl is not built yet")); }
void Omb_Tc_tcDatatypedecl(Tenv *, seg_t, datatypedecl_t) {
  Omb_Warn_impos(Omb_lit("Omb_Tc_tcDatatypedecl is not built yet"));
}
void Omb_Tc_tcEnumdecl(Tenv *, seg_t, enumdecl_t) { Omb_Warn_impos(Omb_lit("Omb_Tc_tcEnumdecl is not built yet")); }
