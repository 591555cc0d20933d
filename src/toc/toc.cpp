// Translation to C: the state the C-interface merge needs while it translates types.
#include "toc.h"

#include "warn.h"

// Translation to C is built with its own stage; until then these refuse loudly.
void Omb_Toc_init() { Omb_Warn_impos(Omb_lit("Omb_Toc_init is not built yet")); }
void Omb_Toc_finish() { Omb_Warn_impos(Omb_lit("Omb_Toc_finish is not built yet")); }
