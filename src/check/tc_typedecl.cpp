// Declaration checking of type declarations: typedefs, structs and unions, datatypes and enums, their members and type variables, each entered into the global environment.
#include <unordered_set>

#include "atts.h"
#include "evexp.h"
#include "fieldnames.h"
#include "flags.h"
#include "kinds.h"
#include "list.h"
#include "relations.h"
#include "string.h"
#include "tc.h"
#include "tcdecl.h"
#include "tcexp.h"
#include "tctyp.h"
#include "tcutil.h"
#include "warn.h"

namespace {

string_t typedef_msg_c = Omb_lit("Typedef redeclaration");

template <class T>
opt_t<T> cell(T x) {
  return Omb_new<Omb_Core_Opt<T>>(x);
}

// The declarations bound while an aggregate's or datatype's members are
// checked, so that the members may name the type itself.
aggrdecl_t abstract_copy(aggrdecl_t ad) {
  return Omb_new<Omb_Absyn_Aggrdecl>(ad->kind, Omb_Absyn_Extern, ad->name, ad->tvs,
                                     static_cast<aggrdecl_impl_t>(nullptr), ad->attributes, false);
}
datatypedecl_t abstract_copy(datatypedecl_t tud) {
  return Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Extern, tud->name, tud->tvs,
                                         static_cast<opt_t<list_t<datatypefield_t>>>(nullptr), tud->is_extensible);
}

void set_bound(kindbound_t kb, kind_t k) {
  if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Unknown_kb>(kb))
    u->ref = Omb_Kinds_kind_to_bound_opt(k);
  else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb))
    l->ref = Omb_Kinds_kind_to_bound_opt(k);
}

void abstracts_mem(seg_t loc, qvar_t q, tvar_t v, kind_t k) {
  Omb_Warn_err2(loc, "type ", q, " attempts to abstract type variable ", v, " of kind ", k);
}

void check_impl(Tenv *te, seg_t loc, aggrdecl_t ad) {
  aggrdecl_impl_t impl = ad->impl;
  Omb_Tcutil_check_unique_tvars(loc, impl->exist_vars);
  Omb_Tcutil_add_tvar_identities(impl->exist_vars);
  if (impl->tagged && ad->kind == Omb_Absyn_StructA)
    Omb_Warn_err2(loc, "@tagged is allowed only on union declarations");
  list_t<Omb_Core_pair<tvar_t, bool> *> pairs = nullptr, *tail = &pairs;
  auto add = [&](list_t<tvar_t> tvs, bool exist) {
    for (; tvs; tvs = tvs->tl) {
      *tail =
          Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, bool>>(tvs->hd, exist), static_cast<decltype(pairs)>(nullptr));
      tail = &(*tail)->tl;
    }
  };
  add(ad->tvs, false);
  add(impl->exist_vars, true);
  Omb_Tc_tcAggrImpl(te, loc, ad->kind, pairs, impl->effconstr, &impl->qual_bnd, impl->fields);
  Omb_Tctyp_check_aggr_c_size(loc, ad);
}

