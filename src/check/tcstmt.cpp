// Statement checking: the type of every statement of a function body in its environment, with the rewrites left in the tree.
#include "tcstmt.h"

#include "warn.h"

// Statement checking is built with its own stage; until then it refuses loudly.
void Omb_Tcstmt_tcStmt(Tenv *, stmt_t, int) { Omb_Warn_impos(Omb_lit("Omb_Tcstmt_tcStmt is not built yet")); }
bool Omb_Tcstmt_ensure_no_throw_stmt(stmt_t) {
  Omb_Warn_impos(Omb_lit("Omb_Tcstmt_ensure_no_throw_stmt is not built yet"));
}
