// Well-formedness of function types: attributes, type parameters, components, formats, clauses, the inferred effect and the final kinds.
#include "tctyp_parts.h"

#include "atts.h"
#include "currgn.h"
#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

opt_t<kindbound_t> some_kb(kindbound_t kb) { return Omb_new<Omb_Core_Opt<kindbound_t>>(kb); }
opt_t<vardecl_t> some_vd(vardecl_t vd) { return vd == nullptr ? nullptr : Omb_new<Omb_Core_Opt<vardecl_t>>(vd); }

bool is_box_like(Omb_Absyn_KindQual k) {
  return k == Omb_Absyn_AnyKind || k == Omb_Absyn_MemKind || k == Omb_Absyn_BoxKind;
}

// The calling conventions and format attributes of the type; any other
// attribute must be one that belongs to function types.
struct fn_atts {
  int conventions = 0;
  int formats = 0;
  format_type_t kind = Omb_Atts_Printf_ft;
  int desc = 0;
  int first = 0;
};
fn_atts check_attributes(seg_t loc, attributes_t atts) {
  fn_atts r;
  bool seen[3] = {false, false, false};
  for (; atts; atts = atts->tl) {
    attribute_t a = atts->hd;
    switch (a->tag) {
      case Omb_Atts_Stdcall_att::tag_value:
      case Omb_Atts_Cdecl_att::tag_value:
      case Omb_Atts_Fastcall_att::tag_value: {
        bool &s = seen[a->tag - Omb_Atts_Stdcall_att::tag_value];
        if (!s) ++r.conventions;
        s = true;
        break;
      }
      case Omb_Atts_Format_att::tag_value: {
        auto *f = static_cast<Omb_Atts_Format_att *>(a);
        ++r.formats;
        r.kind = f->ft;
        r.desc = f->format_index;
        r.first = f->first_arg_index;
        break;
      }
      default:
        if (!Omb_Atts_fntype_att(a)) Omb_Warn_err2(loc, "bad function type attribute ", a);
    }
  }
  if (r.conventions > 1) Omb_Warn_err2(loc, "function can't have multiple calling conventions");
  if (r.formats > 1) Omb_Warn_err2(loc, "function can't have multiple format attributes");
  return r;
}

void check_inject(seg_t loc, vararg_info_t vai) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(vai->type));
  if (p == nullptr) {
    Omb_Warn_err2(loc, "expecting a datatype pointer type");
    return;
  }
  if (!Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(Omb_Absyn_compress(p->elt_type))) {
    Omb_Warn_err2(loc, "can't inject a non-datatype type");
    return;
  }
  if (Omb_Tcutil_force_type2bool(false, p->zero_term)) Omb_Warn_err2(loc, "can't inject into a zeroterm pointer");
  bool thin = Omb_Unify_unify(Omb_Absyn_bounds_one(), p->bounds) ||
              (Omb_Tcutil_is_cvar_type(p->bounds) &&
               Omb_SolverIf_add_constraint(loc, Omb_SolverIf_equality_constraint(p->bounds, Omb_Absyn_thinconst())));
  if (!thin) Omb_Warn_err2(loc, "can't inject into a fat pointer to datatype");
}

// The vararg type of a format function is a pointer to the standard
// printf or scanf argument datatype.
bool format_vararg_matches(vararg_info_t vai, format_type_t kind) {
  if (vai == nullptr) return false;
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(vai->type));
  if (p == nullptr) return false;
  auto *dc = Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(Omb_Absyn_compress(p->elt_type));
  if (dc == nullptr || dc->info.tag != Omb_Absyn_KnownDatatype_tag) return false;
  qvar_t want = kind == Omb_Atts_Printf_ft ? Omb_Absyn_datatype_print_arg_qvar() : Omb_Absyn_datatype_scanf_arg_qvar();
  return Omb_Absyn_qvar_cmp(dc->info.KnownDatatype->v->name, want) == 0;
}