// Whether a value of type t holds a value of the aggregate in cell c, itself
// or in a member held by value (not through a pointer or a boxed datatype).
// Such an aggregate would be of infinite size, and finding its kind would
// never end. The aggregates already entered hold no such cycle, so the walk
// ends: it stops at c, at abstract aggregates and at type variables. done
// holds the cells of aggregates without type arguments already walked, so
// that an aggregate met along many paths is walked once; a set, since the
// walk from the last of n structs each holding the one before meets all n
// (a list searched at each made n such declarations cost n^3 steps).
bool holds_by_value(std::unordered_set<const void *> &done, opt_t<aggrdecl_t> c, type_t t) {
  t = Omb_Absyn_compress(t);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t)) return holds_by_value(done, c, a->elt_type);
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    for (list_t<aggrfield_t> fs = aa->fields; fs; fs = fs->tl)
      if (holds_by_value(done, c, fs->hd->type)) return true;
    return false;
  }
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  if (app == nullptr) return false;
  if (auto *ac = Omb_Absyn_dyn<Omb_Absyn_AggrCon>(app->con)) {
    if (ac->info.tag != Omb_Absyn_KnownAggr_tag) return false;
    if (ac->info.KnownAggr == c) return true;
    aggrdecl_t ad = ac->info.KnownAggr->v;
    if (ad->impl == nullptr) return false;
    if (app->args == nullptr && !done.insert(ac->info.KnownAggr).second) return false;
    Omb_Tcutil_inst_t inst = Omb_List_zip(ad->tvs, app->args);
    for (list_t<aggrfield_t> fs = ad->impl->fields; fs; fs = fs->tl) {
      type_t ft = inst == nullptr ? fs->hd->type : Omb_Tcutil_substitute(inst, fs->hd->type);
      if (holds_by_value(done, c, ft)) return true;
    }
    return false;
  }
  if (auto *dc = Omb_Absyn_dyn<Omb_Absyn_DatatypeFieldCon>(app->con)) {
    if (dc->info.tag != Omb_Absyn_KnownDatatypefield_tag) return false;
    datatypedecl_t tud = dc->info.KnownDatatypefield.tud;
    Omb_Tcutil_inst_t inst = Omb_List_zip(tud->tvs, app->args);
    for (list_t<Omb_Absyn_tqtype_t> ts = dc->info.KnownDatatypefield.tuf->typs; ts; ts = ts->tl) {
      type_t ft = inst == nullptr ? ts->hd->f1 : Omb_Tcutil_substitute(inst, ts->hd->f1);
      if (holds_by_value(done, c, ft)) return true;
    }
  }
  return false;
}

// Reports an aggregate whose members hold it by value; c holds the abstract
// copy while this is asked.
bool contains_itself(seg_t loc, opt_t<aggrdecl_t> c, aggrdecl_t ad) {
  std::unordered_set<const void *> done;
  for (list_t<aggrfield_t> fs = ad->impl->fields; fs; fs = fs->tl) {
    if (!holds_by_value(done, c, fs->hd->type)) continue;
    Omb_Warn_err2(loc, ad->kind == Omb_Absyn_UnionA ? "union " : "struct ", ad->name, " contains itself");
    return true;
  }
  return false;
}

void union_member_warnings(seg_t loc, aggrdecl_t ad) {
  if (ad->kind != Omb_Absyn_UnionA || ad->impl->tagged || !Omb_Flags_tc_aggressive_warn) return;
  for (list_t<aggrfield_t> fs = ad->impl->fields; fs; fs = fs->tl) {
    aggrfield_t f = fs->hd;
    if (!Omb_Tcutil_is_bits_only_type(f->type) && f->requires_clause == nullptr)
      Omb_Warn_warn2(loc, "member ", *f->name, " of union ", ad->name, " has type ", f->type,
                     " so it can only be written and not read");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Typedefs

void Omb_Tc_tcTypedefdecl(Tenv *te, seg_t loc, typedefdecl_t td) {
  qvar_t n = td->name;
  Genv *ge = te->genv;
  typedefdecl_t *old = Omb_Tcenv_table_lookup_opt(ge->typedefs, n);
  if (old == nullptr) {
    Omb_Tc_tcOneTypedef(te, loc, td);
    Omb_Tcenv_table_set(ge->typedefs, n, td);
    return;
  }
  // The earlier declaration is unbound while the new one is checked; a
  // redeclaration that disagrees leaves the name unbound.
  typedefdecl_t prev = *old;
  Omb_Tcenv_table_remove(ge->typedefs, n);
  Omb_Tc_tcOneTypedef(te, loc, td);
  typedefdecl_t merged = Omb_Tcdecl_merge_typedefdecl(td, prev, loc, &typedef_msg_c);
  if (merged != nullptr) Omb_Tcenv_table_set(ge->typedefs, n, merged);
}

void Omb_Tc_tcOneTypedef(Tenv *te, seg_t loc, typedefdecl_t td) {
  Omb_Tcutil_check_unique_tvars(loc, td->tvs);
  Omb_Tcutil_add_tvar_identities(td->tvs);
  if (td->defn != nullptr) {
    Omb_Tctyp_check_type(loc, te, td->tvs, Omb_Kinds_ak, false, true, td->defn);
    td->tq.real_const = Omb_Tcutil_extract_const_from_typedef(loc, td->tq.print_const, td->defn) != 0;
  }
  for (list_t<tvar_t> tvs = td->tvs; tvs; tvs = tvs->tl) {
    tvar_t v = tvs->hd;
    kindbound_t kb = Omb_Kinds_compress_kb(v->kind);
    if (Omb_Absyn_is<Omb_Absyn_Unknown_kb>(kb)) {
      if (td->defn != nullptr) Omb_Warn_warn2(loc, "type variable ", v, " is not used in typedef");
      set_bound(kb, Omb_Kinds_bk);
    } else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb)) {
      set_bound(kb, l->upper);
    }
  }
}

