// Translation to C: the C type of every type, and the type tests of allocation and member access.
#include "atts.h"
#include "kinds.h"
#include "list.h"
#include "tcutil.h"
#include "toc_parts.h"
#include "unify.h"

namespace {

bool known_aggr_body(region_t, Omb_Toc_TocStateWrap<qvar_t> *w) {
  return Omb_Dict_member(*w->state->known_aggrs, w->arg);
}

// A struct or union named in a type before the translation has met its
// declaration (one declared by its use, or used ahead of where it is
// declared) is declared ahead at file scope. Otherwise C scopes its tag to
// the first parameter list or block naming it, and a prototype and its
// function, or a block and a global, name two different types. Only the name
// is declared: the definition, if any, comes where the program gives it.
type_t named_aggr(aggrdecl_t ad, type_t (*make)(qvar_t)) {
  if (!Omb_Toc_use_toc_state<qvar_t, bool>(ad->name, known_aggr_body)) {
    aggrdecl_t ahead = Omb_new<Omb_Absyn_Aggrdecl>(*ad);
    ahead->impl = nullptr;
    Omb_Toc_aggrdecl_to_c(ahead);
  }
  return Omb_Toc_aggrdecl_type(ad->name, make);
}

type_t aggr_to_c(type_t t, Omb_Absyn_AggrCon *con, list_t<type_t> args) {
  if (con->info.tag == Omb_Absyn_UnknownAggr_tag) {
    if (args == nullptr) return t;
    return Omb_Absyn_app_type(con, Omb_bounded<type_t>());
  }
  aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(con->info);
  if (ad->expected_mem_kind && ad->impl == nullptr) Omb_Warn_warn2(0, ad, " was never defined.");
  if (ad->kind == Omb_Absyn_UnionA) return named_aggr(ad, Omb_Absyn_unionq_type);
  if (ad->impl == nullptr || ad->impl->fields == nullptr) return named_aggr(ad, Omb_Absyn_strctq);
  list_t<aggrfield_t> last = ad->impl->fields;
  while (last->tl) last = last->tl;
  type_t last_type = last->hd->type;
  if (!Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(last_type))) return named_aggr(ad, Omb_Absyn_strctq);
  if (ad->expected_mem_kind) Omb_Warn_warn2(0, ad, " ended up being abstract.");
  bool still_abstract;
  {
    Omb_Region_scope r;
    Omb_Tcutil_inst_t inst = Omb_List_rzip(r, r, ad->tvs, args);
    still_abstract = Omb_Toc_is_abstract_type(Omb_Tcutil_rsubstitute(r, inst, last_type));
  }
  if (still_abstract) return named_aggr(ad, Omb_Absyn_strctq);
  return Omb_Toc_add_struct_type(ad->name, ad->tvs, args, ad->impl->fields);
}

type_t fn_to_c(Omb_Absyn_FnType *f) {
  const fn_info_t &i = f->i;
  list_t<Omb_Absyn_funarg_t> args = Omb_List_map(Omb_Toc_arg_to_c, i.args);
  if (i.vararg_info != nullptr) {
    vararg_info_t v = i.vararg_info;
    type_t fat = Omb_Toc_typ_to_c(Omb_Absyn_fatptr_type(v->type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type,
                                                        Omb_Toc_mt_tq, Omb_Absyn_false_type, Omb_Absyn_false_type));
    auto *extra = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(v->name, v->tq, fat);
    list_t<Omb_Absyn_funarg_t> *tail = &args;
    while (*tail) tail = &(*tail)->tl;
    *tail = Omb_List_cons(extra, (list_t<Omb_Absyn_funarg_t>)nullptr);
  }
  auto *r = Omb_Absyn_mk<Omb_Absyn_FnType>(fn_info_t{});
  r->i.ret_tqual = i.ret_tqual;
  r->i.ret_type = Omb_Toc_typ_to_c(i.ret_type);
  r->i.args = args;
  r->i.c_varargs = i.c_varargs;
  r->i.attributes = Omb_Atts_atts2c(i.attributes);
  return r;
}

