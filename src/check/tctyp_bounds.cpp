// Well-formedness of types: the alias-qualifier bounds completed after a check, and pointer bounds at box kind.
#include "tctyp_parts.h"

#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// Does not return, so a switch case can end in this call without a break and a function without a
// return value.
[[noreturn]] void bad_key(type_t a, type_t b) {
  Omb_Warn_impos2("Expect only tvars, evars or aquals in qualifier bounds: ", a, ",", b);
}

// aquals(x): the qualifier of a type variable or evar of box, any or memory kind.
Omb_Absyn_AppType *aquals_app(type_t t) {
  // Looks at t as it stands, so callers compress it first. The result is null for any other
  // application and for aquals without arguments, so args->hd can be read from any result that is
  // not null.
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  return a != nullptr && Omb_Absyn_is<Omb_Absyn_AqualsCon>(a->con) && a->args != nullptr ? a : nullptr;
}

// Variables of these kinds are entered in the bounds under aquals(x); a variable of qualifier kind
// is entered under itself.
bool box_like(Omb_Absyn_KindQual k) {
  return k == Omb_Absyn_BoxKind || k == Omb_Absyn_AnyKind || k == Omb_Absyn_MemKind;
}

// Whether two bounds differ. The type order takes every qualifier constant
// for every other, so constants are told apart by their value here.
bool bounds_differ(type_t a, type_t b) {
  auto *ca = Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(Omb_Absyn_compress(a));
  auto *cb = Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(Omb_Absyn_compress(b));
  if (ca != nullptr && cb != nullptr) return ca->q != cb->q;
  return Omb_Tcutil_typecmp(a, b) != 0;
}

// The bound a new entry gets: aliasable for a variable marked by the caller's
// flags unless it declares its own bound.
type_t new_bound(bool f, bool is_explicit, type_t bound) { return f && !is_explicit ? Omb_Absyn_al_qual_type : bound; }

// Does not look for an existing entry for key: callers do so first, which keeps one entry per
// variable.
void prepend(list_t<Omb_Absyn_qualbnd_t> *qb, type_t key, type_t bound) {
  *qb = Omb_List_cons(Omb_new<Omb_Core_pair<type_t, type_t>>(key, bound), *qb);
}

// The entry for key, found with cmp; Omb_Core_Not_found when there is none.
template <class F>
type_t lookup(F cmp, list_t<Omb_Absyn_qualbnd_t> qb, type_t key) {
  return Omb_List_assoc_cmp(cmp, qb, key);
}

// Settles an alias-qualifier variable, whose arguments are the variable v and its bound, so that
// the bound inside the type and the one in qb agree. With no entry, no declared bound and f true,
// v enters qb as aliasable and the second argument becomes the aliasable qualifier too.
void constrain_aqual_var(seg_t loc, Omb_Absyn_AppType *t, list_t<Omb_Absyn_qualbnd_t> *qb, type_t bound, bool f) {
  type_t v = t->args->hd;
  bool is_explicit = false;
  if (auto *vt = Omb_Absyn_dyn<Omb_Absyn_VarType>(v); vt && vt->tv->aqual_bound != nullptr) {
    bound = vt->tv->aqual_bound;
    is_explicit = true;
  }
  try {
    // An entry already present wins, even over the bound the variable declares; a difference only
    // gives a warning.
    type_t b0 = lookup(Omb_Tctyp_bnd_qual_cmp, *qb, v);
    if (is_explicit && bounds_differ(b0, bound))
      Omb_Warn_warn2(loc, "Inconsistent aqual bounds on type ", static_cast<type_t>(t));
    t->args->tl->hd = b0;
  } catch (const Omb_Core_Not_found &) {
    // v may be an evar solved since it was met, so its compressed form decides whether it is still
    // a variable that needs an entry.
    type_t c = Omb_Absyn_compress(v);
    if (Omb_Absyn_is<Omb_Absyn_Evar>(c) || Omb_Absyn_is<Omb_Absyn_VarType>(c)) {
      type_t nb = new_bound(f, is_explicit, bound);
      prepend(qb, v, nb);
      t->args->tl->hd = nb;
    } else if (Omb_Absyn_app_con<Omb_Absyn_AqualsCon>(c)) {
      // An aquals(x) here relies on the entry made for x earlier; none can be invented at this
      // point.
      Omb_Warn_impos2("aquals bounds must be present");
    }
  }
}

}  // namespace