// ---------------------------------------------------------------------------
// Structs and unions

namespace {

// A struct of C code declared in two namespaces is one struct in the C, so
// its declarations must agree as two declarations of one struct do. Called
// once ad has been checked, so that its fields' types are settled.
void check_c_aggrdecl(Genv *ge, seg_t loc, aggrdecl_t ad) {
  qvar_t q = ad->name;
  if (q->ns.tag != Omb_Absyn_C_n_tag) return;
  aggrdecl_t *seen = Omb_Dict_lookup_opt(ge->c_aggrdecls, q->name);
  if (seen != nullptr && Omb_Absyn_qvar_cmp((*seen)->name, q) != 0) {
    if ((*seen)->kind != ad->kind) {
      Omb_Warn_err2(loc, "cannot reuse struct names for unions and vice-versa");
    } else if (aggrdecl_t merged = Omb_Tcdecl_merge_aggrdecl(*seen, ad, loc, Omb_Tc_tc_msg)) {
      ge->c_aggrdecls = Omb_Dict_insert(ge->c_aggrdecls, q->name, merged);
    }
    return;
  }
  if (seen == nullptr || ad->impl != nullptr) ge->c_aggrdecls = Omb_Dict_insert(ge->c_aggrdecls, q->name, ad);
}

void check_aggrdecl(Tenv *te, seg_t loc, aggrdecl_t ad) {
  qvar_t q = ad->name;
  Genv *ge = te->genv;
  Omb_Atts_check_field_atts(loc, q->name, ad->attributes);
  Omb_Tc_check_alignments(te, loc, ad->attributes);
  Omb_Tcutil_check_unique_tvars(loc, ad->tvs);
  Omb_Tcutil_add_tvar_identities(ad->tvs);
  opt_t<aggrdecl_t> *found = Omb_Tcenv_table_lookup_opt(ge->aggrdecls, q);
  opt_t<aggrdecl_t> c = found != nullptr ? *found : nullptr;
  if (ad->impl == nullptr && c == nullptr) {
    Omb_Tc_rule_out_memkind(loc, q, ad->tvs);
    Omb_Tcenv_table_set(ge->aggrdecls, q, cell(ad));
    return;
  }
  if (ad->impl != nullptr && c == nullptr) {
    c = cell(abstract_copy(ad));
    Omb_Tcenv_table_set(ge->aggrdecls, q, c);
    check_impl(te, loc, ad);
    Omb_Tc_rule_out_memkind(loc, q, ad->tvs);
    Omb_Tc_rule_out_memkind(loc, q, ad->impl->exist_vars);
    union_member_warnings(loc, ad);
    // An aggregate that contains itself stays abstract, so that no kind or
    // size of it is ever computed through its members.
    if (!contains_itself(loc, c, ad)) c->v = ad;
    return;
  }
  if (ad->impl != nullptr) {
    if (ad->kind != c->v->kind) Omb_Warn_err2(loc, "cannot reuse struct names for unions and vice-versa");
    aggrdecl_t saved = c->v;
    c->v = abstract_copy(ad);
    check_impl(te, loc, ad);
    bool refused = contains_itself(loc, c, ad);
    c->v = saved;
    if (refused) return;
  }
  aggrdecl_t merged = Omb_Tcdecl_merge_aggrdecl(c->v, ad, loc, Omb_Tc_tc_msg);
  if (merged != nullptr) {
    Omb_Tc_rule_out_memkind(loc, q, ad->tvs);
    c->v = merged;
  }
}

}  // namespace

