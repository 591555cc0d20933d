// Well-formedness of types: the entry points that check a whole type and settle what was left free in it.
#include "tctyp_parts.h"

#include "currgn.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// Runs the type walk from a fresh record and then settles the type variables, evars and qualifier
// bounds the walk left free. Every entry point goes through Omb_Tctyp_check_valid_type, whose
// returned record carries the free lists on to the later steps. With a given list of bound
// variables, any other free variable is an error; at top level, a function type without written
// type parameters takes its free variables as parameters instead. The declaration check builds on
// the top-level one and copies the completed function information back into the declaration.
TctypEnv new_env(seg_t loc, Tenv *te, list_t<tvar_t> kind_env, bool generalize, bool allow_aqual_bounds) {
  return TctypEnv{loc, te, kind_env, false, false, false, generalize, allow_aqual_bounds, nullptr, nullptr, nullptr};
}

tvar_t pair_tvar(Omb_Core_pair<tvar_t, bool> *p) { return p->f0; }

// Gives one error for each free variable missing from bound, so an empty remainder is silent.
void report_unbound(seg_t loc, const TctypEnv &env, list_t<tvar_t> bound, type_t t) {
  auto *unbound = Omb_Tctyp_remove_bound_tvars(env.free_vars, bound, pair_tvar);
  for (; unbound; unbound = unbound->tl) Omb_Warn_err2(loc, "unbound type variable ", unbound->hd->f0, " in type ", t);
}

opt_t<kindbound_t> eq_bound(kind_t k) { return Omb_new<Omb_Core_Opt<kindbound_t>>(Omb_Kinds_kind_to_bound(k)); }

// A free type variable of a top-level type ends with an exact kind: boxed
// unless it was bounded below the box kinds.
void fix_free_kind(seg_t loc, tvar_t tv) {
  kindbound_t kb = Omb_Kinds_compress_kb(tv->kind);
  if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Unknown_kb>(kb)) {
    u->ref = eq_bound(Omb_Kinds_bk);
  } else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb)) {
    // The upper bound decides: a variable bounded by memory or box kind becomes boxed, while one
    // bounded by effect kind keeps effect kind.
    Omb_Absyn_KindQual up = l->upper->kind;
    l->ref = eq_bound(up == Omb_Absyn_MemKind || up == Omb_Absyn_BoxKind ? Omb_Kinds_bk : l->upper);
  } else if (auto *eq = Omb_Absyn_as<Omb_Absyn_Eq_kb>(kb); eq->k->kind == Omb_Absyn_MemKind) {
    Omb_Warn_err2(loc, "type variable ", tv, " cannot have kind ", eq->k);
  }
}

}  // namespace

// Walks t, then rebuilds the scope in the returned record as the variables known on entry plus
// those found free, so that a following check with the same record knows them. Entries already in
// env's free lists take part again.
TctypEnv Omb_Tctyp_check_valid_type(TctypEnv env, kind_t k, bool allow_abs_aggr, type_t t) {
  list_t<tvar_t> before = env.kind_env;
  env = Omb_Tctyp_i_check_type(env, k, t, true, allow_abs_aggr);
  list_t<tvar_t> known = before;
  for (auto *vs = env.free_vars; vs; vs = vs->tl) known = Omb_Tctyp_fast_add_free_tvar(known, vs->hd->f0);
  env.kind_env = known;
  // An unsolved evar may later stand only for variables in scope here.
  for (auto *es = env.free_evars; es; es = es->tl) {
    auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(es->hd->f0));
    if (ev == nullptr) continue;
    // A null tvars means no restriction is recorded yet, so the evar takes the whole entry scope.
    // A cell holding an empty list is different: it goes through the intersection below and stays
    // empty.
    if (ev->tvars == nullptr) {
      ev->tvars = Omb_Absyn_tvars_cell(before);
      continue;
    }
    // Intersects the evar's variables with the entry scope: {a, b} against {b, c} leaves {b}.
    // Variables first found free in this walk are not in before and so don't count.
    list_t<tvar_t> kept = nullptr;
    for (list_t<tvar_t> s = ev->tvars->v; s; s = s->tl) {
      bool in_scope = false;
      for (list_t<tvar_t> b = before; b && !in_scope; b = b->tl) in_scope = Omb_Tcutil_fast_tvar_cmp(s->hd, b->hd) == 0;
      if (in_scope) kept = Omb_List_cons(s->hd, kept);
    }
    ev->tvars = Omb_Absyn_tvars_cell(kept);
  }
  return env;
}

// With allow_evars the unsolved evars are left to the caller. Otherwise those of effect, boolean,
// pointer-bound and alias-qualifier kind get defaults, and one of another kind is an error.
void Omb_Tctyp_check_type(seg_t loc, Tenv *te, list_t<tvar_t> bound, kind_t k, bool allow_evars, bool allow_abs_aggr,
                          type_t t) {
  TctypEnv env = Omb_Tctyp_check_valid_type(new_env(loc, te, bound, false, false), k, allow_abs_aggr, t);
  report_unbound(loc, env, bound, t);
  if (!allow_evars) Omb_Tctyp_check_free_evars(env.free_evars, t, loc);
}