void check_format(seg_t loc, fn_info_t &i, const fn_atts &fa) {
  int n = Omb_List_length(i.args);
  bool varargs = i.c_varargs || i.vararg_info != nullptr;
  if (fa.desc < 1 || fa.desc > n || fa.first < 0 || (!varargs && fa.first != 0) || (varargs && fa.first != n + 1)) {
    Omb_Warn_err2(loc, "bad format descriptor");
    return;
  }
  const char *not_thin = "format descriptor is not a char * type";
  const char *not_fat = "format descriptor is not a char ? type";
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(Omb_List_nth(i.args, fa.desc - 1)->f2));
  if (p == nullptr) {
    Omb_Warn_err2(loc, "format descriptor is not a string type");
  } else if (!Omb_Tcutil_is_char_type(p->elt_type)) {
    Omb_Warn_err2(loc, "format descriptor is not a string");
  } else if (!Omb_Tcutil_is_cvar_type(p->bounds)) {
    exp_opt_t b = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p->bounds);
    if (b == nullptr && i.c_varargs) Omb_Warn_err2(loc, not_thin);
    if (b != nullptr && !i.c_varargs) Omb_Warn_err2(loc, not_fat);
  } else {
    type_t want = i.c_varargs ? Omb_Absyn_thinconst() : Omb_Absyn_fatconst();
    type_t have = Omb_Tcutil_ptrbnd_cvar_equivalent(p->bounds);
    if (!Omb_SolverIf_add_constraint(loc, Omb_SolverIf_equality_constraint(have, want)))
      Omb_Warn_err2(loc, i.c_varargs ? not_thin : not_fat);
  }
  if (fa.first != 0 && !i.c_varargs && !format_vararg_matches(i.vararg_info, fa.kind))
    Omb_Warn_err2(loc, "format attribute and vararg types don't match");
}

// The first variable of vars that the clause's evaluation left bound to
// anything but a logic variable of its own (a value it had on entry, or the
// unknown memory after a call), or null.
vardecl_t first_written(assnmap_t m, list_t<opt_t<vardecl_t>> vars) {
  for (; vars; vars = vars->tl) {
    if (vars->hd == nullptr) continue;
    vardecl_t vd = vars->hd->v;
    term_t t = Omb_AssnDef_lookup_var_map(vd, m).f0;
    if (t->tag != Omb_AssnDef_LogicVar::tag_value || static_cast<Omb_AssnDef_LogicVar *>(t)->vd != vd) return vd;
  }
  return nullptr;
}

// The clauses are checked as expressions over the parameters, in a
// placeholder function environment where valueof_t is allowed.
TctypEnv check_clauses(seg_t loc, TctypEnv inner, fn_info_t &i) {
  if (i.checks_clause == nullptr && i.requires_clause == nullptr && i.ensures_clause == nullptr &&
      i.throws_clause == nullptr) {
    // Nearly every function type has no clause, and then nothing reads the
    // placeholder environment. What making it changes elsewhere is still
    // done: its region variable takes the next identity, which the names of
    // later variables show, and the current region's latest type is a new one.
    Omb_Tcutil_new_tvar_id();
    Omb_CurRgn_curr_rgn_type();
    return inner;
  }
  Tenv *saved = inner.te;
  Tenv *cte = Omb_new<Tenv>(*saved);
  cte->fenv = Omb_Tcenv_bogus_fenv(i.ret_type, i.args);
  cte->flags = {};
  cte->allow_valueof = true;
  inner.te = cte;
  // A clause may take the address of a parameter or of the return value:
  // until a function environment gives them the function's own region, they
  // live in the placeholder's region.
  if (i.checks_clause != nullptr || i.requires_clause != nullptr || i.ensures_clause != nullptr ||
      i.throws_clause != nullptr) {
    type_t frame = Omb_Tcenv_curr_rgn(cte);
    for (list_t<vardecl_t> vds = i.arg_vardecls; vds; vds = vds->tl)
      if (vds->hd != nullptr && vds->hd->rgn == nullptr) vds->hd->rgn = frame;
    if (i.return_value != nullptr && i.return_value->rgn == nullptr) i.return_value->rgn = frame;
  }
  list_t<opt_t<vardecl_t>> params = Omb_List_map(some_vd, i.arg_vardecls);
  list_t<opt_t<vardecl_t>> vars1 = Omb_List_cons(some_vd(Omb_AssnDef_memory), params);
  list_t<opt_t<vardecl_t>> vars2 =
      Omb_List_cons(some_vd(Omb_AssnDef_memory), Omb_List_cons(some_vd(Omb_AssnDef_pre_memory), params));
  auto clause = [&](const char *name, exp_opt_t e, existassnfn_t &slot, list_t<opt_t<vardecl_t>> vars) {
    if (e == nullptr) return;
    // The clause is reported at the declaration: the checks of the types
    // before it leave the record's place at the last expression they
    // visited, which may be one the program never wrote.
    inner.loc = loc;
    Omb_Core_pair<TctypEnv, assnmap_t> r = Omb_Tctyp_check_clause(inner, Omb_cstring(name), e);
    inner = r.f0;
    // The stored clause is a function of the values the variables have on
    // entry; a clause that stores into one of them has no such form.
    if (vardecl_t written = first_written(r.f1, vars)) {
      if (written == Omb_AssnDef_memory)
        Omb_Warn_err2(loc, name, " clause assigns to memory");
      else
        Omb_Warn_err2(loc, name, " clause assigns to ", written->name);
      return;
    }
    slot = Omb_AssnDef_assnmap2existassnfn(r.f1, vars);
  };
  if (i.checks_clause != nullptr && (i.c_varargs || i.vararg_info != nullptr))
    Omb_Warn_err2(loc, "we do not yet support @checks on vararg functions");
  clause("@checks", i.checks_clause, i.checks_assn, vars1);
  clause("@requires", i.requires_clause, i.requires_assn, vars1);
  clause("@ensures", i.ensures_clause, i.ensures_assn, Omb_List_cons(some_vd(i.return_value), vars2));
  clause("@throws", i.throws_clause, i.throws_assn, vars2);
  inner.te = saved;
  return inner;
}

