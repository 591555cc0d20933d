// Type utilities, private: what only the tcutil*.cpp files share.
#pragma once

#include "tcutil.h"

// ---------------------------------------------------------------------------
// Type predicates

int Omb_Tcutil_is_typedef_type(type_t t);

// ---------------------------------------------------------------------------
// Kinds of types

kind_t Omb_Tcutil_field_kind(type_t field_type, list_t<type_t> args, list_t<tvar_t> params);

// ---------------------------------------------------------------------------
// Type variables and instantiation

extern int Omb_Tcutil_tvar_counter;     // names of fresh type variables
extern int Omb_Tcutil_tvar_id_counter;  // identities

void Omb_Tcutil_replace_rops(list_t<Omb_Absyn_funarg_t> params, reln_t r);

// ---------------------------------------------------------------------------
// Substitution

list_t<type_t> Omb_Tcutil_substs(region_t r, Omb_Tcutil_inst_t inst, region_t r2, list_t<type_t> ts);
list_t<exp_t> Omb_Tcutil_substs_exps(region_t r, Omb_Tcutil_inst_t inst, list_t<exp_t> es);
exp_opt_t Omb_Tcutil_rsubs_exp_opt(region_t r, Omb_Tcutil_inst_t inst, exp_opt_t e);
aggrfield_t Omb_Tcutil_subst_aggrfield(region_t r, Omb_Tcutil_inst_t inst, aggrfield_t f);
list_t<aggrfield_t> Omb_Tcutil_subst_aggrfields(region_t r, Omb_Tcutil_inst_t inst, list_t<aggrfield_t> fs);
list_t<Omb_Core_pair<type_t, type_t> *> Omb_Tcutil_rsubst_type_assoc(region_t r, Omb_Tcutil_inst_t inst,
                                                                     list_t<Omb_Core_pair<type_t, type_t> *> ps);
Omb_Core_pair<Omb_Core_pair<var_opt_t, tqual_t> *, type_t> *Omb_Tcutil_substitute_f1(region_t r, Omb_Absyn_funarg_t a);
Omb_Absyn_funarg_t Omb_Tcutil_substitute_f2(Omb_Absyn_funarg_t a, type_t t);
exp_t Omb_Tcutil_copye(exp_t e, raw_exp_t raw);
Omb_Absyn_tqtype_t Omb_Tcutil_map2_tq(Omb_Absyn_tqtype_t p, type_t t);

// ---------------------------------------------------------------------------
// Neighbouring operations used by the above: boolean types, pointer bounds,
// constant expressions and array decay

// The count expression of a thin bound, given the ThinCon's arguments.
exp_t Omb_Tcutil_get_thin_bound(list_t<type_t> ts);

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

type_t Omb_Tcutil_rgns_of_field(aggrfield_t f);
Omb_Core_pair<tvar_t, type_t> *Omb_Tcutil_region_free_subst(tvar_t tv);
type_t Omb_Tcutil_normalize_effect_dups(type_t e);
// Drops what the effect normal forms remember of stable member lists (the run's reset).
void Omb_Tcutil_forget_stable_effects();
type_t Omb_Tcutil_dummy_fntype(type_t e);
int Omb_Tcutil_evar_in_effect(type_t ev, type_t e);
int Omb_Tcutil_unify_effect_component(type_t ev, type_t e);

int Omb_Tcutil_uncanonical_effect(type_t e);

type_t Omb_Tcutil_close_canonical_join(type_t j, list_t<effconstr_t> cs);
type_opt_t Omb_Tcutil_close_rgnof_effect(type_t t, list_t<effconstr_t> cs);
int Omb_Tcutil_disjoint_effects(Omb_Core_pair<type_t, list_t<effconstr_t>> *e1_cs, type_t e2);

// ---------------------------------------------------------------------------
// The order of types

int Omb_Tcutil_tqual_type_cmp(Omb_Absyn_tqtype_t a, Omb_Absyn_tqtype_t b);
int Omb_Tcutil_enumfield_cmp(enumfield_t e1, enumfield_t e2);

// Names of datatypes, datatype fields and aggregates, from the declarations when known.
qvar_t Omb_Tcutil_get_datatype_qvar(datatype_info_t info);
Omb_Core_pair<qvar_t, qvar_t> Omb_Tcutil_get_datatype_field_qvars(datatype_field_info_t info);

// ---------------------------------------------------------------------------
// Arithmetic types and coercions (casts are inserted in place)

int Omb_Tcutil_coerce_Xint_type(type_t t, exp_t e);

// ---------------------------------------------------------------------------
// Declaration checks and aggregate designators

string_t Omb_Tcutil_strptr2string(var_t v);

// One error msg ": " to_string(x) at loc for every pair of equal elements, in
// list order; returns whether there was none.
template <class T>
bool Omb_Tcutil_check_unique_unsorted(int (*cmp)(T, T), list_t<T> l, seg_t loc, string_t (*to_string)(T), string_t msg);

// ---------------------------------------------------------------------------
// Aliasing, l-values and bound checks

int Omb_Tcutil_fields_zeroable(list_t<tvar_t> tvs, list_t<type_t> ts, list_t<aggrfield_t> fields);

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
    default: return;
  }
}

type_t Omb_Tcutil_introduce_cvar_fn(type_t *slot, type_t one);
type_t Omb_Tcutil_replace_cvar_fn(type_t *slot, ptrbound_t b);
type_t Omb_Tcutil_revert_one_cvar(type_t *slot);

void Omb_Tcutil_deconstruct_tycon(tycon_t c);

// ---------------------------------------------------------------------------

// Every element is reported once for each later one equal to it, in list
// order, as comparing each pair would; cmp must be a total order. Sorting
// finds the equal ones, so a long list costs n log n; a short one (the
// common case) is compared pair by pair, with nothing allocated.
template <class T>
bool Omb_Tcutil_check_unique_unsorted(int (*cmp)(T, T), list_t<T> l, seg_t loc, string_t (*to_string)(T),
                                      string_t msg) {
  constexpr int pairwise_up_to = 16;
  int length = 0;
  for (list_t<T> x = l; x && length <= pairwise_up_to; x = x->tl) ++length;
  if (length <= pairwise_up_to) {
    bool unique = true;
    for (list_t<T> x = l; x; x = x->tl)
      for (list_t<T> y = x->tl; y; y = y->tl)
        if (cmp(x->hd, y->hd) == 0) {
          Omb_Warn_err2(loc, msg, ": ", to_string(x->hd));
          unique = false;
        }
    return unique;
  }
  std::vector<std::pair<T, std::size_t>, gc_allocator<std::pair<T, std::size_t>>> items;
  for (list_t<T> x = l; x; x = x->tl) items.emplace_back(x->hd, items.size());
  if (items.size() < 2) return true;
  auto sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [cmp](const auto &a, const auto &b) { return cmp(a.first, b.first) < 0; });
  std::vector<std::size_t> later(items.size(), 0);
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && cmp(sorted[i].first, sorted[j].first) == 0) ++j;
    // A run keeps list order (the sort is stable): its k-th of m has m-1-k later.
    for (std::size_t k = i; k < j; ++k) later[sorted[k].second] = j - 1 - k;
    i = j;
  }
  bool unique = true;
  for (auto &[x, pos] : items)
    for (std::size_t n = later[pos]; n > 0; --n) {
      Omb_Warn_err2(loc, msg, ": ", to_string(x));
      unique = false;
    }
  return unique;
}
