// Region and aliasing rules of checked patterns: regions reached through pointers, references and arrays out of alias-free pointers, alias patterns, and alias-free values bound through shared paths.
#include "absynpp.h"
#include "subtype.h"
#include "tcpat_parts.h"
#include "tcutil.h"
#include "warn.h"

// Decides whether a typed pattern may open the regions it reaches and bind what it finds there
// without copying an alias-free pointer. Omb_Tcpat_check_pat_regions first runs the recursive
// walk, which carries down whether the pointer just crossed is alias-free and finds a variable's
// access expression in the pattern-variable list. It then adds the pattern's qualifier bounds to
// the environment and tests the access path of each recorded expression. Alias patterns met in the
// walk go through the alias coercion, while the try variant answers yes or no for an expression
// and issues no message of its own.
void Omb_Tcpat_check_alias_coercion(Tenv *, seg_t loc, type_t old_type, tvar_t tv, type_t new_type) {
  Omb_Subtype_assume_t assump = nullptr;
  auto *op = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(old_type));
  auto *np = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(new_type));
  if (op != nullptr && np != nullptr) {
    // The aliased value's region is taken to be the alias pattern's region.
    assump = Omb_List_list(Omb_new<Omb_Core_pair<type_t, type_t>>(op->rgn, Omb_Absyn_var_type(tv)));
    // A qualifier that is still an unsolved variable is settled as aliasable here, before the
    // subtype test reads it. The write goes into the type node itself, so other holders of that
    // node see it too.
    if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(np->aqual))
      if (Omb_Absyn_is<Omb_Absyn_AqualVarCon>(a->con) && a->args && Omb_Absyn_is<Omb_Absyn_Evar>(a->args->hd))
        np->aqual = Omb_Absyn_al_qual_type;
  } else {
    Omb_Warn_err2(loc, "alias requires pointer type");
  }
  if (!Omb_Subtype_subtype(loc, assump, old_type, new_type))
    Omb_Warn_err2(loc, "cannot alias value of type ", old_type, " to type ", new_type);
}

int Omb_Tcpat_try_alias_coerce(Tenv *te, type_t t1, type_t t2, exp_t e,
                               list_t<Omb_Core_pair<type_t, type_t> *> assumptions) {
  auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t1));
  auto *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t2));
  if (p1 == nullptr || p2 == nullptr) return 0;
  // The candidate keeps the element type, region and qualifier of t1 and takes nullability, bounds
  // and zero termination from t2. The subtype test therefore judges only the first group, and the
  // coercion of e to the candidate judges the second.
  type_t cand = Omb_Absyn_pointer_type(p1->elt_type, p2->elt_tq, p1->rgn, p2->nullable, p2->bounds, p2->zero_term,
                                       p1->ptrloc, p2->autoreleased, p1->aqual);
  return Omb_Subtype_subtype(e->loc, assumptions, cand, t2) &&
         Omb_Tcutil_coerce_assign(Omb_Tcenv_curr_aquals_bounds(te), e, cand);
}

namespace {
Omb_Absyn_patvar_t find_var(list_t<Omb_Absyn_patvar_t> pvs, vardecl_t vd, bool need_exp) {
  // Declarations are matched by identity, not by name, so two variables with the same name stay
  // distinct.
  for (; pvs; pvs = pvs->tl)
    if (pvs->hd->f0 != nullptr && pvs->hd->f0->v == vd && (!need_exp || pvs->hd->f1 != nullptr)) return pvs->hd;
  return nullptr;
}
}  // namespace

