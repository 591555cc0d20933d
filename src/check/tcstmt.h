// Statement checking: the type of every statement of a function body in its environment, with the rewrites left in the tree.
#pragma once

#include "absyn.h"
#include "tcenv.h"

// Checks s in te; with new_block, a declaration statement opens a block of its own.
void Omb_Tcstmt_tcStmt(Tenv *te, stmt_t s, int new_block);
// Whether s provably throws no exception.
bool Omb_Tcstmt_ensure_no_throw_stmt(stmt_t s);
