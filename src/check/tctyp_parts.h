// Well-formedness of types, private: the checks of each type form, shared by the tctyp*.cpp files.
#pragma once

#include "tctyp.h"

// ---------------------------------------------------------------------------
// The check of one type where kind expected is needed; function types
// included. Changes t in place for good and returns the updated record.

// A lower bound of the bytes t takes in that C, at most the limit plus one:
// its fields laid out at their alignments on the 32-bit target, packing
// heeded. What is not known counts as nothing: type variables, abstract and
// undefined aggregates, arrays of unknown length, alignments asked by
// attributes, and what lies past a bound on the types visited. Bit-fields
// count their bits.
unsigned long long Omb_Tctyp_least_c_size(type_t t);
// The same bound for the aggregate ad, nothing when it is abstract.
unsigned long long Omb_Tctyp_least_aggr_size(aggrdecl_t ad);

namespace Omb_Tctyp_detail {
// The function-type case of the check above, without its final kind check.
TctypEnv check_fn_type(TctypEnv env, Omb_Absyn_FnType *t);
// The kind of an evar met free in a type; one without a kind counts as box kind.
kind_t evar_kind(type_t t);
}  // namespace Omb_Tctyp_detail

// ---------------------------------------------------------------------------
// Free type variables and evars

bool Omb_Tctyp_check_type_visit_f1(TctypEnv *envp, exp_t e);
[[noreturn]] bool Omb_Tctyp_check_type_visit_f2(TctypEnv *envp, stmt_t s);

// ---------------------------------------------------------------------------
// Type applications, instantiations and clauses. Names of aggregates,
// datatypes and enums are resolved in place; one not declared yet is declared
// as an abstract external one.

TctypEnv Omb_Tctyp_i_check_unary_app(TctypEnv env, kind_t k, types_t ts, bool put_in_effect, string_t name);
TctypEnv Omb_Tctyp_i_check_aggr(TctypEnv env, kind_t expected, aggr_info_t *info, types_t *targs, bool allow_abs_aggr);
TctypEnv Omb_Tctyp_i_check_datatype(TctypEnv env, kind_t expected, datatype_info_t *info, types_t *targs,
                                    bool allow_abs_aggr);
TctypEnv Omb_Tctyp_i_check_datatype_field(TctypEnv env, kind_t expected, datatype_field_info_t *info, types_t *targs,
                                          bool allow_abs_aggr);
// Checks the arguments against the parameters tvs; missing ones are appended as fresh evars.
TctypEnv Omb_Tctyp_check_type_inst(TctypEnv env, types_t *targs, list_t<tvar_t> tvs, kind_t expected,
                                   bool allow_abs_aggr, qvar_t name, typedefdecl_t td);

// ---------------------------------------------------------------------------
// Alias-qualifier bounds: the list of a function type or an aggregate
// implementation completed, newest first, for every variable left free

bool Omb_Tctyp_evar_unconstrained(Omb_Core_pair<type_t, bool> *p);
Omb_Core_pair<type_t, bool> *Omb_Tctyp_tvar2type(Omb_Core_pair<tvar_t, bool> *p);
