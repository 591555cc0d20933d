// Type utilities: predicates, kinds of types, copying, effects, the type order, type variables and substitution, coercions, pointer bounds and alias qualifiers, declaration checks, l-values and bound checks.
#pragma once

#include <gc/gc_allocator.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "absyn.h"
#include "hashtable.h"
#include "relations.h"
#include "warn.h"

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

// ---------------------------------------------------------------------------
// Type variables and instantiation

// An instantiation: pairs (type variable, type), the first match winning.
using Omb_Tcutil_inst_t = list_t<Omb_Core_pair<tvar_t, type_t> *>;

extern int Omb_Tcutil_skip_fntypes;  // while set, substitution leaves function types alone

int Omb_Tcutil_new_tvar_id();
// Numbers fresh type variables, their identities and automatic aliases from the start again.
void Omb_Tcutil_reset_counters();
tvar_t Omb_Tcutil_new_tvar(kindbound_t kb);
// Fresh variables made only if they are needed: a reservation takes the
// names and identities that n calls of new_tvar, each followed by
// add_tvar_identity, would give, and the i-th variable is made from it with
// the name and identity it would have had.
struct Omb_Tcutil_tvar_reservation {
  int name;
  int identity;
};
Omb_Tcutil_tvar_reservation Omb_Tcutil_reserve_tvars(int n);
tvar_t Omb_Tcutil_reserved_tvar(Omb_Tcutil_tvar_reservation r, int i, kindbound_t kb);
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
list_t<reln_t> Omb_Tcutil_extract_relns(list_t<Omb_Absyn_funarg_t> params, exp_opt_t e);

// ---------------------------------------------------------------------------
// Substitution

type_t Omb_Tcutil_rsubstitute(region_t r, Omb_Tcutil_inst_t inst, type_t t);
type_t Omb_Tcutil_substitute(Omb_Tcutil_inst_t inst, type_t t);
type_t Omb_Tcutil_substitute_nofun(Omb_Tcutil_inst_t inst, type_t t);
exp_t Omb_Tcutil_rsubsexp(region_t r, Omb_Tcutil_inst_t inst, exp_t e);
// The first expression inside e (or inside type t) that is not type-level, so
// that rsubsexp cannot rewrite it (an assignment, an increment, an
// allocation, an initializer, a block, ...); null when there is none.
exp_t Omb_Tcutil_non_type_level_exp(exp_t e);
exp_t Omb_Tcutil_non_type_level_in_type(type_t t);
list_t<effconstr_t> Omb_Tcutil_rsubst_effconstr(region_t r, Omb_Tcutil_inst_t inst, list_t<effconstr_t> ecs);

// ---------------------------------------------------------------------------
// Neighbouring operations used by the above: boolean types, pointer bounds,
// constant expressions and array decay

// The truth value of the boolean type t after unifying it with the default.
int Omb_Tcutil_force_type2bool(int def, type_t t);
// The count expression of bound b (NULL for the fat bound), an unsolved bound taking def.
exp_opt_t Omb_Tcutil_get_bounds_exp_constrain(type_t def, ptrbound_t b, int constrain);
exp_opt_t Omb_Tcutil_get_bounds_exp(type_t def, ptrbound_t b);
// The bound expression of a pointer or array type, or NULL.
exp_opt_t Omb_Tcutil_get_type_bound(type_t t);
// Whether e can be evaluated at compile or link time.
int Omb_Tcutil_is_const_exp(exp_t e);
// Omb_Tcutil_is_const_exp, remembering in answers what it finds of e and of
// its operands, so that asking again of them is one lookup. answers is keyed
// by expression identity, and valid while the expressions do not change.
int Omb_Tcutil_is_const_exp_in(hashtable_t<exp_t, int> answers, exp_t e);
// The pointer type an array decays to; other types are returned as passed.
type_t Omb_Tcutil_promote_array(type_t t, type_t rgn, type_t aqual, int convert_tag);

type_t Omb_Tcutil_copy_type(type_t t);
exp_t Omb_Tcutil_deep_copy_exp(int preserve_types, exp_t e);
// The copy Omb_Tcutil_deep_copy_exp(0, call) makes of a call, built from f, a
// copy of its function made earlier, and copies of its arguments made now.
exp_t Omb_Tcutil_deep_copy_call(exp_t call, exp_t f);

// ---------------------------------------------------------------------------
// Effects: regions of types, normal forms, membership and inclusion

