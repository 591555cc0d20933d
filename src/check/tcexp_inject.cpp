// Expression checking, injected variadic arguments: a datatype constructor chosen for each argument, under one instantiation whose effect parameters join what the arguments bring.
#include "tcexp_parts.h"

#include "hashtable.h"
#include "kinds.h"
#include "list.h"
#include "subtype.h"
#include "tcutil.h"
#include "unify.h"

// Chooses, for each variadic argument, the datatype constructor that will wrap it, and settles the
// datatype's effect parameters from all the arguments together. The work runs in two rounds over
// two separate instantiations of the type parameters. In the first round each argument is matched
// under i1, whose open effects are renewed before every argument, and the effects it brings are
// collected by parameter in a table. The joined effects are then unified into i2, and the second
// round matches every argument again under i2 and must arrive at the same constructors. When the
// first round resolves no effect, the second is skipped.
const Omb_Tcexp_Found_evar Omb_Tcexp_Found_evar_val;

namespace {

using inst_pair_t = Omb_Core_pair<tvar_t, type_t> *;
using efftable_t = hashtable_t<tvar_t, list_t<type_t>>;

// Pairs each parameter with its argument in order, stopping at the shorter list. Every call
// allocates new pairs, so two instantiations made from the same lists can be changed
// independently.
Omb_Tcutil_inst_t instantiation(list_t<tvar_t> tvs, types_t ts) {
  Omb_Tcutil_inst_t inst = nullptr;  // newest first
  for (; tvs && ts; tvs = tvs->tl, ts = ts->tl)
    inst = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, type_t>>(tvs->hd, ts->hd), inst);
  return Omb_List_imp_rev(inst);
}

type_t fresh_effect(Tenv *te) { return Omb_Absyn_new_evar(Omb_Kinds_eko, Omb_Tcenv_lookup_opt_type_vars(te)); }

// Compressing first follows variables that are already solved, so only one still without a
// solution counts as open.
bool is_open_evar(type_t t) {
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(t));
  return ev != nullptr && ev->ref == nullptr;
}

bool visit_free_evar(void *, type_t t) { return Omb_Tcexp_contains_free_evar(nullptr, t); }

// The constructor of the one argument type that a fits: exactly first, then by coercion.
datatypefield_t one_arg_field(datatypefield_t f) { return f->typs != nullptr && f->typs->tl == nullptr ? f : nullptr; }

}  // namespace

