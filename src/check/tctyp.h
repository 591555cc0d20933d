// Well-formedness of types: kinds, bounds, regions and defaults of one type and of function types, settled in place, the free type variables found on the way, and the entry points that settle them.
#pragma once

#include "absyn.h"
#include "assndef.h"
#include "tcenv.h"

// ---------------------------------------------------------------------------
// The record threaded by value through the check of one type

struct TctypEnv {
  seg_t loc;  // where errors go; inside a type's expression, the expression visited last
  Tenv *te;
  list_t<tvar_t> kind_env;                          // the type variables known here, newest first, one per name
  bool in_return_type;                              // unsolved E and Q evars of a generalized return type are defaulted
  bool aliasable_ptr_aquals;                        // inferred pointer qualifiers become aliasable
  bool aliasable_aqual_evars;                       // unsolved Q evars become aliasable
  bool generalize_free_evars;                       // unsolved evars become fresh type variables
  bool allow_aqual_bounds;                          // alias-qualifier bounds may appear on type variables
  list_t<Omb_Core_pair<tvar_t, bool> *> free_vars;  // (variable, in_effect), one per identity
  list_t<Omb_Core_pair<type_t, bool> *> free_evars;     // (evar as met, in_effect), one per evar identity
  list_t<Omb_Core_pair<type_t, bool> *> free_qualvars;  // (alias-qualifier variable type, false)
};

// ---------------------------------------------------------------------------
// The check of one type where kind expected is needed; function types
// included. Changes t in place for good and returns the updated record.

TctypEnv Omb_Tctyp_i_check_type(TctypEnv env, kind_t expected, type_t t, bool put_in_effect, bool allow_abs_aggr);

// The most bytes an object of the C that translation emits may take.
constexpr unsigned long long Omb_Tctyp_c_object_limit = 2147483647;
// Reports the aggregate ad when it is past the limit and none of its
// members is (a member past it was reported with its own type).
void Omb_Tctyp_check_aggr_c_size(seg_t loc, aggrdecl_t ad);

// Reports each sizeof and offsetof in the expression e of a type (an array
// length, a bit-field width, an alignment) whose type the C has not
// completed where e stands: a struct or union without fields here, also the
// one whose fields are being checked; one not yet resolved in e is looked up
// in te, and one not found there is not judged. With defining_enum, e is an
// enumerator's value, checked as any expression, and the one type reported
// is the enum of that name, whose enumerators are being checked. loc stands
// for a measure without a place.
void Omb_Tctyp_check_complete_measures(Tenv *te, seg_t loc, exp_t e, qvar_t defining_enum);

// ---------------------------------------------------------------------------
// Free type variables and evars

list_t<tvar_t> Omb_Tctyp_add_free_tvar(seg_t loc, list_t<tvar_t> kind_env, tvar_t tv, bool allow_bounds);
list_t<tvar_t> Omb_Tctyp_fast_add_free_tvar(list_t<tvar_t> tvs, tvar_t tv);
list_t<Omb_Core_pair<tvar_t, bool> *> Omb_Tctyp_fast_add_free_tvar_bool(list_t<Omb_Core_pair<tvar_t, bool> *> pairs,
                                                                        tvar_t tv, bool b);
list_t<Omb_Core_pair<type_t, bool> *> Omb_Tctyp_add_free_evar(list_t<Omb_Core_pair<type_t, bool> *> pairs, type_t t,
                                                              bool b);
list_t<tvar_t> Omb_Tctyp_add_bound_tvar(list_t<tvar_t> tvs, tvar_t tv);
// The run's reset of the indexes behind the four additions above: each
// forgets the list it describes and what it holds of it.
void Omb_Tctyp_reset_run_state();