void Omb_Tc_tcAggrdecl(Tenv *te, seg_t loc, aggrdecl_t ad) {
  check_aggrdecl(te, loc, ad);
  check_c_aggrdecl(te->genv, loc, ad);
}

void Omb_Tc_tcAggrImpl(Tenv *te, seg_t loc, aggr_kind_t kind, list_t<Omb_Core_pair<tvar_t, bool> *> tvar_pairs,
                       list_t<effconstr_t> effconstrs, list_t<Omb_Absyn_qualbnd_t> *qual_bnd_ptr,
                       list_t<aggrfield_t> fields) {
  Omb_Region_scope rgn;
  // The type variables in scope may be kept by the types checked against
  // them (as the scope of fresh evars), so they live in the heap.
  list_t<tvar_t> tvars = nullptr;
  for (list_t<Omb_Core_pair<tvar_t, bool> *> p = tvar_pairs; p; p = p->tl) tvars = Omb_List_cons(p->hd->f0, tvars);
  tvars = Omb_List_imp_rev(tvars);
  for (; effconstrs; effconstrs = effconstrs->tl) {
    effconstr_t ec = effconstrs->hd;
    auto check = [&](type_t e) { Omb_Tctyp_check_type(loc, te, tvars, Omb_Kinds_ek, false, false, e); };
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(ec)) {
      check(s->t);
    } else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(ec)) {
      check(d->t1);
      check(d->t2);
    } else {
      auto *u = Omb_Absyn_as<Omb_Absyn_Subset_ec>(ec);
      check(u->t1);
      check(u->t2);
    }
  }
  Omb_Fieldnames_Set names = Omb_Fieldnames_empty(rgn);
  list_t<list_t<reln_t>> relations = nullptr;
  for (list_t<aggrfield_t> fs = fields; fs; fs = fs->tl) {
    aggrfield_t f = fs->hd;
    if (Omb_Fieldnames_member(names, f->name)) Omb_Warn_err2(loc, "duplicate member ", *f->name);
    if (Omb_strlen(*f->name) != 0) Omb_Fieldnames_add(names, f->name);
    kind_t k = kind == Omb_Absyn_UnionA || fs->tl == nullptr ? Omb_Kinds_ak : Omb_Kinds_mk;
    Omb_Tctyp_check_type_with_bounds(loc, te, tvar_pairs, qual_bnd_ptr, k, false, false, f->type);
    f->tq.real_const = Omb_Tcutil_extract_const_from_typedef(loc, f->tq.print_const, f->type) != 0;
    Omb_Tcutil_check_bitfield(loc, f->type, f->width, f->name);
    if (f->width != nullptr) Omb_Tctyp_check_complete_measures(te, loc, f->width, nullptr);
    Omb_Tc_check_alignments(te, loc, f->attributes);
    exp_opt_t r = f->requires_clause;
    if (r == nullptr) {
      if (relations != nullptr) Omb_Warn_err2(loc, "if one field has a @requires clause, they all must");
      continue;
    }
    if (kind != Omb_Absyn_UnionA) Omb_Warn_err2(loc, "@requires clauses are allowed only on union members");
    try {
      Omb_Tcexp_tcExp(Omb_Tcenv_allow_valueof(te), nullptr, r);
    } catch (const Omb_Tcenv_Env_error &) {
      // A call or a block in the clause of a member of a global union.
      Omb_Warn_err2(r->loc, "expression inside type may only be used inside a function");
      continue;
    }
    if (!Omb_Tcutil_is_integral(r)) {
      Omb_Warn_err2(r->loc, "@requires clause has type ", Omb_Warn_typeopt_wa(r->topt), " instead of integral type");
      continue;
    }
    Omb_Tctyp_check_type_with_bounds(r->loc, te, tvar_pairs, qual_bnd_ptr, Omb_Kinds_ik, false, false,
                                     Omb_Absyn_valueof_type(r));
    list_t<reln_t> rs = Omb_Relations_exp2relns(rgn, r);
    for (list_t<list_t<reln_t>> p = relations; p; p = p->tl)
      if (Omb_Relations_consistent_relations(Omb_List_rappend(rgn, rs, p->hd)))
        Omb_Warn_err2(r->loc, "@requires clause may overlap with previous clauses");
    relations = Omb_List_rcons(rgn, rs, relations);
  }
}

