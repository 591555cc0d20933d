// Type utilities: type predicates, kinds of types, type variables, instantiation and substitution.
#pragma once

#include "absyn.h"
#include "relations.h"

// ---------------------------------------------------------------------------
// Type predicates

int Omb_Tcutil_is_void_type(type_t t);
int Omb_Tcutil_is_array_type(type_t t);
int Omb_Tcutil_is_heap_rgn_type(type_t t);
int Omb_Tcutil_is_pointer_type(type_t t);
int Omb_Tcutil_is_char_type(type_t t);
int Omb_Tcutil_is_any_int_type(type_t t);
int Omb_Tcutil_is_any_float_type(type_t t);
int Omb_Tcutil_is_integral_type(type_t t);
int Omb_Tcutil_is_signed_type(type_t t);
int Omb_Tcutil_is_arithmetic_type(type_t t);
int Omb_Tcutil_is_strict_arithmetic_type(type_t t);
int Omb_Tcutil_is_tag_type(type_t t);
int Omb_Tcutil_is_function_type(type_t t);
int Omb_Tcutil_is_typedef_type(type_t t);
int Omb_Tcutil_is_cvar_type(type_t t);
int Omb_Tcutil_is_boxed(type_t t);
int Omb_Tcutil_is_bits_only_type(type_t t);
int Omb_Tcutil_fast_tvar_cmp(tvar_t a, tvar_t b);

// Predicates that settle unsolved parts by unification.
int Omb_Tcutil_is_integral(exp_t e);
int Omb_Tcutil_is_numeric(exp_t e);
int Omb_Tcutil_is_zeroterm_pointer_type(type_t t);
int Omb_Tcutil_is_nullable_pointer_type(type_t t, int def);
int Omb_Tcutil_is_fat_ptr(type_t t);
int Omb_Tcutil_is_fat_pointer_type_elt(type_t t, type_t *elt);
int Omb_Tcutil_is_fat_pointer_type(type_t t);
int Omb_Tcutil_is_zero_pointer_type_elt(type_t t, type_t *elt);
int Omb_Tcutil_is_zero_ptr_type(type_t t, type_t *ptr_type, int *is_fat, type_t *elt_type);
type_t Omb_Tcutil_ptrbnd_cvar_equivalent(type_t b);
int Omb_Tcutil_is_bound_one(type_t b, int constrain);

// ---------------------------------------------------------------------------
// Kinds of types

kind_t Omb_Tcutil_type_kind(type_t t);
kind_t Omb_Tcutil_field_kind(type_t field_type, list_t<type_t> args, list_t<tvar_t> params);

// ---------------------------------------------------------------------------
// Type variables and instantiation

// An instantiation: pairs (type variable, type), the first match winning.
using Omb_Tcutil_inst_t = list_t<Omb_Core_pair<tvar_t, type_t> *>;

extern int Omb_Tcutil_tvar_counter;     // names of fresh type variables
extern int Omb_Tcutil_tvar_id_counter;  // identities
extern int Omb_Tcutil_skip_fntypes;     // while set, substitution leaves function types alone

int Omb_Tcutil_new_tvar_id();
tvar_t Omb_Tcutil_new_tvar(kindbound_t kb);
int Omb_Tcutil_is_temp_tvar(tvar_t tv);
Omb_Core_pair<tvar_t, type_t> *Omb_Tcutil_make_inst_var(list_t<tvar_t> tvs, tvar_t tv);
// The environment of Omb_Tcutil_r_make_inst_var: the variables in scope and a region.
struct Omb_Tcutil_InstEnv {
  list_t<tvar_t> tvs;
  region_t r;
};
Omb_Core_pair<tvar_t, type_t> *Omb_Tcutil_r_make_inst_var(Omb_Tcutil_InstEnv *env, tvar_t tv);

// A function declaration's type.
type_t Omb_Tcutil_fndecl2type(fndecl_t fd);

