// Type utilities, the copying, effect and ordering part of the Tcutil module: copies of types and expressions, effects and their constraints, the order of types.
#pragma once

#include "absyn.h"

// ---------------------------------------------------------------------------
// Copying types and expressions
//
// Copies share constants and inference variables (solving one solves it in
// every copy); type variables, pointers, arrays and function records are new.

type_t Omb_Tcutil_copy_type(type_t t);
exp_t Omb_Tcutil_deep_copy_exp(int preserve_types, exp_t e);
exp_opt_t Omb_Tcutil_deep_copy_exp_opt(int preserve_types, exp_opt_t e);
tvar_t Omb_Tcutil_copy_tvar(tvar_t tv);
type_t Omb_Tcutil_tvar2type(tvar_t tv);
Omb_Absyn_funarg_t Omb_Tcutil_copy_arg(Omb_Absyn_funarg_t a);
Omb_Absyn_tqtype_t Omb_Tcutil_copy_tqt(Omb_Absyn_tqtype_t p);
aggrfield_t Omb_Tcutil_copy_field(aggrfield_t f);
Omb_Core_pair<type_t, type_t> *Omb_Tcutil_copy_type_pair(Omb_Core_pair<type_t, type_t> *p);
effconstr_t Omb_Tcutil_copy_effconstr(effconstr_t ec);
vardecl_t Omb_Tcutil_copy_vardecl_opt(vardecl_t vd);
designator_t Omb_Tcutil_copy_designator(int preserve_types, designator_t d);
Omb_Absyn_dexp_t Omb_Tcutil_copy_eds(int preserve_types, Omb_Absyn_dexp_t de);

// ---------------------------------------------------------------------------
// Effects: regions of types, normal forms, membership and inclusion

type_t Omb_Tcutil_rgns_of(type_t t);
type_t Omb_Tcutil_rgns_of_field(aggrfield_t f);
Omb_Core_pair<tvar_t, type_t> *Omb_Tcutil_region_free_subst(tvar_t tv);
type_t Omb_Tcutil_normalize_effect_dups(type_t e);
type_t Omb_Tcutil_normalize_effect(type_t e);
type_t Omb_Tcutil_dummy_fntype(type_t e);
int Omb_Tcutil_type_in_effect(int constrain, type_t r, type_t e);
int Omb_Tcutil_variable_in_effect(int constrain, tvar_t tv, type_t e);
int Omb_Tcutil_evar_in_effect(type_t ev, type_t e);
int Omb_Tcutil_unify_effect_component(type_t ev, type_t e);
int Omb_Tcutil_subset_effect(int constrain, type_t e1, type_t e2);

// Canonical joins: atomic effects sorted heap < type variables < regions(...) < Evars.
int Omb_Tcutil_cmp_atomic_effect(type_t e1, type_t e2);
int Omb_Tcutil_uncanonical_effect(type_t e);
int Omb_Tcutil_canonical_join_effect(type_t e);

// Closure under subset constraints and the constraint checks.
type_t Omb_Tcutil_close_effect(type_t e, list_t<effconstr_t> cs);
type_t Omb_Tcutil_close_canonical_join(type_t j, list_t<effconstr_t> cs);
type_opt_t Omb_Tcutil_close_rgnof_effect(type_t t, list_t<effconstr_t> cs);
int Omb_Tcutil_check_eff_in_cap(seg_t loc, int constrain, type_t eff, list_t<effconstr_t> cs, type_t cap);
int Omb_Tcutil_check_single_constraint(type_t e, list_t<effconstr_t> cs);
int Omb_Tcutil_disjoint_effects(Omb_Core_pair<type_t, list_t<effconstr_t>> *e1_cs, type_t e2);
int Omb_Tcutil_check_disjoint_constraint(type_t e1, type_t e2, list_t<effconstr_t> cs);
int Omb_Tcutil_satisfies_effect_constraints(seg_t loc, list_t<effconstr_t> to_check, list_t<effconstr_t> cs);
type_t Omb_Tcutil_evaluate_effect(list_t<effconstr_t> cs, type_t e);
int Omb_Tcutil_cmp_effect_constraints(list_t<effconstr_t> l1, list_t<effconstr_t> l2);

// ---------------------------------------------------------------------------
// The order of types

int Omb_Tcutil_typecmp(type_t t1, type_t t2);
int Omb_Tcutil_type_equals(type_t t1, type_t t2);
int Omb_Tcutil_tycon2int(tycon_t c);
int Omb_Tcutil_type_case_number(type_t t);
int Omb_Tcutil_tycon_cmp(tycon_t c1, tycon_t c2);
int Omb_Tcutil_tqual_cmp(tqual_t q1, tqual_t q2);
int Omb_Tcutil_tqual_type_cmp(Omb_Absyn_tqtype_t a, Omb_Absyn_tqtype_t b);
int Omb_Tcutil_aggrfield_cmp(aggrfield_t f1, aggrfield_t f2);
int Omb_Tcutil_enumfield_cmp(enumfield_t e1, enumfield_t e2);

// The same pointer (both null included) 0; a null first -1; a null second 1; else cmp(a, b).
template <class F, class T>
int Omb_Tcutil_star_cmp(F cmp, T *a, T *b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  return cmp(a, b);
}

// Names of datatypes, datatype fields and aggregates, from the declarations when known.
qvar_t Omb_Tcutil_get_datatype_qvar(datatype_info_t info);
Omb_Core_pair<qvar_t, qvar_t> Omb_Tcutil_get_datatype_field_qvars(datatype_field_info_t info);
Omb_Core_pair<aggr_kind_t, qvar_t> Omb_Tcutil_get_aggr_kind_and_qvar(aggr_info_t info);
