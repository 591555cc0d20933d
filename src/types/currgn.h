// Current region: the special region variable that names the innermost lexical region, and the pass that replaces it in function bodies.
#pragma once

#include "absyn.h"

// ---------------------------------------------------------------------------
// The special variable

extern string_t Omb_CurRgn_curr_rgn_name;  // "`C"
extern tvar_t Omb_CurRgn_curr_tvar;        // null until first used
extern type_t Omb_CurRgn_curr_rgn_typ;     // the last type made for it
// The run's reset of the current region: the variable goes with the
// identities of the run (it holds one, which a fresh variable would take
// again), and so does the last expression reported as not type-level.
void Omb_CurRgn_reset_run_state();

tvar_t Omb_CurRgn_curr_rgn_tvar();
type_t Omb_CurRgn_curr_rgn_type();
bool Omb_CurRgn_is_curr_rgn(tvar_t v);
bool Omb_CurRgn_is_not_curr_rgn(tvar_t v);
// A function type with the special variable replaced by r everywhere but in its parameters.
type_t Omb_CurRgn_instantiate(type_t t, type_t r);

// ---------------------------------------------------------------------------
// The rewriting pass

void Omb_CurRgn_adjust_all(list_t<decl_t> decls);

// The environment of the walk: the substitution below the top level (for a
// function body, the one pair of the special variable) and whether the walk
// is at the top level.
using Omb_CurRgn_inst_t = list_t<Omb_Core_pair<tvar_t, type_t> *>;
struct Omb_CurRgn_rgnsubenv {
  Omb_CurRgn_inst_t inst;
  bool toplevel;
};
using Omb_CurRgn_env_t = Omb_CurRgn_rgnsubenv;

void Omb_CurRgn_subst_inst(Omb_CurRgn_inst_t inst, tvar_t v, type_t t);
void Omb_CurRgn_check_tvar(seg_t loc, tvar_t v);
void Omb_CurRgn_check_tvars(seg_t loc, list_t<tvar_t> vs);

void Omb_CurRgn_rgnsubtype(seg_t loc, Omb_CurRgn_env_t env, type_t t);
void Omb_CurRgn_rgnsubtypes(seg_t loc, Omb_CurRgn_env_t env, types_t ts);
void Omb_CurRgn_rgnsubexp(Omb_CurRgn_env_t env, exp_t e);
void Omb_CurRgn_rgnsubexpopt(Omb_CurRgn_env_t env, exp_opt_t e);
void Omb_CurRgn_rgnsubds(Omb_CurRgn_env_t env, Omb_Absyn_dexps_t ds);
void Omb_CurRgn_rgnsubpat(Omb_CurRgn_env_t env, pat_t p);
void Omb_CurRgn_rgnsubstmt(Omb_CurRgn_env_t env, stmt_t s);
void Omb_CurRgn_rgnsubdecl(Omb_CurRgn_env_t env, decl_t d);
void Omb_CurRgn_rgnsubdecls(Omb_CurRgn_env_t env, list_t<decl_t> ds);
void Omb_CurRgn_rgnsubaggrdecl(seg_t loc, Omb_CurRgn_env_t env, aggrdecl_t ad);
void Omb_CurRgn_rgnsubdtdecl(seg_t loc, Omb_CurRgn_env_t env, datatypedecl_t tud);