type_t Omb_Tcutil_rgns_of(type_t t);
type_t Omb_Tcutil_normalize_effect(type_t e);
int Omb_Tcutil_type_in_effect(int constrain, type_t r, type_t e);
int Omb_Tcutil_variable_in_effect(int constrain, tvar_t tv, type_t e);
int Omb_Tcutil_subset_effect(int constrain, type_t e1, type_t e2);

// Canonical joins: atomic effects sorted heap < type variables < regions(...) < Evars.
int Omb_Tcutil_cmp_atomic_effect(type_t e1, type_t e2);
int Omb_Tcutil_canonical_join_effect(type_t e);

// Closure under subset constraints and the constraint checks.
type_t Omb_Tcutil_close_effect(type_t e, list_t<effconstr_t> cs);
int Omb_Tcutil_check_eff_in_cap(seg_t loc, int constrain, type_t eff, list_t<effconstr_t> cs, type_t cap);
int Omb_Tcutil_check_single_constraint(type_t e, list_t<effconstr_t> cs);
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
int Omb_Tcutil_aggrfield_cmp(aggrfield_t f1, aggrfield_t f2);

// The same pointer (both null included) 0; a null first -1; a null second 1; else cmp(a, b).
template <class F, class T>
int Omb_Tcutil_star_cmp(F cmp, T *a, T *b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  return cmp(a, b);
}

Omb_Core_pair<aggr_kind_t, qvar_t> Omb_Tcutil_get_aggr_kind_and_qvar(aggr_info_t info);

using Omb_Tcutil_aqual_bnds_t = list_t<Omb_Absyn_qualbnd_t>;

// ---------------------------------------------------------------------------
// Arithmetic types and coercions (casts are inserted in place)

int Omb_Tcutil_will_lose_precision(type_t from, type_t to);
type_t Omb_Tcutil_max_arithmetic_type(type_t t1, type_t t2);
void Omb_Tcutil_unchecked_cast(exp_t e, type_t t, coercion_kind_t c);
int Omb_Tcutil_coerce_uint_type(exp_t e);
int Omb_Tcutil_coerce_sint_type(exp_t e);
int Omb_Tcutil_coerce_to_bool(exp_t e);
int Omb_Tcutil_coerce_list(Omb_Tcutil_aqual_bnds_t bnds, type_t t, list_t<exp_t> es);
int Omb_Tcutil_coerce_arg(Omb_Tcutil_aqual_bnds_t bnds, exp_t e, type_t t, int *alias_coercion);
int Omb_Tcutil_coerce_assign(Omb_Tcutil_aqual_bnds_t bnds, exp_t e, type_t t);

// ---------------------------------------------------------------------------
// Pointer bounds and components

exp_opt_t Omb_Tcutil_get_ptr_bounds_exp(type_t def, type_t t);
ptrbound_t Omb_Tcutil_get_pointer_bounds(type_t t);
type_t Omb_Tcutil_force_bounds_one(ptrbound_t b);
type_t Omb_Tcutil_any_bool(list_t<tvar_t> tvs);
type_t Omb_Tcutil_any_bounds(list_t<tvar_t> tvs);
type_t Omb_Tcutil_pointer_elt_type(type_t t);
type_t Omb_Tcutil_pointer_region(type_t t);
aqualtype_t Omb_Tcutil_pointer_aqual(type_t t);
int Omb_Tcutil_rgn_of_pointer(type_t t, type_t *rgn);

// Zero and null.
int Omb_Tcutil_admits_zero(type_t t);
int Omb_Tcutil_is_zero(exp_t e);
int Omb_Tcutil_zero_to_null(type_t t, exp_t e);

// Alias qualifiers and automatic aliases.
int Omb_Tcutil_is_aliasable_qual(aqualtype_t q);
type_opt_t Omb_Tcutil_lookup_aquals_opt(Omb_Tcutil_aqual_bnds_t bnds, type_t t);
type_t Omb_Tcutil_lookup_aquals(Omb_Tcutil_aqual_bnds_t bnds, type_t t);
int Omb_Tcutil_can_insert_alias(Omb_Tcutil_aqual_bnds_t bnds, exp_t e, type_t e_type, type_t wanted);
Omb_Core_triple<decl_t, exp_t, int> Omb_Tcutil_insert_alias(exp_t e, type_t e_type);

// ---------------------------------------------------------------------------
// Declaration checks and aggregate designators