// The effect of a function type without a written one: the heap and the
// regions of everything free in the type where it belongs to the effect.
type_t inferred_effect(const TctypEnv &inner) {
  list_t<type_t> effs = Omb_List_list<type_t>(Omb_Absyn_heap_rgn_type);
  for (auto *l = inner.free_vars; l; l = l->tl) {
    if (!l->hd->f1) continue;
    tvar_t tv = l->hd->f0;
    type_t vt = Omb_Absyn_var_type(tv);
    kindbound_t kb = Omb_Kinds_compress_kb(tv->kind);
    if (auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(kb)) {
      if (eq->k->kind == Omb_Absyn_EffKind)
        effs = Omb_List_cons(vt, effs);
      else if (is_box_like(eq->k->kind))
        effs = Omb_List_cons(Omb_Absyn_regionsof_eff(vt), effs);
    } else if (auto *lt = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb)) {
      if (lt->upper->kind == Omb_Absyn_EffKind) {
        lt->ref = some_kb(Omb_Kinds_kind_to_bound(Omb_Kinds_ek));
        effs = Omb_List_cons(vt, effs);
      } else if (is_box_like(lt->upper->kind)) {
        effs = Omb_List_cons(Omb_Absyn_regionsof_eff(vt), effs);
      }
    } else {
      Omb_Absyn_as<Omb_Absyn_Unknown_kb>(kb)->ref =
          some_kb(Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), Omb_Kinds_ak));
      effs = Omb_List_cons(Omb_Absyn_regionsof_eff(vt), effs);
    }
  }
  for (auto *l = inner.free_evars; l; l = l->tl) {
    if (!l->hd->f1) continue;
    type_t e = l->hd->f0;
    Omb_Absyn_KindQual k = Omb_Tctyp_detail::evar_kind(e)->kind;
    if (k == Omb_Absyn_EffKind)
      effs = Omb_List_cons(e, effs);
    else if (is_box_like(k))
      effs = Omb_List_cons(Omb_Absyn_regionsof_eff(e), effs);
  }
  return Omb_Absyn_join_eff(effs);
}

// Every type parameter ends with an exact kind; memory kind cannot be abstracted.
void fix_parameter_kinds(seg_t loc, list_t<tvar_t> tvs) {
  for (; tvs; tvs = tvs->tl) {
    tvar_t tv = tvs->hd;
    kindbound_t kb = Omb_Kinds_compress_kb(tv->kind);
    if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Unknown_kb>(kb)) {
      Omb_Warn_warn2(loc, "type variable ", tv, " unconstrained, assuming boxed");
      u->ref = some_kb(Omb_Kinds_kind_to_bound(Omb_Kinds_bk));
    } else if (auto *lt = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb)) {
      kind_t k = is_box_like(lt->upper->kind)           ? Omb_Kinds_bk
                 : lt->upper->kind == Omb_Absyn_EffKind ? Omb_Kinds_ek
                                                        : lt->upper;
      lt->ref = some_kb(Omb_Kinds_kind_to_bound(k));
    } else if (Omb_Absyn_as<Omb_Absyn_Eq_kb>(kb)->k->kind == Omb_Absyn_MemKind) {
      Omb_Warn_err2(loc, "functions can't abstract M types");
    }
  }
}

}  // namespace