void Omb_Tc_rule_out_memkind(seg_t loc, qvar_t q, list_t<tvar_t> tvs) {
  for (; tvs; tvs = tvs->tl) {
    tvar_t v = tvs->hd;
    kindbound_t kb = Omb_Kinds_compress_kb(v->kind);
    if (Omb_Absyn_is<Omb_Absyn_Unknown_kb>(kb)) {
      set_bound(kb, Omb_Kinds_bk);
    } else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb)) {
      set_bound(kb, l->upper->kind == Omb_Absyn_MemKind ? Omb_Kinds_bk : l->upper);
    } else if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(kb); e != nullptr && e->k->kind == Omb_Absyn_MemKind) {
      abstracts_mem(loc, q, v, e->k);
    }
  }
}

// ---------------------------------------------------------------------------
// Datatypes

void Omb_Tc_tcDatatypedecl(Tenv *te, seg_t loc, datatypedecl_t tud) {
  qvar_t n = tud->name;
  Genv *ge = te->genv;
  string_t obj = tud->is_extensible ? Omb_lit("@extensible datatype") : Omb_lit("datatype");
  Omb_Tcutil_check_unique_tvars(loc, tud->tvs);
  Omb_Tcutil_add_tvar_identities(tud->tvs);
  opt_t<datatypedecl_t> c = nullptr;
  // A first declaration is the usual case: its miss is probed, not raised.
  if (opt_t<datatypedecl_t> *earlier = Omb_Tcenv_table_lookup_opt(ge->datatypedecls, tud->name)) {
    c = *earlier;
    tud->name = c->v->name;
  }
  if (tud->fields == nullptr && c == nullptr) {
    Omb_Tc_rule_out_mem_and_qual(loc, n, tud->tvs);
    Omb_Tcenv_table_set(ge->datatypedecls, n, cell(tud));
    return;
  }
  if (tud->fields != nullptr && c == nullptr) {
    c = cell(abstract_copy(tud));
    Omb_Tcenv_table_set(ge->datatypedecls, n, c);
    tud->fields->v = Omb_Tc_tcDatatypeFields(te, loc, obj, tud->is_extensible, tud->name, tud->fields->v, tud->tvs);
    Omb_Tc_rule_out_mem_and_qual(loc, n, tud->tvs);
    c->v = tud;
    return;
  }
  if (tud->fields != nullptr) {
    datatypedecl_t old = c->v;
    // A datatype once declared extensible stays so.
    if (!tud->is_extensible && old->is_extensible) tud->is_extensible = true;
    c->v = abstract_copy(tud);
    tud->fields->v = Omb_Tc_tcDatatypeFields(te, loc, obj, tud->is_extensible, tud->name, tud->fields->v, tud->tvs);
    c->v = old;
  }
  datatypedecl_t merged = Omb_Tcdecl_merge_datatypedecl(c->v, tud, loc, Omb_Tc_tc_msg);
  Omb_Tc_rule_out_mem_and_qual(loc, n, tud->tvs);
  if (merged != nullptr) c->v = merged;
}