// Both sides are compressed first, so a solved evar compares as what it stands for. Two aquals
// applications are compared by their arguments, and a variable never matches an application.
int Omb_Tctyp_bnd_qual_cmp(type_t a, type_t b) {
  type_t ca = Omb_Absyn_compress(a), cb = Omb_Absyn_compress(b);
  bool b_app = Omb_Absyn_is<Omb_Absyn_AppType>(cb);
  switch (ca->tag) {
    case Omb_Absyn_Evar::tag_value: {
      auto *x = static_cast<Omb_Absyn_Evar *>(ca);
      if (auto *y = Omb_Absyn_dyn<Omb_Absyn_Evar>(cb)) {
        // An evar with a kind and one without differ even under the same id; two without kinds
        // match by id alone.
        bool same_kind = x->kind != nullptr && y->kind != nullptr ? Omb_Kinds_kind_eq(x->kind->v, y->kind->v)
                                                                  : x->kind == y->kind;
        return x->id == y->id && same_kind ? 0 : 1;
      }
      if (Omb_Absyn_is<Omb_Absyn_VarType>(cb) || b_app) return 1;
      bad_key(a, b);
    }
    case Omb_Absyn_VarType::tag_value:
      if (auto *y = Omb_Absyn_dyn<Omb_Absyn_VarType>(cb))
        return Omb_Absyn_tvar_cmp(static_cast<Omb_Absyn_VarType *>(ca)->tv, y->tv);
      if (Omb_Absyn_is<Omb_Absyn_Evar>(cb) || b_app) return 1;
      bad_key(a, b);
    case Omb_Absyn_AppType::tag_value:
      if (Omb_Absyn_is<Omb_Absyn_Evar>(cb) || Omb_Absyn_is<Omb_Absyn_VarType>(cb)) return 1;
      if (Omb_Absyn_AppType *x = aquals_app(ca)) {
        if (Omb_Absyn_AppType *y = aquals_app(cb)) return Omb_Tctyp_bnd_qual_cmp(x->args->hd, y->args->hd);
      }
      bad_key(a, b);
    default: bad_key(a, b);
  }
}

// t is the bare variable, not aquals(t): the key aquals(a) matches t = a, while a key that is
// itself a qualifier variable gives 1 without an error.
int Omb_Tctyp_aqualsof_var_bnd(type_t key, type_t t) {
  Omb_Absyn_AppType *a = aquals_app(Omb_Absyn_compress(key));
  return a != nullptr && Omb_Tcutil_typecmp(a->args->hd, t) == 0 ? 0 : 1;
}

// A qualifier that has since become a constant needs no bound and is filtered out.
bool Omb_Tctyp_aqualvar_unconstrained(Omb_Core_pair<type_t, bool> *p) {
  type_t t = Omb_Absyn_compress(p->f0);
  if (Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(t)) return false;
  if (Omb_Absyn_app_con<Omb_Absyn_AqualVarCon>(t)) return true;
  Omb_Warn_impos2("Expect only Aqual types -- got ", t);
}

// Evars solved after they were collected drop out here.
bool Omb_Tctyp_evar_unconstrained(Omb_Core_pair<type_t, bool> *p) {
  return Omb_Absyn_is<Omb_Absyn_Evar>(Omb_Absyn_compress(p->f0));
}

// The flag is carried along, since constrain_vars may read it as the mark for an aliasable bound.
Omb_Core_pair<type_t, bool> *Omb_Tctyp_tvar2type(Omb_Core_pair<tvar_t, bool> *p) {
  return Omb_new<Omb_Core_pair<type_t, bool>>(Omb_Absyn_var_type(p->f0), p->f1);
}