// A new list of the elements of xs, in order, whose variable proj(x) has the
// identity of no variable of bound.
template <class T, class P>
list_t<T> Omb_Tctyp_remove_bound_tvars(list_t<T> xs, list_t<tvar_t> bound, P proj) {
  list_t<T> first = nullptr;
  list_t<T> *tail = &first;
  for (; xs; xs = xs->tl) {
    int id = proj(xs->hd)->identity;
    bool is_bound = false;
    for (list_t<tvar_t> b = bound; b && !is_bound; b = b->tl) is_bound = b->hd->identity == id;
    if (is_bound) continue;
    *tail = Omb_new<Omb_List_List<T>>(xs->hd, nullptr);
    tail = &(*tail)->tl;
  }
  return first;
}

// Defaults the unsolved evars of pairs by kind, or reports the first that has no default.
void Omb_Tctyp_check_free_evars(list_t<Omb_Core_pair<type_t, bool> *> pairs, type_t t, seg_t loc);
bool Omb_Tctyp_cmp_fqv(Omb_Core_pair<type_t, bool> *p1, Omb_Core_pair<type_t, bool> *p2);

// The types written inside an expression that is part of a type.
TctypEnv Omb_Tctyp_i_check_type_level_exp(TctypEnv env, exp_t e);

// ---------------------------------------------------------------------------
// Type applications, instantiations and clauses. Names of aggregates,
// datatypes and enums are resolved in place; one not declared yet is declared
// as an abstract external one.

TctypEnv Omb_Tctyp_i_check_type_app(TctypEnv env, kind_t expected, tycon_t c, types_t *targs, bool put_in_effect,
                                    bool allow_abs_aggr, type_t t);
Omb_Core_pair<TctypEnv, assnmap_t> Omb_Tctyp_check_clause(TctypEnv env, string_t clause_name, exp_opt_t e);

// ---------------------------------------------------------------------------
// Alias-qualifier bounds: the list of a function type or an aggregate
// implementation completed, newest first, for every variable left free

void Omb_Tctyp_update_qualifier_bounds(seg_t loc, const TctypEnv &env, list_t<Omb_Core_pair<tvar_t, bool> *> tvs,
                                       list_t<Omb_Absyn_qualbnd_t> *qb, type_t def);
void Omb_Tctyp_constrain_vars(seg_t loc, const TctypEnv &env, list_t<Omb_Core_pair<type_t, bool> *> vars,
                              list_t<Omb_Absyn_qualbnd_t> *qb, type_t def, bool use_flags);
// 0 when a and b are the same qualifier variable, 1 otherwise.
int Omb_Tctyp_bnd_qual_cmp(type_t a, type_t b);
// 0 when key is aquals(u) with u equal to t, 1 otherwise.
int Omb_Tctyp_aqualsof_var_bnd(type_t key, type_t t);
bool Omb_Tctyp_aqualvar_unconstrained(Omb_Core_pair<type_t, bool> *p);

// ---------------------------------------------------------------------------
// Pointer bounds at box kind

void Omb_Tctyp_check_constrain_ptrbnd(seg_t loc, type_t t, kind_t k);

// ---------------------------------------------------------------------------
// Entry points: each checks a whole type in a record of its own and settles
// what was left free in it

TctypEnv Omb_Tctyp_check_valid_type(TctypEnv env, kind_t expected, bool allow_abs_aggr, type_t t);
void Omb_Tctyp_check_type(seg_t loc, Tenv *te, list_t<tvar_t> bound, kind_t expected, bool allow_evars,
                          bool allow_abs_aggr, type_t t);
void Omb_Tctyp_check_type_with_bounds(seg_t loc, Tenv *te, list_t<Omb_Core_pair<tvar_t, bool> *> bound,
                                      list_t<Omb_Absyn_qualbnd_t> *qb, kind_t expected, bool allow_evars,
                                      bool allow_abs_aggr, type_t t);
void Omb_Tctyp_check_valid_toplevel_type(seg_t loc, Tenv *te, type_t t);
void Omb_Tctyp_check_fndecl_valid_type(seg_t loc, Tenv *te, fndecl_t fd);
