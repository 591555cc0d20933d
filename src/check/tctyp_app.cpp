// Well-formedness of types: applications of type constructors, instantiations and the clauses of function types.
#include "tctyp_parts.h"

#include "evexp.h"
#include "fieldnames.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tc.h"
#include "tcexp.h"
#include "tcutil.h"
#include "vcgen.h"
#include "warn.h"

namespace {

TctypEnv check(TctypEnv env, kind_t k, type_t t, bool put_in_effect, bool allow_abs_aggr) {
  return Omb_Tctyp_i_check_type(env, k, t, put_in_effect, allow_abs_aggr);
}

// Constructors that take no arguments.
void no_args(tycon_t c, types_t ts) {
  if (ts == nullptr) return;
  type_t t = Omb_Absyn_mk<Omb_Absyn_AppType>(c, ts);
  Omb_Warn_impos2(t, " applied to argument(s)");
}

TctypEnv check_aqual_var(TctypEnv env, types_t ts, type_t t) {
  if (Omb_List_length(ts) != 2) Omb_Warn_impos2("aquals expects two arguments");
  type_t v = ts->hd;
  env = check(env, Omb_Kinds_aqk, v, false, false);
  // A bound in force for the variable replaces the written one.
  type_opt_t found = Omb_Tcutil_lookup_aquals_opt(Omb_Tcenv_curr_aquals_bounds(env.te), v);
  if (found != nullptr)
    ts->tl->hd = found;
  else
    env = check(env, Omb_Kinds_aqk, ts->tl->hd, false, false);
  env.free_qualvars = Omb_List_cons(Omb_new<Omb_Core_pair<type_t, bool>>(t, false), env.free_qualvars);
  return env;
}

TctypEnv check_enum(TctypEnv env, Omb_Absyn_EnumCon *c, types_t ts) {
  if (ts != nullptr) Omb_Warn_impos2("enum applied to argument(s)");
  if (c->decl != nullptr && c->decl->fields != nullptr) return env;
  try {
    c->decl = Omb_Tcenv_lookup_enumdecl(env.te, env.loc, c->name)->v;
  } catch (const Omb_Dict_Absent &) {
    // Not declared yet: it becomes an abstract external enum, which a later
    // declaration of the name completes.
    auto *ed = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Extern, c->name, static_cast<opt_t<list_t<enumfield_t>>>(nullptr));
    Omb_Tc_tcEnumdecl(env.te, env.loc, ed);
    c->decl = Omb_Tcenv_lookup_enumdecl(env.te, env.loc, c->name)->v;
  }
  return env;
}

// A written tag of an anonymous enum is typed only to see that it is an
// integer, as the C enum it becomes requires.
bool integral_tag(TctypEnv env, exp_t tag) {
  if (tag->topt == nullptr) {
    try {
      Omb_Tcexp_tcExp(env.te, nullptr, tag);
    } catch (const Omb_Tcenv_Env_error &) {
      return true;  // code, which the constant test has refused already
    }
  }
  return Omb_Tcutil_is_integral_type(Omb_check_null(tag->topt));
}

// The fields of an anonymous enum take their tags in order from 0; a written
// tag moves the count on from its own value.
TctypEnv check_anon_enum(TctypEnv env, Omb_Absyn_AnonEnumCon *c, types_t ts) {
  if (ts != nullptr) Omb_Warn_impos2("enum applied to argument(s)");
  Omb_Fieldnames_Set seen = Omb_Fieldnames_empty(Omb_Core_heap_region);
  unsigned tag = 0;
  for (list_t<enumfield_t> fs = c->fields; fs; fs = fs->tl) {
    enumfield_t f = fs->hd;
    if (Omb_Fieldnames_member(seen, f->name->name))
      Omb_Warn_err2(f->loc, "duplicate enum field name ", f->name);
    else
      Omb_Fieldnames_add(seen, f->name->name);
    if (f->tag == nullptr)
      f->tag = Omb_Absyn_uint_exp(tag, f->loc);
    else if (!Omb_Tcutil_is_const_exp(f->tag))
      Omb_Warn_err2(env.loc, "enum field ", f->name, ": expression is not constant");
    else if (!integral_tag(env, f->tag))
      Omb_Warn_err2(env.loc, "enum field ", f->name, ": expression is not an integer");
    tag = Omb_Evexp_eval_const_uint_exp(f->tag).value + 1;
  }
  return env;
}

// Appends xs to the end of *ts, in place.
void imp_append(types_t *ts, types_t xs) {
  while (*ts != nullptr) ts = &(*ts)->tl;
  *ts = xs;
}

}  // namespace

