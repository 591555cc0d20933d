// Well-formedness of types: the free type variables, evars and alias-qualifier variables met in a type, and the types inside its expressions.
#include "tctyp.h"

#include "kinds.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

template <class T>
list_t<T> cons(T x, list_t<T> l) {
  return Omb_new<Omb_List_List<T>>(x, l);
}

}  // namespace

// The kind of an unsolved evar, box kind when it has none.
kind_t Omb_Tctyp_detail::evar_kind(type_t t) {
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(t));
  if (ev != nullptr && ev->kind == nullptr) return Omb_Kinds_bk;
  return Omb_Tcutil_type_kind(t);
}

// ---------------------------------------------------------------------------
// Type variables

list_t<tvar_t> Omb_Tctyp_add_free_tvar(seg_t loc, list_t<tvar_t> kind_env, tvar_t tv, bool allow_bounds) {
  tvar_t tv2 = nullptr;
  for (list_t<tvar_t> l = kind_env; l && tv2 == nullptr; l = l->tl)
    if (Omb_strptrcmp(l->hd->name, tv->name) == 0) tv2 = l->hd;
  if (tv2 == nullptr) {
    tv->identity = Omb_Tcutil_new_tvar_id();
    return cons(tv, kind_env);
  }
  // tv2 stands for the name from now on; tv only adds what it knows.
  if (!Omb_Kinds_constrain_kinds(tv2->kind, tv->kind))
    Omb_Warn_err2(loc, "type variable ", tv, " used with inconsistent kinds ", tv2->kind, " and ", tv->kind);
  if (tv->aqual_bound != nullptr && !allow_bounds)
    Omb_Warn_err2(loc, "alias bound appears on type variable ", tv,
                  " which is not in a function declaration or aggregate field");
  if (tv2->aqual_bound == nullptr)
    tv2->aqual_bound = tv->aqual_bound;
  else if (tv->aqual_bound != nullptr && Omb_Tcutil_typecmp(tv->aqual_bound, tv2->aqual_bound) != 0)
    Omb_Warn_err2(loc, "type variable ", tv, " used with inconsistent alias qualifier bounds ", tv->aqual_bound, " and ",
                  tv2->aqual_bound);
  if (tv->identity == -1)
    tv->identity = tv2->identity;
  else if (tv->identity != tv2->identity)
    Omb_Warn_impos2("same type variable has different identity!");
  return kind_env;
}

list_t<tvar_t> Omb_Tctyp_fast_add_free_tvar(list_t<tvar_t> tvs, tvar_t tv) {
  if (tv->identity == -1) Omb_Warn_impos2("fast_add_free_tvar: bad identity in tv");
  for (list_t<tvar_t> l = tvs; l; l = l->tl) {
    if (l->hd->identity == -1) Omb_Warn_impos2("fast_add_free_tvar: bad identity in tvs2");
    if (l->hd->identity == tv->identity) return tvs;
  }
  return cons(tv, tvs);
}

list_t<Omb_Core_pair<tvar_t, bool> *> Omb_Tctyp_fast_add_free_tvar_bool(list_t<Omb_Core_pair<tvar_t, bool> *> pairs,
                                                                       tvar_t tv, bool b) {
  if (tv->identity == -1) Omb_Warn_impos2("fast_add_free_tvar_bool: bad identity in tv");
  for (list_t<Omb_Core_pair<tvar_t, bool> *> l = pairs; l; l = l->tl) {
    if (l->hd->f0->identity == -1) Omb_Warn_impos2("fast_add_free_tvar_bool: bad identity in tvs2");
    if (l->hd->f0->identity == tv->identity) {
      l->hd->f1 = l->hd->f1 || b;
      return pairs;
    }
  }
  return cons(Omb_new<Omb_Core_pair<tvar_t, bool>>(tv, b), pairs);
}

list_t<tvar_t> Omb_Tctyp_add_bound_tvar(list_t<tvar_t> tvs, tvar_t tv) {
  if (tv->identity == -1) Omb_Warn_impos2("bound tvar id for ", tv, " is NULL");
  return cons(tv, tvs);
}

// ---------------------------------------------------------------------------
// Evars