list_t<datatypefield_t> Omb_Tc_tcDatatypeFields(Tenv *te, seg_t loc, string_t obj, bool is_extensible, qvar_t name,
                                                list_t<datatypefield_t> fields, list_t<tvar_t> tvs) {
  for (list_t<datatypefield_t> fs = fields; fs; fs = fs->tl) {
    datatypefield_t f = fs->hd;
    for (list_t<Omb_Absyn_tqtype_t> ts = f->typs; ts; ts = ts->tl) {
      type_t t = ts->hd->f1;
      Omb_Tctyp_check_type(f->loc, te, tvs, Omb_Kinds_mk, false, false, t);
      if (Omb_Tcutil_is_noalias_pointer_or_aggr(Omb_Tcenv_curr_aquals_bounds(te), t))
        Omb_Warn_err2(f->loc, "noalias pointers in datatypes are not allowed: ", f->name);
      ts->hd->f0.real_const = Omb_Tcutil_extract_const_from_typedef(f->loc, ts->hd->f0.print_const, t) != 0;
    }
  }
  if (!is_extensible) {
    Omb_Region_scope rgn;
    Omb_Fieldnames_Set names = Omb_Fieldnames_empty(rgn);
    for (list_t<datatypefield_t> fs = fields; fs; fs = fs->tl) {
      datatypefield_t f = fs->hd;
      if (Omb_Fieldnames_member(names, f->name->name))
        Omb_Warn_err2(f->loc, "duplicate field ", f->name, " in ", obj);
      else
        Omb_Fieldnames_add(names, f->name->name);
      if (f->sc != Omb_Absyn_Public) {
        Omb_Warn_warn2(loc, "ignoring scope of field ", f->name);
        f->sc = Omb_Absyn_Public;
      }
    }
    return fields;
  }
  bool ok = true;
  list_t<datatypefield_t> sorted = Omb_Tcdecl_sort_xdatatype_fields(fields, &ok, name->name, loc, Omb_Tc_tc_msg);
  return ok ? sorted : nullptr;
}

void Omb_Tc_rule_out_mem_and_qual(seg_t loc, qvar_t q, list_t<tvar_t> tvs) {
  for (; tvs; tvs = tvs->tl) {
    tvar_t v = tvs->hd;
    kindbound_t kb = Omb_Kinds_compress_kb(v->kind);
    if (Omb_Absyn_is<Omb_Absyn_Unknown_kb>(kb)) {
      set_bound(kb, Omb_Kinds_bk);
    } else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(kb)) {
      switch (l->upper->kind) {
        case Omb_Absyn_MemKind: set_bound(kb, Omb_Kinds_bk); break;
        case Omb_Absyn_AnyKind: set_bound(kb, Omb_Kinds_ak); break;
        case Omb_Absyn_EffKind: set_bound(kb, Omb_Kinds_ek); break;
        default: break;
      }
    } else if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(kb)) {
      if (e->k->kind == Omb_Absyn_MemKind)
        abstracts_mem(loc, q, v, e->k);
      else if (e->k->kind == Omb_Absyn_AqualKind)
        Omb_Warn_err2(loc, "type ", q, " attempts to abstract type variable ", v, " of kind Q");
    }
  }
}

// ---------------------------------------------------------------------------
// Enums

bool Omb_Tc_is_other_enumerator(Genv *ge, qvar_t q, qvar_t except) {
  list_t<EnumeratorHome *> *homes = Omb_Tcenv_table_lookup_opt(ge->enumerators, q);
  if (homes == nullptr) return false;
  for (list_t<EnumeratorHome *> l = *homes; l; l = l->tl) {
    EnumeratorHome *h = l->hd;
    if (except != nullptr && Omb_Absyn_qvar_cmp(h->enum_name, except) == 0) continue;
    opt_t<enumdecl_t> *c = Omb_Tcenv_table_lookup_opt(ge->enumdecls, h->enum_name);
    if (c == nullptr || *c != h->cell || h->cell->v->fields == nullptr) continue;
    for (list_t<enumfield_t> fs = h->cell->v->fields->v; fs; fs = fs->tl)
      if (Omb_Absyn_qvar_cmp(fs->hd->name, q) == 0) return true;
  }
  return false;
}

namespace {

// Records that the enum entry c of the enum n now has the enumerators fs.
void index_enumerators(Genv *ge, qvar_t n, opt_t<enumdecl_t> c, list_t<enumfield_t> fs) {
  EnumeratorHome *h = Omb_new<EnumeratorHome>(n, c);
  for (; fs; fs = fs->tl) {
    qvar_t f = fs->hd->name;
    if (list_t<EnumeratorHome *> *homes = Omb_Tcenv_table_lookup_opt(ge->enumerators, f))
      *homes = Omb_new<Omb_List_List<EnumeratorHome *>>(h, *homes);
    else
      Omb_Tcenv_table_add(ge->enumerators, f, Omb_List_list<EnumeratorHome *>(h));
  }
}

}  // namespace