TctypEnv Omb_Tctyp_detail::check_fn_type(TctypEnv env, Omb_Absyn_FnType *ft) {
  // Messages about the function type itself go to where its check began;
  // the record's location moves with the expressions inside the type.
  fn_info_t &i = ft->i;
  seg_t loc = env.loc;
  fn_atts fa = check_attributes(loc, i.attributes);

  // The type parameters are bound inside the type. A parameter keeps the
  // identity an earlier check gave it: its occurrences took that identity
  // then, and a second check of the type must find them the same variable.
  Omb_Tcutil_check_unique_tvars(loc, i.tvars);
  for (list_t<tvar_t> tvs = i.tvars; tvs; tvs = tvs->tl) {
    tvar_t tv = tvs->hd;
    if (tv->identity == -1) tv->identity = Omb_Tcutil_new_tvar_id();
    env.kind_env = Omb_Tctyp_add_bound_tvar(env.kind_env, tv);
    auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(Omb_Kinds_compress_kb(tv->kind));
    if (eq != nullptr && eq->k->kind == Omb_Absyn_MemKind)
      Omb_Warn_err2(loc, "function abstracts Mem type variable ", tv);
  }

  TctypEnv inner{env.loc, env.te,  env.kind_env, true,   true, false, env.generalize_free_evars,
                 true,    nullptr, nullptr,      nullptr};
  inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_mk, i.ret_type, true, true);
  i.ret_tqual.real_const = Omb_Tcutil_extract_const_from_typedef(loc, i.ret_tqual.print_const, i.ret_type);
  inner.in_return_type = false;

  // Array parameters decay to pointers into a fresh region.
  for (list_t<Omb_Absyn_funarg_t> as = i.args; as; as = as->tl) {
    Omb_Absyn_funarg_t a = as->hd;
    inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_mk, a->f2, true, true);
    a->f1.real_const = Omb_Tcutil_extract_const_from_typedef(loc, a->f1.print_const, a->f2);
    if (!Omb_Tcutil_is_array_type(a->f2)) continue;
    type_t r = Omb_Absyn_new_evar(nullptr, nullptr);
    inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_ek, r, true, true);
    type_t q = Omb_Absyn_aqual_var_type(Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr), Omb_Absyn_al_qual_type);
    inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_aqk, q, true, true);
    a->f2 = Omb_Tcutil_promote_array(a->f2, r, q, false);
  }

  if (vararg_info_t vai = i.vararg_info) {
    if (i.c_varargs) Omb_Warn_impos2("both c_vararg and omb_vararg");
    inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_mk, vai->type, true, true);
    vai->tq.real_const = Omb_Tcutil_extract_const_from_typedef(loc, vai->tq.print_const, vai->type);
    if (vai->inject) check_inject(loc, vai);
  }

  if (fa.formats > 0) check_format(loc, i, fa);

  for (list_t<Omb_Absyn_qualbnd_t> qb = i.qual_bnd; qb; qb = qb->tl) {
    inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_aqk, qb->hd->f1, false, false);
    inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_aqk, qb->hd->f0, false, false);
  }

  for (list_t<effconstr_t> ecs = i.effconstr; ecs; ecs = ecs->tl) {
    effconstr_t ec = ecs->hd;
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(ec)) {
      inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_ek, s->t, true, true);
    } else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(ec)) {
      inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_ek, d->t1, true, true);
      inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_ek, d->t2, true, true);
    } else {
      auto *sub = Omb_Absyn_as<Omb_Absyn_Subset_ec>(ec);
      inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_ek, sub->t1, true, true);
      inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_ek, sub->t2, true, true);
    }
  }

  inner = check_clauses(loc, inner, i);

  if (i.effect != nullptr) {
    inner = Omb_Tctyp_i_check_type(inner, Omb_Kinds_ek, i.effect, true, true);
    if (!Omb_Tcutil_type_in_effect(false, Omb_Absyn_heap_rgn_type, i.effect))
      i.effect =
          Omb_Tcutil_normalize_effect(Omb_Absyn_join_eff(Omb_List_list<type_t>(Omb_Absyn_heap_rgn_type, i.effect)));
  } else {
    i.effect = inferred_effect(inner);
  }

  fix_parameter_kinds(loc, i.tvars);

  // What is free inside and not bound by the type goes back to the caller.
  env.kind_env = Omb_Tctyp_remove_bound_tvars(inner.kind_env, i.tvars, [](tvar_t tv) { return tv; });
  auto free =
      Omb_Tctyp_remove_bound_tvars(inner.free_vars, i.tvars, [](Omb_Core_pair<tvar_t, bool> *p) { return p->f0; });
  for (; free; free = free->tl)
    env.free_vars = Omb_Tctyp_fast_add_free_tvar_bool(env.free_vars, free->hd->f0, free->hd->f1);
  for (auto *l = inner.free_evars; l; l = l->tl)
    env.free_evars = Omb_Tctyp_add_free_evar(env.free_evars, l->hd->f0, l->hd->f1);
  if (env.free_qualvars == nullptr) {
    env.free_qualvars = inner.free_qualvars;
  } else {
    for (auto *l = inner.free_qualvars; l; l = l->tl)
      if (!Omb_List_exists_c(Omb_Tctyp_cmp_fqv, l->hd, env.free_qualvars))
        env.free_qualvars = Omb_List_cons(l->hd, env.free_qualvars);
  }
  return env;
}