TctypEnv Omb_Tctyp_i_check_type_app(TctypEnv env, kind_t k, tycon_t c, types_t *targs, bool, bool allow_abs_aggr,
                                    type_t t) {
  types_t ts = *targs;
  switch (c->tag) {
    case Omb_Absyn_VoidCon::tag_value:
    case Omb_Absyn_IntCon::tag_value:
    case Omb_Absyn_FloatCon::tag_value:
    case Omb_Absyn_HeapCon::tag_value:
    case Omb_Absyn_UniqueCon::tag_value:
    case Omb_Absyn_RefCntCon::tag_value:
    case Omb_Absyn_TrueCon::tag_value:
    case Omb_Absyn_FalseCon::tag_value:
    case Omb_Absyn_FatCon::tag_value:
    case Omb_Absyn_BuiltinCon::tag_value: no_args(c, ts); return env;
    case Omb_Absyn_AqualsConstCon::tag_value:
      no_args(c, ts);
      if (k != Omb_Kinds_aqk) Omb_Warn_err2(env.loc, "Kind Q used where kind ", k, " was expected");
      return env;
    case Omb_Absyn_ComplexCon::tag_value:
      for (; ts; ts = ts->tl) env = check(env, Omb_Kinds_mk, ts->hd, true, true);
      return env;
    case Omb_Absyn_JoinCon::tag_value:
      for (; ts; ts = ts->tl) env = check(env, Omb_Kinds_ek, ts->hd, true, true);
      return env;
    case Omb_Absyn_RgnsCon::tag_value:
      return Omb_Tctyp_i_check_unary_app(env, Omb_Kinds_ak, ts, true, Omb_lit("regions"));
    case Omb_Absyn_RgnHandleCon::tag_value:
      return Omb_Tctyp_i_check_unary_app(env, Omb_Kinds_ek, ts, true, Omb_lit("region_t"));
    case Omb_Absyn_AqualHandleCon::tag_value:
      return Omb_Tctyp_i_check_unary_app(env, Omb_Kinds_aqk, ts, true, Omb_lit("aqual_t"));
    case Omb_Absyn_TagCon::tag_value:
      return Omb_Tctyp_i_check_unary_app(env, Omb_Kinds_ik, ts, false, Omb_lit("tag_t"));
    case Omb_Absyn_ThinCon::tag_value:
      return Omb_Tctyp_i_check_unary_app(env, Omb_Kinds_ik, ts, false, Omb_lit("@thin"));
    case Omb_Absyn_AqualsCon::tag_value:
      if (Omb_List_length(ts) != 1) Omb_Warn_impos2("aquals expects a single argument");
      return check(env, Omb_Kinds_ak, ts->hd, false, false);
    case Omb_Absyn_AqualVarCon::tag_value: return check_aqual_var(env, ts, t);
    case Omb_Absyn_EnumCon::tag_value: return check_enum(env, static_cast<Omb_Absyn_EnumCon *>(c), ts);
    case Omb_Absyn_AnonEnumCon::tag_value: return check_anon_enum(env, static_cast<Omb_Absyn_AnonEnumCon *>(c), ts);
    case Omb_Absyn_AggrCon::tag_value:
      return Omb_Tctyp_i_check_aggr(env, k, &static_cast<Omb_Absyn_AggrCon *>(c)->info, targs, allow_abs_aggr);
    case Omb_Absyn_DatatypeCon::tag_value:
      return Omb_Tctyp_i_check_datatype(env, k, &static_cast<Omb_Absyn_DatatypeCon *>(c)->info, targs, allow_abs_aggr);
    case Omb_Absyn_DatatypeFieldCon::tag_value:
      return Omb_Tctyp_i_check_datatype_field(env, k, &static_cast<Omb_Absyn_DatatypeFieldCon *>(c)->info, targs,
                                              allow_abs_aggr);
    default: Omb_Absyn_bad_variant(c->tag, Omb_Absyn_VoidCon::tag_value);
  }
}

TctypEnv Omb_Tctyp_i_check_unary_app(TctypEnv env, kind_t k, types_t ts, bool put_in_effect, string_t name) {
  if (Omb_List_length(ts) != 1) Omb_Warn_impos2(name, " has wrong number of arguments");
  return check(env, k, ts->hd, put_in_effect, true);
}

