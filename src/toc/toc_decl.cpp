// Translation to C of functions, local variables and type declarations: structs, tagged unions, datatypes, extensible datatypes and enums.
#include "atts.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "toc_parts.h"

namespace {

void push_decl(raw_decl_t d) { Omb_Toc_result_decls = Omb_List_cons(Omb_Absyn_new_decl(d, 0), Omb_Toc_result_decls); }

aggrfield_t c_field(var_t name, tqual_t tq, type_t t) {
  return Omb_new<Omb_Absyn_Aggrfield>(name, tq, t, static_cast<exp_opt_t>(nullptr), static_cast<attributes_t>(nullptr),
                                      static_cast<exp_opt_t>(nullptr));
}

// The function whose table Omb_Toc_fn_pop_table holds, put back when a
// nested function's translation ends.
struct PopTableScope {
  opt_t<hashtable_t<stmt_t, int>> saved = Omb_Toc_fn_pop_table;
  ~PopTableScope() { Omb_Toc_fn_pop_table = saved; }
};

// A type that type checking never resolved: a typedef name without its
// declaration, or a struct or union known only by its name. Only the bodies
// of functions in extern "C include" blocks, which are neither bound nor
// checked, hold such types; they are C types as written and have no kind.
bool unresolved_c_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *td = Omb_Absyn_dyn<Omb_Absyn_TypedefType>(c)) return td->decl == nullptr;
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(c)) return ac->info.tag == Omb_Absyn_UnknownAggr_tag;
  return false;
}

// The struct of a datatype field: the tag, then one member per argument.
void push_field_struct(datatypedecl_t dd, datatypefield_t f, type_t tag_type) {
  list_t<aggrfield_t> fields = nullptr, *tail = &fields;
  *tail = Omb_List_cons(c_field(Omb_Toc_tag_sp, Omb_Toc_mt_tq, tag_type), static_cast<list_t<aggrfield_t>>(nullptr));
  tail = &(*tail)->tl;
  int i = 1;
  for (auto *a = f->typs; a; a = a->tl, ++i) {
    *tail = Omb_List_cons(c_field(Omb_Absyn_fieldname(i), a->hd->f0, Omb_Toc_typ_to_c(a->hd->f1)),
                          static_cast<list_t<aggrfield_t>>(nullptr));
    tail = &(*tail)->tl;
  }
  qvar_t name = Omb_Toc_collapse_qvars(f->name, dd->name);
  aggrdecl_t ad = Omb_Toc_make_c_struct_defn(name->name, fields);
  ad->name = name;  // uses print the field's namespace too
  push_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(ad));
}

}  // namespace

// ---------------------------------------------------------------------------
// Functions and local variables

void Omb_Toc_fndecl_to_c(Omb_Toc_env_t env, fndecl_t fd, bool c_include) {
  fn_info_t &i = fd->i;
  i.tvars = nullptr;
  i.effect = nullptr;
  i.qual_bnd = nullptr;
  i.checks_clause = nullptr;
  i.requires_clause = nullptr;
  i.ensures_clause = nullptr;
  i.throws_clause = nullptr;
  i.effconstr = nullptr;
  i.ret_type = Omb_Toc_typ_to_c(i.ret_type);
  if (fd->cached_type == nullptr) throw Omb_Null_Exception();
  fd->cached_type = Omb_Toc_typ_to_c(fd->cached_type);
  Omb_Region_scope rgn;
  Omb_Toc_env_t env2 = Omb_Toc_share_env(rgn, env);
  for (auto *a = i.args; a; a = a->tl) a->hd->f2 = Omb_Toc_typ_to_c(a->hd->f2);
  if (c_include) {
    Omb_Toc_stmttypes_to_c(fd->body);
    return;
  }
  if (Omb_Toc_gpop_tables == nullptr) throw Omb_Null_Exception();
  // A nested function is translated in the middle of its enclosing one,
  // whose later jumps must find the enclosing table again.
  PopTableScope scope;
  Omb_Toc_fn_pop_table =
      Omb_new<Omb_Core_Opt<hashtable_t<stmt_t, int>>>(Omb_Hashtable_lookup(Omb_Toc_gpop_tables->v, fd));
  if (vararg_info_t va = i.vararg_info; va != nullptr && va->name != nullptr) {
    type_t t = Omb_Toc_typ_to_c(Omb_Absyn_fatptr_type(va->type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, va->tq,
                                                      Omb_Absyn_false_type, Omb_Absyn_false_type));
    auto *arg = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(va->name, va->tq, t);
    i.args = Omb_List_append(i.args, Omb_List_cons<Omb_Absyn_funarg_t>(arg, nullptr));
    i.vararg_info = nullptr;
  }
  if (fd->param_vardecls == nullptr) throw Omb_Null_Exception();
  for (auto *l = fd->param_vardecls->v; l; l = l->tl)
    if (l->hd != nullptr) l->hd->type = Omb_Toc_typ_to_c(l->hd->type);
  Omb_Toc_stmt_to_c(Omb_Toc_clear_toplevel(rgn, env2), fd->body);
  // Parameters that a try body changes are declared volatile in the
  // printed parameter list.
  auto *a = i.args;
  for (auto *l = fd->param_vardecls->v; l && a; l = l->tl, a = a->tl)
    if (l->hd != nullptr && l->hd->tq.q_volatile) a->hd->f1.q_volatile = true;
}