// ---------------------------------------------------------------------------
// The memo of typ_to_c while a program is translated
//
// A tuple type is translated once: a nested tuple's type is met again at
// each level of a pattern and of its value, and translating its members
// afresh each time cost time quadratic in the nesting. Every later
// translation of the node gives what the first gave, since what the first
// did (declare a struct, settle an evar or a bound) it did for good. A
// translation that queued a diagnostic, or met a function type (whose
// parameter types a function's translation rewrites in place), a declaration
// or an expression inside the type, is not kept, so that doing it again
// says and does it again. The memo is on only in Omb_Toc_toc: checking
// merges C declarations through typ_to_c and rewrites the types it gets back.

Omb_Toc_NodeMap<type_t, type_t> memo;
// Counts the translations that must not be replayed from the memo.
unsigned long unrepeatable = 0;

// Only tuple and anonymous struct types are kept: their translation
// translates every member type and looks the struct up among those made so
// far, and its result is that struct's type. Other types translate fast or
// to a new type each time, and are mostly met once: keeping them cost more
// memory than it saved.
bool worth_memo(type_t t) { return t->tag == Omb_Absyn_AnonAggrType::tag_value; }

type_t typ_to_c_once(type_t t);

}  // namespace

void Omb_Toc_typ_memo_begin() { memo.start(); }

void Omb_Toc_typ_memo_end() { memo.stop(); }

type_t Omb_Toc_typ_to_c(type_t t) {
  if (!memo.on() || !worth_memo(t)) return typ_to_c_once(t);
  if (type_t *c = memo.find(t)) return *c;
  list_t<string_t *> warnings = Omb_Warn_warning_msgs;
  int errors = Omb_Warn_num_errors;
  unsigned long marks = unrepeatable;
  type_t c = typ_to_c_once(t);
  if (warnings == Omb_Warn_warning_msgs && errors == Omb_Warn_num_errors && marks == unrepeatable && memo.on())
    memo.put(t, c);
  return c;
}