void Omb_Tcpat_check_pat_regions_rec(Tenv *te, pat_t p, int through_noalias, list_t<Omb_Absyn_patvar_t> patvars) {
  switch (p->r->tag) {
    case Omb_Absyn_Pointer_p::tag_value: {
      auto *pt = p->topt ? Omb_Absyn_dyn<Omb_Absyn_PointerType>(p->topt) : nullptr;
      if (pt == nullptr) Omb_Warn_impos2("check_pat_regions: bad pointer type");
      Omb_Tcenv_check_effect_accessible_nodelay(te, p->loc, pt->rgn);
      // The flag is replaced, not accumulated: an alias-free pointer to an aliasable pointer
      // passes 1 to the outer target and 0 to the inner one.
      Omb_Tcpat_check_pat_regions_rec(te, static_cast<Omb_Absyn_Pointer_p *>(p->r)->p,
                                      Omb_Tcutil_is_noalias_qual(pt->aqual, 0), patvars);
      return;
    }
    case Omb_Absyn_Aggr_p::tag_value:
      for (list_t<Omb_Absyn_dpat_t> d = static_cast<Omb_Absyn_Aggr_p *>(p->r)->dlps; d; d = d->tl)
        Omb_Tcpat_check_pat_regions_rec(te, d->hd->f1, through_noalias, patvars);
      return;
    case Omb_Absyn_Datatype_p::tag_value:
      // Datatype fields start again at 0, whereas aggregate fields lie inside the pointed-to
      // object and inherit the flag.
      for (list_t<pat_t> ps = static_cast<Omb_Absyn_Datatype_p *>(p->r)->ps; ps; ps = ps->tl)
        Omb_Tcpat_check_pat_regions_rec(te, ps->hd, 0, patvars);
      return;
    case Omb_Absyn_Var_p::tag_value: {
      auto *vp = static_cast<Omb_Absyn_Var_p *>(p->r);
      // A variable bound to an array stands for a pointer into it, which would be a second way to
      // reach memory owned by the alias-free pointer.
      if (p->topt != nullptr && Omb_Absyn_is<Omb_Absyn_ArrayType>(p->topt) && through_noalias) {
        Omb_Warn_err2(p->loc, "pattern to array would create alias of no-alias pointer");
        return;
      }
      Omb_Tcpat_check_pat_regions_rec(te, vp->p, through_noalias, patvars);
      return;
    }
    case Omb_Absyn_Reference_p::tag_value: {
      auto *rp = static_cast<Omb_Absyn_Reference_p *>(p->r);
      // For a reference variable the recorded expression is the address of the matched place, so
      // the type to test is that of the operand under the address.
      if (Omb_Absyn_patvar_t pv = find_var(patvars, rp->vd, true)) {
        auto *addr = Omb_Absyn_dyn<Omb_Absyn_Address_e>(pv->f1->r);
        if (addr == nullptr) Omb_Warn_impos2("check_pat_regions: bad reference access exp");
        if (Omb_Tcutil_is_noalias_pointer_or_aggr(Omb_Tcenv_curr_aquals_bounds(te), addr->e->topt))
          Omb_Warn_err2(p->loc, "reference pattern not allowed on alias-free pointers");
      }
      Omb_Tcpat_check_pat_regions_rec(te, rp->p, through_noalias, patvars);
      return;
    }
    case Omb_Absyn_AliasVar_p::tag_value: {
      auto *av = static_cast<Omb_Absyn_AliasVar_p *>(p->r);
      Omb_Absyn_patvar_t pv = find_var(patvars, av->vd, false);
      if (pv == nullptr) return;
      if (pv->f1 == nullptr) {
        Omb_Warn_err2(p->loc, "cannot alias pattern expression in datatype");
        return;
      }
      // The alias pattern's type variable must be in scope and known as a region before the
      // variable's type, which may mention it, is compared.
      Tenv *te2 = Omb_Tcenv_add_type_vars(p->loc, te, Omb_List_list(av->tv));
      te2 = Omb_Tcenv_add_region(te2, Omb_Absyn_var_type(av->tv), false, false);
      Omb_Tcpat_check_alias_coercion(te2, p->loc, pv->f1->topt, av->tv, av->vd->type);
      return;
    }
    default: return;
  }
}

void Omb_Tcpat_check_pat_regions(Tenv *te, pat_t p, Omb_Tcpat_TcPatResult *result) {
  Omb_Tcpat_check_pat_regions_rec(te, p, 0, result->patvars);
  // These bounds must be in te before the loop below, which reads them back to judge qualifiers
  // the pattern introduced.
  for (list_t<Omb_Core_pair<type_t, type_t> *> q = result->aquals_bounds; q; q = q->tl)
    if (Omb_Absyn_app_con<Omb_Absyn_AqualsCon>(Omb_Absyn_compress(q->hd->f0)))
      te = Omb_Tcenv_add_aquals_bound(te, q->hd->f0, q->hd->f1);
  for (list_t<Omb_Absyn_patvar_t> v = result->patvars; v; v = v->tl) {
    exp_t e = v->hd->f1;
    if (e == nullptr) continue;
    list_t<Omb_Absyn_qualbnd_t> bnds = Omb_Tcenv_curr_aquals_bounds(te);
    if (Omb_Tcutil_is_noalias_pointer_or_aggr(bnds, e->topt) && !Omb_Tcutil_is_noalias_path(bnds, e)) {
      if (v->hd->f0 == nullptr)
        Omb_Warn_err2(p->loc, "pattern dereferences an alias-free-pointer ", "from a non-unique path");
      else
        Omb_Warn_err2(p->loc, "pattern for variable ", Omb_Absynpp_qvar2string(v->hd->f0->v->name),
                      " dereferences an alias-free-pointer from a non-unique path");
    }
  }
}
