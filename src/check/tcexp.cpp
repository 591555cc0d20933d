// Expression checking: the type of an expression in an environment, stored in the expression.
#include "tcexp.h"

#include "warn.h"

// Expression checking is built with its own stage; until then it refuses loudly.
type_t Omb_Tcexp_tcExp(Tenv *, type_t *, exp_t) { Omb_Warn_impos(Omb_lit("Omb_Tcexp_tcExp is not built yet")); }