void Omb_Tc_tcEnumdecl(Tenv *te, seg_t loc, enumdecl_t ed) {
  qvar_t n = ed->name;
  Genv *ge = te->genv;
  // An enum declared again with its enumerators had them compared with the
  // other enums' when first declared.
  opt_t<enumdecl_t> *earlier = Omb_Tcenv_table_lookup_opt(ge->enumdecls, n);
  bool redeclared = earlier != nullptr && (*earlier)->v->fields != nullptr;
  if (ed->fields != nullptr) {
    Omb_Region_scope rgn;
    Omb_Fieldnames_Set names = Omb_Fieldnames_empty(rgn);
    unsigned next = 0;
    for (list_t<enumfield_t> fs = ed->fields->v; fs; fs = fs->tl) {
      enumfield_t f = fs->hd;
      if (Omb_Fieldnames_member(names, f->name->name))
        Omb_Warn_err2(f->loc, "duplicate enum constructor ", f->name);
      else
        Omb_Fieldnames_add(names, f->name->name);
      if (Omb_Tcenv_table_member(ge->ordinaries, f->name) ||
          (!redeclared && Omb_Tc_is_other_enumerator(ge, f->name, n)))
        Omb_Warn_err2(f->loc, "enum field name ", f->name, " shadows global name");
      if (f->tag == nullptr) {
        f->tag = Omb_Absyn_uint_exp(next, f->loc);
        ++next;
      } else {
        // The tag is typed before it is folded: the evaluator computes the
        // operators as typing leaves them, the unsigned forms chosen and the
        // operands converted (UINT_MAX % 64 is 63, not -1).
        try {
          Omb_Tcexp_tcExp(te, nullptr, f->tag);
        } catch (const Omb_Tcenv_Env_error &) {
          // Checked again below, where the error is reported.
        }
        if (Omb_Tcutil_is_const_exp(f->tag)) {
          uint_eval_t v = Omb_Evexp_eval_const_uint_exp(f->tag);
          if (v.known) next = v.value + 1;
        }
      }
    }
  }
  if (opt_t<enumdecl_t> *found = Omb_Tcenv_table_lookup_opt(ge->enumdecls, n)) {
    enumdecl_t merged = Omb_Tcdecl_merge_enumdecl((*found)->v, ed, loc, Omb_Tc_tc_msg);
    if (merged == nullptr) return;
    opt_t<list_t<enumfield_t>> before = (*found)->v->fields;
    (*found)->v = merged;
    if (merged->fields != nullptr && (before == nullptr || before->v != merged->fields->v))
      index_enumerators(ge, n, *found, merged->fields->v);
  } else {
    opt_t<enumdecl_t> c = cell(ed);
    Omb_Tcenv_table_set(ge->enumdecls, n, c);
    if (ed->fields != nullptr) index_enumerators(ge, n, c, ed->fields->v);
  }
  if (ed->fields == nullptr) return;
  for (list_t<enumfield_t> fs = ed->fields->v; fs; fs = fs->tl) {
    enumfield_t f = fs->hd;
    bool is_const;
    try {
      if (f->tag->topt == nullptr) Omb_Tcexp_tcExp(te, nullptr, f->tag);
      is_const = Omb_Tcutil_is_const_exp(f->tag);
    } catch (const Omb_Tcenv_Env_error &) {
      // Checking the tag needed a function environment: it is code.
      is_const = false;
    }
    if (f->tag->topt != nullptr) Omb_Tctyp_check_complete_measures(te, f->loc, f->tag, n);
    if (!is_const)
      Omb_Warn_err2(loc, "enum ", n, ", field ", f->name, ": expression is not constant");
    else if (!Omb_Tcutil_is_integral_type(Omb_check_null(f->tag->topt)))
      Omb_Warn_err2(loc, "enum ", n, ", field ", f->name, ": expression is not an integer");
  }
}