TctypEnv Omb_Tctyp_i_check_aggr(TctypEnv env, kind_t k, aggr_info_t *info, types_t *targs, bool allow_abs_aggr) {
  aggrdecl_t ad;
  if (info->tag == Omb_Absyn_UnknownAggr_tag) {
    Omb_Absyn_UnknownAggrInfo u = info->UnknownAggr;
    qvar_t n = u.name;
    try {
      opt_t<aggrdecl_t> cell = Omb_Tcenv_lookup_aggrdecl(env.te, env.loc, n);
      ad = cell->v;
      if (ad->kind != u.kind) {
        if (ad->kind == Omb_Absyn_StructA)
          Omb_Warn_err2(env.loc, "expecting struct ", n, "instead of union ", n);
        else
          Omb_Warn_err2(env.loc, "expecting union ", n, "instead of struct ", n);
      }
      if (u.tagged != nullptr && u.tagged->v && (ad->impl == nullptr || !ad->impl->tagged))
        Omb_Warn_err2(env.loc, "@tagged qualfiers don't agree on union ", n);
      *info = Omb_Absyn_KnownAggr(cell);
    } catch (const Omb_Dict_Absent &) {
      // Not declared yet: it becomes an abstract external aggregate, which a
      // later declaration of the name completes.
      aggrdecl_t decl = Omb_new<Omb_Absyn_Aggrdecl>(u.kind, Omb_Absyn_Extern, n, static_cast<list_t<tvar_t>>(nullptr),
                                                    static_cast<aggrdecl_impl_t>(nullptr),
                                                    static_cast<attributes_t>(nullptr), false);
      Omb_Tc_tcAggrdecl(env.te, env.loc, decl);
      *info = Omb_Absyn_KnownAggr(Omb_Tcenv_lookup_aggrdecl(env.te, env.loc, n));
      if (*targs != nullptr) {
        Omb_Warn_err2(env.loc, "declare parameterized type ", n, " before using");
        // The arguments are dropped unchecked, as the declaration made here
        // has no parameters: no later stage meets what they left unsettled.
        *targs = nullptr;
        return env;
      }
      ad = info->KnownAggr->v;
    }
  } else {
    ad = info->KnownAggr->v;
  }
  env = Omb_Tctyp_check_type_inst(env, targs, ad->tvs, k, allow_abs_aggr, ad->name, nullptr);
  // An abstract aggregate used at a kind that needs its size.
  if (allow_abs_aggr && ad->impl == nullptr && !Omb_Kinds_kind_leq(Omb_Kinds_ak, k)) ad->expected_mem_kind = true;
  return env;
}

TctypEnv Omb_Tctyp_i_check_datatype(TctypEnv env, kind_t k, datatype_info_t *info, types_t *targs,
                                    bool allow_abs_aggr) {
  datatypedecl_t tud;
  if (info->tag == Omb_Absyn_UnknownDatatype_tag) {
    Omb_Absyn_UnknownDatatypeInfo u = info->UnknownDatatype;
    qvar_t n = u.name;
    opt_t<datatypedecl_t> cell;
    try {
      cell = Omb_Tcenv_lookup_datatypedecl(env.te, env.loc, n);
    } catch (const Omb_Dict_Absent &) {
      auto *decl = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Extern, n, static_cast<list_t<tvar_t>>(nullptr),
                                                   static_cast<opt_t<list_t<datatypefield_t>>>(nullptr),
                                                   u.is_extensible);
      Omb_Tc_tcDatatypedecl(env.te, env.loc, decl);
      cell = Omb_Tcenv_lookup_datatypedecl(env.te, env.loc, n);
      if (*targs != nullptr) {
        Omb_Warn_err2(env.loc, "declare parameterized datatype ", n, " before using");
        *targs = nullptr;  // dropped unchecked, as for an aggregate
        return env;
      }
    }
    if (u.is_extensible && !cell->v->is_extensible)
      Omb_Warn_err2(env.loc, "datatype ", n, " was not declared @extensible");
    *info = Omb_Absyn_KnownDatatype(cell);
    tud = cell->v;
  } else {
    tud = info->KnownDatatype->v;
  }
  return Omb_Tctyp_check_type_inst(env, targs, tud->tvs, k, allow_abs_aggr, tud->name, nullptr);
}

TctypEnv Omb_Tctyp_i_check_datatype_field(TctypEnv env, kind_t k, datatype_field_info_t *info, types_t *targs,
                                          bool allow_abs_aggr) {
  if (info->tag == Omb_Absyn_UnknownDatatypefield_tag) {
    Omb_Absyn_UnknownDatatypeFieldInfo u = info->UnknownDatatypefield;
    datatypedecl_t tud = Omb_Tcenv_lookup_datatypedecl(env.te, env.loc, u.datatype_name)->v;
    // A declaration without a field list has no field of that name either.
    datatypefield_t tuf = nullptr;
    for (list_t<datatypefield_t> fs = tud->fields ? tud->fields->v : nullptr; fs && tuf == nullptr; fs = fs->tl)
      if (Omb_Absyn_qvar_cmp(fs->hd->name, u.field_name) == 0) tuf = fs->hd;
    if (tuf == nullptr) Omb_Warn_impos2("Tcutil found a bad datatypefield");
    *info = Omb_Absyn_KnownDatatypefield(tud, tuf);
  }
  Omb_Absyn_KnownDatatypeFieldInfo kf = info->KnownDatatypefield;
  return Omb_Tctyp_check_type_inst(env, targs, kf.tud->tvs, k, allow_abs_aggr, kf.tuf->name, nullptr);
}