namespace {

type_t typ_to_c_once(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(t);
      switch (a->con->tag) {
        case Omb_Absyn_VoidCon::tag_value:
        case Omb_Absyn_IntCon::tag_value:
        case Omb_Absyn_FloatCon::tag_value:
        case Omb_Absyn_ComplexCon::tag_value:
        case Omb_Absyn_BuiltinCon::tag_value: return t;
        case Omb_Absyn_EnumCon::tag_value: {
          // An enum whose enumerators were not known where the type was
          // checked (declared by its use, or only declared ahead so far) is
          // incomplete in C, where no value of it may be declared. Its
          // enumerators are unsigned ints, and C makes an enum of such
          // enumerators compatible with unsigned int, so that type stands
          // for it and agrees with the enum where the enum is complete.
          enumdecl_t ed = static_cast<Omb_Absyn_EnumCon *>(a->con)->decl;
          if (ed != nullptr && ed->fields == nullptr) return Omb_Absyn_uint_type;
          return t;
        }
        case Omb_Absyn_AnonEnumCon::tag_value:
          Omb_Toc_enumfields_to_c(static_cast<Omb_Absyn_AnonEnumCon *>(a->con)->fields);
          return t;
        case Omb_Absyn_TagCon::tag_value: return Omb_Absyn_uint_type;
        case Omb_Absyn_RgnHandleCon::tag_value: return Omb_Toc_rgn_type();
        case Omb_Absyn_AqualHandleCon::tag_value: return Omb_Toc_aqualt_type();
        case Omb_Absyn_DatatypeCon::tag_value: return Omb_Absyn_void_type;
        case Omb_Absyn_DatatypeFieldCon::tag_value: {
          auto *c = static_cast<Omb_Absyn_DatatypeFieldCon *>(a->con);
          if (c->info.tag != Omb_Absyn_KnownDatatypefield_tag) Omb_Toc_toc_impos("unresolved DatatypeFieldType");
          auto &k = c->info.KnownDatatypefield;
          return Omb_Absyn_strctq(Omb_Toc_collapse_qvars(k.tuf->name, k.tud->name));
        }
        case Omb_Absyn_AggrCon::tag_value: return aggr_to_c(t, static_cast<Omb_Absyn_AggrCon *>(a->con), a->args);
        default:  // regions, effects, booleans, bounds, alias qualifiers
          return Omb_Toc_void_star_type();
      }
    }
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      if (ev->ref != nullptr) return Omb_Toc_typ_to_c(ev->ref);
      ev->ref = Omb_Toc_void_star_type();
      return ev->ref;
    }
    case Omb_Absyn_VarType::tag_value: {
      auto *v = static_cast<Omb_Absyn_VarType *>(t);
      if (Omb_Kinds_tvar_kind(v->tv, Omb_Kinds_bk)->kind == Omb_Absyn_AnyKind) return Omb_Absyn_void_type;
      return Omb_Toc_void_star_type();
    }
    case Omb_Absyn_Cvar::tag_value: return Omb_Toc_void_star_type();
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      type_t elt = Omb_Toc_typ_to_c(p->elt_type);
      if (Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), p->bounds, 1) != nullptr)
        return Omb_Absyn_star_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, p->elt_tq,
                                   Omb_Absyn_false_type, Omb_Absyn_false_type);
      return Omb_Toc_fat_ptr_type();
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      return Omb_Absyn_array_type(Omb_Toc_typ_to_c(a->elt_type), a->tq, a->num_elts, Omb_Absyn_false_type, a->zt_loc);
    }
    case Omb_Absyn_FnType::tag_value:
      unrepeatable++;  // see the memo
      return fn_to_c(static_cast<Omb_Absyn_FnType *>(t));
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonAggrType *>(t);
      list_t<aggrfield_t> fs = nullptr, *tail = &fs;
      for (auto *l = a->fields; l; l = l->tl) {
        *tail =
            Omb_List_cons(Omb_Toc_aggrfield_to_c(l->hd, Omb_Toc_typ_to_c(l->hd->type)), (list_t<aggrfield_t>)nullptr);
        tail = &(*tail)->tl;
      }
      return Omb_Toc_add_anon_aggr_type(a->kind, fs);
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      if (td->expansion == nullptr) {
        if (td->args == nullptr) return t;
        return Omb_Absyn_typedef_type(td->name, nullptr, td->decl, nullptr);
      }
      return Omb_Absyn_typedef_type(td->name, nullptr, td->decl, Omb_Toc_typ_to_c(td->expansion));
    }
    case Omb_Absyn_ValueofType::tag_value: return t;
    case Omb_Absyn_TypeofType::tag_value: {
      unrepeatable++;
      exp_t e = static_cast<Omb_Absyn_TypeofType *>(t)->e;
      Omb_Toc_exptypes_to_c(e);
      if (e->topt != nullptr) return Omb_Toc_typ_to_c(e->topt);
      return t;
    }
    default: {  // declarations inside types
      unrepeatable++;
      auto *tdt = static_cast<Omb_Absyn_TypeDeclType *>(t);
      raw_type_decl_t r = tdt->decl->r;
      if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggr_td>(r)) {
        Omb_Toc_aggrdecl_to_c(a->ad);
        return Omb_Toc_aggrdecl_type(a->ad->name,
                                     a->ad->kind == Omb_Absyn_UnionA ? Omb_Absyn_unionq_type : Omb_Absyn_strctq);
      }
      if (auto *en = Omb_Absyn_dyn<Omb_Absyn_Enum_td>(r)) {
        Omb_Toc_enumdecl_to_c(en->ed);
        return t;
      }
      auto *dt = Omb_Absyn_as<Omb_Absyn_Datatype_td>(r);
      Omb_Toc_datatypedecl_to_c(dt->tud);
      if (tdt->result == nullptr) throw Omb_Null_Exception();
      return Omb_Toc_typ_to_c(tdt->result->v);
    }
  }
}

}  // namespace

type_t Omb_Toc_enum_without_body(type_t t) {
  auto *tdt = Omb_Absyn_dyn<Omb_Absyn_TypeDeclType>(t);
  auto *et = tdt ? Omb_Absyn_dyn<Omb_Absyn_Enum_td>(tdt->decl->r) : nullptr;
  if (et == nullptr) return t;
  return Omb_Absyn_app_type(Omb_Absyn_mk<Omb_Absyn_EnumCon>(et->ed->name, et->ed), {});
}

type_t Omb_Toc_typ_to_c_array(type_t t) {
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t)))
    return Omb_Absyn_cstar_type(Omb_Toc_typ_to_c_array(a->elt_type), a->tq);
  return Omb_Toc_typ_to_c(t);
}

Omb_Absyn_funarg_t Omb_Toc_arg_to_c(Omb_Absyn_funarg_t a) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, a->f1, Omb_Toc_typ_to_c(a->f2));
}

aggrfield_t Omb_Toc_aggrfield_to_c(aggrfield_t f, type_t ctype) {
  return Omb_new<Omb_Absyn_Aggrfield>(f->name, Omb_Toc_mt_tq, ctype, f->width, f->attributes, nullptr);
}