// Adds an entry for each variable that has none and leaves existing entries as they are. The tag
// of t is read without compressing.
void Omb_Tctyp_constrain_vars(seg_t loc, const TctypEnv &, list_t<Omb_Core_pair<type_t, bool> *> vars,
                              list_t<Omb_Absyn_qualbnd_t> *qb, type_t def, bool use_flags) {
  for (; vars; vars = vars->tl) {
    type_t t = vars->hd->f0;
    bool f = use_flags && vars->hd->f1;
    type_t bound = def;
    bool is_explicit = false;
    kind_t k;
    switch (t->tag) {
      case Omb_Absyn_Evar::tag_value: {
        auto *ev = static_cast<Omb_Absyn_Evar *>(t);
        if (ev->kind == nullptr) Omb_Warn_impos2("Expect only tvars, evars and aqual_vars -- got ", t);
        k = ev->kind->v;
        break;
      }
      case Omb_Absyn_VarType::tag_value: {
        tvar_t tv = static_cast<Omb_Absyn_VarType *>(t)->tv;
        // A declared bound replaces def for this variable only, and also overrides the caller's
        // flag.
        if (tv->aqual_bound != nullptr) {
          bound = tv->aqual_bound;
          is_explicit = true;
        }
        k = Omb_Kinds_tvar_kind_opt(tv);
        // A variable whose kind is still open is treated as kind E instead of being reported.
        if (k == nullptr) k = Omb_Kinds_ek;
        break;
      }
      case Omb_Absyn_AppType::tag_value:
        if (Omb_Absyn_app_con<Omb_Absyn_AqualVarCon>(t)) {
          // This call makes the entry itself and k is not set for it, so the rest of the loop body
          // is skipped.
          constrain_aqual_var(loc, static_cast<Omb_Absyn_AppType *>(t), qb, bound, f);
          continue;
        }
        [[fallthrough]];
      default: Omb_Warn_impos2("Expect only tvars, evars and aqual_vars -- got ", t);
    }
    bool q = k->kind == Omb_Absyn_AqualKind;
    if (!q && !box_like(k->kind)) continue;
    try {
      // Both lookups take the bare t, though an entry of box-like kind is stored under aquals(t);
      // the comparison unwraps the key.
      type_t b0 = q ? lookup(Omb_Tctyp_bnd_qual_cmp, *qb, t) : lookup(Omb_Tctyp_aqualsof_var_bnd, *qb, t);
      if (is_explicit && bounds_differ(bound, b0)) Omb_Warn_warn2(loc, "Inconsistent aqual bounds on type ", t);
    } catch (const Omb_Core_Not_found &) {
      // For example, an unflagged box-kinded a without a declared bound is entered as aquals(a)
      // with def.
      prepend(qb, q ? t : Omb_Absyn_aqualsof_type(t), new_bound(f, is_explicit, bound));
    }
  }
}

void Omb_Tctyp_update_qualifier_bounds(seg_t loc, const TctypEnv &env, list_t<Omb_Core_pair<tvar_t, bool> *> tvs,
                                       list_t<Omb_Absyn_qualbnd_t> *qb, type_t def) {
  // The caller's variables go first because only they honour flags: (a, true) is entered as
  // aliasable, and the next pass finds that entry if a is also in env.free_vars. In the other
  // order a would get def.
  Omb_Tctyp_constrain_vars(loc, env, Omb_List_map(Omb_Tctyp_tvar2type, tvs), qb, def, true);
  Omb_Tctyp_constrain_vars(loc, env, Omb_List_map(Omb_Tctyp_tvar2type, env.free_vars), qb, def, false);
  Omb_Tctyp_constrain_vars(loc, env, Omb_List_filter(Omb_Tctyp_evar_unconstrained, env.free_evars), qb, def, false);
  // Qualifier variables come last, so their second argument takes up bounds the earlier passes
  // entered.
  Omb_Tctyp_constrain_vars(loc, env, Omb_List_filter(Omb_Tctyp_aqualvar_unconstrained, env.free_qualvars), qb, def,
                           false);
}

void Omb_Tctyp_check_constrain_ptrbnd(seg_t loc, type_t t, kind_t k) {
  if (k->kind != Omb_Absyn_BoxKind) return;
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  // Only bounds still open to inference are constrained; a type that is no pointer, or whose
  // bounds are settled, is left as it is without a report.
  if (p == nullptr || !Omb_Tcutil_is_cvar_type(p->bounds)) return;
  // A box-kinded pointer must be thin; once the solver accepts that, the
  // bound compresses to the one-element bound.
  if (!Omb_SolverIf_add_constraint(loc, Omb_SolverIf_equality_constraint(p->bounds, Omb_Absyn_thinconst())))
    Omb_Warn_err2(loc, "type ", t, " has kind ", Omb_Tcutil_type_kind(t), " but as used here needs kind ", k);
}