TctypEnv Omb_Tctyp_check_type_inst(TctypEnv env, types_t *targs, list_t<tvar_t> tvs, kind_t, bool allow_abs_aggr,
                                   qvar_t name, typedefdecl_t) {
  bool saved = env.aliasable_aqual_evars;
  env.aliasable_aqual_evars = env.generalize_free_evars;
  types_t ts = *targs;
  const int params = Omb_List_length(tvs);
  for (; ts && tvs; ts = ts->tl, tvs = tvs->tl) {
    type_t t = ts->hd;
    tvar_t tv = tvs->hd;
    kindbound_t kb = Omb_Kinds_compress_kb(tv->kind);
    auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(kb);
    auto *var = Omb_Absyn_dyn<Omb_Absyn_VarType>(t);
    if (eq != nullptr && eq->k->kind == Omb_Absyn_AqualKind && var != nullptr) {
      // A type variable given for a qualifier parameter stands for an alias
      // qualifier variable that may be aliasable.
      ts->hd = Omb_Absyn_aqual_var_type(t, Omb_Absyn_al_qual_type);
      env = check(env, Omb_Kinds_aqk, ts->hd, true, allow_abs_aggr);
    } else if (Omb_Absyn_is<Omb_Absyn_Unknown_kb>(kb) && var != nullptr) {
      env.kind_env = Omb_Tctyp_add_free_tvar(env.loc, env.kind_env, var->tv, env.allow_aqual_bounds);
      env.free_vars = Omb_Tctyp_fast_add_free_tvar_bool(env.free_vars, var->tv, true);
    } else {
      env = check(env, Omb_Kinds_tvar_kind(tv, Omb_Kinds_bk), t, true, allow_abs_aggr);
      Omb_Tcutil_check_no_qual(env.loc, t);
    }
  }
  if (ts != nullptr) {
    Omb_Warn_err2(env.loc, "too many type arguments for ", name);
    // The extra arguments are dropped: the type then has as many as its
    // declaration has parameters, which later stages pair one to one.
    types_t kept = nullptr, *tail = &kept;
    types_t l = *targs;
    for (int i = 0; i < params; ++i, l = l->tl) {
      *tail = Omb_List_cons(l->hd, static_cast<types_t>(nullptr));
      tail = &(*tail)->tl;
    }
    *targs = kept;
  }
  // Missing arguments are left to inference.
  types_t fresh = nullptr;
  types_t *tail = &fresh;
  for (; tvs; tvs = tvs->tl) {
    type_t e = Omb_Absyn_new_evar(nullptr, nullptr);
    env = check(env, Omb_Kinds_tvar_kind(tvs->hd, Omb_Kinds_bk), e, true, allow_abs_aggr);
    *tail = Omb_List_cons(e, static_cast<types_t>(nullptr));
    tail = &(*tail)->tl;
  }
  if (fresh != nullptr) imp_append(targs, fresh);
  env.aliasable_aqual_evars = saved;
  return env;
}

Omb_Core_pair<TctypEnv, assnmap_t> Omb_Tctyp_check_clause(TctypEnv env, string_t clause_name, exp_opt_t e) {
  if (e == nullptr) return {env, Omb_AssnDef_true_assnmap()};
  seg_t loc = env.loc;
  int errors = Omb_Warn_num_errors;
  Omb_Tcexp_tcExp(env.te, nullptr, e);
  bool typed = e->topt != nullptr && Omb_Warn_num_errors == errors;
  if (e->topt == nullptr || !Omb_Tcutil_is_integral(e))
    Omb_Warn_err2(loc, clause_name, " clause has type ", Omb_Warn_typeopt_wa(e->topt), " instead of integral type");
  int before_types = Omb_Warn_num_errors;
  env = Omb_Tctyp_i_check_type_level_exp(env, e);
  typed = typed && Omb_Warn_num_errors == before_types;
  env.loc = loc;
  // A clause of another type than an integer is still compiled, as a test of
  // its value; one whose check failed may hold parts without a type, which
  // cannot be evaluated, and stands for true.
  if (!typed) return {env, Omb_AssnDef_true_assnmap()};
  return {env, Omb_Vcgen_clause2assn(e)};
}