void Omb_Toc_enumfields_to_c(list_t<enumfield_t>) {}

// ---------------------------------------------------------------------------
// Atomic types: no pointer the collector must follow

bool Omb_Toc_atomic_type(type_t t0) {
  type_t t = Omb_Absyn_compress(t0);
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(t);
      switch (a->con->tag) {
        case Omb_Absyn_VoidCon::tag_value:
        case Omb_Absyn_IntCon::tag_value:
        case Omb_Absyn_FloatCon::tag_value:
        case Omb_Absyn_TagCon::tag_value:
        case Omb_Absyn_EnumCon::tag_value:
        case Omb_Absyn_AnonEnumCon::tag_value: return true;
        case Omb_Absyn_RgnHandleCon::tag_value:
        case Omb_Absyn_BuiltinCon::tag_value:
        case Omb_Absyn_DatatypeCon::tag_value: return false;
        case Omb_Absyn_DatatypeFieldCon::tag_value: {
          auto *c = static_cast<Omb_Absyn_DatatypeFieldCon *>(a->con);
          if (c->info.tag != Omb_Absyn_KnownDatatypefield_tag) break;
          for (auto *l = c->info.KnownDatatypefield.tuf->typs; l; l = l->tl)
            if (!Omb_Toc_atomic_type(l->hd->f1)) return false;
          return true;
        }
        case Omb_Absyn_AggrCon::tag_value: {
          auto *c = static_cast<Omb_Absyn_AggrCon *>(a->con);
          if (c->info.tag != Omb_Absyn_KnownAggr_tag) return false;
          aggrdecl_t ad = c->info.KnownAggr->v;
          if (ad->impl == nullptr) return false;
          for (auto *l = ad->impl->fields; l; l = l->tl)
            if (!Omb_Toc_atomic_type(l->hd->type)) return false;
          return true;
        }
        default: break;
      }
      Omb_Toc_toc_impos("atomic_typ: bad type ", t);
    }
    case Omb_Absyn_FnType::tag_value: return true;
    case Omb_Absyn_ArrayType::tag_value: return Omb_Toc_atomic_type(static_cast<Omb_Absyn_ArrayType *>(t)->elt_type);
    case Omb_Absyn_AnonAggrType::tag_value:
      for (auto *l = static_cast<Omb_Absyn_AnonAggrType *>(t)->fields; l; l = l->tl)
        if (!Omb_Toc_atomic_type(l->hd->type)) return false;
      return true;
    case Omb_Absyn_VarType::tag_value:
    case Omb_Absyn_PointerType::tag_value: return false;
    default: Omb_Toc_toc_impos("atomic_typ:  bad type ", t);
  }
}

// ---------------------------------------------------------------------------
// Polymorphic member access

namespace {

aggrfield_t poly_field_lookup(type_t t0, var_t f, aggrdecl_t *owner) {
  type_t t = Omb_Absyn_compress(t0);
  list_t<aggrfield_t> fields = nullptr;
  *owner = nullptr;
  if (auto *c = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t); c && c->info.tag == Omb_Absyn_KnownAggr_tag) {
    aggrdecl_t ad = c->info.KnownAggr->v;
    if (ad->impl == nullptr) Omb_Toc_toc_impos("is_poly_field: type missing fields");
    fields = ad->impl->fields;
    *owner = ad;
  } else if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    fields = an->fields;
  } else {
    Omb_Toc_toc_impos("is_poly_field: bad type ", t);
  }
  aggrfield_t fld = Omb_Absyn_lookup_field(fields, f);
  if (fld == nullptr) Omb_Toc_toc_impos("is_poly_field: bad field ", *f);
  return fld;
}

// In C a member has the type its declaration translates to, whatever the
// instance: a member of a polymorphic aggregate whose declared type mentions
// a type variable (a pointer to an abstract one is void*, to a boxed one
// void**, a tuple of boxed ones a struct of void*) may have another C type
// than the member of the instance at hand. An array is compared as the
// pointer it decays to, since a subscripted member has the pointer type.
bool is_c_aggr(type_t t) {
  return Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t) != nullptr || Omb_Absyn_is<Omb_Absyn_AnonAggrType>(t);
}

enum class CDiff { same, pointer, aggregate };

