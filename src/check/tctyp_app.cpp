// Well-formedness of types: applications of type constructors, instantiations and the clauses of function types.
#include "tctyp.h"

#include "warn.h"

// Type applications are built with their own part of the checker; until then these refuse loudly.
TctypEnv Omb_Tctyp_i_check_type_app(TctypEnv, kind_t, tycon_t, types_t *, bool, bool, type_t) {
  Omb_Warn_impos(Omb_lit("Omb_Tctyp_i_check_type_app is not built yet"));
}
TctypEnv Omb_Tctyp_check_type_inst(TctypEnv, types_t *, list_t<tvar_t>, kind_t, bool, qvar_t, typedefdecl_t) {
  Omb_Warn_impos(Omb_lit("Omb_Tctyp_check_type_inst is not built yet"));
}
Omb_Core_pair<TctypEnv, assnmap_t> Omb_Tctyp_check_clause(TctypEnv, string_t, exp_opt_t) {
  Omb_Warn_impos(Omb_lit("Omb_Tctyp_check_clause is not built yet"));
}
