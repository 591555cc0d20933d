// Type utilities, the coercion, bounds and checks part: arithmetic conversions and inserted casts, pointer components, zero and null, alias qualifiers, declaration checks, l-values, bound checks and constraint-variable passes.
#pragma once

#include "absyn.h"
#include "tcutil.h"
#include "warn.h"

// The alias-qualifier bounds of the current function: (qualifier type, bound) pairs.
using Omb_Tcutil_aqual_bnds_t = list_t<Omb_Absyn_qualbnd_t>;

// ---------------------------------------------------------------------------
// Arithmetic types and coercions (casts are inserted in place)

int Omb_Tcutil_will_lose_precision(type_t from, type_t to);
type_t Omb_Tcutil_max_arithmetic_type(type_t t1, type_t t2);
void Omb_Tcutil_unchecked_cast(exp_t e, type_t t, coercion_kind_t c);
int Omb_Tcutil_coerce_Xint_type(type_t t, exp_t e);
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
string_t Omb_Tcutil_strptr2string(var_t v);
void Omb_Tcutil_check_unique_vars(list_t<var_t> vs, seg_t loc, string_t msg);
void Omb_Tcutil_check_unique_tvars(seg_t loc, list_t<tvar_t> tvs);

// One error msg ": " to_string(x) at loc for every pair of equal elements, in list order.
template <class T>
void Omb_Tcutil_check_unique_unsorted(int (*cmp)(T, T), list_t<T> l, seg_t loc, string_t (*to_string)(T),
                                      string_t msg);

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
int Omb_Tcutil_fields_zeroable(list_t<tvar_t> tvs, list_t<type_t> ts, list_t<aggrfield_t> fields);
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
    if (l->hd != nullptr) out = Omb_new<Omb_List_List<T>>(l->hd->v, out);
  return out;
}

// ---------------------------------------------------------------------------
// Constraint variables of pointer bounds, the entry function, type dumps

// Calls f(slot of the bounds, env) on every pointer reachable from t as written:
// through applications, typedef arguments, pointer elements, function results
// and parameters and tuple fields; solved variables and expansions are not entered.
template <class E>
void Omb_Tcutil_visit_for_cvars(type_t t, type_t (*f)(type_t *, E), E env) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value:
      for (types_t ts = static_cast<Omb_Absyn_AppType *>(t)->args; ts; ts = ts->tl)
        Omb_Tcutil_visit_for_cvars(ts->hd, f, env);
      return;
    case Omb_Absyn_TypedefType::tag_value:
      for (types_t ts = static_cast<Omb_Absyn_TypedefType *>(t)->args; ts; ts = ts->tl)
        Omb_Tcutil_visit_for_cvars(ts->hd, f, env);
      return;
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      f(&p->bounds, env);
      Omb_Tcutil_visit_for_cvars(p->elt_type, f, env);
      return;
    }
    case Omb_Absyn_FnType::tag_value: {
      auto *fn = static_cast<Omb_Absyn_FnType *>(t);
      Omb_Tcutil_visit_for_cvars(fn->i.ret_type, f, env);
      for (list_t<Omb_Absyn_funarg_t> a = fn->i.args; a; a = a->tl) Omb_Tcutil_visit_for_cvars(a->hd->f2, f, env);
      return;
    }
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *aa = static_cast<Omb_Absyn_AnonAggrType *>(t);
      if (!aa->is_tuple) return;
      for (list_t<aggrfield_t> fs = aa->fields; fs; fs = fs->tl) Omb_Tcutil_visit_for_cvars(fs->hd->type, f, env);
      return;
    }
    default:
      return;
  }
}

type_t Omb_Tcutil_introduce_cvar_fn(type_t *slot, type_t one);
type_t Omb_Tcutil_replace_cvar_fn(type_t *slot, ptrbound_t b);
type_t Omb_Tcutil_revert_one_cvar(type_t *slot);
void Omb_Tcutil_introduce_cvars(type_t t);
void Omb_Tcutil_replace_cvars(type_t t, ptrbound_t b);
void Omb_Tcutil_revert_cvars(type_t t);

int Omb_Tcutil_is_main(qvar_t name);
void Omb_Tcutil_deconstruct_tycon(tycon_t c);
void Omb_Tcutil_deconstruct_type(type_t t);

// ---------------------------------------------------------------------------

template <class T>
void Omb_Tcutil_check_unique_unsorted(int (*cmp)(T, T), list_t<T> l, seg_t loc, string_t (*to_string)(T),
                                      string_t msg) {
  for (list_t<T> x = l; x; x = x->tl)
    for (list_t<T> y = x->tl; y; y = y->tl)
      if (cmp(x->hd, y->hd) == 0) Omb_Warn_err2(loc, msg, ": ", to_string(x->hd));
}