void Omb_Tcexp_check_injected_varargs(Tenv *te, seg_t loc, type_t vt, list_t<exp_t> args, bool format_checked,
                                      vararg_call_info_t vci) {
  type_t d = Omb_Absyn_compress(Omb_Tcutil_pointer_elt_type(vt));
  auto *dc = Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(d);
  if (dc == nullptr || dc->info.tag != Omb_Absyn_KnownDatatype_tag) {
    Omb_Warn_err2(loc, "bad inject vararg type");
    return;
  }
  // The declaration is looked up by name, because the constructors are taken from the current
  // environment's entry rather than from the type.
  datatypedecl_t tud = Omb_Tcenv_lookup_datatypedecl(te, loc, dc->info.KnownDatatype->v->name)->v;
  list_t<datatypefield_t> fields = nullptr;
  // After this error the field list stays empty, so the arguments are still checked and counted,
  // but each one then fails to find a constructor.
  if (tud->fields == nullptr)
    Omb_Warn_err2(loc, "can't inject into abstract ", vt);
  else
    fields = tud->fields->v;
  types_t targs = Omb_Absyn_as<Omb_Absyn_AppType>(d)->args;
  // i1 is overwritten for each argument, while i2 keeps the original effect variables until the
  // join is known. Sharing pairs between them would destroy those variables in the first pass.
  Omb_Tcutil_inst_t i1 = instantiation(tud->tvs, targs), i2 = instantiation(tud->tvs, targs);
  efftable_t table = Omb_Hashtable_create<tvar_t, list_t<type_t>>(10, Omb_Absyn_tvar_cmp, Omb_Absyn_tvar_id);
  bool all_unresolved = true;
  for (list_t<exp_t> as = args; as; as = as->tl) {
    exp_t a = as->hd;
    ++vci->vararg_count;
    // A format checks the arguments from its own first position on; one
    // before it (or every one, when that position lies past the call's
    // arguments) has no type yet and is checked here.
    if (!format_checked || a->topt == nullptr) {
      Omb_Tcexp_tcExp(te, nullptr, a);
      Omb_Tcexp_check_consume(a->loc, Omb_Tcenv_curr_aquals_bounds(te), Omb_check_null(a->topt), a);
    }
    // This must come before the injection: matching solves the fresh variables, and the returned
    // pairs are the very cells of i1, so the loop below reads from them what this argument
    // brought.
    list_t<inst_pair_t> updated = Omb_Tcexp_fresh_effect_evars(te, i1, i2);
    if (datatypefield_t f = Omb_Tcexp_tcInjection(te, a, d, i1, fields))
      vci->injected_fields = Omb_List_append(vci->injected_fields, Omb_List_list(f));
    for (; updated; updated = updated->tl) {
      if (is_open_evar(updated->hd->f1)) continue;
      list_t<type_t> *old = Omb_Hashtable_lookup_opt(table, updated->hd->f0);
      // The stored list is the earlier one with the new effect in front, so the latest entry alone
      // holds everything collected for the parameter.
      Omb_Hashtable_insert(table, updated->hd->f0,
                           Omb_List_cons(Omb_Absyn_compress(updated->hd->f1), old != nullptr ? *old : nullptr));
      all_unresolved = false;
    }
  }
  if (all_unresolved) return;
  // An argument without a constructor adds nothing to injected_fields, so equal lengths mean that
  // each argument has its own entry. The loop below relies on this when it steps through both
  // lists together.
  bool ok = Omb_Tcexp_inst_with_joineff(i2, table) && Omb_List_length(args) == Omb_List_length(vci->injected_fields);
  list_t<datatypefield_t> chosen = vci->injected_fields;
  for (list_t<exp_t> as = args; ok && as; as = as->tl, chosen = chosen->tl)
    ok = Omb_Tcexp_tcInjection(te, as->hd, d, i2, fields) == chosen->hd;
  if (!ok) Omb_Warn_err2(loc, "bad inject vararg type");
}

// Tries an exact match over all constructors before any coercion, so a later exact fit wins over
// an earlier one that needs a cast. Within each pass the first constructor in list order wins.
datatypefield_t Omb_Tcexp_tcInjection(Tenv *, exp_t a, type_t d, Omb_Tcutil_inst_t inst,
                                      list_t<datatypefield_t> fields) {
  type_t t = Omb_Absyn_compress(Omb_check_null(a->topt));
  // Small integers are offered as int and floats of kind 0 as double, like C's default promotions
  // for variadic arguments. A char argument therefore matches a constructor taking int exactly.
  if (auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(t);
      ic != nullptr && (ic->size == Omb_Absyn_Char_sz || ic->size == Omb_Absyn_Short_sz)) {
    Omb_Tcutil_unchecked_cast(a, Omb_Absyn_sint_type, Omb_Absyn_Coerce_none);
    t = Omb_Absyn_sint_type;
  } else if (auto *fc = Omb_Absyn_app_con<Omb_Absyn_FloatCon>(t); fc != nullptr && fc->kind == 0) {
    Omb_Tcutil_unchecked_cast(a, Omb_Absyn_double_type, Omb_Absyn_Coerce_none);
    t = Omb_Absyn_double_type;
  }
  for (list_t<datatypefield_t> fs = fields; fs; fs = fs->tl)
    if (datatypefield_t f = one_arg_field(fs->hd))
      if (Omb_Unify_unify(Omb_Tcutil_substitute(inst, f->typs->hd->f1), t)) return f;
  for (list_t<datatypefield_t> fs = fields; fs; fs = fs->tl) {
    datatypefield_t f = one_arg_field(fs->hd);
    if (f == nullptr) continue;
    type_t ft = Omb_Tcutil_substitute(inst, f->typs->hd->f1);
    coercion_kind_t k = Omb_Subtype_coercible_warn(a->loc, Omb_check_null(a->topt), ft);
    if (k == Omb_Absyn_Coerce_unknown) continue;
    // The cast is recorded in the argument itself, so the expression ends up with the
    // constructor's type.
    if (k != Omb_Absyn_Coerce_none) Omb_Tcutil_unchecked_cast(a, ft, k);
    return f;
  }
  Omb_Warn_err2(a->loc, "can't find a field in ", d, " to inject value of type ", t);
  return nullptr;
}