void Omb_Tctyp_check_type_with_bounds(seg_t loc, Tenv *te, list_t<Omb_Core_pair<tvar_t, bool> *> bound,
                                      list_t<Omb_Absyn_qualbnd_t> *qb, kind_t k, bool allow_evars, bool allow_abs_aggr,
                                      type_t t) {
  list_t<tvar_t> vars = Omb_List_map(pair_tvar, bound);
  TctypEnv env = Omb_Tctyp_check_valid_type(new_env(loc, te, vars, false, true), k, allow_abs_aggr, t);
  // Both sides of each bound are checked with the record from t, so variables and evars free only
  // in a bound are reported or settled together with those of t, in messages that name t.
  for (list_t<Omb_Absyn_qualbnd_t> l = *qb; l; l = l->tl) {
    env = Omb_Tctyp_check_valid_type(env, Omb_Kinds_aqk, allow_abs_aggr, l->hd->f0);
    env = Omb_Tctyp_check_valid_type(env, Omb_Kinds_aqk, allow_abs_aggr, l->hd->f1);
  }
  report_unbound(loc, env, vars, t);
  if (!allow_evars) Omb_Tctyp_check_free_evars(env.free_evars, t, loc);
  Omb_Tctyp_update_qualifier_bounds(loc, env, bound, qb, Omb_Absyn_rtd_qual_type);
}

void Omb_Tctyp_check_valid_toplevel_type(seg_t loc, Tenv *te, type_t t) {
  bool is_fn = Omb_Tcutil_is_function_type(t);
  list_t<tvar_t> in_scope = Omb_Tcenv_lookup_type_vars(te);
  // Evars are generalized only for function types, and in Sarquel mode only when the environment
  // asks for it.
  bool generalize = is_fn && (!te->in_sarquel || te->generalize_evars);
  TctypEnv env = Omb_Tctyp_check_valid_type(new_env(loc, te, in_scope, generalize, true),
                                            is_fn ? Omb_Kinds_ak : Omb_Kinds_mk, true, t);

  list_t<tvar_t> free = nullptr;
  // Appending at the tail keeps the order of env.free_vars, which fixes the order of inferred type
  // parameters and which variable the error below names.
  list_t<tvar_t> *tail = &free;
  for (auto *vs = env.free_vars; vs; vs = vs->tl) {
    tvar_t tv = vs->hd->f0;
    bool scoped = false;
    for (list_t<tvar_t> s = in_scope; s && !scoped; s = s->tl) scoped = Omb_Absyn_tvar_cmp(tv, s->hd) == 0;
    if (scoped) continue;
    *tail = Omb_List_cons(tv, static_cast<list_t<tvar_t>>(nullptr));
    tail = &(*tail)->tl;
  }
  // Kinds are made exact before the variables can become type parameters below.
  for (list_t<tvar_t> f = free; f; f = f->tl) fix_free_kind(loc, f->hd);

  auto *ft = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(t));
  if (free != nullptr || env.free_evars != nullptr || env.free_qualvars != nullptr) {
    if (ft != nullptr) {
      // Built before any parameters are inferred, so declared holds just the written ones.
      list_t<Omb_Core_pair<tvar_t, bool> *> declared =
          Omb_List_map([](tvar_t tv) { return Omb_new<Omb_Core_pair<tvar_t, bool>>(tv, false); }, ft->i.tvars);
      Omb_Tctyp_update_qualifier_bounds(loc, env, declared, &ft->i.qual_bnd, Omb_Absyn_al_qual_type);
      // A function type without written type parameters abstracts what is free in it.
      if (ft->i.tvars == nullptr) {
        // The current region is left out of the parameters, and clearing free keeps it from being
        // reported as unbound. With written parameters, free stays as it is and its first variable
        // is an error.
        ft->i.tvars = Omb_List_filter(Omb_CurRgn_is_not_curr_rgn, free);
        free = nullptr;
      }
    }
    if (free != nullptr) Omb_Warn_err2(loc, "unbound type variable ", free->hd, " when checking ", t);
    // In Sarquel mode a function type keeps its evars until it is checked
    // again after its body.
    if (!(is_fn && te->in_sarquel)) Omb_Tctyp_check_free_evars(env.free_evars, t, loc);
  }
  // Inferred parameters have already been filtered, so this catches a current region among the
  // written ones.
  if (ft != nullptr && Omb_List_exists(Omb_CurRgn_is_curr_rgn, ft->i.tvars))
    Omb_Warn_err2(loc, "cannot abstract current region ", Omb_CurRgn_curr_rgn_name, " in ", t);
}

void Omb_Tctyp_check_fndecl_valid_type(seg_t loc, Tenv *te, fndecl_t fd) {
  type_t t = Omb_Tcutil_fndecl2type(fd);
  Omb_Tctyp_check_valid_toplevel_type(loc, te, t);
  auto *ft = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(t));
  if (ft == nullptr) Omb_Warn_impos2("check_fndecl_valid_type: not a FnType");
  // What the check completed in the type becomes the declaration's; the
  // declaration keeps its own attributes.
  attributes_t atts = fd->i.attributes;
  fd->i = ft->i;
  fd->i.attributes = atts;
  fd->i.ret_tqual.real_const = Omb_Tcutil_extract_const_from_typedef(loc, fd->i.ret_tqual.print_const, fd->i.ret_type);
  // An unnamed parameter repeats no name.
  list_t<var_t> names = nullptr;
  for (list_t<Omb_Absyn_funarg_t> as = fd->i.args; as; as = as->tl)
    if (as->hd->f0 != nullptr) names = Omb_List_cons(as->hd->f0, names);
  Omb_Tcutil_check_unique_vars(names, loc, Omb_lit("function declaration has repeated parameter"));
  // Cached only now, so the stored type includes the parameters and effect the check filled in.
  fd->cached_type = t;
}