// An instance that is a C struct of its own (its last member has the any
// kind) has the instance's member types already.
bool own_c_struct(aggrdecl_t owner, type_t aggr) {
  if (owner->kind == Omb_Absyn_UnionA || owner->impl == nullptr || owner->impl->fields == nullptr) return false;
  list_t<aggrfield_t> last = owner->impl->fields;
  while (last->tl) last = last->tl;
  type_t last_type = last->hd->type;
  if (!Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(last_type))) return false;
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(aggr));
  if (app == nullptr) return false;
  Omb_Region_scope r;
  Omb_Tcutil_inst_t inst = Omb_List_rzip(r, r, owner->tvs, app->args);
  return !Omb_Toc_is_abstract_type(Omb_Tcutil_rsubstitute(r, inst, last_type));
}

CDiff instance_differs_in_c(aggrdecl_t owner, type_t aggr, aggrfield_t fld, type_t used) {
  if (owner == nullptr || owner->tvs == nullptr || own_c_struct(owner, aggr)) return CDiff::same;
  type_t cu = Omb_Absyn_compress(Omb_Toc_typ_to_c_array(used));
  type_t cd = Omb_Absyn_compress(Omb_Toc_typ_to_c_array(fld->type));
  if (Omb_Tcutil_typecmp(cu, cd) == 0) return CDiff::same;
  if (Omb_Absyn_is<Omb_Absyn_PointerType>(cu) && Omb_Absyn_is<Omb_Absyn_PointerType>(cd)) return CDiff::pointer;
  if (is_c_aggr(cu) && is_c_aggr(cd)) return CDiff::aggregate;
  return CDiff::same;
}

aggrfield_t projected_field(exp_t e, aggrdecl_t *owner, type_t *aggr) {
  if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrMember_e>(e->r)) {
    if (m->e->topt == nullptr || e->topt == nullptr) throw Omb_Null_Exception();
    *aggr = m->e->topt;
    return poly_field_lookup(m->e->topt, m->field, owner);
  }
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AggrArrow_e>(e->r)) {
    if (a->e->topt == nullptr || e->topt == nullptr) throw Omb_Null_Exception();
    type_t pt = Omb_Absyn_compress(a->e->topt);
    auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(pt);
    if (p == nullptr) Omb_Toc_toc_impos("is_poly_project: bad type ", pt);
    *aggr = p->elt_type;
    return poly_field_lookup(p->elt_type, a->field, owner);
  }
  return nullptr;
}

}  // namespace

bool Omb_Toc_is_poly_field(type_t t0, var_t f) {
  aggrdecl_t owner;
  return Omb_Toc_is_void_star_or_boxed_tvar(poly_field_lookup(t0, f, &owner)->type);
}

bool Omb_Toc_is_poly_project(exp_t e) {
  aggrdecl_t owner;
  type_t aggr;
  aggrfield_t fld = projected_field(e, &owner, &aggr);
  if (fld == nullptr) return false;
  if (Omb_Toc_is_void_star_or_boxed_tvar(fld->type)) return !Omb_Toc_is_void_star_or_boxed_tvar(e->topt);
  return instance_differs_in_c(owner, aggr, fld, e->topt) == CDiff::pointer;
}

bool Omb_Toc_is_poly_aggr_project(exp_t e) {
  aggrdecl_t owner;
  type_t aggr;
  aggrfield_t fld = projected_field(e, &owner, &aggr);
  return fld != nullptr && instance_differs_in_c(owner, aggr, fld, e->topt) == CDiff::aggregate;
}

// ---------------------------------------------------------------------------
// Type tests

bool Omb_Toc_is_boxed_tvar(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  return Omb_Absyn_is<Omb_Absyn_VarType>(c) && Omb_Kinds_kind_leq(Omb_Tcutil_type_kind(c), Omb_Kinds_bk);
}

bool Omb_Toc_is_abstract_type(type_t t) { return Omb_Tcutil_type_kind(t)->kind == Omb_Absyn_AnyKind; }

bool Omb_Toc_is_void_star(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  return p != nullptr && Omb_Tcutil_is_void_type(p->elt_type);
}

bool Omb_Toc_is_void_star_or_boxed_tvar(type_t t) { return Omb_Toc_is_void_star(t) || Omb_Toc_is_boxed_tvar(t); }

bool Omb_Toc_is_pointer_or_boxed_tvar(type_t t) { return Omb_Tcutil_is_pointer_type(t) || Omb_Toc_is_boxed_tvar(t); }