bool Omb_Tcexp_contains_free_evar(void *, type_t t) {
  if (is_open_evar(t)) throw Omb_Tcexp_Found_evar();
  return true;
}

// Rewrites in orig the effect parameters that are still open in inst, and returns the changed
// pairs, last parameter first. The types in inst are only read; a fresh variable per argument
// keeps one argument's effects from binding the next one's.
list_t<Omb_Core_pair<tvar_t, type_t> *> Omb_Tcexp_fresh_effect_evars(Tenv *te, Omb_Tcutil_inst_t orig,
                                                                     Omb_Tcutil_inst_t inst) {
  if (Omb_List_length(orig) != Omb_List_length(inst))
    Omb_Warn_impos(Omb_lit("injection orig and inst must have same length"));
  type_t r = Omb_Tcenv_curr_rgn(te);
  list_t<inst_pair_t> result = nullptr;
  for (; orig && inst; orig = orig->tl, inst = inst->tl) {
    tvar_t v = inst->hd->f0;
    kind_t k = Omb_Kinds_tvar_kind_opt(v);
    if (k == nullptr) Omb_Warn_impos(Omb_lit("Tvar kind must be set by now"));
    if (!Omb_Kinds_kind_eq(k, Omb_Kinds_ek)) continue;
    type_t n = Omb_Tcutil_normalize_effect(inst->hd->f1);
    if (is_open_evar(n)) {
      orig->hd->f1 = Omb_Absyn_join_eff(Omb_List_list(r, fresh_effect(te)));
      result = Omb_List_cons(orig->hd, result);
      continue;
    }
    try {
      Omb_Absyn_visit_type(visit_free_evar, nullptr, n);
      continue;  // no unification variable in it: nothing to refresh
    } catch (const Omb_Tcexp_Found_evar &) {
    }
    auto *join = Omb_Absyn_app_con<Omb_Absyn_JoinCon>(Omb_Absyn_compress(n));
    if (join == nullptr) Omb_Warn_impos(Omb_lit("!evar && Contains evar => JoinCon"));
    // Keeps the known parts, drops the variables, and adds the current region and one fresh
    // variable. A join of r1 and an open variable becomes the current region, r1 and a new
    // variable.
    list_t<type_t> effs = Omb_List_list(r);
    for (types_t as = Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Absyn_compress(n))->args; as; as = as->tl)
      if (!Omb_Absyn_is<Omb_Absyn_Evar>(as->hd)) effs = Omb_List_cons(as->hd, effs);
    effs = Omb_List_cons(fresh_effect(te), effs);
    orig->hd->f1 = Omb_Absyn_join_eff(effs);
    result = Omb_List_cons(orig->hd, result);
  }
  return result;
}

// Unifies each parameter found in the table with the join of its collected effects. The result is
// false when a unification fails and also when no parameter is in the table; unifications made
// before a failure are not undone here.
bool Omb_Tcexp_inst_with_joineff(Omb_Tcutil_inst_t inst, hashtable_t<tvar_t, list_t<type_t>> table) {
  bool found = false;
  for (; inst; inst = inst->tl) {
    list_t<type_t> effs;
    try {
      effs = Omb_Hashtable_lookup(table, inst->hd->f0);
    } catch (const Omb_Core_Not_found &) {
      continue;
    }
    found = true;
    if (!Omb_Unify_unify(inst->hd->f1, Omb_Tcutil_normalize_effect(Omb_Absyn_join_eff(effs)))) return false;
  }
  return found;
}
