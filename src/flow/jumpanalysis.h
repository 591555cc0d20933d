// Jump analysis: every break, continue, goto, return and fallthru of a checked function resolved to its target, with the handlers and pattern scopes it leaves.
#pragma once

#include <cstdint>

#include "absyn.h"
#include "hashtable.h"

// ---------------------------------------------------------------------------
// Types

// Per function: jump statement to the handlers and regions it leaves, to its
// target (NULL for the end of the function), and to the pattern scopes it leaves.
using Omb_JumpAnalysis_pop_table_t = hashtable_t<stmt_t, int>;
using Omb_JumpAnalysis_succ_table_t = hashtable_t<stmt_t, stmt_t>;

struct Omb_JumpAnalysis_jump_tables {
  hashtable_t<fndecl_t, Omb_JumpAnalysis_pop_table_t> pop_tables;
  hashtable_t<fndecl_t, Omb_JumpAnalysis_succ_table_t> succ_tables;
  hashtable_t<fndecl_t, Omb_JumpAnalysis_pop_table_t> pat_pop_tables;
};
using jump_tables_t = Omb_JumpAnalysis_jump_tables *;

// Where a jump goes while the body is walked.
struct Omb_JumpAnalysis_Jump {
  int tag;
};
using jump_t = Omb_JumpAnalysis_Jump *;
struct Omb_JumpAnalysis_NotLoop_j : Omb_JumpAnalysis_Jump {  // variant 0: no enclosing loop or switch
  static constexpr int tag_value = 0;
};
struct Omb_JumpAnalysis_CaseEnd_j : Omb_JumpAnalysis_Jump {  // variant 1: the end of a switch or catch clause
  static constexpr int tag_value = 1;
};
struct Omb_JumpAnalysis_FnEnd_j : Omb_JumpAnalysis_Jump {  // variant 2: the end of the function body
  static constexpr int tag_value = 2;
};
struct Omb_JumpAnalysis_Stmt_j : Omb_JumpAnalysis_Jump {  // variant 3: continue with this statement
  static constexpr int tag_value = 3;
  stmt_t s;
  int handlers;    // of the statement: a jump is made where its target is walked
  int pat_scopes;  // and sees the same scopes
};
struct Omb_JumpAnalysis_Fallthru_j : Omb_JumpAnalysis_Jump {  // variant 4: the body of this clause
  static constexpr int tag_value = 4;
  switch_clause_t clause;
};
struct Omb_JumpAnalysis_Return_j : Omb_JumpAnalysis_Jump {  // variant 5
  static constexpr int tag_value = 5;
};
struct Omb_JumpAnalysis_Goto_j : Omb_JumpAnalysis_Jump {  // variant 6: the statement with this label
  static constexpr int tag_value = 6;
  var_t label;
};
extern Omb_JumpAnalysis_NotLoop_j Omb_JumpAnalysis_NotLoop_j_val;
extern Omb_JumpAnalysis_CaseEnd_j Omb_JumpAnalysis_CaseEnd_j_val;
extern Omb_JumpAnalysis_FnEnd_j Omb_JumpAnalysis_FnEnd_j_val;
extern Omb_JumpAnalysis_Return_j Omb_JumpAnalysis_Return_j_val;

// The scopes around a statement: of every jump, and of the statements a
// jump may reach that its own record does not describe (labelled statements
// and clause bodies).
struct Omb_JumpAnalysis_scope_info {
  int handlers;              // enclosing try bodies and regions without open
  int pat_scopes;            // enclosing pattern-variable scopes
  list_t<stmt_t> enclosers;  // statements opening a scope around it, innermost first
};
using scope_info_t = Omb_JumpAnalysis_scope_info *;

// A jump statement met by the walk, with where it goes and its scopes.
struct Omb_JumpAnalysis_jumper {
  stmt_t s;
  jump_t j;
  Omb_JumpAnalysis_scope_info scopes;
  Omb_JumpAnalysis_jumper *next;  // the one found before it
};
using Omb_JumpAnalysis_jumper_t = Omb_JumpAnalysis_jumper *;

// The working state of one function, dropped after it: it all lives in the
// function's region, released when the function's tables are made. The two
// tables are made when their first entry comes.
struct Omb_JumpAnalysis_jump_fn_env {
  jump_tables_t tables;
  region_t region;
  hashtable_t<stmt_t, scope_info_t> targets;  // labelled statements and clause bodies
  Omb_JumpAnalysis_jumper_t jumpers;          // newest first
  int jumper_count;
  hashtable_t<var_t, stmt_t> labels;
};
using jump_fn_env_t = Omb_JumpAnalysis_jump_fn_env *;

// The context passed down the walk by value.
struct jump_ctxt_t {
  jump_fn_env_t env;
  jump_t continue_j;
  jump_t break_j;
  jump_t next_j;  // where control goes when the statement completes normally
  int handlers;
  int pat_scopes;
  list_t<stmt_t> enclosers;
};

// ---------------------------------------------------------------------------
// Tables

// Pointer keys hash to their address.
template <class K>
int Omb_JumpAnalysis_hash_ptr(K p) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(p));
}
namespace Omb_JumpAnalysis_detail {
template <class K>
int ptr_compare(K a, K b) {
  return Omb_Core_ptrcmp(a, b);
}
}  // namespace Omb_JumpAnalysis_detail

// A table keyed by pointer identity, of 33 buckets unless told, in r.
template <class K, class V>
hashtable_t<K, V> Omb_JumpAnalysis_make_ptr_table(int buckets = 33, region_t r = Omb_Core_heap_region) {
  return Omb_Hashtable_rcreate_large<K, V>(r, buckets, &Omb_JumpAnalysis_detail::ptr_compare<K>,
                                           &Omb_JumpAnalysis_hash_ptr<K>);
}
// A table keyed by label name, 33 buckets, in r.
hashtable_t<var_t, stmt_t> Omb_JumpAnalysis_make_var_table(region_t r = Omb_Core_heap_region);

// ---------------------------------------------------------------------------
// Analysis

// The tables of every function of the declarations (not inside extern "C" blocks).
jump_tables_t Omb_JumpAnalysis_jump_analysis(list_t<decl_t> tds);
void Omb_JumpAnalysis_jump_analysis_iter(jump_tables_t tables, list_t<decl_t> tds);
// Analyses one function and stores its three tables under it.
void Omb_JumpAnalysis_anal_fd(jump_tables_t tables, fndecl_t fd);

// The walk.
void Omb_JumpAnalysis_anal_stmt(jump_ctxt_t c, stmt_t s);
void Omb_JumpAnalysis_anal_scs(jump_ctxt_t c, list_t<switch_clause_t> scs);
void Omb_JumpAnalysis_anal_exp(jump_ctxt_t c, exp_t e);
void Omb_JumpAnalysis_anal_exps(jump_ctxt_t c, list_t<exp_t> es);
void Omb_JumpAnalysis_anal_stmt_exp(jump_ctxt_t c, stmt_t s);
jump_ctxt_t Omb_JumpAnalysis_add_encloser(stmt_t s, jump_ctxt_t c);