void Omb_Toc_local_decl_to_c(Omb_Toc_env_t env, vardecl_t vd, stmt_t s) {
  type_t t0 = vd->type;
  vd->type = Omb_Toc_typ_to_c(t0);
  // The C takes the address of a fat pointer to move it, and of an array,
  // also one inside an aggregate, to check an index: such a variable is no
  // register variable in the C.
  if (vd->sc == Omb_Absyn_Register) {
    type_t c = Omb_Absyn_compress(t0);
    if (Omb_Tcutil_is_fat_pointer_type(t0) || Omb_Absyn_is<Omb_Absyn_ArrayType>(c) ||
        Omb_Absyn_is<Omb_Absyn_AnonAggrType>(c) || Omb_Absyn_app_con<Omb_Absyn_AggrCon>(c) != nullptr)
      vd->sc = Omb_Absyn_Public;
  }
  Omb_Toc_stmt_to_c(env, s);
  if (vd->initializer != nullptr) {
    if (vd->sc == Omb_Absyn_Static) {
      Omb_Region_scope rgn;
      Omb_Toc_exp_to_c(Omb_Toc_set_toplevel(rgn, env), vd->initializer);
    } else {
      Omb_Toc_exp_to_c(env, vd->initializer);
    }
    return;
  }
  auto *at = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t0));
  if (at == nullptr || !Omb_Tcutil_force_type2bool(0, at->zero_term)) return;
  if (at->num_elts == nullptr) Omb_Toc_toc_impos("can't initialize zero-terminated array -- size unknown");
  exp_t last = Omb_Absyn_add_exp(at->num_elts, Omb_Absyn_signed_int_exp(-1, 0), 0);
  stmt_t term = Omb_Absyn_assign_stmt(Omb_Absyn_subscript_exp(Omb_Absyn_var_exp(vd->name, 0), last, 0),
                                      Omb_Absyn_signed_int_exp(0, 0), 0);
  s->r = Omb_Toc_seq_stmt_r(term, Omb_Absyn_new_stmt(s->r, s->loc));
}

// ---------------------------------------------------------------------------
// Structs and unions

void Omb_Toc_aggrdecl_to_c_body(region_t r, Omb_Toc_TocStateWrap<aggrdecl_t> *w) {
  aggrdecl_t ad = w->arg;
  auto &known = *w->state->known_aggrs;
  Omb_Toc_KnownAggr *k = nullptr;
  if (!Omb_Dict_lookup_bool(known, ad->name, &k)) {
    type_t ct = ad->kind == Omb_Absyn_StructA ? Omb_Absyn_strctq(ad->name) : Omb_Absyn_unionq_type(ad->name);
    known = Omb_Dict_insert(known, ad->name, Omb_rnew<Omb_Toc_KnownAggr>(r, ad, ct));
  } else if (k->ad->impl != nullptr) {
    return;  // defined already
  } else {
    known = Omb_Dict_insert(known, ad->name, Omb_rnew<Omb_Toc_KnownAggr>(r, ad, k->ctype));
  }
  auto *nd = Omb_new<Omb_Absyn_Aggrdecl>(ad->kind, Omb_Absyn_Public, ad->name, static_cast<list_t<tvar_t>>(nullptr),
                                         static_cast<aggrdecl_impl_t>(nullptr), ad->attributes, false);
  if (ad->impl != nullptr) {
    bool is_union = ad->kind == Omb_Absyn_UnionA;
    list_t<aggrfield_t> fields = nullptr, *tail = &fields;
    for (auto *l = ad->impl->fields; l; l = l->tl) {
      aggrfield_t f = l->hd;
      // A member without a name or a width declares nothing, as in C, which
      // refuses it when its type is written with a declarator (void *;).
      if (f->width == nullptr && Omb_strlen(*f->name) == 0) continue;
      type_t t = f->type;
      attributes_t atts = f->attributes;
      // A member of any kind has no C size: the last member of a struct, or
      // any member of a union, becomes a zero-length array. A member whose
      // type was never checked keeps the C type it was written with.
      if ((is_union || l->tl == nullptr) && !unresolved_c_type(t) &&
          Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(t))) {
        if (auto *arr = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t))) {
          t = Omb_Absyn_array_type(arr->elt_type, arr->tq, Omb_Absyn_uint_exp(0, 0), arr->zero_term, arr->zt_loc);
        } else {
          t = Omb_Absyn_array_type(Omb_Toc_void_star_type(), Omb_Toc_mt_tq, Omb_Absyn_uint_exp(0, 0),
                                   Omb_Absyn_false_type, 0);
          atts = Omb_List_cons<attribute_t>(&Omb_Atts_Aligned_att_val, atts);
        }
      }
      auto *nf = Omb_new<Omb_Absyn_Aggrfield>(f->name, Omb_Toc_mt_tq, Omb_Toc_typ_to_c(t), f->width,
                                              Omb_Atts_atts2c(atts), static_cast<exp_opt_t>(nullptr));
      if (ad->impl->tagged) {
        auto *name = Omb_new<string_t>(
            Omb_aprintf(Omb_lit("_union_%s_%s"), Omb_String_pa(*ad->name->name), Omb_String_pa(*f->name)));
        list_t<aggrfield_t> member =
            Omb_List_list<aggrfield_t>(c_field(Omb_Toc_tag_sp, Omb_Toc_mt_tq, Omb_Absyn_sint_type),
                                       c_field(Omb_Toc_val_sp, Omb_Toc_mt_tq, nf->type));
        push_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(Omb_Toc_make_c_struct_defn(name, member)));
        nf->type = Omb_Absyn_strct(name);
      }
      *tail = Omb_List_cons(nf, static_cast<list_t<aggrfield_t>>(nullptr));
      tail = &(*tail)->tl;
    }
    nd->impl = Omb_new<Omb_Absyn_AggrdeclImpl>(static_cast<list_t<tvar_t>>(nullptr),
                                               static_cast<list_t<Omb_Absyn_qualbnd_t>>(nullptr), fields, false,
                                               static_cast<list_t<effconstr_t>>(nullptr));
  }
  push_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(nd));
}