list_t<Omb_Core_pair<type_t, bool> *> Omb_Tctyp_add_free_evar(list_t<Omb_Core_pair<type_t, bool> *> pairs, type_t t,
                                                             bool b) {
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(t));
  if (ev == nullptr) return pairs;
  for (list_t<Omb_Core_pair<type_t, bool> *> l = pairs; l; l = l->tl) {
    auto *ev2 = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(l->hd->f0));
    if (ev2 != nullptr && ev2->id == ev->id) {
      l->hd->f1 = l->hd->f1 || b;
      return pairs;
    }
  }
  return cons(Omb_new<Omb_Core_pair<type_t, bool>>(t, b), pairs);
}

void Omb_Tctyp_check_free_evars(list_t<Omb_Core_pair<type_t, bool> *> pairs, type_t t, seg_t loc) {
  for (; pairs; pairs = pairs->tl) {
    type_t e = Omb_Absyn_compress(pairs->hd->f0);
    if (!Omb_Absyn_is<Omb_Absyn_Evar>(e)) continue;
    type_t def = nullptr;
    const char *name = nullptr;
    switch (Omb_Tctyp_detail::evar_kind(e)->kind) {
      case Omb_Absyn_EffKind: def = Omb_Absyn_heap_rgn_type; name = "{`H}"; break;
      case Omb_Absyn_BoolKind: def = Omb_Absyn_false_type; name = "@false"; break;
      case Omb_Absyn_PtrBndKind: def = Omb_Absyn_bounds_one(); name = "bounds_one"; break;
      case Omb_Absyn_AqualKind: def = Omb_Absyn_al_qual_type; name = "aliasable"; break;
      default: break;
    }
    if (def == nullptr) {
      Omb_Warn_err2(loc, "hidden type variable ", e, " isn't abstracted in type ", t);
      return;
    }
    if (!Omb_Unify_unify(e, def)) Omb_Warn_impos2("can't unify evar ", e, " with ", name, "!");
  }
}

bool Omb_Tctyp_cmp_fqv(Omb_Core_pair<type_t, bool> *p1, Omb_Core_pair<type_t, bool> *p2) {
  return Omb_Tcutil_typecmp(p1->f0, p2->f0) == 0;
}

// ---------------------------------------------------------------------------
// Types inside expressions that are part of a type

TctypEnv Omb_Tctyp_i_check_type_level_exp(TctypEnv env, exp_t e) {
  TctypEnv walk = env;
  Omb_Absyn_visit_exp([](void *p, exp_t x) { return Omb_Tctyp_check_type_visit_f1(static_cast<TctypEnv *>(p), x); },
                      [](void *p, stmt_t s) { return Omb_Tctyp_check_type_visit_f2(static_cast<TctypEnv *>(p), s); },
                      &walk, e);
  return walk;
}

bool Omb_Tctyp_check_type_visit_f1(TctypEnv *envp, exp_t e) {
  // An expression the checker made (a default bound, a length counted from
  // an initializer) has no place: the record keeps the last real one, so
  // that no message points into the preprocessed file.
  if (e->loc != 0) envp->loc = e->loc;
  type_t t = nullptr;
  kind_t k = Omb_Kinds_ak;
  switch (e->r->tag) {
    case Omb_Absyn_Cast_e::tag_value: t = static_cast<Omb_Absyn_Cast_e *>(e->r)->t; break;
    case Omb_Absyn_Sizeoftype_e::tag_value: t = static_cast<Omb_Absyn_Sizeoftype_e *>(e->r)->t; break;
    case Omb_Absyn_Offsetof_e::tag_value: t = static_cast<Omb_Absyn_Offsetof_e *>(e->r)->t; break;
    case Omb_Absyn_Valueof_e::tag_value:
      t = static_cast<Omb_Absyn_Valueof_e *>(e->r)->t;
      k = Omb_Kinds_ik;
      break;
    default: break;
  }
  if (t != nullptr) *envp = Omb_Tctyp_i_check_type(*envp, k, t, true, false);
  return true;
}

bool Omb_Tctyp_check_type_visit_f2(TctypEnv *, stmt_t s) {
  Omb_Warn_impos_loc(s->loc, Omb_lit("statement inside expression inside type"));
}