// Relations of clauses rewritten to speak of parameters by position and of the return value.
void Omb_Tcutil_replace_rop(list_t<Omb_Absyn_funarg_t> params, reln_op_t *rop);
void Omb_Tcutil_replace_rops(list_t<Omb_Absyn_funarg_t> params, reln_t r);
list_t<reln_t> Omb_Tcutil_extract_relns(list_t<Omb_Absyn_funarg_t> params, exp_opt_t e);

// ---------------------------------------------------------------------------
// Substitution

type_t Omb_Tcutil_rsubstitute(region_t r, Omb_Tcutil_inst_t inst, type_t t);
type_t Omb_Tcutil_substitute(Omb_Tcutil_inst_t inst, type_t t);
type_t Omb_Tcutil_substitute_nofun(Omb_Tcutil_inst_t inst, type_t t);
list_t<type_t> Omb_Tcutil_substs(region_t r, Omb_Tcutil_inst_t inst, region_t r2, list_t<type_t> ts);
exp_t Omb_Tcutil_rsubsexp(region_t r, Omb_Tcutil_inst_t inst, exp_t e);
list_t<exp_t> Omb_Tcutil_substs_exps(region_t r, Omb_Tcutil_inst_t inst, list_t<exp_t> es);
exp_opt_t Omb_Tcutil_rsubs_exp_opt(region_t r, Omb_Tcutil_inst_t inst, exp_opt_t e);
aggrfield_t Omb_Tcutil_subst_aggrfield(region_t r, Omb_Tcutil_inst_t inst, aggrfield_t f);
list_t<aggrfield_t> Omb_Tcutil_subst_aggrfields(region_t r, Omb_Tcutil_inst_t inst, list_t<aggrfield_t> fs);
list_t<Omb_Core_pair<type_t, type_t> *> Omb_Tcutil_rsubst_type_assoc(region_t r, Omb_Tcutil_inst_t inst,
                                                                     list_t<Omb_Core_pair<type_t, type_t> *> ps);
list_t<effconstr_t> Omb_Tcutil_rsubst_effconstr(region_t r, Omb_Tcutil_inst_t inst, list_t<effconstr_t> ecs);
Omb_Core_pair<Omb_Core_pair<var_opt_t, tqual_t> *, type_t> *Omb_Tcutil_substitute_f1(region_t r,
                                                                                    Omb_Absyn_funarg_t a);
Omb_Absyn_funarg_t Omb_Tcutil_substitute_f2(Omb_Absyn_funarg_t a, type_t t);
exp_t Omb_Tcutil_copye(exp_t e, raw_exp_t raw);
Omb_Absyn_tqtype_t Omb_Tcutil_map2_tq(Omb_Absyn_tqtype_t p, type_t t);

// ---------------------------------------------------------------------------
// Neighbouring operations used by the above: boolean types, pointer bounds,
// constant expressions and array decay

// The truth value of the boolean type t after unifying it with the default.
int Omb_Tcutil_force_type2bool(int def, type_t t);
// The count expression of a thin bound, given the ThinCon's arguments.
exp_t Omb_Tcutil_get_thin_bound(list_t<type_t> ts);
// The count expression of bound b (NULL for the fat bound), an unsolved bound taking def.
exp_opt_t Omb_Tcutil_get_bounds_exp_constrain(type_t def, ptrbound_t b, int constrain);
exp_opt_t Omb_Tcutil_get_bounds_exp(type_t def, ptrbound_t b);
// The bound expression of a pointer or array type, or NULL.
exp_opt_t Omb_Tcutil_get_type_bound(type_t t);
// Whether e can be evaluated at compile or link time.
int Omb_Tcutil_is_const_exp(exp_t e);
// The pointer type an array decays to; other types are returned as passed.
type_t Omb_Tcutil_promote_array(type_t t, type_t rgn, type_t aqual, int convert_tag);