void Omb_Toc_aggrdecl_to_c(aggrdecl_t ad) { Omb_Toc_use_toc_state<aggrdecl_t, void>(ad, Omb_Toc_aggrdecl_to_c_body); }

// ---------------------------------------------------------------------------
// Datatypes

void Omb_Toc_datatypedecl_to_c_body(region_t, Omb_Toc_TocStateWrap<datatypedecl_t> *w) {
  datatypedecl_t dd = w->arg;
  hashtable_t<qvar_t, int> declared = w->state->declared_datatypes;
  if (dd->fields == nullptr || Omb_Hashtable_lookup_opt(declared, dd->name) != nullptr) return;
  Omb_Hashtable_insert(declared, dd->name, 1);
  for (auto *l = dd->fields->v; l; l = l->tl) push_field_struct(dd, l->hd, Omb_Absyn_sint_type);
}

void Omb_Toc_datatypedecl_to_c(datatypedecl_t tud) {
  Omb_Toc_use_toc_state<datatypedecl_t, void>(tud, Omb_Toc_datatypedecl_to_c_body);
}

void Omb_Toc_xdatatypedecl_to_c_body(region_t, Omb_Toc_TocStateWrap<datatypedecl_t> *w) {
  datatypedecl_t xd = w->arg;
  if (xd->fields == nullptr) return;
  auto &declared = *w->state->declared_xdatatypes;
  for (auto *l = xd->fields->v; l; l = l->tl) {
    datatypefield_t f = l->hd;
    string_t s = *f->name->name;
    type_t a = Omb_Absyn_array_type(Omb_Absyn_char_type, Omb_Toc_mt_tq, Omb_Absyn_uint_exp(Omb_strlen(s) + 1, 0),
                                    Omb_Absyn_false_type, 0);
    bool is_extern = f->sc == Omb_Absyn_Extern;
    auto tag_array = [&](bool with_init) {
      vardecl_t vd = Omb_Absyn_new_vardecl(0, f->name, a, with_init ? Omb_Absyn_string_exp(s, 0) : nullptr, nullptr);
      vd->sc = f->sc;
      push_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd));
    };
    int defined = 0;
    if (!Omb_Dict_lookup_bool(declared, f->name, &defined)) {
      tag_array(!is_extern);
      declared = Omb_Dict_insert(declared, f->name, is_extern ? 0 : 1);
      push_field_struct(xd, f, Omb_Absyn_cstar_type(Omb_Absyn_char_type, Omb_Toc_mt_tq));
    } else if (defined == 0 && !is_extern) {
      tag_array(true);
      declared = Omb_Dict_insert(declared, f->name, 1);
    }
  }
}

void Omb_Toc_xdatatypedecl_to_c(datatypedecl_t xd) {
  Omb_Toc_use_toc_state<datatypedecl_t, void>(xd, Omb_Toc_xdatatypedecl_to_c_body);
}

void Omb_Toc_enumdecl_to_c(enumdecl_t ed) {
  ed->sc = Omb_Absyn_Public;
  if (ed->fields != nullptr) Omb_Toc_enumfields_to_c(ed->fields->v);
}