void Omb_Tcutil_check_bitfield(seg_t loc, type_t t, exp_opt_t width, var_t name);
int Omb_Tcutil_extract_const_from_typedef(seg_t loc, int declared_const, type_t t);
void Omb_Tcutil_add_tvar_identity(tvar_t tv);
void Omb_Tcutil_add_tvar_identities(list_t<tvar_t> tvs);
void Omb_Tcutil_check_unique_vars(list_t<var_t> vs, seg_t loc, string_t msg);
// Returns whether tvs had no two equal variables (nothing was reported).
bool Omb_Tcutil_check_unique_tvars(seg_t loc, list_t<tvar_t> tvs);

// Unlinks, in place, every later cell equal to an earlier one; the head stays.
template <class T>
void Omb_Tcutil_imp_remove_dups(int (*cmp)(T, T), list_t<T> l) {
  for (list_t<T> x = l; x; x = x->tl) {
    list_t<T> prev = x;
    for (list_t<T> y = x->tl; y;) {
      list_t<T> next = y->tl;
      if (cmp(x->hd, y->hd) == 0) {
        prev->tl = next;
        y->tl = nullptr;
      } else {
        prev = y;
      }
      y = next;
    }
  }
}

// An initializer entry and a resolved one.
using Omb_Tcutil_init_entry_t = Omb_Core_pair<list_t<designator_t>, exp_t> *;
using Omb_Tcutil_field_exp_t = Omb_Core_pair<aggrfield_t, exp_t> *;
list_t<Omb_Tcutil_field_exp_t> Omb_Tcutil_resolve_aggregate_designators(region_t r, seg_t loc,
                                                                        list_t<Omb_Tcutil_init_entry_t> entries,
                                                                        aggr_kind_t kind, list_t<aggrfield_t> fields);

// ---------------------------------------------------------------------------
// Aliasing, l-values and bound checks

int Omb_Tcutil_is_noalias_qual(aqualtype_t q, int unique_only);
int Omb_Tcutil_is_noalias_pointer(Omb_Tcutil_aqual_bnds_t bnds, type_t t, int unique_only);
int Omb_Tcutil_is_noalias_pointer_or_aggr(Omb_Tcutil_aqual_bnds_t bnds, type_t t);
int Omb_Tcutil_is_noalias_path(Omb_Tcutil_aqual_bnds_t bnds, exp_t e);
int Omb_Tcutil_is_zero_ptr_deref(exp_t e, type_t *ptr_type, int *is_fat, type_t *elt_type);
Omb_Core_pair<int, type_t> Omb_Tcutil_addressof_props(exp_t e);
void Omb_Tcutil_check_bound(seg_t loc, unsigned i, ptrbound_t b, int do_warn);
void Omb_Tcutil_check_nonzero_bound(seg_t loc, ptrbound_t b);
int Omb_Tcutil_cnst_exp(int var_okay, int valueof_okay, exp_t e);
int Omb_Tcutil_is_pure_exp(exp_t e);
int Omb_Tcutil_zeroable_type(type_t t);
void Omb_Tcutil_check_no_qual(seg_t loc, type_t t);
vardecl_t Omb_Tcutil_nonesc_vardecl(binding_t b);
Omb_Tcutil_aqual_bnds_t Omb_Tcutil_get_aquals_bounds(fndecl_t fd);
type_opt_t Omb_Tcutil_eval_aquals_of(Omb_Tcutil_aqual_bnds_t bnds, type_t t);
int Omb_Tcutil_aquals_bnds_pred(Omb_Absyn_qualbnd_t p);
Omb_Core_pair<tvar_t, int> *Omb_Tcutil_tvar_bool_pair(int flag, tvar_t tv);

// A new heap list of the values of the present options of l, in reverse order.
template <class T>
list_t<T> Omb_Tcutil_filter_nulls(list_t<opt_t<T>> l) {
  list_t<T> out = nullptr;
  for (; l; l = l->tl)
    if (l->hd != nullptr) out = Omb_List_cons<T>(l->hd->v, out);
  return out;
}

// ---------------------------------------------------------------------------
// Constraint variables of pointer bounds, the entry function, type dumps

void Omb_Tcutil_introduce_cvars(type_t t);
void Omb_Tcutil_replace_cvars(type_t t, ptrbound_t b);
void Omb_Tcutil_revert_cvars(type_t t);

int Omb_Tcutil_is_main(qvar_t name);
void Omb_Tcutil_deconstruct_type(type_t t);
